#include "tessaro/xml/XMLEscape.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace tessaro {
namespace {

std::string escape(std::string_view text, XMLEntities entities, bool attribute) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"':
        out += entities == XMLEntities::three ? "\"" : "&quot;";
        continue;
      case '\'':
        out += entities == XMLEntities::five ? "&apos;" : "'";
        continue;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        continue;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        continue;
      case '\r': out += "&#13;"; continue;
      default: break;
    }
    if (!isXMLChar(static_cast<char32_t>(c))) continue;
    out.append(text.data() + start, static_cast<std::size_t>(i - start));
  }
  return out;
}

}  // namespace

bool isXMLChar(char32_t c) noexcept {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c <= 0xD7FF) return true;
  if (c < 0xE000) return false;  // surrogates
  if (c <= 0xFFFD) return true;
  return c >= 0x10000 && c <= 0x10FFFF;
}

std::string escapeXMLAttributeValue(std::string_view text, XMLEntities entities) {
  return escape(text, entities, true);
}

std::string escapeXMLText(std::string_view text, XMLEntities entities) {
  return escape(text, entities, false);
}

}  // namespace tessaro
