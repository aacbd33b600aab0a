/*
 * Checks a name in one pass over its code points, holding the first to a stricter set than the
 * rest.
 */
#include "tessaro/xml/XMLName.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace tessaro {
namespace {

// The NameStartChar production of XML 1.0 (fifth edition).
bool isNameStart(UChar32 c) {
  // The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(UChar32 c) {
  return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

bool isXMLName(std::string_view name) {
  if (name.empty()) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int64_t>(name.size());
  std::int64_t i = 0;
  bool first = true;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT moves i past the sequence it read and gives a negative value for ill-formed UTF-8.
    if (c < 0) return false;
    // "a-1" passes, while "-a" and "1a" fail on their first character.
    if (first ? !isNameStart(c) : !isNameChar(c)) return false;
    first = false;
  }
  return true;
}

}  // namespace tessaro
