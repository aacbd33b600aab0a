/*
 * Checks paragraph properties from typed fields to XML, including the parts kept from a read
 * document. Typed fields and kept children are woven into one schema order, and a typed value wins
 * over a kept copy of the same element or attribute. Section break, mark formatting and change
 * record have places of their own at the end. Merging and the unit helpers are tested on the
 * values themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tessaro/models/ParagraphProperties.h"

namespace tessaro {
namespace paragraph_properties_test {

TEST(ParagraphPropertiesTest, ChildrenInSchemaOrder) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*edit)(ParagraphProperties&);
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"nothing set", [](ParagraphProperties&) {}, ""},
      {"level before numId", [](ParagraphProperties& p) { p.numbering = NumberingInfo{2, 0}; },
       R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr>)"},
      {"spacing, only after", [](ParagraphProperties& p) { p.spacing = Spacing{std::nullopt, 200, std::nullopt, std::nullopt}; },
       R"(<w:spacing w:after="200"/>)"},
      {"spacing, all members", [](ParagraphProperties& p) { p.spacing = Spacing{120, 240, 360, LineRule::atLeast}; },
       R"(<w:spacing w:before="120" w:after="240" w:line="360" w:lineRule="atLeast"/>)"},
      {"empty spacing and indentation write nothing", [](ParagraphProperties& p) {
         // Set but empty values must not leave an empty w:spacing or w:ind behind.
         p.spacing = Spacing{};
         p.indentation = Indentation{};
       }, ""},
      {"indentation in order, negatives kept", [](ParagraphProperties& p) {
         p.indentation = Indentation{-720, 360, std::nullopt, 240};
       }, R"(<w:ind w:left="-720" w:right="360" w:hanging="240"/>)"},
      {"style, alignment, keepNext, pageBreakBefore", [](ParagraphProperties& p) {
         // The fields are set in the reverse of the written order, so the output order has to come
         // from the writer.
         p.pageBreakBefore = true;
         p.keepNext = true;
         p.alignment = Alignment::center;
         p.style = "Heading1";
       }, R"(<w:pStyle w:val="Heading1"/><w:keepNext/><w:pageBreakBefore/><w:jc w:val="center"/>)"},
      {"keepNext before spacing and ind, jc after them", [](ParagraphProperties& p) {
         p.keepNext = true;
         p.indentation = Indentation{720, std::nullopt, std::nullopt, std::nullopt};
         // Zero is a set value, so w:before is written with 0.
         p.spacing = Spacing{0, std::nullopt, std::nullopt, std::nullopt};
         p.alignment = Alignment::both;
       }, R"(<w:keepNext/><w:spacing w:before="0"/><w:ind w:left="720"/><w:jc w:val="both"/>)"},
      {"style id escaped", [](ParagraphProperties& p) { p.style = "a\"b<c\x01"; },
       R"(<w:pStyle w:val="a&quot;b&lt;c"/>)"},
      {"border then shading then mark formatting", [](ParagraphProperties& p) {
         RunProperties mark;
         mark.bold = true;
         p.extras.edit().markRunProperties = mark;
         p.extras.edit().shading = CellShading::solid("FFFF00");
         // An empty border still writes its element pair, while empty mark formatting, in the next
         // case, writes nothing.
         p.extras.edit().border = ParagraphBorder{};
       }, R"(<w:pBdr></w:pBdr><w:shd w:val="clear" w:fill="FFFF00"/><w:rPr><w:b/></w:rPr>)"},
      {"mark formatting without children writes no rPr",
       [](ParagraphProperties& p) { p.extras.edit().markRunProperties = RunProperties{}; }, ""},
      {"a section break is never part of it",
       [](ParagraphProperties& p) { p.sectionBreak = SectionBreakType::continuous; }, ""},
  };
  for (const auto& c : cases) {
    // A new object for each case, so no setting carries over to the next one.
    ParagraphProperties p;
    c.edit(p);
    EXPECT_EQ(p.toXML(), c.xml) << c.what;
  }
}

TEST(ParagraphPropertiesTest, KeptChildrenAndAttributesGoBackInTheirPlaces) {
  ParagraphProperties p;
  p.style = "Body";
  p.spacing = Spacing{std::nullopt, 120, std::nullopt, std::nullopt};
  // The kept w:after of 999 must lose to the typed 120, or the attribute would appear twice.
  // w:beforeAutospacing has no typed field and is added after the typed ones.
  p.extras.edit().elementAttributes["w:spacing"] = {{"w:beforeAutospacing", "1"}, {"w:after", "999"}};
  // Listed out of schema order; the names decide the places, so widowControl goes before the
  // spacing and outlineLvl after the jc.
  p.extras.edit().rawChildren = {
      {"outlineLvl", R"(<w:outlineLvl w:val="1"/>)"},
      {"widowControl", R"(<w:widowControl w:val="0"/>)"},
      {"jc", R"(<w:jc w:val="start"/>)"},
  };
  // The kept jc has a value the model cannot hold; it stays in the jc place.
  EXPECT_EQ(p.toXML(), R"(<w:pStyle w:val="Body"/><w:widowControl w:val="0"/>)"
                       R"(<w:spacing w:after="120" w:beforeAutospacing="1"/><w:jc w:val="start"/>)"
                       R"(<w:outlineLvl w:val="1"/>)");

  // Once a typed field writes the element, the kept copy is not repeated.
  p.alignment = Alignment::right;
  EXPECT_EQ(p.toXML(), R"(<w:pStyle w:val="Body"/><w:widowControl w:val="0"/>)"
                       R"(<w:spacing w:after="120" w:beforeAutospacing="1"/><w:jc w:val="right"/>)"
                       R"(<w:outlineLvl w:val="1"/>)");
}

// A paragraph's properties close with the mark's formatting, the section
// end and the change record, in that order; kept children stay in their
// slot around them. The previous state in the change record holds neither
// of the three.
TEST(ParagraphPropertiesTest, SectionAndChangeRecordCloseTheProperties) {
  ParagraphProperties p;
  p.alignment = Alignment::center;
  // The two kept children fall on either side of the typed jc: bidi before it, cnfStyle after it.
  p.extras.edit().rawChildren = {{"cnfStyle", R"(<w:cnfStyle w:val="100000000000"/>)"}, {"bidi", "<w:bidi/>"}};
  RunProperties mark;
  mark.italic = true;
  p.extras.edit().markRunProperties = mark;
  const std::string section = R"(<w:sectPr><w:type w:val="continuous"/></w:sectPr>)";
  const std::string change = R"(<w:pPrChange w:id="1" w:author="A"><w:pPr/></w:pPrChange>)";
  EXPECT_EQ(p.toXML(section, change), R"(<w:bidi/><w:jc w:val="center"/><w:cnfStyle w:val="100000000000"/>)"
                                      R"(<w:rPr><w:i/></w:rPr>)" + section + change);
  // Empty arguments must give the same text as the call without them, with no empty elements.
  EXPECT_EQ(p.toXML({}, {}), p.toXML());
  // The mark's w:rPr is missing here although it is set, and the enclosing w:pPr is part of the
  // result.
  EXPECT_EQ(p.toChangeXML(), R"(<w:pPr><w:bidi/><w:jc w:val="center"/><w:cnfStyle w:val="100000000000"/></w:pPr>)");
  p.sectionBreak = SectionBreakType::nextPage;
  EXPECT_EQ(p.toChangeXML(), R"(<w:pPr><w:bidi/><w:jc w:val="center"/><w:cnfStyle w:val="100000000000"/></w:pPr>)");
  // The enclosing element is written even with nothing in it, unlike toXML, which gives an empty
  // text.
  EXPECT_EQ(ParagraphProperties{}.toChangeXML(), "<w:pPr></w:pPr>");
}

TEST(ParagraphPropertiesTest, SectionOfTheParagraphKeepsWhatWasRead) {
  ParagraphProperties p;
  // With neither a typed break nor kept section parts there is no section end, so no empty
  // w:sectPr may appear.
  EXPECT_EQ(p.sectionXML(), "");
  p.sectionBreak = SectionBreakType::continuous;
  EXPECT_EQ(p.sectionXML(), R"(<w:sectPr><w:type w:val="continuous"/></w:sectPr>)");
  // A read section end: its page size and header reference stay, the typed
  // break replaces the kept type.
  p.extras.edit().sectionAttributes = {{"w:rsidR", "00AB"}};
  // Given out of order again: the header reference must come first, then the type, then the page
  // size.
  p.extras.edit().sectionChildren = {
      {"pgSz", R"(<w:pgSz w:w="11906" w:h="16838"/>)"},
      {"type", R"(<w:type w:val="nextPage"/>)"},
      {"headerReference", R"(<w:headerReference w:type="default" r:id="rId7"/>)"},
  };
  EXPECT_EQ(p.sectionXML(), R"(<w:sectPr w:rsidR="00AB"><w:headerReference w:type="default" r:id="rId7"/>)"
                            R"(<w:type w:val="continuous"/><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)");
  // Without a typed break a read section end is still one.
  p.sectionBreak.reset();
  // Writing the typed break did not remove the kept type; it was just passed over. Once the break
  // is reset, nextPage shows again.
  EXPECT_EQ(p.sectionXML(), R"(<w:sectPr w:rsidR="00AB"><w:headerReference w:type="default" r:id="rId7"/>)"
                            R"(<w:type w:val="nextPage"/><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)");
}

TEST(ParagraphPropertiesTest, MergeOverlaysWholeFieldsAndSetFlags) {
  ParagraphProperties base;
  base.spacing = Spacing{100, 200, std::nullopt, std::nullopt};
  base.keepLines = true;
  base.style = "Body";
  RunProperties boldMark;
  boldMark.bold = true;
  base.extras.edit().markRunProperties = boldMark;

  ParagraphProperties overlay;
  // Spacing is replaced as one field: the base's after of 200 is lost although the overlay does
  // not set it, and nothing is combined member by member.
  overlay.spacing = Spacing{50, std::nullopt, std::nullopt, std::nullopt};
  // Off is a set value and so replaces the base's on; a flag the overlay does not set would leave
  // the base as it is.
  overlay.keepLines = false;
  overlay.keepNext = true;
  base.pageBreakBefore = true;  // not set in the overlay: stays
  RunProperties italicMark;
  italicMark.italic = true;
  overlay.extras.edit().markRunProperties = italicMark;

  base.merge(overlay);
  EXPECT_EQ(base.spacing, (Spacing{50, std::nullopt, std::nullopt, std::nullopt}));  // after dropped
  EXPECT_TRUE(base.keepLines.isOff());  // an off over an on is kept
  EXPECT_TRUE(base.keepNext.isOn());
  EXPECT_TRUE(base.pageBreakBefore.isOn());
  EXPECT_NE(base.toXML().find("<w:keepNext/><w:keepLines w:val=\"0\"/><w:pageBreakBefore/>"), std::string::npos)
      << base.toXML();
  EXPECT_EQ(base.style, "Body");
  EXPECT_EQ(base.extras->markRunProperties, italicMark);  // replaced, not overlaid
}

TEST(ParagraphPropertiesTest, EnumerationsAndUnitHelpers) {
  EXPECT_EQ(fromRawValue<Alignment>("distribute"), Alignment::distribute);
  EXPECT_EQ(fromRawValue<Alignment>("Center"), std::nullopt);
  // The enumeration has no value for start, which is why a jc with that value is held as a kept
  // child in the test above.
  EXPECT_EQ(fromRawValue<Alignment>("start"), std::nullopt);
  EXPECT_EQ(rawValue(LineRule::auto_), "auto");
  EXPECT_EQ(fromRawValue<LineRule>("atLeast"), LineRule::atLeast);

  // Distances are in twentieths of a point and the line value is multiplied by 240: 6.5 * 20 =
  // 130, 12 * 20 = 240, 1.5 * 240 = 360.
  EXPECT_EQ(Spacing::points(6.5, 12.0, 1.5), (Spacing{130, 240, 360, LineRule::exact}));
  // Without a line value the rule stays absent too, so the result equals an empty Spacing.
  EXPECT_EQ(Spacing::points(std::nullopt, std::nullopt, std::nullopt), Spacing{});
  // Products that are not finite or do not fit an integer are absent, not undefined.
  const Spacing wild = Spacing::points(std::numeric_limits<double>::infinity(), NAN, 1e300);
  EXPECT_EQ(wild.before, std::nullopt);
  EXPECT_EQ(wild.after, std::nullopt);
  EXPECT_EQ(wild.line, std::nullopt);
  // The rule follows from a line value being passed, even when its product is too large to be
  // kept.
  EXPECT_EQ(wild.lineRule, LineRule::exact);

  // A character counts as 240: 2 gives 480 and -1 gives -240.
  EXPECT_EQ(Indentation::characters(2, std::nullopt, -1), (Indentation{480, std::nullopt, -240, std::nullopt}));
  // The largest 64-bit value times 240 overflows, so the member is left absent instead of wrapping
  // round.
  EXPECT_EQ(Indentation::characters(std::numeric_limits<std::int64_t>::max(), 1, 0).left, std::nullopt);
}

}  // namespace paragraph_properties_test
}  // namespace tessaro
