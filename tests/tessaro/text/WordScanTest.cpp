#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro/text/Text.h"
#include "tessaro/text/WordScan.h"
#include "support/PieceTexts.h"

namespace tessaro::text {
namespace word_scan_test {

// The counts read one code point at a time, as their definitions say.
WordScan byCodePoint(const std::string& text) {
  WordScan counts;
  bool inWord = false;
  bool inLetters = false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < n) {
    if (s[i] >= 0x80) counts.ascii = false;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    const bool lineBreak = (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    const bool separator = c >= 0 && (isWhiteSpace(static_cast<char32_t>(c)) || lineBreak);
    counts.words += !separator && !inWord ? 1 : 0;
    inWord = !separator;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    counts.letterWords += (letter && !inLetters) || (c >= 0x4E00 && c <= 0x9FFF) ? 1 : 0;
    inLetters = letter;
    counts.composed = counts.composed && c >= 0 && composesAsItStands(static_cast<char32_t>(c));
  }
  return counts;
}

void expectSame(const WordScan& got, const WordScan& want, const std::string& text) {
  EXPECT_EQ(got.words, want.words) << text;
  EXPECT_EQ(got.letterWords, want.letterWords) << text;
  EXPECT_EQ(got.ascii, want.ascii) << text;
  EXPECT_EQ(got.composed, want.composed) << text;
}

// Long texts, read eight ASCII bytes at a time, against the code-point
// reading: both counts' edge bytes, non-ASCII space, letters and
// ideographs, combining marks, ill-formed bytes, and runs across the
// eight-byte steps.
TEST(WordScanTest, OnePassGivesEachCountAsReadByCodePoint) {
  const std::vector<std::string> pieces = {"a",      "Zq",     "AbCdEfGhIj", " ",      "\t",     "\r\n",   "\x08",
                                           "\x0E",   "@",      "[",          "`",      "{",      "\x7f",   "\x01",
                                           "9",      "'",      "\u00E9",     "\u4E2D", "\u00A0", "\u0085", "\u2028",
                                           "\u3000", "\u0301", "\uF900",     "\xff",   "\xC3",   "words and more "};
  for (const std::string& text : velnor::testing::pieceTexts(pieces, 600, 60, 7)) {
    const WordScan want = byCodePoint(text);
    expectSame(scanWords(text), want, text);
    EXPECT_EQ(countSeparatedWords(text), want.words) << text;
    EXPECT_EQ(countLetterRunWords(text), want.letterWords) << text;
    // A text the scan finds composed is in NFC.
    if (want.composed) {
      EXPECT_EQ(normalizeNFC(text), text) << text;
    }
  }
}

}  // namespace word_scan_test
}  // namespace tessaro::text
