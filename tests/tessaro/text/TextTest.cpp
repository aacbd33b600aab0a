/*
 * Checks the text helpers of tessaro::text: splitting UTF-8 into user-perceived characters,
 * casing, white space, decoding and canonical composition. Small tables give results worked out by
 * hand, while the wider tests compare the helpers with ICU, or with a slower reading built on
 * characterBoundaries, over ranges of code points or generated texts. Offsets are byte offsets
 * into the string passed in, and ill-formed bytes run through several tables because they must
 * neither shift those offsets nor drop out of the counts.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tessaro/text/Text.h"
#include "support/PieceTexts.h"

namespace tessaro::text {
namespace text_test {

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

// A text of n characters gives n + 1 offsets, the first 0 and the last the size in bytes, so the
// empty text still gives {0}. The e takes one byte and U+0301 two, which puts the x at byte 3.
TEST(TextTest, BoundariesAreOffsetsIntoTheCallersBytes) {
  EXPECT_EQ(characterBoundaries("ab"), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(characterBoundaries("e\u0301x"), (std::vector<std::size_t>{0, 3, 4}));
  EXPECT_EQ(characterBoundaries("a\xff\xfe" "b"), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(characterBoundaries(""), (std::vector<std::size_t>{0}));
}

// Start and length count characters, not bytes: two characters from 1 in the first text are the
// three-byte accented e and one l. A start of -3 is moved to 0 before the length is applied, so
// two characters come back and not none.
TEST(TextTest, SlicesClampToTheText) {
  EXPECT_EQ(characterSlice("he\u0301llo", 1, 2), "e\u0301l");
  EXPECT_EQ(characterSlice("abc", 2, 100), "c");
  EXPECT_EQ(characterSlice("abc", 5, 1), "");
  EXPECT_EQ(characterSlice("abc", -3, 2), "ab");
}

// The clusters as a fresh ICU iterator finds them in well-formed text.
std::vector<std::size_t> icuBoundaries(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // The UText wraps the caller's bytes without copying them and makes the iterator report UTF-8
  // byte offsets, directly comparable with characterBoundaries; over a UTF-16 string the offsets
  // would be code units.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  it->setText(ut, status);
  std::vector<std::size_t> bounds;
  for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) bounds.push_back(static_cast<std::size_t>(p));
  utext_close(ut);
  return bounds;
}

// c must be a Unicode scalar value: the macro writes its bytes without checking for range or
// surrogates. The string is built with an explicit length because U+0000 is one of the code points
// passed in and would otherwise end it at once.
std::string utf8Of(UChar32 c) {
  char buffer[4];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Text that takes every road: plain ASCII, text of code points that join
// nothing, stretches that need the break iterator between them, and
// ill-formed bytes inside and outside those stretches.
TEST(TextTest, CountsBoundariesAndSlicesAgreeOnEveryKindOfText) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> bounds;
  };
  const std::vector<Case> cases = {
      {"ascii", "ab c", {0, 1, 2, 3, 4}},
      {"crlf", "a\r\nb\r", {0, 1, 3, 4, 5}},
      {"lone cr then lf later", "\r\r\n\n", {0, 1, 3, 4}},
      {"combining mark after ascii", "ae\u0301b", {0, 1, 4, 5}},
      {"combining mark first", "\u0301a", {0, 2, 3}},
      {"two marks", "o\u0308\u0301x", {0, 5, 6}},
      {"emoji zwj sequence", "x\U0001F469\u200D\U0001F4BBy", {0, 1, 12, 13}},
      {"emoji with modifier", "\U0001F44D\U0001F3FD!", {0, 8, 9}},
      {"flags", "\U0001F1F9\U0001F1FC\U0001F1EF\U0001F1F5\U0001F1EB", {0, 8, 16, 20}},
      {"hangul jamo", "\u1100\u1161\u11A8\u1100", {0, 9, 12}},
      {"hangul syllables", "\uAC00\uAC01\u11A8\uAC00", {0, 3, 9, 12}},
      {"cjk and precomposed", "中文 naïve", {0, 3, 6, 7, 8, 9, 11, 12, 13}},
      {"joiner after cr lf", "\r\n\u0301", {0, 2, 4}},
      {"bad byte alone", "a\xff" "b", {0, 1, 2, 3}},
      {"bad bytes", "a\xff\xfe" "b", {0, 1, 2, 3, 4}},
      {"truncated sequence", "\xe4\xb8" "a", {0, 2, 3}},
      {"bad byte before a mark", "\xff\u0301a", {0, 3, 4}},
      {"bad byte inside a stretch", "e\u0301\xff\u0301", {0, 3, 6}},
      {"empty", "", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(characterBoundaries(c.text), c.bounds);
    const auto count = static_cast<std::int64_t>(c.bounds.size()) - 1;
    EXPECT_EQ(characterCount(c.text), count);
    for (std::int64_t start = -1; start <= count + 1; ++start) {
      EXPECT_EQ(characterByteOffset(c.text, start), c.bounds[static_cast<std::size_t>(std::clamp<std::int64_t>(
                                                        start, 0, count))])
          << start;
      for (std::int64_t length = -1; length <= count + 1; ++length) {
        const auto from = static_cast<std::size_t>(std::clamp<std::int64_t>(start, 0, count));
        // For "ab c" (4 characters), start 3 and length 5 give from = 3 and to = min(8, 4) = 4,
        // the single c. A length of zero or less selects nothing.
        const auto to = length <= 0 ? from : static_cast<std::size_t>(std::min<std::int64_t>(
                                                 static_cast<std::int64_t>(from) + length, count));
        EXPECT_EQ(characterSlice(c.text, start, length), c.text.substr(c.bounds[from], c.bounds[to] - c.bounds[from]))
            << start << "," << length;
      }
    }
  }
  // Start plus length would overflow here if the two were added before clamping.
  EXPECT_EQ(characterSlice("abc", 1, INT64_MAX), "bc");
}

// Every code point of the planes in use, beside itself and between
// neighbours of each kind that joins nothing, is segmented exactly as the
// break iterator segments it.
TEST(TextTest, ClustersMatchTheBreakIteratorForEveryCodePoint) {
  const std::vector<std::string> neighbours = {"a", "\uAC00", "\uAC01", "\r", "\x01", "\U0001F600", "\n"};
  std::string text;
  // Each code point is added alone and then once before each neighbour, so it also follows the
  // neighbour of the step before: c, c a, c U+AC00 and so on. That tests both sides of it, and the
  // doubled c at the start tests it against itself.
  auto add = [&](UChar32 c) {
    const std::string cp = utf8Of(c);
    text += cp;
    for (const std::string& neighbour : neighbours) text += cp + neighbour;
  };
  for (UChar32 c = 0; c <= 0x1FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) add(c);
  }
  for (UChar32 c = 0xE0000; c <= 0xE0FFF; ++c) add(c);  // tags and variation selectors
  const auto bounds = characterBoundaries(text);
  const auto expected = icuBoundaries(text);
  // Equal sizes must be settled first, since std::mismatch reads as many expected offsets as there
  // are in bounds.
  ASSERT_EQ(bounds.size(), expected.size());
  const auto mismatch = std::mismatch(bounds.begin(), bounds.end(), expected.begin());
  EXPECT_TRUE(mismatch.first == bounds.end()) << "at byte " << (mismatch.first == bounds.end() ? 0 : *mismatch.first);
  EXPECT_EQ(characterCount(text), static_cast<std::int64_t>(expected.size()) - 1);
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
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(isWhiteSpace(static_cast<char32_t>(c)), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))) << c;
  }
}

// Trimming reads code points forwards, so the ends it finds from the back
// must be those of the forward reading, ill-formed bytes included.
TEST(TextTest, TrimsByTheForwardReadingOfCodePoints) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // U+2000 is E2 80 80, so a further 80 after it looks, from the back, like part of a space; read
  // forwards it is a separate bad byte, and nothing is trimmed.
  const std::vector<Case> cases = {
      {"\u3000 x\u3000 ", "x"},
      {"\u00A0b\u0085", "b"},
      {"a\u2000", "a"},
      {"a\u2000\x80", "a\u2000\x80"},                 // a stray continuation byte is not space
      {"a\x80\x80\x80\x80 ", "a\x80\x80\x80\x80"},
      {"\xe2\x80 ", "\xe2\x80"},                       // a truncated sequence neither
      {" \xf0\x9f\x98\x80\u2028", "\U0001F600"},
      {"\x85" "a", "\x85" "a"},
      {"\u2029\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed) << c.text;
}

TEST(TextTest, CodePointsRoundTripAndRepair) {
  EXPECT_EQ(codePoints("a中\U0001F600"), (std::u32string{U'a', U'中', U'\U0001F600'}));
  EXPECT_EQ(codePoints("\xc3"), std::u32string{U'\uFFFD'});
  EXPECT_EQ(fromCodePoints(U"a中\U0001F600"), "a中\U0001F600");
  EXPECT_EQ(fromCodePoints(std::u32string{char32_t{0xD800}}), "\uFFFD");
}

TEST(TextTest, CanonicalCompositionOfComposedDecomposedAndIllFormedText) {
  const struct {
    std::string text, composed;
  } cases[] = {
      {"plain", "plain"},
      {"caf\u00e9 \u4e2d\u6587", "caf\u00e9 \u4e2d\u6587"},  // composed already
      {"cafe\u0301", "caf\u00e9"},
      {"\u1100\u1161", "\uac00"},                              // Hangul jamo
      {"A\u030a\u0301", "\u01fa"},
      {"ok\xC3", "ok\uFFFD"},                                   // a cut sequence
      {"e\u0301\xFF", "\u00e9\uFFFD"},
  };
  // A, ring and acute compose in two steps, first to U+00C5 and then to U+01FA. Bytes that do not
  // decode come out as U+FFFD, so composing also repairs.
  for (const auto& c : cases) EXPECT_EQ(normalizeNFC(c.text), c.composed) << c.text;
}

// Counted cluster by cluster as the boundaries give them: long texts mixing
// ASCII runs, CR LF, combining marks, joined emoji, Hangul jamo, space
// outside ASCII and ill-formed bytes.
TEST(TextTest, NonWhiteSpaceCharactersAreClustersNotStartingWithSpace) {
  const auto byBoundaries = [](const std::string& text) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    std::int64_t count = 0;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
      auto i = static_cast<std::int32_t>(bounds[k]);
      UChar32 c;
      // Only the first code point of a cluster decides, so CR LF and a space with a mark on it are
      // both space. U8_NEXT gives a negative value for an ill-formed sequence, which counts as a
      // character and must be caught before the cast to char32_t.
      U8_NEXT(s, i, static_cast<std::int32_t>(bounds[k + 1]), c);
      count += c < 0 || !isWhiteSpace(static_cast<char32_t>(c)) ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(countNonWhiteSpaceCharacters("a b\r\nc\u00A0e\u0301"), 4);
  const std::vector<std::string> pieces = {"a",      "plain words ", " ",      "\t",     "\r\n",       "\r",
                                           "\u00A0", "\u3000",      "\u0301", "\u200D", "\U0001F469", "\u1100\u1161",
                                           "\u4E2D", "\xff",        "\xC3",   "e",      "\U0001F1F9"};
  for (const std::string& text : velnor::testing::pieceTexts(pieces, 400, 40, 5)) {
    EXPECT_EQ(countNonWhiteSpaceCharacters(text), byBoundaries(text)) << text;
  }
}

// The shortcut that spares ICU holds only where ICU agrees: every code
// point said to compose as it stands passes NFC's quick check and combines
// with nothing before it.
TEST(TextTest, CodePointsThatComposeAsTheyStandNeedNoNormalizer) {
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (!composesAsItStands(static_cast<char32_t>(c))) continue;
    ASSERT_EQ(u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK), UNORM_YES) << c;
    ASSERT_EQ(u_getCombiningClass(c), 0) << c;
  }
  const struct {
    const char* text;
  } cases[] = {
      {""},         {"plain"},          {"caf\u00e9"},     {"\u4e2d\u6587"}, {"cafe\u0301"},  // mark last
      {"\u4e2d\u0301"}, {"\uF900"},          {"\u1100\u1161"}, {"ok\xC3"},        {"\xC3\u0301"},
      {"e\u0301\xFF"},  {"\u00e9\u00e9\u0300x"},
  };
  // Text with a cut sequence is not normalized by this definition, because normalizing replaces
  // the bad bytes. U+F900 is not either, as it decomposes canonically to another ideograph, while
  // U+4E2D with an accent is, having no composed form.
  for (const auto& c : cases) EXPECT_EQ(isNormalizedNFC(c.text), normalizeNFC(c.text) == c.text) << c.text;
}

// The accepted set has an example from each category: connector, dash, open, close, initial quote,
// final quote and other. Signs such as $ + ^ | are symbols in Unicode and do not count.
TEST(TextTest, PunctuationIsTheSevenPunctuationCategories) {
  for (char32_t c : {U'_', U'-', U'(', U')', U'\u00ab', U'\u00bb', U'.', U'!', U'\u3002', U'\u2014'})
    EXPECT_TRUE(isPunctuation(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U'$', U'+', U'=', U'a', U'5', U' ', U'\u4e2d', U'^', U'|'})
    EXPECT_FALSE(isPunctuation(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace text_test
}  // namespace tessaro::text
