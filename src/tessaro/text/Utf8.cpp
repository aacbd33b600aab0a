/*
 * Checks UTF-8 by decoding it, and repairs through forEachRepairedCodePoint only what fails that
 * check.
 */
#include "tessaro/text/Utf8.h"

namespace tessaro {

bool isValidUtf8(std::string_view bytes) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {  // ASCII fast path
      ++i;
      continue;
    }
    UChar32 c;
    // Moves i past the sequence, at least one byte, and leaves c negative when it is ill-formed or
    // cut short at length.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  forEachRepairedCodePoint(bytes, [&out](char32_t, std::string_view sequence) { out += sequence; });
  return out;
}

}  // namespace tessaro
