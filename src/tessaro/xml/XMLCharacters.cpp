#include "tessaro/xml/XMLCharacters.h"

#include "tessaro/unicode/Utf8.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

// True when the text is well-formed UTF-8 holding only characters XML 1.0
// allows, so that it is kept as it stands.
bool keptAsIs(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < n) {
    // Eight printable ASCII bytes at a time: a byte below 0x20 wraps to a
    // set high bit when 0x20 is taken from it (no byte passes 0x7F here, so
    // no borrow crosses into the next).
    while (i + 8 <= n) {
      const std::uint64_t bytes = eightBytesAt(s + i);
      if ((bytes & kHighBits) != 0 || (((bytes | kHighBits) - 0x2020202020202020ULL) & kHighBits) != kHighBits) break;
      i += 8;
    }
    if (i < n && s[i] >= 0x20 && s[i] < 0x80) {
      ++i;
      continue;
    }
    if (i == n) break;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0 || !isXMLChar(static_cast<char32_t>(c))) return false;
  }
  return true;
}

}  // namespace

std::string keepXMLCharacters(std::string_view text) {
  if (keptAsIs(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  forEachRepairedCodePoint(text, [&out](char32_t c, std::string_view sequence) {
    if (isXMLChar(c)) out += sequence;
  });
  return out;
}

}  // namespace tessaro
