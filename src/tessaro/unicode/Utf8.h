#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessaro {

// U+FFFD, the stand-in for an ill-formed sequence, in UTF-8.
inline constexpr std::string_view kReplacementCharacterUtf8 = "\xEF\xBF\xBD";

// The one UTF-8 repair of the library. Walks the bytes code point by code
// point: `visit(codePoint, bytes)` gets each scalar value with its bytes as
// they stand, and U+FFFD with its own encoding for each ill-formed sequence.
// A template so that the escapers built on it stay a tight loop.
template <typename Visit>
void forEachRepairedCodePoint(std::string_view text, Visit&& visit) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      visit(char32_t{0xFFFD}, kReplacementCharacterUtf8);
    } else {
      visit(static_cast<char32_t>(c),
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
}

// Eight bytes from `at` as one word, the first in the lowest byte on a
// little-endian machine, for the loops that pass over ASCII eight bytes at a
// time; kHighBits marks the bytes that are not ASCII.
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline std::uint64_t eightBytesAt(const std::uint8_t* at) noexcept {
  std::uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// One in every byte: times a byte, that byte in all eight.
inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// The high bit of each byte of `word` that equals `byte`. Whether any does,
// and which is the first, is exact; a borrow may also mark a byte after the
// first that equals `byte` plus one.
inline std::uint64_t bytesEqualTo(std::uint64_t word, std::uint8_t byte) noexcept {
  const std::uint64_t zeroWhereEqual = word ^ (kEachByte * byte);
  return (zeroWhereEqual - kEachByte) & ~zeroWhereEqual & kHighBits;
}

// The eight bytes with ASCII capitals lowered and every other byte as it is.
inline std::uint64_t asciiCapitalsLowered(std::uint64_t word) noexcept {
  const std::uint64_t low = word & ~kHighBits;
  // A byte's high bit after the sums: at least 'A', not beyond 'Z', ASCII.
  const std::uint64_t capital =
      (low + kEachByte * (0x80 - 'A')) & ~(low + kEachByte * (0x80 - 'Z' - 1)) & ~word & kHighBits;
  return word | (capital >> 2);
}

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes) noexcept;

// The bytes with every ill-formed sequence replaced by U+FFFD; well-formed
// input comes back unchanged.
std::string toValidUtf8(std::string_view bytes);

// Text that is safe to put on one line of a message: ill-formed sequences
// repaired as toValidUtf8 does, and each C0 control or DEL byte (which could
// end the line or forge another) written as "\xHH" in upper-case hex.
std::string toPrintableUtf8(std::string_view bytes);

}  // namespace tessaro
