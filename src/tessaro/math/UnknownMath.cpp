#include "tessaro/math/UnknownMath.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

#include "tessaro/text/Text.h"

namespace tessaro {
namespace {

// The regular-expression class \s: tab, line feed, form feed, carriage
// return and the separators (Z*).
bool isRegexSpaceAt(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), at + 4));
  auto i = static_cast<std::int32_t>(at);
  UChar32 c;
  U8_NEXT(s, i, length, c);
  if (c < 0) return false;
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || text::isSpaceSeparator(static_cast<char32_t>(c)) ||
         c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string decodeMathEntities(std::string text) {
  text::replaceAll(text, "&lt;", "<");
  text::replaceAll(text, "&gt;", ">");
  text::replaceAll(text, "&amp;", "&");
  return text;
}

// Scans for <m:t(?:\s[^>]*)?>([^<]*)</m:t> match by match. Neither loop of
// the pattern can cross the character that ends it, so each start position
// either matches in exactly one way or not at all.
std::string UnknownMath::visibleText() const {
  constexpr std::string_view open = "<m:t";
  constexpr std::string_view close = "</m:t>";
  const std::string_view xml = rawXML_;
  // The next '>' or '<' at or after a position, remembered: many failed
  // starts before the same character would otherwise each search to it.
  struct NextOf {
    std::string_view xml;
    char c;
    std::size_t searchedFrom = std::string_view::npos;
    std::size_t found = std::string_view::npos;
    std::size_t operator()(std::size_t at) {
      if (searchedFrom == std::string_view::npos || at < searchedFrom || at > found) {
        searchedFrom = at;
        found = xml.find(c, at);
      }
      return found;
    }
  };
  NextOf nextGreater{xml, '>'};
  NextOf nextLess{xml, '<'};
  std::string text;
  std::size_t from = 0;
  while (true) {
    const std::size_t start = xml.find(open, from);
    if (start == std::string_view::npos) break;
    std::size_t at = start + open.size();
    from = start + 1;
    if (at >= xml.size()) break;
    if (xml[at] != '>') {
      if (!isRegexSpaceAt(xml, at)) continue;
      at = nextGreater(at);
      if (at == std::string_view::npos) break;  // no later start can close either
    }
    const std::size_t textStart = at + 1;
    const std::size_t textEnd = nextLess(textStart);
    if (textEnd == std::string_view::npos) break;
    if (xml.substr(textEnd, close.size()) != close) continue;
    text += decodeMathEntities(std::string(xml.substr(textStart, textEnd - textStart)));
    from = textEnd + close.size();
  }
  return text;
}

}  // namespace tessaro
