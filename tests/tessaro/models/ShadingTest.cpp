/*
 * Pins the exact w:shd element that a CellShading writes and the strings its patterns are read
 * from. Expected elements are compared as whole strings, so attribute order, escaping and left-out
 * attributes all count. The pattern names go through rawValue and fromRawValue, which have to undo
 * each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/Shading.h"

namespace tessaro {
namespace shading_test {

TEST(ShadingTest, ParagraphFormWritesValFillColourInThatOrder) {
  struct Case {
    CellShading shading;
    std::string xml;
  };
  // With no pattern set, w:val is still written, as clear; fill and colour appear only when they
  // hold text.
  const std::vector<Case> cases = {
      {{"FFFF00", std::nullopt, std::nullopt}, R"(<w:shd w:val="clear" w:fill="FFFF00"/>)"},
      {{"FF0000", "000000", ShadingPattern::diagStripe},
       R"(<w:shd w:val="diagStripe" w:fill="FF0000" w:color="000000"/>)"},
      {{"A&B", "C&\"D", ShadingPattern::solid}, R"(<w:shd w:val="solid" w:fill="A&amp;B" w:color="C&amp;&quot;D"/>)"},
      // Tab and a forbidden control character in a colour: referenced and dropped.
      {{"F\tF\x01", std::nullopt, std::nullopt}, R"(<w:shd w:val="clear" w:fill="F&#9;F"/>)"},
      // Empty colours would be invalid attribute values; they are left out.
      {{"", "", ShadingPattern::horzStripe}, R"(<w:shd w:val="horzStripe"/>)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shading.toXML(), c.xml);
  }
}

TEST(ShadingTest, SolidPresetIsAClearPatternOverTheFill) {
  const CellShading s = CellShading::solid("FF0000");
  // The preset's pattern is clear, not ShadingPattern::solid: the fill alone gives the cell its
  // colour.
  EXPECT_EQ(s, (CellShading{"FF0000", std::nullopt, ShadingPattern::clear}));
  EXPECT_EQ(s.toXML(), R"(<w:shd w:val="clear" w:fill="FF0000"/>)");
}

TEST(ShadingTest, PatternRawValuesAreExact) {
  for (auto p : {ShadingPattern::clear, ShadingPattern::solid, ShadingPattern::horzStripe,
                 ShadingPattern::vertStripe, ShadingPattern::diagStripe}) {
    EXPECT_EQ(fromRawValue<ShadingPattern>(rawValue(p)), p);
  }
  EXPECT_EQ(rawValue(ShadingPattern::horzStripe), "horzStripe");
  // Matching is exact: neither case nor a trailing space is forgiven.
  for (const char* bad : {"Clear", "", "clear ", "horzstripe"}) {
    EXPECT_FALSE(fromRawValue<ShadingPattern>(bad).has_value()) << bad;
  }
}

}  // namespace shading_test
}  // namespace tessaro
