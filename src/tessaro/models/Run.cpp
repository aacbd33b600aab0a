#include "tessaro/models/Run.h"

#include <unicode/utf8.h>

#include "tessaro/io/XMLEscape.h"
#include "tessaro/text/Text.h"

namespace tessaro {

bool needsXMLSpacePreserve(std::string_view text) {
  if (text.empty()) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  bool first = true;
  bool previousSpace = false;
  bool space = false;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    space = c >= 0 && text::isWhiteSpace(static_cast<char32_t>(c));
    if (space && (first || previousSpace)) return true;
    first = false;
    previousSpace = space;
  }
  return space;  // the last character
}

std::string textElementXML(std::string_view text) {
  std::string out = needsXMLSpacePreserve(text) ? "<w:t xml:space=\"preserve\">" : "<w:t>";
  out += escapeXMLText(text);
  out += "</w:t>";
  return out;
}

Run Run::withDrawing(Drawing drawing) {
  Run run;
  run.drawing = std::move(drawing);
  return run;
}

std::string Run::toXML() const {
  if (rawXML) return sourceOr(*this, *rawXML);
  if (properties.rawXML) return sourceOr(*this, *properties.rawXML);
  std::string out = "<w:r>";
  const std::string rPr = properties.toXML();
  if (!rPr.empty()) out += "<w:rPr>" + rPr + "</w:rPr>";
  const bool hasRawElements = rawElements && !rawElements->empty();
  if (drawing) {
    out += drawing->toXML();
  } else if (!text.empty() || !hasRawElements) {
    out += textElementXML(text);
  }
  if (rawElements) {
    for (const auto& element : *rawElements) out += element.xml;
  }
  out += "</w:r>";
  return sourceOr(*this, std::move(out));
}

}  // namespace tessaro
