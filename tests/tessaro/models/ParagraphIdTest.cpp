#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/ParagraphId.h"

namespace tessaro {
namespace paragraph_id_test {

TEST(ParagraphIdTest, ParsesOnlyEightHexDigitsBelowTheLimit) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"1A2B3C4D", 0x1A2B3C4D}, {"1a2b3c4d", 0x1A2B3C4D}, {"7FFFFFFF", 0x7FFFFFFF}, {"00000001", 1},
      {"80000000", std::nullopt}, {"FFFFFFFF", std::nullopt}, {"00000000", std::nullopt},
      {"1A2B3C4", std::nullopt},  {"1A2B3C4D0", std::nullopt}, {"1A2B3C4G", std::nullopt},
      {"+1A2B3C4", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseParagraphId(c.text), c.expected) << c.text;
  EXPECT_EQ(formatParagraphId(0xAB), "000000AB");
}

// A random source that yields the given values, then repeats the last.
ParagraphIdAllocator::Random sequence(std::vector<std::uint32_t> values) {
  return [values, i = std::size_t{0}]() mutable { return values[std::min(i++, values.size() - 1)]; };
}

TEST(ParagraphIdTest, NewIdsAvoidIdsInUseAndTheHighBit) {
  ParagraphIdAllocator ids({0x10}, sequence({0x10, 0x0, 0x80000010, 0x20}));
  // 0x10 is in use, 0 is not an id, 0x80000010 loses its high bit and is 0x10.
  EXPECT_EQ(ids.next(), "00000020");
  EXPECT_TRUE(ids.isInUse("00000020"));
  EXPECT_FALSE(ids.claim("00000020"));
  EXPECT_FALSE(ids.claim("80000001"));
  EXPECT_TRUE(ids.claim("0000abcd"));
  EXPECT_TRUE(ids.isInUse("0000ABCD"));
}

TEST(ParagraphIdTest, ASourceThatKeepsHittingUsedIdsStillEndsWithAFreeOne) {
  ParagraphIdAllocator ids({0x7FFFFFFF, 1, 2}, sequence({0x7FFFFFFF}));
  // After the random tries, the next free value after the draw, wrapping
  // past the largest id to 1.
  EXPECT_EQ(ids.next(), "00000003");
}

TEST(ParagraphIdTest, SystemIdsAreValidAndDistinct) {
  ParagraphIdAllocator ids;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = ids.next();
    EXPECT_TRUE(parseParagraphId(id)) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  EXPECT_TRUE(parseParagraphId(randomParagraphId()));
}

TEST(ParagraphIdTest, CollectsParagraphIdsOfAnyPrefixAndQuote) {
  std::set<std::uint32_t> ids;
  collectParagraphIds(
      "<w:p w14:paraId=\"0000000A\"/><w:p x:paraId='0000000B'/><w:p w14:paraId=\"80000000\"/><w:p paraId=\"0000000C\"/>",
      ids);
  EXPECT_EQ(ids, (std::set<std::uint32_t>{0xA, 0xB}));
}

// Whatever form an id is held in, it gives back exactly the text it was
// given, and two ids are equal when their texts are.
TEST(ParagraphIdTest, AnIdTextIsGivenBackExactlyAsSet) {
  for (const char* text : {"1A2B3C4D", "00000000", "FFFFFFFF", "80000000", "0000000a", "1a2b3c4d", "1A2B",
                           "1A2B3C4D5", "G1A2B3C4", " 1A2B3C4", "x"}) {
    const ParagraphIdText id(text);
    EXPECT_TRUE(id) << text;
    EXPECT_EQ(*id, text);
    EXPECT_EQ(id, text);
    EXPECT_EQ(id, ParagraphIdText(std::string(text)));
  }
  EXPECT_NE(ParagraphIdText("1A2B3C4D"), ParagraphIdText("1a2b3c4d"));
  EXPECT_NE(ParagraphIdText("0000000A"), "0000000B");
  ParagraphIdText absent;
  EXPECT_FALSE(absent);
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(absent.value_or("none"), "none");
  ParagraphIdText set = "0000000A";
  EXPECT_NE(set, absent);
  set = std::nullopt;
  EXPECT_EQ(set, absent);
}

// An id held as its value and one held as its own text survive copies,
// moves and assignments between the forms, each keeping its exact text.
TEST(ParagraphIdTest, AnIdTextKeepsItsTextThroughCopiesAndMoves) {
  for (const char* text : {"1A2B3C4D", "1a2b3c4d", ""}) {
    ParagraphIdText id(text);
    const ParagraphIdText copy = id;
    EXPECT_EQ(*copy, text);
    ParagraphIdText other("0000000B");
    other = copy;
    EXPECT_EQ(*other, text);
    other = ParagraphIdText("x");
    EXPECT_EQ(*other, "x");
    ParagraphIdText moved = std::move(id);
    EXPECT_EQ(*moved, text);
    EXPECT_EQ(moved, copy);
    moved = std::move(other);
    EXPECT_EQ(*moved, "x");
    const ParagraphIdText& itself = moved;
    moved = itself;
    EXPECT_EQ(*moved, "x");
    EXPECT_EQ(*copy, text);
  }
}

}  // namespace paragraph_id_test
}  // namespace tessaro
