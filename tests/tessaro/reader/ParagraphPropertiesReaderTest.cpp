/*
 * Checks how a w:pPr element is read into ParagraphProperties, written back, and described in one
 * line of text. Snippets are parsed in a fixture part that is either Transitional or Strict, and
 * the expected values show where the two readings differ. What the model cannot hold goes into
 * extras as raw children or leftover attributes, and the round trips check that it returns to its
 * proper place after an edit. Reading and summarizing are tested apart because they treat unusable
 * values differently: the reader drops them from the fields, the summary quotes them.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderFixture.h"
#include "tessaro/reader/ParagraphPropertiesReader.h"

namespace tessaro::reader {
namespace paragraph_properties_reader_test {

using readertest::Fixture;

// Parses in the fixture's default mode; tests for Strict parts build their own Fixture with the
// flag set.
ParagraphProperties read(const std::string& children) {
  Fixture f("<w:pPr>" + children + "</w:pPr>");
  return parseParagraphProperties(*f.part, f.element());
}

std::string summary(const std::string& xml, bool strict = false) {
  Fixture f(xml, strict);
  return summarizeParagraphPropertiesXML(*f.part, f.element());
}

TEST(ParagraphPropertiesReaderTest, ModelledFields) {
  EXPECT_EQ(read(""), ParagraphProperties{});

  const ParagraphProperties p = read(
      "<w:pStyle w:val=\"Heading1\"/><w:keepNext/><w:keepLines/><w:pageBreakBefore/>"
      "<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"7\"/></w:numPr><w:spacing w:after=\"200\"/>"
      "<w:ind w:left=\"720\" w:hanging=\"360\"/><w:jc w:val=\"both\"/><w:rPr><w:b/></w:rPr>");
  EXPECT_EQ(p.style, "Heading1");
  EXPECT_TRUE(p.keepNext && p.keepLines && p.pageBreakBefore);
  // The fields are the list number and then the level, the reverse of the element order in the
  // XML.
  EXPECT_EQ(p.numbering, (NumberingInfo{7, 2}));
  // The order is before, after, line and line rule, so the 200 here is the space after.
  EXPECT_EQ(p.spacing, (Spacing{std::nullopt, 200, std::nullopt, std::nullopt}));
  // The order is left, right, first line and hanging.
  EXPECT_EQ(p.indentation, (Indentation{720, std::nullopt, std::nullopt, 360}));
  EXPECT_EQ(p.alignment, Alignment::both);
  // A w:rPr inside w:pPr formats the paragraph mark, not the runs, so it is held apart in extras.
  ASSERT_TRUE(p.extras->markRunProperties);
  EXPECT_TRUE(p.extras->markRunProperties->bold);
  EXPECT_TRUE(p.extras->rawChildren.empty());
  EXPECT_FALSE(p.extras->border);
  EXPECT_FALSE(p.extras->shading);
  EXPECT_FALSE(p.sectionBreak);

  // An empty element still gives a Spacing with no values set, which differs from having no
  // spacing at all.
  EXPECT_EQ(read("<w:spacing/>").spacing, Spacing{});
  // Neither the unreadable line value nor the rule "exactly" reaches the model.
  EXPECT_EQ(read("<w:spacing w:line=\"x\" w:lineRule=\"exactly\"/>").spacing, Spacing{});
  EXPECT_EQ(read("<w:spacing w:line=\"276\" w:lineRule=\"auto\"/>").spacing,
            (Spacing{std::nullopt, std::nullopt, 276, LineRule::auto_}));
}

TEST(ParagraphPropertiesReaderTest, NumberingNeedsAUsableNumId) {
  // The number decides: a missing or unreadable level becomes 0, and a numId of 0 is a real value
  // that is kept. Without a numId, or with one that is a word or too large, there is no numbering.
  struct Case {
    const char* numPr;
    std::optional<NumberingInfo> expected;
  } cases[] = {
      {"<w:numPr><w:numId w:val=\"3\"/></w:numPr>", NumberingInfo{3, 0}},
      {"<w:numPr><w:ilvl w:val=\"x\"/><w:numId w:val=\"0\"/></w:numPr>", NumberingInfo{0, 0}},
      {"<w:numPr><w:ilvl w:val=\"1\"/></w:numPr>", std::nullopt},
      {"<w:numPr><w:numId w:val=\"three\"/></w:numPr>", std::nullopt},
      {"<w:numPr><w:numId w:val=\"99999999999999999999\"/></w:numPr>", std::nullopt},
  };
  for (const auto& c : cases) {
    const ParagraphProperties p = read(c.numPr);
    EXPECT_EQ(p.numbering, c.expected) << c.numPr;
    // What the model cannot hold goes back as written.
    if (!c.expected) {
      EXPECT_EQ(p.toXML(), c.numPr);
    }
  }
}

TEST(ParagraphPropertiesReaderTest, ExplicitOffFlagsReadOffAndStayWritten) {
  for (const char* off : {"0", "false", "off"}) {
    const std::string flags = std::string("<w:keepNext w:val=\"") + off + "\"/><w:keepLines w:val=\"" + off +
                              "\"/><w:pageBreakBefore w:val=\"" + off + "\"/>";
    ParagraphProperties p = read(flags);
    // Off is a state of its own, different from not set, and both differ from on; a plain bool
    // could not tell them apart.
    EXPECT_TRUE(p.keepNext.isOff() && p.keepLines.isOff() && p.pageBreakBefore.isOff()) << off;
    EXPECT_TRUE(p.extras->rawChildren.empty()) << off;
    // The off value overrides a style that switches the flag on: regenerated
    // for another change, it is written as it was read.
    p.alignment = Alignment::center;
    EXPECT_EQ(p.toXML(), flags + "<w:jc w:val=\"center\"/>");
    // Reading the regenerated text again must give off once more, so the state lasts through
    // repeated saves.
    const ParagraphProperties again = read(p.toXML());
    EXPECT_TRUE(again.keepNext.isOff() && again.keepLines.isOff() && again.pageBreakBefore.isOff()) << off;
  }
  EXPECT_TRUE(read("<w:keepNext w:val=\"on\"/>").keepNext.isOn());
  EXPECT_TRUE(read("<w:keepNext w:val=\"1\"/>").keepNext.isOn());
  EXPECT_FALSE(read("").keepNext.isSet());
  const ParagraphProperties unknown = read("<w:keepNext w:val=\"maybe\"/>");
  // "maybe" is neither on nor off. The flag stays unset, and the element is kept so that it can be
  // written back.
  EXPECT_FALSE(unknown.keepNext.isSet());
  EXPECT_EQ(unknown.toXML(), "<w:keepNext w:val=\"maybe\"/>");
  // The mark's own bold off over a bold style stays too.
  ParagraphProperties mark = read("<w:rPr><w:b w:val=\"0\"/></w:rPr>");
  ASSERT_TRUE(mark.extras->markRunProperties.has_value());
  EXPECT_TRUE(mark.extras->markRunProperties->bold.isOff());
  // Changing another property makes the paragraph regenerate, which is when the mark's off value
  // could be lost.
  mark.keepNext = true;
  EXPECT_EQ(mark.toXML(), "<w:keepNext/><w:rPr><w:b w:val=\"0\"/></w:rPr>");
}

TEST(ParagraphPropertiesReaderTest, AlignmentsOutsideTheModelStayAsWritten) {
  const ParagraphProperties start = read("<w:jc w:val=\"start\"/>");
  // This part is Transitional, where "start" has no enum value; the field stays empty and the
  // element is kept raw.
  EXPECT_FALSE(start.alignment);
  EXPECT_EQ(start.toXML(), "<w:jc w:val=\"start\"/>");
  EXPECT_FALSE(read("<w:jc/>").alignment);
  // The names are matched by exact case, so "Center" is not the centre alignment.
  EXPECT_FALSE(read("<w:jc w:val=\"Center\"/>").alignment);
}

// A Strict part spells sides start/end and lengths with units: read, they are
// the values a Transitional file spells the Transitional way, so the read
// tools show them alike; a Transitional part's "start" stays as written.
TEST(ParagraphPropertiesReaderTest, StrictSpellingsReadAsTheirTransitionalValues) {
  // The expected values are twentieths of a point. 5.65pt times 20 is 113, 0.5in times 1440 is
  // 720, and 1cm is 1440 divided by 2.54, about 566.9, which rounds to 567; -10mm gives the same
  // with a minus sign. A Strict value without a unit is taken as it is. "36 pt" with a blank is
  // refused, and so is a unit in a Transitional part, which leaves an Indentation with no values
  // set.
  struct Case {
    const char* children;
    bool strict;
    std::optional<Alignment> alignment;
    std::optional<Indentation> indentation;
    std::optional<Spacing> spacing;
  } cases[] = {
      {"<w:jc w:val=\"start\"/>", true, Alignment::left, std::nullopt, std::nullopt},
      {"<w:jc w:val=\"end\"/>", true, Alignment::right, std::nullopt, std::nullopt},
      {"<w:jc w:val=\"both\"/>", true, Alignment::both, std::nullopt, std::nullopt},
      {"<w:jc w:val=\"start\"/>", false, std::nullopt, std::nullopt, std::nullopt},
      {"<w:ind w:start=\"36pt\" w:hanging=\"18pt\"/>", true, std::nullopt,
       Indentation{720, std::nullopt, std::nullopt, 360}, std::nullopt},
      {"<w:ind w:start=\"5.65pt\" w:end=\"0.5in\" w:firstLine=\"1cm\"/>", true, std::nullopt,
       Indentation{113, 720, 567, std::nullopt}, std::nullopt},
      {"<w:ind w:start=\"720\" w:end=\"-10mm\"/>", true, std::nullopt, Indentation{720, -567, std::nullopt, std::nullopt},
       std::nullopt},
      {"<w:ind w:start=\"720\"/>", false, std::nullopt, Indentation{}, std::nullopt},
      {"<w:ind w:left=\"36pt\"/>", false, std::nullopt, Indentation{}, std::nullopt},
      {"<w:ind w:start=\"36 pt\"/>", true, std::nullopt, Indentation{}, std::nullopt},
      {"<w:spacing w:after=\"8pt\" w:line=\"12.95pt\" w:lineRule=\"auto\"/>", true, std::nullopt, std::nullopt,
       Spacing{std::nullopt, 160, 259, LineRule::auto_}},
  };
  for (const Case& c : cases) {
    Fixture f(std::string("<w:pPr>") + c.children + "</w:pPr>", c.strict);
    const ParagraphProperties p = parseParagraphProperties(*f.part, f.element());
    EXPECT_EQ(p.alignment, c.alignment) << c.children;
    EXPECT_EQ(p.indentation, c.indentation) << c.children;
    EXPECT_EQ(p.spacing, c.spacing) << c.children;
  }

  // The sides read are not kept beside the fields that now stand for them.
  Fixture f("<w:pPr><w:ind w:start=\"36pt\" w:startChars=\"100\" w:hanging=\"18pt\"/></w:pPr>", true);
  // w:start comes back as w:left, once and without its unit. w:startChars has no field, so it
  // stays a leftover attribute and follows the modelled ones.
  EXPECT_EQ(parseParagraphProperties(*f.part, f.element()).toXML(),
            "<w:ind w:left=\"720\" w:hanging=\"360\" w:startChars=\"100\"/>");
}

TEST(ParagraphPropertiesReaderTest, UnmodelledPropertiesAreWrittenBackInPlace) {
  // The two sides differ, and one has a theme colour, so the whole w:pBdr is kept raw and the
  // border field stays empty. The shading below, with its pattern and theme fill, is treated the
  // same way.
  const std::string borders =
      "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/>"
      "<w:bottom w:val=\"triple\" w:sz=\"6\" w:space=\"1\" w:color=\"FF0000\" w:themeColor=\"accent1\"/></w:pBdr>";
  const std::string shading = "<w:shd w:val=\"pct10\" w:color=\"auto\" w:fill=\"D9E2F3\" w:themeFill=\"accent1\"/>";
  const std::string tabs = "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>";
  ParagraphProperties p = read(
      "<w:pStyle w:val=\"Body\"/><w:framePr w:w=\"2000\" w:wrap=\"around\"/>"
      "<w:widowControl w:val=\"0\"/>" +
      borders + shading + tabs +
      "<w:spacing w:before=\"0\" w:beforeAutospacing=\"1\"/>"
      "<w:ind w:start=\"720\" w:firstLineChars=\"200\"/><w:outlineLvl w:val=\"2\"/>");
  EXPECT_FALSE(p.extras->border);
  EXPECT_FALSE(p.extras->shading);
  // The six are framePr, widowControl, pBdr, shd, tabs and outlineLvl, in the order read, which
  // puts the borders at index 2.
  ASSERT_EQ(p.extras->rawChildren.size(), 6u);
  EXPECT_EQ(p.extras->rawChildren[2], (RawElement{"pBdr", borders}));
  EXPECT_EQ(p.extras->elementAttributes.at("w:spacing"), (KeptAttributes{{"w:beforeAutospacing", "1"}}));
  // Attributes without a field are filed under their element's name, so they can be put back on
  // it. w:start is among them because this part is Transitional.
  EXPECT_EQ(p.extras->elementAttributes.at("w:ind"), (KeptAttributes{{"w:firstLineChars", "200"}, {"w:start", "720"}}));

  // A changed paragraph is written from the model with everything kept, in schema order.
  p.alignment = Alignment::center;
  // The new alignment goes in before w:outlineLvl, not at the end. The leftover attributes of
  // w:ind come out in the order they are kept, with w:firstLineChars first, the reverse of the
  // source.
  EXPECT_EQ(p.toXML(),
            "<w:pStyle w:val=\"Body\"/><w:framePr w:w=\"2000\" w:wrap=\"around\"/><w:widowControl w:val=\"0\"/>" +
                borders + shading + tabs +
                "<w:spacing w:before=\"0\" w:beforeAutospacing=\"1\"/>"
                "<w:ind w:firstLineChars=\"200\" w:start=\"720\"/><w:jc w:val=\"center\"/>"
                "<w:outlineLvl w:val=\"2\"/>");
}

// A read w:pPr whose kept children (w:bidi, w:snapToGrid) sit between
// modelled ones, regenerated after an edit: every child keeps its slot.
TEST(ParagraphPropertiesReaderTest, RegeneratedPropertiesKeepTheSchemaOrder) {
  const std::string source =
      "<w:pStyle w:val=\"Body\"/><w:keepNext/><w:widowControl/><w:numPr><w:ilvl w:val=\"0\"/>"
      "<w:numId w:val=\"4\"/></w:numPr><w:bidi/><w:snapToGrid w:val=\"0\"/><w:spacing w:after=\"120\"/>"
      "<w:ind w:left=\"360\"/><w:jc w:val=\"right\"/><w:outlineLvl w:val=\"0\"/>"
      "<w:rPr><w:b/><w:rtl/><w:lang w:bidi=\"ar-SA\"/></w:rPr>";
  ParagraphProperties p = read(source);
  EXPECT_EQ(p.toXML(), source);  // as read, written in the same order
  p.alignment = Alignment::left;
  p.keepLines = true;
  // This replaces the whole Spacing, so the 120 after the paragraph disappears from the expected
  // text and only the 240 before it remains.
  p.spacing = Spacing{240, std::nullopt, std::nullopt, std::nullopt};
  // extras is a shared holder, so it has to be opened with edit() before the mark's formatting can
  // be changed.
  p.extras.edit().markRunProperties->color = "FF0000";
  p.extras.edit().markRunProperties->fontSize = 28;
  // w:keepLines lands between w:keepNext and the raw w:widowControl. In the mark's formatting the
  // colour and size go between w:b and the raw w:rtl, and the one font size of 28 is written as
  // both w:sz and w:szCs.
  EXPECT_EQ(p.toXML(),
            "<w:pStyle w:val=\"Body\"/><w:keepNext/><w:keepLines/><w:widowControl/><w:numPr><w:ilvl w:val=\"0\"/>"
            "<w:numId w:val=\"4\"/></w:numPr><w:bidi/><w:snapToGrid w:val=\"0\"/><w:spacing w:before=\"240\"/>"
            "<w:ind w:left=\"360\"/><w:jc w:val=\"left\"/><w:outlineLvl w:val=\"0\"/>"
            "<w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/><w:rtl/>"
            "<w:lang w:bidi=\"ar-SA\"/></w:rPr>");
}

TEST(ParagraphPropertiesReaderTest, MarkFormattingKeepsItsRevisionMarks) {
  // The schema wants the insertion mark first and the change record last in w:rPr, with the
  // formatting between them. The author and date must survive as well.
  const ParagraphProperties p = read(
      "<w:rPr><w:ins w:id=\"4\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/><w:b/>"
      "<w:rPrChange w:id=\"5\" w:author=\"A\"><w:rPr/></w:rPrChange></w:rPr>");
  ASSERT_TRUE(p.extras->markRunProperties);
  EXPECT_TRUE(p.extras->markRunProperties->bold);
  EXPECT_EQ(p.toXML(),
            "<w:rPr><w:ins w:id=\"4\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/><w:b/>"
            "<w:rPrChange w:id=\"5\" w:author=\"A\"><w:rPr/></w:rPrChange></w:rPr>");
}

TEST(ParagraphPropertiesReaderTest, ParagraphSectionAndChangeRecord) {
  const ParagraphProperties p = read(
      "<w:sectPr w:rsidR=\"00A1\"><w:headerReference w:type=\"default\" r:id=\"rId8\"/><w:type w:val=\"continuous\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"
      "<w:pPrChange w:id=\"1\"><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:pPrChange>");
  EXPECT_EQ(p.sectionBreak, SectionBreakType::continuous);
  EXPECT_EQ(p.extras->sectionAttributes, (KeptAttributes{{"w:rsidR", "00A1"}}));
  // w:type is counted here although sectionBreak holds it too, so its place between the header
  // reference and the page size is not lost.
  EXPECT_EQ(p.extras->sectionChildren.size(), 3u);
  EXPECT_EQ(p.sectionXML(),
            "<w:sectPr w:rsidR=\"00A1\"><w:headerReference w:type=\"default\" r:id=\"rId8\"/>"
            "<w:type w:val=\"continuous\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
  // The change record belongs to the paragraph reader.
  EXPECT_TRUE(p.extras->rawChildren.empty());
  // The section is written only by sectionXML. With the change record left out as well, this
  // paragraph has no other properties to write.
  EXPECT_EQ(p.toXML(), "");
}

TEST(ParagraphPropertiesReaderTest, ForbiddenCharactersNeverReachTheModel) {
  // The control character is removed and the text around it joined, so the style name is "AB".
  EXPECT_EQ(read("<w:pStyle w:val=\"A&#1;B\"/>").style, "AB");
}

TEST(ParagraphPropertiesReaderTest, Summaries) {
  Fixture none("");
  // A null node, meaning there was no earlier w:pPr, is described the same way as one without
  // formatting to report.
  EXPECT_EQ(summarizeParagraphPropertiesXML(*none.part, pugi::xml_node()), "no prior formatting");
  // Numbering is left out of the summary, and so is the first-line indent in the next check;
  // alone, they count as no formatting.
  EXPECT_EQ(summary("<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>"), "no prior formatting");
  EXPECT_EQ(summary("<w:pPr><w:ind w:firstLine=\"720\"/></w:pPr>"), "no prior formatting");
  // The summary has its own fixed order, with alignment first and style last, whatever the order
  // in the XML. Values are quoted as text, so the unusable "x" is shown and not dropped.
  EXPECT_EQ(summary("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:after=\"200\" w:before=\"x\"/>"
                    "<w:jc w:val=\"center\"/><w:ind w:left=\"720\"/></w:pPr>"),
            "alignment: center, spacing-before: x, spacing-after: 200, indent-left: 720, style: Heading1");
}

// A previous format read from a Strict part is described as its Transitional
// twin is; a Transitional part's values stay as written.
TEST(ParagraphPropertiesReaderTest, StrictSummariesTellTransitionalValues) {
  struct Case {
    const char* pPr;
    bool strict;
    const char* expected;
  };
  // In a Strict part 12pt becomes 240 and 0.5in becomes 720, and w:left is understood beside
  // w:start. A value that cannot be converted, such as "lots", is shown as written. A Transitional
  // part converts nothing, so "12pt" stays, and its w:start is not reported as an indent.
  const Case cases[] = {
      {"<w:jc w:val=\"start\"/>", true, "alignment: left"},
      {"<w:jc w:val=\"end\"/>", true, "alignment: right"},
      {"<w:jc w:val=\"both\"/>", true, "alignment: both"},
      {"<w:jc w:val=\"start\"/>", false, "alignment: start"},
      {"<w:ind w:start=\"720\" w:hanging=\"360\"/>", true, "indent-left: 720"},
      {"<w:ind w:start=\"36pt\"/>", true, "indent-left: 720"},
      {"<w:ind w:left=\"360\"/>", true, "indent-left: 360"},
      {"<w:ind w:start=\"720\"/>", false, "no prior formatting"},
      {"<w:spacing w:before=\"12pt\" w:after=\"0.5in\"/>", true, "spacing-before: 240, spacing-after: 720"},
      {"<w:spacing w:before=\"12pt\"/>", false, "spacing-before: 12pt"},
      {"<w:spacing w:before=\"lots\"/>", true, "spacing-before: lots"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary(std::string("<w:pPr>") + c.pPr + "</w:pPr>", c.strict), c.expected) << c.pPr << " " << c.strict;
  }
}

}  // namespace paragraph_properties_reader_test
}  // namespace tessaro::reader
