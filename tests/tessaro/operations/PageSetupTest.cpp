/*
 * Exercises the page setup operations against in-memory documents: page size, margins,
 * orientation, page breaks and section breaks. The tests change `sectionProperties` or the body,
 * then compare the resulting values or the XML a paragraph would write. `sectionProperties` is
 * read through `->` or `*` and changed through `edit()`, which lets a test prepare a state the
 * operations would not produce themselves. `modifiedParts` is the second outcome watched: an
 * accepted change marks the body part, while a refused one must leave the document equal to a new
 * one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/PageSetup.h"
#include "tessaro/operations/SampleDocuments.h"

namespace tessaro {
namespace page_setup_test {

// Compared as a whole set, so an operation that marks a further part, such as the styles, fails
// just as one that marks nothing.
const std::set<std::string> kBodyOnly{"word/document.xml"};

TEST(PageSetupTest, PresetsByNameIgnoreCaseAndKeepTheOrientation) {
  struct Case {
    const char* name;
    PageSize size;
  };
  const Case cases[] = {{"letter", {12240, 15840}}, {"A4", {11906, 16838}},   {"legal", {12240, 20160}},
                        {"a3", {16838, 23811}},     {"A5", {8391, 11906}},    {"b5", {10319, 14570}},
                        {"Executive", {10800, 14400}}};
  for (const auto& c : cases) {
    WordDocument document;
    // Set directly rather than through setPageOrientation, which would also swap the sides. The
    // preset must then be stored as listed: "letter" gives 12240 by 15840 although the section
    // says landscape, so setPageSize neither turns the sides nor resets the orientation.
    document.sectionProperties.edit().orientation = PageOrientation::landscape;
    setPageSize(document, c.name);
    EXPECT_EQ(document.sectionProperties->pageSize, c.size) << c.name;
    EXPECT_EQ(document.sectionProperties->orientation, PageOrientation::landscape) << c.name;
    EXPECT_EQ(document.modifiedParts, kBodyOnly) << c.name;
  }
}

TEST(PageSetupTest, UnknownPresetsAreRefusedWithTheNameAsGiven) {
  WordDocument document;
  try {
    // The trailing space makes this an unknown name: presets ignore case but are not trimmed. The
    // message repeats the name untouched, which is why the expected text reads "a4 ." with a space
    // before the full stop.
    setPageSize(document, "a4 ");
    FAIL() << "no error";
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::invalidParameter);
    EXPECT_STREQ(e.what(),
                 "Invalid parameter 'pageSize': Unknown page size: a4 . Valid options: letter, a4, legal, a3, a5, b5, "
                 "executive");
  }
  try {
    setPageMargins(document, "Tight");
    FAIL() << "no error";
  } catch (const WordError& e) {
    EXPECT_STREQ(e.what(),
                 "Invalid parameter 'margins': Unknown margin preset: Tight. Valid options: normal, narrow, moderate, "
                 "wide");
  }
  // Both refused calls ran on this one document, so these checks cover the size and the margin
  // refusal together.
  EXPECT_TRUE(document.modifiedParts.empty());
  EXPECT_EQ(document, WordDocument());
}

TEST(PageSetupTest, MarginPresetsResetHeaderFooterAndGutter) {
  WordDocument document;
  // Header, footer and gutter start at 500, 500 and 9, values that differ from the preset's 720,
  // 720 and 0. A preset that replaced only the four sides would leave them behind and fail the
  // comparison below.
  setPageMargins(document, PageMargins{1, 2, 3, 4, 500, 500, 9});
  setPageMargins(document, "MODERATE");
  EXPECT_EQ(document.sectionProperties->pageMargins, (PageMargins{1440, 1080, 1440, 1080, 720, 720, 0}));
}

TEST(PageSetupTest, SidesReplaceOnlyWhatIsGiven) {
  WordDocument document;
  // Giving no side at all is accepted: the margins keep their normal values, yet the body still
  // counts as modified.
  setPageMargins(document, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(document.sectionProperties->pageMargins, PageMargins::normal);
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
  // Zero is a given value, not an absent one, so the second side becomes 0 while the omitted third
  // keeps 1440. The first side may be negative, and header, footer and gutter stay at 720, 720 and
  // 0.
  setPageMargins(document, -200, 0, std::nullopt, 500);
  EXPECT_EQ(document.sectionProperties->pageMargins, (PageMargins{-200, 0, 1440, 500, 720, 720, 0}));
}

TEST(PageSetupTest, NegativeSidesThatTheSchemaForbidsAreRefused) {
  // The lowest 64-bit value has no positive counterpart, so a range check that negated its input
  // first would overflow on it.
  const std::int64_t low = std::numeric_limits<std::int64_t>::min();
  WordDocument document;
  EXPECT_THROW(setPageMargins(document, std::nullopt, -1, std::nullopt, std::nullopt), WordError);
  EXPECT_THROW(setPageMargins(document, std::nullopt, std::nullopt, std::nullopt, low), WordError);
  // The sides are all zero here, so only the -1 in the fifth value can cause the refusal; the
  // whole-struct overload has to check more than the four sides.
  EXPECT_THROW(setPageMargins(document, PageMargins{0, 0, 0, 0, -1, 0, 0}), WordError);
  EXPECT_THROW(setPageSize(document, PageSize{-1, 100}), WordError);
  EXPECT_THROW(setPageSize(document, PageSize{100, low}), WordError);
  EXPECT_TRUE(document.modifiedParts.empty());
  EXPECT_EQ(document, WordDocument());
}

TEST(PageSetupTest, OrientationSwapsSidesOnlyWhenTheyDisagree) {
  struct Step {
    PageOrientation orientation;
    PageSize expected;
  };
  WordDocument document;
  // The steps run on one document and build on each other. The first turns 12240 by 15840 into
  // 15840 by 12240, the second finds the page already wider than tall and must not swap it back,
  // and the third restores the portrait sides.
  const Step steps[] = {{PageOrientation::landscape, {15840, 12240}},
                        {PageOrientation::landscape, {15840, 12240}},
                        {PageOrientation::portrait, {12240, 15840}}};
  for (const auto& step : steps) {
    setPageOrientation(document, step.orientation);
    EXPECT_EQ(document.sectionProperties->pageSize, step.expected);
    EXPECT_EQ(document.sectionProperties->orientation, step.orientation);
  }
  // A square page fits either orientation, so its size has to come through the change unaltered.
  setPageSize(document, PageSize{500, 500});
  setPageOrientation(document, PageOrientation::landscape);
  EXPECT_EQ(document.sectionProperties->pageSize, (PageSize{500, 500}));
}

TEST(PageSetupTest, PageBreaksAreClampedIntoTheBody) {
  struct Case {
    std::optional<std::int64_t> at;
    std::size_t expected;
  };
  // With four paragraphs the valid positions are 0 to 4, where 4 appends. So -3 becomes 0, while
  // 99 and the largest 64-bit value become 4; an absent position also means the end.
  const Case cases[] = {{-3, 0}, {99, 4}, {std::nullopt, 4}, {2, 2}, {std::numeric_limits<std::int64_t>::max(), 4}};
  for (const auto& c : cases) {
    WordDocument document = operationstest::paragraphsDocument({"a", "b", "c", "d"});
    insertPageBreak(document, c.at);
    // Has to stop the test on failure, because the next line indexes the children with `expected`,
    // which can be 4.
    ASSERT_EQ(document.body.children.size(), 5u);
    const Paragraph* paragraph = document.body.children[c.expected].asParagraph();
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->toXML(), "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
    EXPECT_EQ(document.modifiedParts, kBodyOnly);
  }
}

TEST(PageSetupTest, SectionBreakCarriesACopyOfTheSectionAndLeavesItAlone) {
  WordDocument document = operationstest::paragraphsDocument({"a"});
  setPageSize(document, "a4");
  setPageMargins(document, "narrow");
  document.sectionProperties.edit().headerReference = "rId7";
  document.sectionProperties.edit().footerReferences.firstRef = "rId8";
  // A copy by value, taken before the break is inserted; a reference would follow any change to
  // the section and make the comparison pass regardless.
  const SectionProperties before = *document.sectionProperties;

  insertSectionBreak(document, SectionBreakType::continuous, 0);
  EXPECT_EQ(*document.sectionProperties, before);
  const Paragraph& paragraph = *document.body.children[0].asParagraph();
  EXPECT_EQ(paragraph.properties.sectionBreak, SectionBreakType::continuous);
  // The whole string is compared because the order of elements inside w:sectPr is fixed by the
  // schema: references first, then the type, size, margins, columns and grid.
  EXPECT_EQ(paragraph.toXML(),
            "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/>"
            "<w:footerReference w:type=\"first\" r:id=\"rId8\"/><w:type w:val=\"continuous\"/>"
            "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
            "<w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" w:header=\"720\" "
            "w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\" w:num=\"1\"/>"
            "<w:docGrid w:linePitch=\"360\"/></w:sectPr></w:pPr></w:p>");
}

TEST(PageSetupTest, SectionBreakKeepsReadChildrenInPlaceButNotTheSectionsChangeRecord) {
  WordDocument document;
  SectionProperties& section = document.sectionProperties.edit();
  // Children kept as raw XML, each with its element name. The schema places footnotePr before
  // w:type and pgBorders after the margins, so the written type has to land between the two.
  section.rawChildren = {{"footnotePr", "<w:footnotePr><w:numFmt w:val=\"chicago\"/></w:footnotePr>"},
                         {"sectPrChange", "<w:sectPrChange w:id=\"9\" w:author=\"A\"><w:sectPr/></w:sectPrChange>"},
                         {"pgBorders", "<w:pgBorders w:offsetFrom=\"page\"/>"}};
  insertSectionBreak(document, SectionBreakType::nextPage, std::nullopt);
  const std::string xml = document.body.children[0].asParagraph()->toXML();
  const auto notes = xml.find("<w:footnotePr>");
  const auto type = xml.find("<w:type w:val=\"nextPage\"/>");
  const auto borders = xml.find("<w:pgBorders");
  // These must come before the order checks: `npos` is the largest value of its type, so a missing
  // w:pgBorders would otherwise satisfy `type < borders`.
  ASSERT_NE(notes, std::string::npos) << xml;
  ASSERT_NE(type, std::string::npos) << xml;
  ASSERT_NE(borders, std::string::npos) << xml;
  EXPECT_LT(notes, type);
  EXPECT_LT(type, borders);
  EXPECT_EQ(xml.find("sectPrChange"), std::string::npos) << xml;
  // The change record is dropped from the break's copy only; the document's own section still
  // writes it.
  EXPECT_NE(document.sectionProperties->toXML().find("sectPrChange"), std::string::npos);
}

TEST(PageSetupTest, SectionBreakOfANewDocumentHasNoReferences) {
  WordDocument document;
  insertSectionBreak(document, SectionBreakType::oddPage, std::nullopt);
  const std::string xml = document.body.children[0].asParagraph()->toXML();
  // Searching for w:type directly after the opening tag shows that nothing is written ahead of it,
  // and "Reference" below matches header and footer references alike.
  EXPECT_NE(xml.find("<w:sectPr><w:type w:val=\"oddPage\"/><w:pgSz"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Reference"), std::string::npos) << xml;
}

}  // namespace page_setup_test
}  // namespace tessaro
