/*
 * Checks the XML written for paragraph borders, character spacing and text effects, and the exact
 * matching of their enumeration texts. Fields are set in one order and must come out in schema
 * order, with absent or unusable values left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/CharacterEffects.h"
#include "tessaro/models/ParagraphBorder.h"

namespace tessaro {
namespace paragraph_border_test {

TEST(ParagraphBorderTest, WritesSidesInSchemaOrder) {
  const ParagraphBorderStyle single{ParagraphBorderType::single, "000000", 4, 1};
  EXPECT_EQ(ParagraphBorder{.top = single}.toXML(),
            "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"000000\"/></w:pBdr>");
  // A border without sides still writes the element pair; it is not treated as absent.
  EXPECT_EQ(ParagraphBorder{}.toXML(), "<w:pBdr></w:pBdr>");

  // The sides are assigned in the reverse of their written order, so assignment order cannot make
  // the test pass. The right side's size of -1 is left out, while the bottom's size of 0 is a real
  // value and is written.
  ParagraphBorder five;
  five.between = ParagraphBorderStyle{ParagraphBorderType::double_, "E", 2, 0};
  five.right = ParagraphBorderStyle{ParagraphBorderType::dashed, "D", -1, 3};
  five.left = ParagraphBorderStyle{ParagraphBorderType::wave, "C", 8, 0};
  five.bottom = ParagraphBorderStyle{ParagraphBorderType::none, "B", 0, 0};
  five.top = ParagraphBorderStyle{ParagraphBorderType::threeDEmboss, "A", 6, 24};
  EXPECT_EQ(five.toXML(),
            "<w:pBdr>"
            "<w:top w:val=\"threeDEmboss\" w:sz=\"6\" w:space=\"24\" w:color=\"A\"/>"
            "<w:left w:val=\"wave\" w:sz=\"8\" w:space=\"0\" w:color=\"C\"/>"
            "<w:bottom w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"B\"/>"
            "<w:right w:val=\"dashed\" w:space=\"3\" w:color=\"D\"/>"
            "<w:between w:val=\"double\" w:sz=\"2\" w:space=\"0\" w:color=\"E\"/>"
            "</w:pBdr>");
}

TEST(ParagraphBorderTest, ColourIsEscapedAsAnAttribute) {
  // A tab is written as a reference because an XML parser would turn a literal one in an attribute
  // into a blank. The control character 0x01 is not allowed in XML 1.0 and is dropped.
  const ParagraphBorder b{.top = ParagraphBorderStyle{ParagraphBorderType::single, "&<>\"'\t\x01", 4, 1}};
  EXPECT_EQ(b.toXML(),
            "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" "
            "w:color=\"&amp;&lt;&gt;&quot;&apos;&#9;\"/></w:pBdr>");
}

TEST(ParagraphBorderTest, InvalidValuesAreLeftOutButTheStyleIsAlwaysWritten) {
  const ParagraphBorder b{.top = ParagraphBorderStyle{ParagraphBorderType::single, "", -4, -1}};
  EXPECT_EQ(b.toXML(), "<w:pBdr><w:top w:val=\"single\"/></w:pBdr>");
}

TEST(ParagraphBorderTest, AllSetsFourSidesWithoutBetween) {
  const ParagraphBorderStyle s{ParagraphBorderType::thick, "FF0000", 12, 4};
  const ParagraphBorder b = ParagraphBorder::all(s);
  EXPECT_EQ(b, (ParagraphBorder{s, s, s, s, std::nullopt}));
  EXPECT_FALSE(b.between);
}

TEST(ParagraphBorderTest, RawValuesAreExact) {
  // The enumerator has a trailing underscore because double is a C++ keyword; the raw text has
  // none.
  EXPECT_EQ(fromRawValue<ParagraphBorderType>("double"), ParagraphBorderType::double_);
  EXPECT_EQ(fromRawValue<ParagraphBorderType>("dashDotStroked"), ParagraphBorderType::dashDotStroked);
  EXPECT_EQ(fromRawValue<ParagraphBorderType>("Single"), std::nullopt);
  EXPECT_EQ(fromRawValue<TextEffect>("blinkBackground"), TextEffect::blinkBackground);
  EXPECT_EQ(fromRawValue<TextEffect>("Shimmer"), std::nullopt);
}

TEST(CharacterSpacingTest, WritesPresentFieldsInSchemaOrder) {
  EXPECT_EQ(CharacterSpacing{}.toXML(), "");
  EXPECT_EQ((CharacterSpacing{-20, std::nullopt, std::nullopt}).toXML(), "<w:spacing w:val=\"-20\"/>");
  // The members are spacing, position, kerning, but kerning is written before position: {10, -6,
  // 28} gives 10, 28, -6.
  EXPECT_EQ((CharacterSpacing{10, -6, 28}).toXML(),
            "<w:spacing w:val=\"10\"/><w:kern w:val=\"28\"/><w:position w:val=\"-6\"/>");
  // Zero is a set value and is written, unlike an absent one.
  EXPECT_EQ((CharacterSpacing{std::nullopt, std::nullopt, 0}).toXML(), "<w:kern w:val=\"0\"/>");
}

TEST(TextEffectTest, NoneWritesNothing) {
  EXPECT_EQ(toXML(TextEffect::none), "");
  EXPECT_EQ(toXML(TextEffect::antsBlack), "<w:effect w:val=\"antsBlack\"/>");
  EXPECT_EQ(toXML(TextEffect::blinkBackground), "<w:effect w:val=\"blinkBackground\"/>");
}

}  // namespace paragraph_border_test
}  // namespace tessaro
