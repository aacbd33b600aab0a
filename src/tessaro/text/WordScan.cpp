#include "tessaro/text/WordScan.h"

#include <unicode/utf8.h>

#include <bit>

#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"

namespace tessaro::text {
namespace {

constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// How many bytes of a mask whose bits stand only at the bytes' high bits are
// marked: without a popcount instruction, as the baseline target has none.
std::int64_t markedBytes(std::uint64_t mask) noexcept { return static_cast<std::int64_t>(((mask >> 7) * kOnes) >> 56); }

bool isLineBreak(char32_t c) noexcept { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// One pass counting what is asked for. ASCII goes eight bytes at a time: a
// block of eight whose first non-ASCII byte is at k has its first k bytes
// counted as one, then the code point at k is read on its own.
template <bool kWords, bool kLetters>
WordScan scan(std::string_view text) {
  WordScan counts;
  bool inWord = false;    // the last code point belongs to a word
  bool inLetters = false;  // the last code point is an ASCII letter
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      const std::uint64_t bytes = eightBytesAt(s + i);
      const std::uint64_t nonAscii = bytes & kHighBits;
      const int ascii = nonAscii == 0 ? 8 : std::countr_zero(nonAscii) / 8;  // bytes before the first non-ASCII
      if (ascii == 0) break;
      // The high bits of those bytes. A sum below carries only from a
      // non-ASCII byte into those after it, which are not looked at: each
      // sum's high bit answers for its byte among the ASCII ones.
      const std::uint64_t kept = ascii == 8 ? kHighBits : kHighBits & ((std::uint64_t{1} << (8 * ascii)) - 1);
      const int last = 8 * ascii - 1;  // the high bit of the last of them
      if constexpr (kWords) {
        const std::uint64_t atLeastTab = bytes + 0x7777777777777777ULL;  // byte >= 0x09
        const std::uint64_t pastReturn = bytes + 0x7272727272727272ULL;  // byte >= 0x0E
        const std::uint64_t spaces = bytes ^ 0x2020202020202020ULL;
        const std::uint64_t isSpace = ~(((spaces & kLow) + kLow) | spaces | kLow);  // byte == 0x20
        const std::uint64_t separator = ((atLeastTab & ~pastReturn) | isSpace) & kept;
        const std::uint64_t afterSeparator = (separator << 8) | (inWord ? 0 : 0x80);
        counts.words += markedBytes(~separator & kept & afterSeparator);
        inWord = ((separator >> last) & 1) == 0;
      }
      if constexpr (kLetters) {
        const std::uint64_t folded = bytes | 0x2020202020202020ULL;
        const std::uint64_t atLeastA = folded + 0x1F1F1F1F1F1F1F1FULL;  // byte >= 'a'
        const std::uint64_t pastZ = folded + 0x0505050505050505ULL;     // byte >= '{'
        const std::uint64_t letters = atLeastA & ~pastZ & kept;
        const std::uint64_t afterLetter = (letters << 8) | (inLetters ? 0x80 : 0);
        counts.letterWords += markedBytes(letters & ~afterLetter);
        inLetters = ((letters >> last) & 1) != 0;
      }
      i += ascii;
      if (ascii < 8) break;
    }
    // The last few bytes, one by one.
    for (; i < n && s[i] < 0x80 && i + 8 > n; ++i) {
      if constexpr (kWords) {
        const bool separator = s[i] == 0x20 || static_cast<std::uint8_t>(s[i] - 0x09) <= 0x0D - 0x09;
        counts.words += static_cast<std::int64_t>(!separator && !inWord);
        inWord = !separator;
      }
      if constexpr (kLetters) {
        const bool letter = static_cast<std::uint8_t>((s[i] | 0x20) - 'a') < 26;
        counts.letterWords += static_cast<std::int64_t>(letter && !inLetters);
        inLetters = letter;
      }
    }
    if (i == n || s[i] < 0x80) continue;
    counts.ascii = false;
    UChar32 c;
    U8_NEXT(s, i, n, c);  // an ill-formed sequence gives a negative c
    counts.composed = counts.composed && c >= 0 && composesAsItStands(static_cast<char32_t>(c));
    if constexpr (kWords) {
      const bool separator = c >= 0 && (isWhiteSpace(static_cast<char32_t>(c)) || isLineBreak(static_cast<char32_t>(c)));
      counts.words += static_cast<std::int64_t>(!separator && !inWord);
      inWord = !separator;
    }
    if constexpr (kLetters) {
      inLetters = false;
      counts.letterWords += static_cast<std::int64_t>(c >= 0x4E00 && c <= 0x9FFF);
    }
  }
  return counts;
}

}  // namespace

WordScan scanWords(std::string_view text) { return scan<true, true>(text); }

WordScan scanLetterWords(std::string_view text) { return scan<false, true>(text); }

std::int64_t countSeparatedWords(std::string_view text) { return scan<true, false>(text).words; }

std::int64_t countLetterRunWords(std::string_view text) { return scan<false, true>(text).letterWords; }

}  // namespace tessaro::text
