/*
 * Validates, repairs and escapes UTF-8, each step resting on the one before: toPrintableUtf8
 * escapes what toValidUtf8 returns, which repairs only what isValidUtf8 rejects.
 */
#include "tessaro/unicode/Utf8.h"

namespace tessaro {

bool isValidUtf8(std::string_view bytes) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  while (i < length) {
    // ASCII eight bytes at a time, then byte by byte.
    while (i + 8 <= length && (eightBytesAt(s + i) & kHighBits) == 0) i += 8;
    if (i < length && s[i] < 0x80) {
      ++i;
      continue;
    }
    // The eight-byte loop can stop exactly at length, where U8_NEXT would read past the end.
    if (i == length) break;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // A lone bad byte grows from one to three, so 8 spare bytes cover four.
  out.reserve(bytes.size() + 8);
  forEachRepairedCodePoint(bytes, [&out](char32_t, std::string_view sequence) { out += sequence; });
  return out;
}

std::string toPrintableUtf8(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string valid = toValidUtf8(bytes);
  std::string out;
  out.reserve(valid.size());
  for (const char ch : valid) {
    const auto byte = static_cast<unsigned char>(ch);
    // Bytes of multi-byte sequences are 0x80 or above and pass unchanged; a newline, 0x0A, becomes
    // \x0A.
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace tessaro
