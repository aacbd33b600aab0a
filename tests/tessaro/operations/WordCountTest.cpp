#include "tessaro/operations/WordCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/PieceTexts.h"
#include "tessaro/unicode/Utf8.h"

namespace tessaro {
namespace word_count_test {

// Letter words by their definition, one code point at a time.
std::int64_t letterWordsByCodePoint(std::string_view text) {
  std::int64_t words = 0;
  bool inWord = false;
  forEachRepairedCodePoint(text, [&](char32_t c, std::string_view) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter && !inWord) ++words;
    inWord = letter;
    if (c >= 0x4E00 && c <= 0x9FFF) ++words;
  });
  return words;
}

TEST(WordCountTest, LetterWordsAreAsciiLetterRunsAndIdeographs) {
  const struct {
    const char* text;
    std::int64_t words;
  } cases[] = {
      {"", 0},
      {"don't", 2},
      {"caf\u00E9 au lait", 3},
      {"na\u00EFve", 2},
      {"abc123def", 2},
      {"@[`{ AZaz", 1},  // the bytes next to the letter ranges
      {"\xC3\xA9t\xC3\xA9", 1},
      {"\xFFword\xFF", 1},
      {"\u4E2D\u6587 mixed", 3},
      {"\u4E00\u9FFF\u9FFF\u3400\uA000", 3},
      {"Eight by eight: the words run over eight-byte steps and end here", 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countLetterWords(c.text), c.words) << c.text;
    EXPECT_EQ(letterWordsByCodePoint(c.text), c.words) << c.text;
  }

  // Long texts, read eight ASCII bytes at a time, against the code-point
  // reading: every byte next to the letter ranges, non-ASCII letters and
  // ideographs, ill-formed bytes, and words across the eight-byte steps.
  const std::vector<std::string> pieces = {"a", "Zq", "AbCdEfGhIj", " ", "@", "[", "`", "{", "\x7f", "\x01",
                                           "9", "'", "\u00E9", "\u4E2D", "\u00A0", "\xff", "\xC3"};
  for (const std::string& text : velnor::testing::pieceTexts(pieces, 400, 50, 11)) {
    EXPECT_EQ(countLetterWords(text), letterWordsByCodePoint(text)) << text;
  }
}

}  // namespace word_count_test
}  // namespace tessaro
