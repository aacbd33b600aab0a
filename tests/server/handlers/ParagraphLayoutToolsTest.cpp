#include <gtest/gtest.h>

#include "server/handlers/LayoutToolsSupport.h"

namespace velnor::server {
namespace paragraph_layout_tools_test {

using testing::countOf;
using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

// Body: a table, then "first" and "second".
WordDocument tableThenParagraphs() {
  WordDocument d;
  d.body.children.push_back(testing::oneCellTable("cell"));
  d.appendParagraph(Paragraph("first"));
  d.appendParagraph(Paragraph("second"));
  d.modifiedParts.clear();
  return d;
}

struct ParagraphLayoutToolsTest : ::testing::Test {
  LibraryHarness h;
  void SetUp() override { h.open(tableThenParagraphs()); }
  // The XML of the n-th top-level paragraph.
  std::string paragraphXML(std::int64_t n) {
    return DocxWriter::xmlForBodyChild(h.doc().body.children[h.doc().bodyPositionOfParagraph(n)]);
  }
  const Paragraph& paragraph(std::int64_t n) {
    return *h.doc().body.children[h.doc().bodyPositionOfParagraph(n)].asParagraph();
  }
};

TEST_F(ParagraphLayoutToolsTest, SymbolRunsFromHexadecimalCodes) {
  const struct {
    std::string args, reply, text;
  } cases[] = {
      {R"("paragraph_index":0,"char":"f0a7","font":"Wingdings")",
       "Inserted symbol (U+F0A7) using font 'Wingdings' at end of paragraph 0", "first\uF0A7"},
      {R"("paragraph_index":1,"char":"41")", "Inserted symbol (U+41) at end of paragraph 1", "secondA"},
      {R"("paragraph_index":1,"char":"+0000042","position":"start")", "Inserted symbol (U++0000042) at start of paragraph 1",
       "BsecondA"},
      {R"("paragraph_index":0,"char":"1F600","position":"middle")", "Inserted symbol (U+1F600) at middle of paragraph 0",
       "first\uF0A7\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("insert_symbol", R"({"doc_id":"d",)" + c.args + "}"), c.reply);
    const std::int64_t index = c.args.find("\"paragraph_index\":1") != std::string::npos ? 1 : 0;
    EXPECT_EQ(paragraph(index).getText(), c.text) << c.args;
  }
  EXPECT_NE(paragraphXML(0).find(
                R"(<w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:eastAsia="Wingdings" w:cs="Wingdings"/>)"),
            std::string::npos)
      << paragraphXML(0);
}

TEST_F(ParagraphLayoutToolsTest, CodesThatAreNoTextCharacterAreRefused) {
  for (const std::string code : {"0x41", "-1", "D800", "110000", "1", "U+0041", "", "FFFE", "1B", "100000041", "4 1",
                                 "-0"}) {
    EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":0,"char":")" + code + "\"}"),
              "Error: Invalid character code '" + code + "'. Use hexadecimal format (e.g., F020).");
  }
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(paragraph(0).getText(), "first");
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"zz","paragraph_index":0,"char":"0x41"})"),
            "Error: Document not found: zz");
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":2,"char":"41"})"), "Error: Invalid index: 2");
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":1.0,"char":"41"})"),
            "Error: Missing required parameter: paragraph_index");
}

TEST_F(ParagraphLayoutToolsTest, SymbolAtStartIsTheFirstRunOfAReadParagraph) {
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:bookmarkStart w:id="0" w:name="b"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)")));
  h.ok("insert_symbol", R"({"doc_id":"d","paragraph_index":0,"char":"2022","position":"start"})");
  const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
  EXPECT_NE(xml.find(R"(<w:bookmarkStart w:id="0" w:name="b"/><w:r><w:t>)" "\u2022" "</w:t></w:r><w:r><w:t>x</w:t>"),
            std::string::npos)
      << xml;
}

TEST_F(ParagraphLayoutToolsTest, DropCapIsOneFrame) {
  const struct {
    std::string args, reply, frame;
  } cases[] = {
      {"", "Drop cap (drop) applied to paragraph 0 (lines: 3, distance: 0 twips)",
       R"(<w:framePr w:dropCap="drop" w:lines="3" w:hSpace="0" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)"},
      {R"(,"type":"margin","lines":1,"distance":144,"font":"Algerian")",
       "Drop cap (margin) applied to paragraph 0 (lines: 2, distance: 144 twips, font: Algerian)",
       R"(<w:framePr w:dropCap="margin" w:lines="2" w:hSpace="144")"},
      {R"(,"lines":50)", "Drop cap (drop) applied to paragraph 0 (lines: 10, distance: 0 twips)", R"(w:lines="10")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0)" + c.args + "}"), c.reply);
    const std::string xml = paragraphXML(0);
    EXPECT_EQ(countOf(xml, "<w:framePr"), 1U) << xml;
    EXPECT_NE(xml.find(c.frame), std::string::npos) << xml;
  }
  EXPECT_NE(paragraphXML(0).find(R"(w:ascii="Algerian")"), std::string::npos);
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"none"})"),
            "Drop cap removed from paragraph 0");
  EXPECT_EQ(paragraphXML(0).find("framePr"), std::string::npos);
  EXPECT_EQ(h.error("insert_drop_cap", R"({"doc_id":"d","paragraph_index":9,"type":"DROP"})"),
            "Error: Invalid drop cap type. Valid options: drop, margin, none");
}

TEST_F(ParagraphLayoutToolsTest, DropCapReplacesTheFrameReadFromTheFile) {
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="4" w:wrap="around"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)")));
  h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"margin"})");
  const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
  EXPECT_EQ(countOf(xml, "<w:framePr"), 1U) << xml;
  EXPECT_NE(xml.find(R"(w:dropCap="margin" w:lines="3")"), std::string::npos) << xml;
  h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"none"})");
  EXPECT_EQ(testing::savedPart(h.doc(), "word/document.xml")->find("framePr"), std::string::npos);
}

TEST_F(ParagraphLayoutToolsTest, HorizontalLineIsTheOnlyBorder) {
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:pPr><w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="auto"/>)"
      R"(<w:left w:val="single" w:sz="4" w:space="1" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="1" w:color="auto"/>)"
      R"(<w:right w:val="single" w:sz="4" w:space="1" w:color="auto"/></w:pBdr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)")));
  EXPECT_EQ(h.ok("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":0,"style":"double","color":"red"})"),
            "Horizontal line added below paragraph 0 (style: double, color: #red, size: 12)");
  const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
  EXPECT_NE(xml.find(R"(<w:pBdr><w:bottom w:val="double" w:sz="12" w:space="1" w:color="red"/></w:pBdr>)"),
            std::string::npos)
      << xml;
  EXPECT_EQ(h.error("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":7,"style":"Double"})"),
            "Error: Invalid line style. Valid options: single, double, dotted, dashed, thick");
  EXPECT_EQ(h.error("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":7})"), "Error: Invalid index: 7");
}

TEST_F(ParagraphLayoutToolsTest, PaginationFlags) {
  const struct {
    std::string tool, args, reply, element;
  } cases[] = {
      {"set_keep_with_next", R"("paragraph_index":0)", "Keep with next enabled for paragraph 0", "<w:keepNext/>"},
      {"set_keep_lines", R"("paragraph_index":0,"enable":"false")", "Keep lines together enabled for paragraph 0",
       "<w:keepLines/>"},
      {"set_page_break_before", R"("paragraph_index":0,"enable":true)", "Page break before enabled for paragraph 0",
       "<w:pageBreakBefore/>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply);
    EXPECT_NE(paragraphXML(0).find(c.element), std::string::npos) << paragraphXML(0);
  }
  EXPECT_NE(paragraphXML(0).find("<w:keepNext/><w:keepLines/><w:pageBreakBefore/>"), std::string::npos);
  EXPECT_EQ(h.ok("set_keep_with_next", R"({"doc_id":"d","paragraph_index":0,"enable":false})"),
            "Keep with next disabled for paragraph 0");
  EXPECT_EQ(paragraphXML(0).find("keepNext"), std::string::npos);
  EXPECT_EQ(h.error("set_page_break_before", R"({"doc_id":"d","paragraph_index":-1})"), "Error: Invalid index: -1");
}

TEST_F(ParagraphLayoutToolsTest, WidowControlOnOneOrEveryParagraph) {
  h.ok("set_keep_lines", R"({"doc_id":"d","paragraph_index":1})");
  EXPECT_EQ(h.ok("set_widow_orphan", R"({"doc_id":"d","paragraph_index":1,"enable":false})"),
            "Widow/orphan control disabled for paragraph 1");
  EXPECT_FALSE(paragraph(1).properties.keepLines);
  EXPECT_EQ(h.ok("set_widow_orphan", R"({"doc_id":"d","paragraph_index":1.0})"),
            "Widow/orphan control enabled for all paragraphs");
  EXPECT_TRUE(paragraph(0).properties.keepLines);
  EXPECT_TRUE(paragraph(1).properties.keepLines);
  const auto& cell = h.doc().body.children[0].asTable()->rows[0]->cells[0]->children[0];
  EXPECT_FALSE(cell.asParagraph()->properties.keepLines);

  h.open(WordDocument());
  EXPECT_EQ(h.ok("set_widow_orphan", R"({"doc_id":"d"})"), "Widow/orphan control enabled for all paragraphs");
  EXPECT_TRUE(h.session().dirty);
}

}  // namespace paragraph_layout_tools_test
}  // namespace velnor::server
