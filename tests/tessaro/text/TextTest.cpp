#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/text/Text.h"

namespace tessaro::text {
namespace {

TEST(TextTest, CountsUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::int64_t count;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 3},
      {"a\r\nb", 3},                                       // CR LF is one
      {"e\u0301", 1},                                      // e + combining acute
      {"\U0001F469\u200D\U0001F4BB", 1},                  // woman technologist (ZWJ sequence)
      {"\U0001F1F9\U0001F1FC", 1},                        // a flag: two regional indicators
      {"中文字", 3},
      {"a\xff" "b", 3},                                    // a bad byte counts once
  };
  for (const auto& c : cases) EXPECT_EQ(characterCount(c.text), c.count) << c.text;
}

TEST(TextTest, BoundariesAreOffsetsIntoTheCallersBytes) {
  EXPECT_EQ(characterBoundaries("ab"), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(characterBoundaries("e\u0301x"), (std::vector<std::size_t>{0, 3, 4}));
  EXPECT_EQ(characterBoundaries("a\xff\xfe" "b"), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(characterBoundaries(""), (std::vector<std::size_t>{0}));
}

TEST(TextTest, SlicesClampToTheText) {
  EXPECT_EQ(characterSlice("he\u0301llo", 1, 2), "e\u0301l");
  EXPECT_EQ(characterSlice("abc", 2, 100), "c");
  EXPECT_EQ(characterSlice("abc", 5, 1), "");
  EXPECT_EQ(characterSlice("abc", -3, 2), "ab");
}

TEST(TextTest, CasingIgnoresTheProcessLocale) {
  EXPECT_EQ(toUpper("istanbul ß"), "ISTANBUL SS");
  EXPECT_EQ(toLower("İI"), "i\u0307i");
}

TEST(TextTest, FoldingMatchesCaseAndCanonicalEquivalents) {
  EXPECT_EQ(foldForMatching("Straße"), foldForMatching("STRASSE"));
  EXPECT_EQ(foldForMatching("Caf\u00e9"), foldForMatching("CAFE\u0301"));
  EXPECT_NE(foldForMatching("cafe"), foldForMatching("café"));
}

TEST(TextTest, WhiteSpaceSets) {
  EXPECT_TRUE(isWhiteSpace(U'\u00A0'));
  EXPECT_TRUE(isWhiteSpace(U'\n'));
  EXPECT_TRUE(isSpaceSeparator(U'\u3000'));
  EXPECT_FALSE(isSpaceSeparator(U'\n'));
  EXPECT_FALSE(isWhiteSpace(U'\u200B'));  // zero width space is not White_Space
  EXPECT_EQ(trimWhiteSpace("\u3000 a b\u00A0\n"), "a b");
  EXPECT_EQ(trimWhiteSpace(" \t"), "");
}

TEST(TextTest, CodePointsRoundTripAndRepair) {
  EXPECT_EQ(codePoints("a中\U0001F600"), (std::u32string{U'a', U'中', U'\U0001F600'}));
  EXPECT_EQ(codePoints("\xc3"), std::u32string{U'\uFFFD'});
  EXPECT_EQ(fromCodePoints(U"a中\U0001F600"), "a中\U0001F600");
  EXPECT_EQ(fromCodePoints(std::u32string{char32_t{0xD800}}), "\uFFFD");
}

}  // namespace
}  // namespace tessaro::text
