#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace reference_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// Two body paragraphs with a table between them.
struct ReferenceToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override {
    Session s;
    s.trackChangesEnforced = false;
    s.document.appendParagraph(Paragraph("zero"));
    s.document.body.children.push_back(BodyChild::table(Table()));
    s.document.appendParagraph(Paragraph("one"));
    s.document.modifiedParts.clear();
    h.server.sessions().insert("d", std::move(s));
  }
  Session& session() { return *h.server.sessions().find("d"); }
  const Paragraph& paragraph(std::size_t n) { return *session().document.getParagraphs().at(n); }
  // The raw XML of the paragraph's last child run.
  std::string lastRunXML(std::size_t n) {
    const auto& children = paragraph(n).children;
    if (children.empty()) return {};
    const tessaro::Run* run = children.back().asRun();
    return run && run->rawXML ? *run->rawXML : std::string();
  }
  void expectUntouched() {
    EXPECT_FALSE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.empty());
    EXPECT_EQ(session().document.body.children.size(), 3u);
    EXPECT_EQ(paragraph(0).children.size(), 1u);
    EXPECT_EQ(paragraph(1).children.size(), 1u);
  }
};

std::string instr(const std::string& instruction) {
  return "<w:instrText xml:space=\"preserve\"> " + instruction + " </w:instrText>";
}

TEST_F(ReferenceToolsTest, FieldsAtTheEndOfAParagraphAnswerAndCarryTheirInstruction) {
  struct Case {
    const char* tool;
    const char* args;
    const char* reply;
    const char* instruction;
  } cases[] = {
      {"insert_cross_reference", R"("reference_type":"bookmark","reference_target":"m")",
       "Cross-reference inserted at paragraph 0 (type: bookmark, target: m, format: full, hyperlinked)", "REF m \\h"},
      {"insert_cross_reference",
       R"("reference_type":"heading","reference_target":"_Toc1","format":"pageNumber","include_hyperlink":false)",
       "Cross-reference inserted at paragraph 0 (type: heading, target: _Toc1, format: pageNumber)",
       "PAGEREF _Toc1"},
      {"insert_cross_reference", R"("reference_type":"figure","reference_target":"f","format":"text")",
       "Cross-reference inserted at paragraph 0 (type: figure, target: f, format: text, hyperlinked)", "REF f \\h"},
      {"insert_index_entry", R"("main_entry":"cats")", "Index entry marked: \"cats\" at paragraph 0", "XE \"cats\""},
      {"insert_index_entry",
       R"("main_entry":"cats","sub_entry":"tabby","cross_reference":"Felines","bold":true,"italic":true)",
       "Index entry marked: \"cats\":\"tabby\" (see also: Felines) [bold] [italic] at paragraph 0",
       "XE \"cats:tabby\" \\t \"Felines\" \\b \\i"},
      {"insert_index_entry", R"("main_entry":"a<b","italic":true)", "Index entry marked: \"a<b\" [italic] at paragraph 0",
       "XE \"a&lt;b\" \\i"},
  };
  for (const auto& c : cases) {
    h.server.sessions().removeSession("d");
    SetUp();
    EXPECT_EQ(h.ok(c.tool, std::string(R"({"doc_id":"d","paragraph_index":0,)") + c.args + "}"), c.reply);
    EXPECT_NE(lastRunXML(0).find(instr(c.instruction)), std::string::npos) << c.tool << " " << lastRunXML(0);
    EXPECT_EQ(paragraph(0).children.size(), 2u);
    EXPECT_TRUE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.contains("word/document.xml"));
  }
}

TEST_F(ReferenceToolsTest, ParagraphNumbersCountParagraphsNotTables) {
  h.ok("insert_index_entry", R"({"doc_id":"d","paragraph_index":1,"main_entry":"x"})");
  EXPECT_NE(lastRunXML(1).find(instr("XE \"x\"")), std::string::npos);
  EXPECT_EQ(paragraph(0).children.size(), 1u);
}

TEST_F(ReferenceToolsTest, RefusalsChangeNothing) {
  struct Case {
    const char* tool;
    const char* args;
    const char* reply;
  } cases[] = {
      {"insert_cross_reference", R"("paragraph_index":2,"reference_type":"bookmark","reference_target":"m")",
       "Error: Invalid index: 2"},
      {"insert_cross_reference", R"("paragraph_index":-1,"reference_type":"bookmark","reference_target":"m")",
       "Error: Invalid index: -1"},
      {"insert_cross_reference", R"("paragraph_index":0,"reference_type":"Bookmark","reference_target":"m")",
       "Error: Invalid reference type. Valid options: bookmark, heading, figure, table, equation"},
      {"insert_cross_reference", R"("paragraph_index":0,"reference_target":"m")",
       "Error: Missing required parameter: reference_type"},
      {"insert_index_entry", R"("paragraph_index":2,"main_entry":"x")", "Error: Invalid index: 2"},
      {"insert_index_entry", R"("paragraph_index":"0","main_entry":"x")",
       "Error: Missing required parameter: paragraph_index"},
      {"insert_table_of_figures", R"("paragraph_index":0,"caption_label":"figure")",
       "Error: Invalid caption label. Valid options: Figure, Table, Equation"},
      {"insert_table_of_figures", R"("paragraph_index":99,"caption_label":"figure")",
       "Error: Invalid caption label. Valid options: Figure, Table, Equation"},
      {"insert_table_of_figures", R"("paragraph_index":3,"caption_label":"Figure")", "Error: Invalid index: 3"},
      {"insert_index", R"("paragraph_index":3)", "Error: Invalid index: 3"},
      {"insert_index", R"("paragraph_index":-1)", "Error: Invalid index: -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, std::string(R"({"doc_id":"d",)") + c.args + "}"), c.reply) << c.tool << " " << c.args;
    expectUntouched();
  }
  EXPECT_EQ(h.error("insert_index", R"({"doc_id":"x","paragraph_index":0})"), "Error: Document not found: x");
}

TEST_F(ReferenceToolsTest, IndexAndTableOfFiguresAreParagraphsOfTheirOwn) {
  struct Case {
    const char* tool;
    const char* args;
    const char* reply;
    const char* style;
    const char* instruction;
  } cases[] = {
      {"insert_index", R"("paragraph_index":0,"columns":9)",
       "Index inserted at paragraph 0 (4 columns, right-aligned page numbers, tab leader: dot)", "Index",
       "INDEX \\c \"4\""},
      {"insert_index", R"("paragraph_index":2,"columns":0,"right_align_page_numbers":false,"run_in":true,"tab_leader":"none")",
       "Index inserted at paragraph 2 (1 columns, tab leader: none, run-in format)", "Index", "INDEX \\c \"1\""},
      {"insert_index", R"("paragraph_index":1)",
       "Index inserted at paragraph 1 (2 columns, right-aligned page numbers, tab leader: dot)", "Index",
       "INDEX \\c \"2\""},
      {"insert_table_of_figures", R"("paragraph_index":0,"caption_label":"Figure")",
       "Table of Figures inserted at paragraph 0 (page numbers: true, right-aligned, tab leader: dot)", "TOCHeading",
       "TOC \\c \"Figure\""},
      {"insert_table_of_figures", R"("paragraph_index":2,"caption_label":"Table","include_page_numbers":false)",
       "Table of Tables inserted at paragraph 2 (page numbers: false, tab leader: dot)", "TOCHeading",
       "TOC \\c \"Table\" \\n"},
  };
  for (const auto& c : cases) {
    h.server.sessions().removeSession("d");
    SetUp();
    EXPECT_EQ(h.ok(c.tool, std::string(R"({"doc_id":"d",)") + c.args + "}"), c.reply);
    const auto at = static_cast<std::size_t>(Json::parse(std::string("{") + c.args + "}")["paragraph_index"].get<int>());
    const Paragraph* inserted = session().document.body.children.at(at).asParagraph();
    ASSERT_TRUE(inserted) << c.args;
    EXPECT_EQ(inserted->properties.style, c.style);
    ASSERT_EQ(inserted->children.size(), 1u);
    const tessaro::Run* run = inserted->children[0].asRun();
    ASSERT_TRUE(run && run->rawXML);
    EXPECT_NE(run->rawXML->find(instr(c.instruction)), std::string::npos) << *run->rawXML;
    EXPECT_EQ(session().document.body.children.size(), 4u);
    EXPECT_TRUE(session().dirty);
  }
}

// The fields reach the saved part and come back when the file is opened again.
TEST(ReferenceToolsSaveTest, FieldsSurviveSaveAndReopen) {
  TempDir dir;
  Harness h(PackageIO::library());
  h.ok("create_document", R"({"doc_id":"n"})");
  h.ok("insert_paragraph", R"({"doc_id":"n","text":"Body"})");
  h.ok("insert_cross_reference",
       R"({"doc_id":"n","paragraph_index":0,"reference_type":"bookmark","reference_target":"m"})");
  h.ok("insert_index_entry", R"({"doc_id":"n","paragraph_index":0,"main_entry":"cats","sub_entry":"tabby"})");
  h.ok("insert_index", R"({"doc_id":"n","paragraph_index":1})");
  h.ok("insert_table_of_figures", R"({"doc_id":"n","paragraph_index":0,"caption_label":"Figure"})");
  const std::string path = dir.file("fields.docx");
  h.ok("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
  h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  const std::string again = dir.file("again.docx");
  h.ok("insert_paragraph", R"({"doc_id":"r","text":"More"})");
  h.ok("save_document", R"({"doc_id":"r","path":)" + testing::quoted(again) + "}");
  for (const auto& file : {path, again}) {
    const auto xml = ziptest::entry(ziptest::entriesOfFile(file), "word/document.xml");
    ASSERT_TRUE(xml);
    for (const std::string& expected : {instr("REF m \\h"), instr("XE \"cats:tabby\""), instr("INDEX \\c \"2\""),
                                       instr("TOC \\c \"Figure\""), std::string("<w:pStyle w:val=\"Index\"/>"),
                                       std::string("<w:pStyle w:val=\"TOCHeading\"/>")}) {
      EXPECT_NE(xml->find(expected), std::string::npos) << file << ": " << expected;
    }
  }
}

}  // namespace reference_tools_test
}  // namespace velnor::server
