/*
 * Inserts tables of contents and form fields into small documents and checks where they land, what
 * XML they write and which calls are refused. Documents come from plain text paragraphs or from a
 * body fragment read as a package; an insertion then changes the document in place, and the checks
 * read the model, the paragraph's XML or the whole written body. Form fields find their target by
 * its position in getParagraphs(), while a table of contents takes a position among the body's
 * blocks. The two differ on a bad index: a table of contents is moved to the nearest end, a form
 * field is refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaro/errors/InsertLocationError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/FieldInsertion.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/Refusal.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace field_insertion_test {

using operationstest::paragraphsDocument;
using operationstest::ReadPackage;

// The XML of the runs that carry kept XML in a paragraph, joined.
// What the paragraph writes after its first run: the XML an insertion
// appended (read back, so written as built).
std::string keptRuns(const Paragraph& paragraph) {
  // The paragraph must hold a run: the cut starts six characters past the first "</w:r>", the
  // length of that tag, and ends at the last "</w:p>". A paragraph with nothing appended therefore
  // gives an empty string.
  const std::string xml = paragraph.toXML();
  const std::size_t from = xml.find("</w:r>") + 6;
  return xml.substr(from, xml.rfind("</w:p>") - from);
}

TEST(FieldInsertionTest, TableOfContentsGoesToTheBodyStartUnlessPlaced) {
  struct Case {
    std::optional<std::int64_t> at;
    std::size_t expectedPosition;
  };
  // Three paragraphs leave the positions 0 to 3 open. No index and -5 both give 0, 1 lands between
  // "a" and "b", and 99 comes down to 3, behind "c".
  for (const Case& c : std::vector<Case>{{std::nullopt, 0}, {-5, 0}, {1, 1}, {99, 3}}) {
    // -100 stands for the absent index in the trace, so that case can be told from -5.
    SCOPED_TRACE(c.at.value_or(-100));
    WordDocument document = paragraphsDocument({"a", "b", "c"});
    insertTableOfContents(document, c.at, std::nullopt, HeadingLevels::between(2, 4), false, true);
    EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
    ASSERT_EQ(document.body.children.size(), 4u);
    // Blocks before the insertion do not move, so the position asked for is also where the new
    // block is found afterwards.
    const std::string xml = xmlForBodyChild(document.body.children[c.expectedPosition]);
    // Without a title the block is the control alone.
    EXPECT_EQ(xml.rfind("<w:sdt>", 0), 0u) << xml;
    const auto toc = xml.find("TOC \\o \"2-4\"");
    const auto hyperlinks = xml.find("\\h");
    const auto noPages = xml.find("\\n");
    ASSERT_NE(toc, std::string::npos) << xml;
    // npos is the largest value, so a missing "\h" would pass this line but fail the next. A
    // missing "\n" would pass both, which is why it gets a check of its own.
    EXPECT_LT(toc, hyperlinks);
    EXPECT_LT(hyperlinks, noPages);
    EXPECT_NE(noPages, std::string::npos);
  }
}

TEST(FieldInsertionTest, FormFieldsShowTheirValue) {
  struct Case {
    std::string name;
    std::function<void(WordDocument&)> insert;
    std::string shown;
  };
  // The values cover the edges of what a field can show: a blank stretch where a text field has no
  // default, markup characters escaped, a selection of 5 among two options brought back to the
  // last, and nothing shown for a negative selection or an empty list.
  const std::vector<Case> cases = {
      {"text without default", [](WordDocument& d) { insertTextField(d, 0, "f", std::nullopt, 5); },
       "<w:t>          </w:t>"},
      {"text with default", [](WordDocument& d) { insertTextField(d, 0, "f", "a<b", std::nullopt); },
       "<w:t>a&lt;b</w:t>"},
      {"checked box", [](WordDocument& d) { insertCheckbox(d, 0, "c", true); }, "<w:t>\xE2\x98\x92</w:t>"},
      {"unchecked box", [](WordDocument& d) { insertCheckbox(d, 0, "c", false); }, "<w:t>\xE2\x98\x90</w:t>"},
      {"selection past the end", [](WordDocument& d) { insertDropdown(d, 0, "d", {"a", "b"}, 5); }, "<w:t>b</w:t>"},
      {"negative selection", [](WordDocument& d) { insertDropdown(d, 0, "d", {"a", "b"}, -1); }, "<w:t></w:t>"},
      {"no options", [](WordDocument& d) { insertDropdown(d, 0, "d", {}, 0); }, "<w:t></w:t>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = paragraphsDocument({"p"});
    c.insert(document);
    EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
    const Paragraph& paragraph = *document.body.children[0].asParagraph();
    // The field is carried as kept XML, so the text it shows does not count as text of the
    // paragraph.
    EXPECT_EQ(paragraph.getText(), "p");
    const std::string xml = keptRuns(paragraph);
    // rfind with position 0 tests for a prefix: the control must follow the paragraph's first run
    // directly.
    EXPECT_EQ(xml.rfind("<w:sdt><w:sdtPr>", 0), 0u) << xml;
    EXPECT_NE(xml.find(c.shown), std::string::npos) << xml;
    // A check box is Word 2010 markup: the document root declares it ignorable.
    const bool box = c.name.find("box") != std::string::npos;
    const RootAttributes declared{{"xmlns:w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
                                  {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
                                  {"mc:Ignorable", "w14"}};
    // Text fields and dropdowns need no extra namespace, so for them the root attributes must stay
    // empty.
    EXPECT_EQ(document.documentRootAttributes, box ? declared : RootAttributes{});
  }
}

TEST(FieldInsertionTest, InlineContentGoesToTheListedParagraph) {
  // Listed: the two paragraphs of the control, then P; the table's is not.
  ReadPackage read(
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>"
      "<w:p><w:r><w:t>first</w:t></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p>"
      "</w:sdtContent></w:sdt>"
      "<w:p><w:r><w:t>P</w:t></w:r></w:p>");
  WordDocument& document = read.document;
  // Were the table's cell counted, index 1 would mean "first" and index 2 "second"; the checks
  // below would then find both controls one paragraph too early.
  insertCheckbox(document, 1, "box", true);
  insertTextField(document, 2, "name", std::nullopt, std::nullopt);
  const std::vector<const Paragraph*> listed = document.getParagraphs();
  // Still three: the controls went into existing paragraphs and added none to the listing.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(keptRuns(*listed[0]), "");
  EXPECT_NE(keptRuns(*listed[1]).find("w:tag w:val=\"box\""), std::string::npos);
  EXPECT_NE(keptRuns(*listed[2]).find("w:tag w:val=\"name\""), std::string::npos);

  // The model is checked above; the written body shows that the changes also reach the paragraphs
  // nested in the control, and that the cell's paragraph still closes right after its run.
  const std::string xml = DocxWriter::documentXML(document);
  EXPECT_NE(xml.find("<w:t>second</w:t></w:r><w:sdt>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:t>P</w:t></w:r><w:sdt>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:t>cell</w:t></w:r></w:p>"), std::string::npos) << xml;
}

TEST(FieldInsertionTest, AnIndexNamingNoListedParagraphIsRefused) {
  // Two paragraphs are listed, one in the control and one after it, so 2 is the first index past
  // the end.
  ReadPackage read(
      "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent><w:p/></w:sdtContent></w:sdt><w:p/>");
  const WordDocument& document = read.document;
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
  using Insert = std::function<void(WordDocument&, std::int64_t)>;
  const std::vector<Insert> inserts = {
      [](WordDocument& d, std::int64_t at) { insertTextField(d, at, "t", std::nullopt, std::nullopt); },
      [](WordDocument& d, std::int64_t at) { insertCheckbox(d, at, "c", false); },
      [](WordDocument& d, std::int64_t at) { insertDropdown(d, at, "d", {"a"}, 0); },
  };
  for (std::size_t i = 0; i < inserts.size(); ++i) {
    // -kHuge - 1 is the smallest 64-bit value, written so that no step overflows. The two extremes
    // would show an index that is narrowed or made unsigned before it is checked.
    for (const std::int64_t at : {std::int64_t{-1}, std::int64_t{2}, kHuge, -kHuge - 1}) {
      SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(at));
      operationstest::expectRefused(document, [&](WordDocument& d) { inserts[i](d, at); },
                                    WordError::invalidIndex(at).what());
    }
  }
}

}  // namespace field_insertion_test
}  // namespace tessaro
