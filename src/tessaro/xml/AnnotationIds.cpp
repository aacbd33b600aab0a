/*
 * Finds annotation ids by searching the raw text, with no XML tree built. Each hit for w:id is
 * traced back to the start tag around it, and the element's name decides which of two running
 * maxima, bookmark or change, the id may raise. Hits in character data or on other elements are
 * passed over.
 */
#include "tessaro/xml/AnnotationIds.h"

#include <string.h>  // memmem

#include <algorithm>
#include <array>

#include "tessaro/text/Numbers.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 28> kChangeElements = {
    "w:ins",
    "w:del",
    "w:moveFrom",
    "w:moveTo",
    "w:moveFromRangeStart",
    "w:moveFromRangeEnd",
    "w:moveToRangeStart",
    "w:moveToRangeEnd",
    "w:rPrChange",
    "w:pPrChange",
    "w:sectPrChange",
    "w:tblPrChange",
    "w:trPrChange",
    "w:tcPrChange",
    "w:tblGridChange",
    "w:tblPrExChange",
    "w:numberingChange",
    "w:cellIns",
    "w:cellDel",
    "w:cellMerge",
    "w:customXmlInsRangeStart",
    "w:customXmlInsRangeEnd",
    "w:customXmlDelRangeStart",
    "w:customXmlDelRangeEnd",
    "w:customXmlMoveFromRangeStart",
    "w:customXmlMoveFromRangeEnd",
    "w:customXmlMoveToRangeStart",
    "w:customXmlMoveToRangeEnd",
};

// The name of the element whose start tag holds the attribute at `at`, or
// nothing when `at` is not inside a start tag.
std::string_view elementNameBefore(std::string_view xml, std::size_t at) {
  // The nearest '<' at or before the hit opens the only tag that could hold it. If that tag closes
  // before the hit, the hit lies in text after the tag.
  const std::size_t open = xml.rfind('<', at);
  if (open == std::string_view::npos || startTagClose(xml, open) < at) return {};
  std::size_t end = open + 1;
  while (end < at && !isXMLSpace(xml[end])) ++end;
  return xml.substr(open + 1, end - open - 1);
}

}  // namespace

AnnotationIds largestAnnotationIds(std::string_view xml) {
  static constexpr std::string_view kId = "w:id";
  AnnotationIds largest;
  std::size_t from = 0;
  while (from < xml.size()) {
    const void* found = ::memmem(xml.data() + from, xml.size() - from, kId.data(), kId.size());
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - xml.data());
    from = at + kId.size();
    // An attribute name follows white space inside a tag, so this drops a w:id that is just the
    // tail of a longer name.
    if (at == 0 || !isXMLSpace(xml[at - 1])) continue;
    const std::string_view name = elementNameBefore(xml, at);
    std::int64_t* into = nullptr;
    if (name == "w:bookmarkStart" || name == "w:bookmarkEnd") {
      into = &largest.bookmark;
    } else if (std::find(kChangeElements.begin(), kChangeElements.end(), name) != kChangeElements.end()) {
      into = &largest.change;
    } else {
      continue;
    }
    // A matched name proves that a '<' was found, so open is a real offset here. The close is
    // capped at the text's end for a tag that never closes.
    const std::size_t open = xml.rfind('<', at);
    const std::size_t close = std::min(startTagClose(xml, open), xml.size());
    const auto value = rawAttributeValue(xml.substr(open, close - open), kId);
    if (!value) continue;
    // A value that does not parse as a number is skipped. The maxima start at 0, so ids 3, -1 and
    // 7 give 7, and negative ids alone leave 0.
    if (const auto id = parseInt64(*value)) *into = std::max(*into, *id);
  }
  return largest;
}

}  // namespace tessaro
