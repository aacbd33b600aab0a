/*
 * Builds documents in memory and checks how section settings are stored, reported and refused. The
 * setters take a section index, of which only 0 is valid, and getAllSections reads back what they
 * stored. The refusal tests compare the whole document with its earlier state, so a setter must
 * finish its checks before it changes anything. The modified marks are compared as well, since
 * they name the parts a change touched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/SectionOperations.h"
#include "tessaro/operations/SampleDocuments.h"

namespace tessaro {
namespace section_operations_test {

// An empty document still has one section, with first and last paragraph both 0, the same answer
// as for a single paragraph. In the second document the body has five children but the last index
// is 2: the table is not counted, and neither is the paragraph inside the content control.
TEST(SectionOperationsTest, TheOneSectionCountsTopLevelParagraphs) {
  WordDocument empty;
  const auto sections = getAllSections(empty);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].firstParagraph, 0);
  EXPECT_EQ(sections[0].lastParagraph, 0);
  EXPECT_EQ(sections[0].pageSize, PageSize::letter);

  WordDocument document = operationstest::paragraphsDocument({"a", "b", "c"});
  document.body.children.push_back(BodyChild::table(Table{}));
  document.body.children.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("x"))}));
  EXPECT_EQ(getAllSections(document)[0].lastParagraph, 2);
}

// Runs every setter against every bad index on a fresh document, which makes an unmodified
// WordDocument the expected state afterwards.
TEST(SectionOperationsTest, EverySetterRefusesAnyIndexButZeroAndChangesNothing) {
  using Setter = std::function<void(WordDocument&, std::int64_t)>;
  // The other arguments are valid values, so the index is the only reason to refuse.
  const Setter setters[] = {
      [](WordDocument& d, std::int64_t i) { setSectionLineNumbers(d, i, 5, 1, LineNumberRestart::newPage); },
      [](WordDocument& d, std::int64_t i) { setSectionVerticalAlignment(d, i, SectionVerticalAlignment::center); },
      [](WordDocument& d, std::int64_t i) { setSectionPageNumberFormat(d, i, 3, SectionPageNumberFormat::upperRoman); },
      [](WordDocument& d, std::int64_t i) { setSectionBreakType(d, i, SectionBreakType::evenPage); },
      [](WordDocument& d, std::int64_t i) { setTitlePageDistinct(d, i, true); },
      [](WordDocument& d, std::int64_t i) { setSectionHeaderFooterReferences(d, i, {}); },
  };
  // The ends of the range are there for a reason: the smallest 64-bit value cut down to 32 bits is
  // 0, so a setter that narrowed the index before comparing it would accept it.
  for (std::int64_t index : {std::int64_t{1}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::int64_t>::min()}) {
    for (const auto& set : setters) {
      WordDocument document;
      try {
        set(document, index);
        // Reached only when no exception came; it ends the test at once and names the index.
        FAIL() << "accepted " << index;
      } catch (const WordError& e) {
        EXPECT_EQ(e.errorCase(), WordError::Case::invalidIndex);
        EXPECT_EQ(e.what(), "Invalid index: " + std::to_string(index));
      }
      EXPECT_TRUE(document.modifiedParts.empty());
      EXPECT_EQ(document, WordDocument());
    }
  }
}

TEST(SectionOperationsTest, SettersStoreTheirValuesAndMarkTheBody) {
  WordDocument document;
  setSectionLineNumbers(document, 0, 5, std::nullopt, LineNumberRestart::newSection);
  setSectionVerticalAlignment(document, 0, SectionVerticalAlignment::bottom);
  setSectionPageNumberFormat(document, 0, 5, SectionPageNumberFormat::lowerLetter);
  // A missing start value must clear the 5 stored by the call before, not leave it in place.
  setSectionPageNumberFormat(document, 0, std::nullopt, SectionPageNumberFormat::lowerLetter);
  setSectionBreakType(document, 0, SectionBreakType::nextPage);
  setTitlePageDistinct(document, 0, true);
  const SectionProperties& s = *document.sectionProperties;
  EXPECT_EQ(s.lineNumbers, (LineNumbers{5, std::nullopt, LineNumberRestart::newSection}));
  EXPECT_EQ(s.verticalAlignment, SectionVerticalAlignment::bottom);
  EXPECT_EQ(s.pageNumberFormat, SectionPageNumberFormat::lowerLetter);
  EXPECT_EQ(s.pageNumberStartValue, std::nullopt);
  const std::string xml = s.toXML();
  // The title page flag is written by itself. It must not bring along a reference of type "first",
  // as no header or footer was added.
  EXPECT_NE(xml.find("<w:titlePg/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("w:type=\"first\""), std::string::npos) << xml;
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml"}));
  const SectionInfo info = getAllSections(document)[0];
  EXPECT_TRUE(info.titlePageDistinct);
  EXPECT_EQ(info.sectionBreakType, SectionBreakType::nextPage);
}

TEST(SectionOperationsTest, ReferencesTakeOnlyIdsOfTheirOwnKind) {
  WordDocument document;
  const Header header = addHeader(document, "Head", HeaderFooterType::first);
  const Footer footer = addFooter(document, "Foot", HeaderFooterType::default_);
  // Adding the header and footer may leave marks of its own; with these cleared, the checks in the
  // loop see only what the refused calls do.
  document.modifiedParts.clear();
  const WordDocument before = document;

  struct Bad {
    SectionReferenceIds ids;
    std::string message;
  };
  // An id of the other kind counts as not found, and an empty id is an id that was given, not one
  // left out. The last case pairs a valid header with an unknown footer: the document must stay
  // unchanged, so the header may not be stored before the footer has been checked.
  const Bad bad[] = {
      {{.headerFirst = footer.id}, "Invalid format: Header '" + footer.id + "' not found"},
      {{.footerEven = header.id}, "Invalid format: Footer '" + header.id + "' not found"},
      {{.headerDefault = ""}, "Invalid format: Header '' not found"},
      {{.headerDefault = header.id, .footerFirst = "rId99"}, "Invalid format: Footer 'rId99' not found"},
  };
  for (const auto& b : bad) {
    try {
      setSectionHeaderFooterReferences(document, 0, b.ids);
      FAIL() << b.message;
    } catch (const WordError& e) {
      EXPECT_EQ(e.what(), b.message);
    }
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.modifiedParts.empty());
  }

  // Only the first-page header is given, so the reported footer references are empty. The
  // reference that addFooter left in footerReference is kept apart from them and must survive the
  // call.
  setSectionHeaderFooterReferences(document, 0, {.headerFirst = header.id});
  const SectionInfo info = getAllSections(document)[0];
  EXPECT_EQ(info.headerReferences, (HeaderFooterReferences{std::nullopt, header.id, std::nullopt}));
  EXPECT_EQ(info.footerReferences, HeaderFooterReferences{});
  EXPECT_EQ(document.sectionProperties->footerReference, footer.id);
}

}  // namespace section_operations_test
}  // namespace tessaro
