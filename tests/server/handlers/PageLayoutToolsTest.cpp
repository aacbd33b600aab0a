/*
 * Calls the page layout tools by name with JSON arguments and checks three things: the exact reply
 * text, the section properties held in memory and the WordprocessingML that comes out. SetUp opens
 * a small document under the id "d"; `h.ok` yields the reply of a call that succeeds, `h.error`
 * that of a refused one. Calls within a test act on the same open document, so the rows of a case
 * table build on one another unless the loop opens the document again. Paragraph numbers skip the
 * table, while `at_index` and `body.children` count it.
 */
#include <gtest/gtest.h>

#include "server/handlers/LayoutToolsSupport.h"
#include "tessaro/operations/HeaderFooterOperations.h"

namespace velnor::server {
namespace page_layout_tools_test {

using testing::countOf;
using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

// Body: [0] "one", [1] a table, [2] "two".
WordDocument paragraphTableParagraph() {
  WordDocument d;
  d.appendParagraph(Paragraph("one"));
  d.body.children.push_back(testing::oneCellTable("cell"));
  d.appendParagraph(Paragraph("two"));
  // Building the body may have marked parts as modified; clearing the set last lets a test start
  // from a document with no such marks.
  d.modifiedParts.clear();
  return d;
}

// Flattens the body to one string so a single comparison covers order and content. An inserted
// break shows as "[]", since its paragraph holds no text, and a child that is no paragraph counts
// as a table.
std::string bodyKinds(const WordDocument& d) {
  std::string out;
  for (const auto& child : d.body.children) {
    if (const Paragraph* p = child.asParagraph()) {
      out += "[" + p->getText() + "]";
    } else {
      out += "[table]";
    }
  }
  return out;
}

struct PageLayoutToolsTest : ::testing::Test {
  LibraryHarness h;
  // Also called directly by the break tests, which need the untouched three-child body again for
  // each case.
  void SetUp() override { h.open(paragraphTableParagraph()); }
  std::string documentXML() { return DocxWriter::documentXML(h.doc()); }
};

// The name is matched without regard to case, and the reply uses the preset's own spelling. Sides
// are stored in twips and reported in inches, divided by 1440: A4 is 11906 by 16838, so 11906 /
// 1440 = 8.268055555555556. A whole number keeps its decimal, as in 11.0.
TEST_F(PageLayoutToolsTest, PageSizeRepliesNameWhatIsStored) {
  const struct {
    std::string size, reply;
    PageSize stored;
  } cases[] = {
      {"A4", R"(Set page size to A4 (8.268055555555556" x 11.693055555555556"))", PageSize::a4},
      {"LETTER", R"(Set page size to Letter (8.5" x 11.0"))", PageSize::letter},
      {"a3", R"(Set page size to A3 (11.693055555555556" x 16.535416666666666"))", PageSize::a3},
      {"executive", R"(Set page size to Executive (7.5" x 10.0"))", PageSize::executive},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("set_page_size", R"({"doc_id":"d","size":")" + c.size + "\"}"), c.reply);
    EXPECT_EQ(h.doc().sectionProperties->pageSize, c.stored) << c.size;
  }
  // The refusal calls the parameter 'pageSize' although the argument is `size`; callers that match
  // on the text depend on that.
  EXPECT_EQ(h.error("set_page_size", R"({"doc_id":"d","size":"tabloid"})"),
            "Error: Invalid parameter 'pageSize': Unknown page size: tabloid. Valid options: letter, a4, legal, a3, "
            "a5, b5, executive");
  // Arguments are checked before the document is looked up: with both wrong, the missing size is
  // reported, and the unknown id shows up once a size is given.
  EXPECT_EQ(h.error("set_page_size", R"({"doc_id":"zz"})"), "Error: Missing required parameter: size");
  EXPECT_EQ(h.error("set_page_size", R"({"doc_id":"zz","size":"a4"})"), "Error: Document not found: zz");
}

// Turning the page swaps its sides, so Letter becomes 11.0 by 8.5 inches and no longer equals a
// preset. The custom name already contains the sides, which is why they appear twice in the
// report.
TEST_F(PageLayoutToolsTest, LandscapeIsReportedAsACustomSize) {
  EXPECT_EQ(h.ok("set_page_orientation", R"({"doc_id":"d","orientation":"LANDSCAPE"})"),
            "Set page orientation to landscape");
  EXPECT_EQ(h.ok("get_section_properties", R"({"doc_id":"d"})"),
            "Section Properties:\n- Page Size: Custom (11.0\" x 8.5\") (11.0\" x 8.5\")\n- Orientation: landscape\n"
            "- Margins: Normal\n  - Top: 1440 twips\n  - Bottom: 1440 twips\n  - Left: 1440 twips\n"
            "  - Right: 1440 twips\n- Columns: 1");
  // A preset keeps the orientation and its own portrait sides; orienting
  // again swaps them.
  h.ok("set_page_size", R"({"doc_id":"d","size":"a4"})");
  EXPECT_EQ(h.doc().sectionProperties->pageSize, PageSize::a4);
  EXPECT_EQ(h.doc().sectionProperties->orientation, PageOrientation::landscape);
  // Landscape A4 therefore takes two calls in this order: the size first, then the orientation,
  // which swaps 11906 by 16838 even though the section was already marked landscape.
  h.ok("set_page_orientation", R"({"doc_id":"d","orientation":"landscape"})");
  EXPECT_EQ(h.doc().sectionProperties->pageSize, (PageSize{16838, 11906}));
  EXPECT_EQ(h.error("set_page_orientation", R"({"doc_id":"d","orientation":"sideways"})"),
            "Error: Invalid parameter 'orientation': Must be 'portrait' or 'landscape'");
}

TEST_F(PageLayoutToolsTest, SectionReportNamesHeaderAndFooter) {
  WordDocument d = paragraphTableParagraph();
  addHeader(d, "top", HeaderFooterType::default_);
  addFooter(d, "bottom", HeaderFooterType::default_);
  // Replaces the document from SetUp under the same id, since the header and footer have to be in
  // place before the report is asked for.
  h.open(d);
  const std::string reply = h.ok("get_section_properties", R"({"doc_id":"d"})");
  // The header and footer lines close the report, after the columns and without a final line
  // break.
  EXPECT_TRUE(reply.ends_with("- Columns: 1\n- Has Header\n- Has Footer")) << reply;
  EXPECT_EQ(h.error("get_section_properties", "{}"), "Error: Missing required parameter: source_path or doc_id");
}

// The rows run on one document, so each starts from the margins the previous row left. The third
// passes 1440.5 and "5", neither an integer: both are ignored and top stays at the 1000 set by the
// second. In the fifth the preset wins over `top`. In the sixth a preset that is no string is
// ignored, and right becomes 99 on top of the Narrow margins. A negative top is accepted.
TEST_F(PageLayoutToolsTest, MarginsFromPresetOrSides) {
  const struct {
    std::string args, reply;
  } cases[] = {
      {"", "Set page margins to Normal (top: 1440, right: 1440, bottom: 1440, left: 1440 twips)"},
      {R"(,"top":1000)", "Set page margins to Custom (top: 1000, right: 1440, bottom: 1440, left: 1440 twips)"},
      {R"(,"top":1440.5,"left":"5")", "Set page margins to Custom (top: 1000, right: 1440, bottom: 1440, left: 1440 twips)"},
      {R"(,"top":-200)", "Set page margins to Custom (top: -200, right: 1440, bottom: 1440, left: 1440 twips)"},
      {R"(,"preset":"Narrow","top":5)", "Set page margins to Narrow (top: 720, right: 720, bottom: 720, left: 720 twips)"},
      {R"(,"preset":3,"right":99)", "Set page margins to Custom (top: 720, right: 99, bottom: 720, left: 720 twips)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("set_page_margins", R"({"doc_id":"d")" + c.args + "}"), c.reply) << c.args;
    // Holds for the first row too, where no margin is passed and the values stay as they were.
    EXPECT_TRUE(h.session().dirty);
  }
  // Preset names ignore case, as "Narrow" above shows, but an unknown one is refused instead of
  // leaving the margins alone. The message names 'margins', not `preset`.
  EXPECT_EQ(h.error("set_page_margins", R"({"doc_id":"d","preset":"huge"})"),
            "Error: Invalid parameter 'margins': Unknown margin preset: huge. Valid options: normal, narrow, "
            "moderate, wide");
}

// The count is held between 1 and 4: 0 and -3 give 1, 7 gives 4. With one column the reply leaves
// out the space and the separator, yet both are still written. An omitted space goes back to 720
// and an omitted separator to none, so the second row does not inherit 360 from the first.
TEST_F(PageLayoutToolsTest, ColumnsAreClampedAndWrittenAsOneElement) {
  const struct {
    std::string args, reply, cols;
  } cases[] = {
      {R"("columns":3,"space":360,"separator":true)",
       "Set document to 3 column(s) (space: 360 twips, with separator line)",
       R"(<w:cols w:space="360" w:num="3" w:sep="1"/>)"},
      {R"("columns":2)", "Set document to 2 column(s) (space: 720 twips)", R"(<w:cols w:space="720" w:num="2"/>)"},
      {R"("columns":0,"separator":true)", "Set document to 1 column(s)", R"(<w:cols w:space="720" w:num="1" w:sep="1"/>)"},
      {R"("columns":-3)", "Set document to 1 column(s)", R"(<w:cols w:space="720" w:num="1"/>)"},
      {R"("columns":7,"space":100)", "Set document to 4 column(s) (space: 100 twips)",
       R"(<w:cols w:space="100" w:num="4"/>)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("set_columns", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    const std::string xml = documentXML();
    // Each call has to replace the element of the row before; a second `w:cols` in the section
    // would break the schema.
    EXPECT_EQ(countOf(xml, "<w:cols"), 1U) << xml;
    EXPECT_NE(xml.find(c.cols), std::string::npos) << c.args << "\n" << xml;
  }
  // A fractional count is treated as if the argument were absent, not rounded.
  EXPECT_EQ(h.error("set_columns", R"({"doc_id":"d","columns":2.5})"), "Error: Missing required parameter: columns");
  // The space between columns is unsigned in the part.
  EXPECT_EQ(h.error("set_columns", R"({"doc_id":"d","columns":2,"space":-1})"),
            "Error: Invalid parameter 'space': must not be negative, got -1");
  // The refused call changed nothing: the columns are still those of the last row, 7 held to 4
  // with a space of 100.
  EXPECT_NE(documentXML().find(R"(<w:cols w:space="100" w:num="4"/>)"), std::string::npos) << documentXML();
}

// Columns read from a file can carry unequal widths as `w:col` children. Leaving those or
// `w:equalWidth` behind would contradict the new count, so the whole element is replaced.
TEST_F(PageLayoutToolsTest, ColumnsReplaceTheColumnsReadFromTheFile) {
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>)"
      R"(<w:cols w:num="2" w:space="500" w:sep="1" w:equalWidth="0"><w:col w:w="3000" w:space="500"/>)"
      R"(<w:col w:w="6000"/></w:cols></w:sectPr>)")));
  h.ok("set_columns", R"({"doc_id":"d","columns":3,"space":360})");
  const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
  EXPECT_EQ(countOf(xml, "<w:cols"), 1U) << xml;
  EXPECT_NE(xml.find(R"(<w:cols w:space="360" w:num="3"/>)"), std::string::npos) << xml;
  // The space after `w:col` matters: without it the search would also hit the new `w:cols`
  // element.
  EXPECT_EQ(xml.find("<w:col "), std::string::npos) << xml;
}

// `at_index` counts body children, so index 1 lands between "one" and the table. A negative index
// goes to the front and one past the end goes to the end, while the reply repeats the number as
// given: -5 and 99. A value that is no integer, such as 2.5 or "1", counts as absent, and a `type`
// that is no string falls back to nextPage.
TEST_F(PageLayoutToolsTest, PageAndSectionBreaksAtIndexOrEnd) {
  const struct {
    std::string tool, args, reply, body;
  } cases[] = {
      {"insert_page_break", "", "Inserted page break at end of document", "[one][table][two][]"},
      {"insert_page_break", R"(,"at_index":-5)", "Inserted page break at position -5", "[][one][table][two]"},
      {"insert_page_break", R"(,"at_index":2.5)", "Inserted page break at end of document", "[one][table][two][]"},
      {"insert_page_break", R"(,"at_index":"1")", "Inserted page break at end of document", "[one][table][two][]"},
      {"insert_page_break", R"(,"at_index":99)", "Inserted page break at position 99", "[one][table][two][]"},
      {"insert_section_break", "", "Inserted nextPage section break at end of document", "[one][table][two][]"},
      {"insert_section_break", R"(,"type":"oddPage","at_index":1)", "Inserted oddPage section break at position 1",
       "[one][][table][two]"},
      {"insert_section_break", R"(,"type":7)", "Inserted nextPage section break at end of document",
       "[one][table][two][]"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d")" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(bodyKinds(h.doc()), c.body) << c.args;
  }
  SetUp();
  // A string that is no known type is refused, and unlike page sizes the match is case-sensitive.
  EXPECT_EQ(h.error("insert_section_break", R"({"doc_id":"d","type":"NextPage"})"),
            "Error: Invalid parameter 'type': Must be 'nextPage', 'continuous', 'evenPage', or 'oddPage'");
  // Meaningful only because of the SetUp just before, which discards the changes of the loop; a
  // refused call must not leave the session marked as changed.
  EXPECT_FALSE(h.session().dirty);
}

TEST_F(PageLayoutToolsTest, SectionBreakCarriesTheSectionItCloses) {
  WordDocument d = paragraphTableParagraph();
  // The id is kept because the break has to refer to this same header part, not to a copy or to
  // none.
  const std::string headerId = addHeader(d, "Top", HeaderFooterType::default_).id;
  addFooter(d, "Bottom", HeaderFooterType::default_);
  h.open(d);
  h.ok("set_page_size", R"({"doc_id":"d","size":"a4"})");
  h.ok("set_page_margins", R"({"doc_id":"d","preset":"wide"})");
  h.ok("set_columns", R"({"doc_id":"d","columns":2})");
  // Index 1 puts the new paragraph right after "one", which is why the XML is then taken from body
  // child 1.
  h.ok("insert_section_break", R"({"doc_id":"d","type":"evenPage","at_index":1})");
  const std::string xml = DocxWriter::xmlForBodyChild(h.doc().body.children[1]);
  // Every element is spelled as `std::string` so that the braced list has one element type. The
  // fragments are searched separately, so their order within the mark is not checked here; 2880 is
  // the left margin of the wide preset.
  for (const std::string& expected :
       {std::string(R"(<w:type w:val="evenPage"/>)"), std::string(R"(<w:pgSz w:w="11906" w:h="16838"/>)"),
        std::string(R"(w:left="2880")"), std::string(R"(w:num="2")"),
        std::string(R"(<w:headerReference w:type="default" r:id=")" + headerId + "\""),
        std::string("<w:footerReference")}) {
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
  }
}

// Paragraph 1 is "two", at body position 2, because the table has no paragraph number. The mark
// goes on that paragraph itself and the body gains no child, unlike with `insert_section_break`.
TEST_F(PageLayoutToolsTest, ContinuousBreakMarksAnExistingParagraph) {
  EXPECT_EQ(h.ok("insert_continuous_section_break", R"({"doc_id":"d","paragraph_index":1})"),
            "Continuous section break inserted after paragraph 1");
  EXPECT_EQ(bodyKinds(h.doc()), "[one][table][two]");
  EXPECT_EQ(h.doc().body.children[2].asParagraph()->properties.sectionBreak, SectionBreakType::continuous);
  // The body has three children but two paragraphs, so 2 is already out of range.
  EXPECT_EQ(h.error("insert_continuous_section_break", R"({"doc_id":"d","paragraph_index":2})"),
            "Error: Invalid index: 2");
  EXPECT_EQ(h.error("insert_continuous_section_break", R"({"doc_id":"zz"})"),
            "Error: Missing required parameter: paragraph_index");
}

// A mark holding only its type gives the section it ends Word's default page
// (Letter, default margins, no headers): the part before a new break keeps
// the setup of the section it was part of.
TEST_F(PageLayoutToolsTest, ContinuousBreakCarriesTheSectionItCloses) {
  WordDocument d = paragraphTableParagraph();
  const std::string headerId = addHeader(d, "Top", HeaderFooterType::default_).id;
  h.open(d);
  h.ok("set_page_size", R"({"doc_id":"d","size":"a4"})");
  h.ok("set_page_margins", R"({"doc_id":"d","preset":"wide"})");
  h.ok("insert_continuous_section_break", R"({"doc_id":"d","paragraph_index":0})");
  const std::string xml = DocxWriter::xmlForBodyChild(h.doc().body.children[0]);
  for (const std::string& expected :
       {std::string(R"(<w:type w:val="continuous"/>)"), std::string(R"(<w:pgSz w:w="11906" w:h="16838"/>)"),
        std::string(R"(w:left="2880")"),
        std::string(R"(<w:headerReference w:type="default" r:id=")" + headerId + "\"")}) {
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
  }
  // The closed section's properties are copied along with the new type; a type of their own must
  // not end up beside it.
  EXPECT_EQ(countOf(xml, "<w:type "), 1U) << xml;
}

// In a document of several sections the new mark takes the setup of the
// section it splits, not the last section's: breaks before a landscape
// section mark keep it landscape.
TEST_F(PageLayoutToolsTest, ABreakInAnEarlierSectionCarriesThatSection) {
  // Paragraphs a, b and c form a landscape section that ends with the mark on c, and d belongs to
  // the last section. The mark also holds a tracked change of its own properties.
  const std::string body =
      R"(<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>)"
      R"(<w:p><w:pPr><w:sectPr><w:type w:val="oddPage"/><w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/>)"
      R"(<w:sectPrChange w:id="9" w:author="x"><w:sectPr/></w:sectPrChange></w:sectPr></w:pPr>)"
      R"(<w:r><w:t>c</w:t></w:r></w:p><w:p><w:r><w:t>d</w:t></w:r></w:p>)";
  const struct {
    std::string tool, args;
    // Body position of the paragraph that carries the new mark: the first tool marks paragraph 0
    // itself, the second inserts a new paragraph at 1.
    std::size_t marked;
    std::string type;
  } cases[] = {
      {"insert_continuous_section_break", R"("paragraph_index":0)", 0, "continuous"},
      {"insert_section_break", R"("type":"nextPage","at_index":1)", 1, "nextPage"},
  };
  for (const auto& c : cases) {
    h.open(testing::readPackage(pkg::Package::minimal(body)));
    h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}");
    const std::string xml = DocxWriter::xmlForBodyChild(h.doc().body.children[c.marked]);
    // Searching for the type directly followed by the page size shows that "oddPage" was replaced
    // in place and that the landscape sides came along.
    EXPECT_NE(xml.find(R"(<w:type w:val=")" + c.type + R"("/><w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/>)"),
              std::string::npos)
        << c.tool << "\n" << xml;
    EXPECT_EQ(countOf(xml, "<w:type "), 1U) << c.tool << "\n" << xml;
    // The change record belongs to the mark on c. Copying it would repeat its id and claim a
    // change that the new mark never had.
    EXPECT_EQ(xml.find("sectPrChange"), std::string::npos) << c.tool << "\n" << xml;
  }
}

TEST_F(PageLayoutToolsTest, ContinuousBreakOnAReadSectionChangesOnlyItsType) {
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:pPr><w:sectPr><w:type w:val="oddPage"/><w:pgSz w:w="100" w:h="200"/></w:sectPr></w:pPr>)"
      R"(<w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>y</w:t></w:r></w:p>)")));
  h.ok("insert_continuous_section_break", R"({"doc_id":"d","paragraph_index":0})");
  // Called twice on purpose: a second break on the same paragraph must neither add another mark
  // nor another type.
  h.ok("insert_continuous_section_break", R"({"doc_id":"d","paragraph_index":0})");
  const std::string xml = DocxWriter::xmlForBodyChild(h.doc().body.children[0]);
  EXPECT_EQ(countOf(xml, "<w:sectPr"), 1U) << xml;
  EXPECT_EQ(countOf(xml, "<w:type "), 1U) << xml;
  EXPECT_NE(xml.find(R"(<w:type w:val="continuous"/><w:pgSz w:w="100" w:h="200"/>)"), std::string::npos) << xml;
}

// The break gets a paragraph of its own, placed behind the body position of the numbered
// paragraph; paragraph 1 is the last child, so the new one becomes child 3.
TEST_F(PageLayoutToolsTest, ColumnBreakFollowsTheParagraph) {
  EXPECT_EQ(h.ok("insert_column_break", R"({"doc_id":"d","paragraph_index":1})"),
            "Inserted column break after paragraph 1");
  EXPECT_EQ(bodyKinds(h.doc()), "[one][table][two][]");
  EXPECT_EQ(DocxWriter::xmlForBodyChild(h.doc().body.children[3]), R"(<w:p><w:r><w:br w:type="column"/></w:r></w:p>)");
  // The table between does not count: the break follows paragraph 0.
  h.ok("insert_column_break", R"({"doc_id":"d","paragraph_index":0})");
  EXPECT_EQ(bodyKinds(h.doc()), "[one][][table][two][]");
  // By now the body holds four paragraphs, "one", "two" and the two breaks, so 4 is the first
  // index past the end.
  for (const char* index : {"-1", "4"}) {
    EXPECT_EQ(h.error("insert_column_break", std::string(R"({"doc_id":"d","paragraph_index":)") + index + "}"),
              std::string("Error: Invalid index: ") + index);
  }
}

}  // namespace page_layout_tools_test
}  // namespace velnor::server
