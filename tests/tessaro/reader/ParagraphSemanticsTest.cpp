/*
 * Checks the rules that give a paragraph its meaning from its style, numbering and runs. Heading
 * levels are looked up through style ids, names and base styles, bullets through the numbering
 * definitions, and the classification test then shows which sign wins when several are present.
 * The inputs are built by hand, so no XML is parsed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/reader/ParagraphSemantics.h"

namespace tessaro::reader {
namespace paragraph_semantics_test {

// Builds the chain a lookup follows: list 2 points to abstract definition 4, whose single level,
// level 0, has the given format and text. Other list ids resolve to nothing.
Numbering listsOf(NumberFormat format, std::string text) {
  Numbering n;
  AbstractNum a;
  a.abstractNumId = 4;
  a.levels.push_back(Level(0, 1, format, std::move(text), 720));
  n.abstractNums.push_back(a);
  Num num;
  num.numId = 2;
  num.abstractNumId = 4;
  n.nums.push_back(num);
  return n;
}

TEST(ParagraphSemanticsTest, HeadingLevels) {
  // The table covers awkward chains: a style based on itself, two based on each other, and an id
  // listed twice where only the second name gives a level. "Derived" gets 2 from its base id
  // although no Heading2 entry exists.
  const std::vector<StyleInfo> styles{
      {"Custom4", "heading 4", std::nullopt},
      {"Derived", "My Heading Style", "Heading2"},
      {"Loop", "Loop", "Loop"},
      {"PingA", "a", "PingB"},
      {"PingB", "b", "PingA"},
      {"Twice", "plain", std::nullopt},
      {"Twice", "Heading\t7 ", std::nullopt},
      {"ViaName", "Body", "Custom4"},
  };
  // An id counts by itself only as "heading" in any case plus one digit from 1 to 9, so "Heading
  // 2" and "Heading10" give no level.
  struct Case {
    const char* id;
    std::optional<std::int64_t> level;
  } cases[] = {
      {"Heading3", 3},
      {"heading9", 9},
      {"HEADING1", 1},
      {"Heading 2", std::nullopt},
      {"Heading10", std::nullopt},
      {"Heading0", std::nullopt},
      {"Heading", std::nullopt},
      {"Custom4", 4},
      {"Derived", 2},
      {"Twice", 7},
      {"ViaName", 4},
      {"Loop", std::nullopt},
      {"PingA", std::nullopt},
      {"Unknown", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detectHeadingLevel(c.id, styles), c.level) << c.id;
}

TEST(ParagraphSemanticsTest, BulletLists) {
  EXPECT_TRUE(isBulletList(2, listsOf(NumberFormat::bullet, "o")));
  EXPECT_FALSE(isBulletList(3, listsOf(NumberFormat::bullet, "o")));
  EXPECT_FALSE(isBulletList(2, listsOf(NumberFormat::decimal, "%1.")));
  // The level's text can make a bullet whatever the format says: here the format is none, and on
  // the next line decimal.
  EXPECT_TRUE(isBulletList(2, listsOf(NumberFormat::none, "\uF0B7")));
  EXPECT_TRUE(isBulletList(2, listsOf(NumberFormat::decimal, "\u25AA")));
  Numbering noLevels = listsOf(NumberFormat::bullet, "o");
  // List 2 still resolves, but its definition has no level left to judge by, so the answer is
  // false.
  noLevels.abstractNums[0].edit().levels.clear();
  EXPECT_FALSE(isBulletList(2, noLevels));
}

TEST(ParagraphSemanticsTest, Classification) {
  const std::vector<StyleInfo> styles;
  const Numbering bullets = listsOf(NumberFormat::bullet, "\u2022");
  // The pointers refer to the by-value runs parameter, which lives until the lambda returns; the
  // loop must take references, or they would point at a dead copy.
  auto classify = [&](ParagraphProperties p, std::vector<tessaro::Run> runs = {}) {
    std::vector<const tessaro::Run*> pointers;
    for (const auto& run : runs) pointers.push_back(&run);
    return detectParagraphSemantic(p, pointers, styles, bullets);
  };
  ParagraphProperties heading;
  heading.style = "Heading2";
  // The numbering would make this a list item; the heading style wins.
  heading.numbering = NumberingInfo{2, 1};
  EXPECT_EQ(classify(heading), SemanticAnnotation::heading(2));

  ParagraphProperties title;
  title.style = "Title";
  EXPECT_EQ(classify(title).type.kind, SemanticElementType::Kind::title);
  title.style = "BookTITLE";
  EXPECT_EQ(classify(title).type.kind, SemanticElementType::Kind::title);
  // "Subtitle" also contains "title", and "BookTITLE" shows that a partial match is enough, so the
  // subtitle check has to win.
  title.style = "Subtitle";
  EXPECT_EQ(classify(title).type.kind, SemanticElementType::Kind::subtitle);

  ParagraphProperties item;
  item.style = "Normal";
  item.numbering = NumberingInfo{2, 1};
  EXPECT_EQ(classify(item), SemanticAnnotation::bulletItem(1));
  // List 9 is not defined, and an item that cannot be shown to be a bullet counts as numbered.
  item.numbering = NumberingInfo{9, 0};
  EXPECT_EQ(classify(item), SemanticAnnotation::numberedItem(0));

  tessaro::Run picture;
  picture.drawing = Drawing{};
  tessaro::Run math;
  math.rawXML = "<m:oMath/>";
  ParagraphProperties breakBefore;
  breakBefore.pageBreakBefore = true;
  EXPECT_EQ(classify(breakBefore, {picture}), SemanticAnnotation::pageBreak());
  // The first run holding a picture or a formula decides: the empty run is passed over, and
  // swapping the other two changes the result.
  EXPECT_EQ(classify({}, {tessaro::Run(), picture, math}), SemanticAnnotation::unknownImage());
  EXPECT_EQ(classify({}, {math, picture}), SemanticAnnotation::ommlFormula());
  const SemanticAnnotation plain = classify({}, {tessaro::Run("text", {})});
  EXPECT_EQ(plain, SemanticAnnotation::paragraph());
  EXPECT_EQ(plain.confidence, 1.0f);
  EXPECT_EQ(plain.source, AnnotationSource::parsed);
}

}  // namespace paragraph_semantics_test
}  // namespace tessaro::reader
