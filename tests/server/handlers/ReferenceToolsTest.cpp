/*
 * Runs the MCP tools that insert index entries, indexes, tables of figures and cross-references,
 * and checks both the reply text and the WordprocessingML that results. The fixture tests work on
 * a small document built in memory and look straight into the session, while the later ones open
 * real or generated packages, save them and search word/document.xml for exact fragments. Tool
 * calls go through a harness as JSON, addressed by the session's doc_id. Refusal tests share one
 * session across their cases, because a refused call must leave nothing behind; several insertion
 * tests start afresh for each case, because an insertion shifts paragraphs or adds runs.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "server/handlers/LayoutToolsSupport.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/support/PackageFixture.h"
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
    // Building the document may itself mark parts as modified. Clearing the set here means that a
    // part found in it later was put there by the tool under test, which both expectUntouched and
    // the success checks depend on.
    s.document.modifiedParts.clear();
    // The session is moved into the server, so the local variable is spent after this line. Tests
    // reach the document through session(), which looks it up again on each call and therefore
    // still works after a test has removed "d" and run SetUp again.
    h.server.sessions().insert("d", std::move(s));
  }
  Session& session() { return *h.server.sessions().find("d"); }
  // Counts paragraphs only, as the tools do: paragraph 1 is "one", although it is the third child
  // of the body. The reference points into the live document, so fetch it again after a call that
  // inserts paragraphs.
  const Paragraph& paragraph(std::size_t n) { return *session().document.getParagraphs().at(n); }
  // What the paragraph writes after its first run: the field a tool
  // appended (read back as its runs, written as built).
  std::string lastRunXML(std::size_t n) {
    // The 6 is the length of the closing run tag, so the slice starts just behind the first run
    // and stops before the paragraph's own closing tag. The paragraph must hold at least one run.
    // Several appended fields come back together, not just the last one.
    const std::string xml = paragraph(n).toXML();
    const std::size_t from = xml.find("</w:r>") + 6;
    return xml.substr(from, xml.rfind("</w:p>") - from);
  }
  // Compares with the state SetUp leaves: three body children (paragraph, table, paragraph) and a
  // single run in each paragraph. A field appended before a refusal would raise a child count even
  // if the dirty flag had been left alone.
  void expectUntouched() {
    EXPECT_FALSE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.empty());
    EXPECT_EQ(session().document.body.children.size(), 3u);
    EXPECT_EQ(paragraph(0).children.size(), 1u);
    EXPECT_EQ(paragraph(1).children.size(), 1u);
  }
};

// The instruction is wrapped in one space on each side and the closing tag is included, so a
// search matches the whole instruction: "REF Mark" does not match a field that reads "REF Mark
// \h". Callers pass text already escaped for XML, such as a&lt;b.
std::string instr(const std::string& instruction) {
  return "<w:instrText xml:space=\"preserve\"> " + instruction + " </w:instrText>";
}

TEST_F(ReferenceToolsTest, FieldsAtTheEndOfAParagraphAnswerAndCarryTheirInstruction) {
  // args is a fragment of a JSON object without braces, spliced in behind doc_id and
  // paragraph_index. The reply quotes the entry as given, while the instruction is the XML form:
  // main and sub entry are joined by a colon, and the cross reference, bold and italic become the
  // switches \t, \b and \i, in that order.
  struct Case {
    const char* tool;
    const char* args;
    const char* reply;
    const char* instruction;
  } cases[] = {
      {"insert_index_entry", R"("main_entry":"cats")", "Index entry marked: \"cats\" at paragraph 0", "XE \"cats\""},
      {"insert_index_entry",
       R"("main_entry":"cats","sub_entry":"tabby","cross_reference":"Felines","bold":true,"italic":true)",
       "Index entry marked: \"cats\":\"tabby\" (see also: Felines) [bold] [italic] at paragraph 0",
       "XE \"cats:tabby\" \\t \"Felines\" \\b \\i"},
      {"insert_index_entry", R"("main_entry":"a<b","italic":true)", "Index entry marked: \"a<b\" [italic] at paragraph 0",
       "XE \"a&lt;b\" \\i"},
  };
  for (const auto& c : cases) {
    // Each case needs a paragraph with just its own run. Without the reset the second case would
    // find 1 + 5 + 5 = 11 children instead of the 6 expected below.
    h.server.sessions().removeSession("d");
    SetUp();
    EXPECT_EQ(h.ok(c.tool, std::string(R"({"doc_id":"d","paragraph_index":0,)") + c.args + "}"), c.reply);
    EXPECT_NE(lastRunXML(0).find(instr(c.instruction)), std::string::npos) << c.tool << " " << lastRunXML(0);
    EXPECT_EQ(paragraph(0).children.size(), 6u);  // its run and the field's five
    EXPECT_TRUE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.contains("word/document.xml"));
  }
}

// Index 1 must reach "one", not the table that is body child 1. Checking that paragraph 0 still
// has its single run rules out an entry that landed one paragraph too early.
TEST_F(ReferenceToolsTest, ParagraphNumbersCountParagraphsNotTables) {
  h.ok("insert_index_entry", R"({"doc_id":"d","paragraph_index":1,"main_entry":"x"})");
  EXPECT_NE(lastRunXML(1).find(instr("XE \"x\"")), std::string::npos);
  EXPECT_EQ(paragraph(0).children.size(), 1u);
}

TEST_F(ReferenceToolsTest, RefusalsChangeNothing) {
  // Some rows also fix the order of the checks. Caption label "figure" with index 99 is refused
  // for its label, so the label is checked before the index; format "page" with the unknown
  // bookmark "m" is refused for its format, so the format is checked before the target is looked
  // up. Type and label names are case-sensitive, and an index sent as the string "0" counts as
  // missing.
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
       "Error: Invalid reference type. Valid options: bookmark, heading, figure, table, equation, footnote, endnote"},
      // A target the document does not hold, or a format outside the list, is refused.
      {"insert_cross_reference", R"("paragraph_index":0,"reference_type":"bookmark","reference_target":"m")",
       "Error: Invalid parameter 'reference_target': no bookmark is named 'm'"},
      {"insert_cross_reference",
       R"("paragraph_index":0,"reference_type":"bookmark","reference_target":"m","format":"page")",
       "Error: Invalid format. Valid options: full, numberOnly, pageNumber, text"},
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
  // The session is not reset between cases. Since expectUntouched runs after each call, a change
  // left by one refusal shows up at the case that caused it.
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, std::string(R"({"doc_id":"d",)") + c.args + "}"), c.reply) << c.tool << " " << c.args;
    expectUntouched();
  }
  // An unknown doc_id is tested apart from the table because the loop above puts "d" into each
  // request.
  EXPECT_EQ(h.error("insert_index", R"({"doc_id":"x","paragraph_index":0})"), "Error: Document not found: x");
}

TEST_F(ReferenceToolsTest, IndexAndTableOfFiguresAreParagraphsOfTheirOwn) {
  // Unlike an index entry, which needs an existing paragraph, these tools create one, so index 2
  // is valid for a document with paragraphs 0 and 1 and means the end. The column count is
  // clamped: 9 becomes 4, 0 becomes 1, and leaving it out gives 2. Turning page numbers off adds
  // \n to the TOC instruction and drops "right-aligned" from the reply.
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
    // Reads the index back from the same fragment that was sent, so a case states its position
    // only once. The braces turn the fragment into a complete JSON object.
    const auto at = static_cast<std::size_t>(Json::parse(std::string("{") + c.args + "}")["paragraph_index"].get<int>());
    // The new paragraph is listed at the index the reply names.
    const Paragraph* inserted = session().document.getParagraphs().at(at);
    ASSERT_TRUE(inserted) << c.args;
    EXPECT_EQ(inserted->properties.style, c.style);
    // ASSERT rather than EXPECT, so a paragraph of the wrong shape ends the test here. Five
    // children and no more means that the field stands alone in its paragraph, without text from a
    // neighbour.
    ASSERT_EQ(inserted->children.size(), 5u);  // the field's runs as read
    const std::string xml = inserted->toXML();
    EXPECT_NE(xml.find(instr(c.instruction)), std::string::npos) << xml;
    // The three children from SetUp plus the new paragraph. A field put into an existing paragraph
    // would leave this at 3.
    EXPECT_EQ(session().document.body.children.size(), 4u);
    EXPECT_TRUE(session().dirty);
  }
}

// A reference to a bookmark names it and shows its text; "\h" only when asked.
TEST_F(ReferenceToolsTest, CrossReferenceToABookmarkShowsItsText) {
  // Marks paragraph 1, whose text is "one", while the references go into paragraph 0. The text
  // "one" shown by a field can therefore only have come from the bookmark's target.
  h.ok("insert_bookmark", R"({"doc_id":"d","name":"Mark","paragraph_index":1})");
  // The second case asks for "mark" and expects "REF Mark": the reply echoes the request, but the
  // instruction uses the name as the document spells it. Format pageNumber switches the field from
  // REF to PAGEREF and shows a page number in place of the text.
  const struct {
    const char* args;
    const char* reply;
    const char* instruction;
    const char* result;
  } cases[] = {
      {R"("reference_type":"bookmark","reference_target":"Mark")",
       "Cross-reference inserted at paragraph 0 (type: bookmark, target: Mark, format: full, hyperlinked)",
       "REF Mark \\h", "one"},
      // Bookmark names are matched without regard to case, as Word does.
      {R"("reference_type":"bookmark","reference_target":"mark","format":"text","include_hyperlink":false)",
       "Cross-reference inserted at paragraph 0 (type: bookmark, target: mark, format: text)", "REF Mark", "one"},
      {R"("reference_type":"bookmark","reference_target":"Mark","format":"pageNumber")",
       "Cross-reference inserted at paragraph 0 (type: bookmark, target: Mark, format: pageNumber, hyperlinked)",
       "PAGEREF Mark \\h", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("insert_cross_reference", std::string(R"({"doc_id":"d","paragraph_index":0,)") + c.args + "}"),
              c.reply);
    // The session is kept between cases, so paragraph 0 gathers one field after another and
    // lastRunXML returns them all. The search still tells them apart, because it joins the full
    // instruction to its result through the separator run.
    EXPECT_NE(lastRunXML(0).find(instr(c.instruction) +
                                 R"(</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>)" + c.result +
                                 "</w:t>"),
              std::string::npos)
        << lastRunXML(0);
  }
  // The request is well formed and the bookmark exists, but paragraph 1 is not a list item, so
  // there is no number to show. The refusal names the formats that would work for this target.
  EXPECT_EQ(h.error("insert_cross_reference",
                    R"({"doc_id":"d","paragraph_index":0,"reference_type":"bookmark","reference_target":"Mark","format":"numberOnly"})"),
            "Error: Invalid parameter 'format': the paragraph of bookmark 'Mark' shows no list number; use full, text "
            "or pageNumber");
}

// Captions this system writes hold their fields in one run each; a caption
// labelled in Chinese is a figure as well.
TEST_F(ReferenceToolsTest, CrossReferenceToACaptionOfThisSystem) {
  // The label is not the English word "Figure", yet the caption has to be found under
  // reference_type "figure". The formats then split the caption into its parts: label with number,
  // caption text, and number alone.
  h.ok("insert_caption", R"({"doc_id":"d","label":"圖","caption_text":"流程","paragraph_index":1})");
  const struct {
    const char* format;
    const char* result;
  } cases[] = {{"full", "圖 1"}, {"text", "流程"}, {"numberOnly", "1"}};
  for (const auto& c : cases) {
    h.ok("insert_cross_reference", std::string(R"({"doc_id":"d","paragraph_index":0,"reference_type":"figure",)") +
                                       R"("reference_target":"1","format":")" + c.format + "\"}");
    EXPECT_NE(lastRunXML(0).find(R"(<w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>)" + std::string(c.result) +
                                 "</w:t>"),
              std::string::npos)
        << c.format << ": " << lastRunXML(0);
  }
  // The number 1 exists, but only on a figure caption. Captions are looked up by kind as well as
  // by number, so a table reference must not fall back to it.
  EXPECT_EQ(h.error("insert_cross_reference",
                    R"({"doc_id":"d","paragraph_index":0,"reference_type":"table","reference_target":"1"})"),
            "Error: Invalid parameter 'reference_target': no Table caption numbered '1'");
}

// A copy of a file of the public corpus, open as session "c".
struct CorpusCopy {
  TempDir dir;
  std::string path;
  // Works on a copy in a temporary folder, so the corpus file itself is not the one that is
  // opened. The session is always "c", the id that savedDocumentXML and crossReference also use;
  // hence one CorpusCopy per harness.
  CorpusCopy(Harness& h, const std::string& name) {
    path = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / name, dir.path);
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  }
  // Saves through the tool and reads the part back from the written package, so callers check what
  // reached the disk and not the state in memory. If the entry is absent the result is an empty
  // string, on which their searches fail.
  std::string savedDocumentXML(Harness& h, const std::string& name) {
    const std::string saved = dir.file(name);
    h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(saved) + "}");
    return ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml").value_or("");
  }
};

// The paragraph is fixed at 2, so successive successful calls append their fields side by side in
// one paragraph. The corpus test relies on this when it reads the joined results.
std::string crossReference(const std::string& args) {
  return R"({"doc_id":"c","paragraph_index":2,)" + args + "}";
}

// Covers a field from its instruction to the end of its result run. Joining the two in one
// fragment proves that the result belongs to this instruction, which two separate searches would
// not. The instruction and result must already be XML text.
std::string fieldShowing(const std::string& instruction, const std::string& result) {
  return instr(instruction) + R"(</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>)" + result +
         "</w:t></w:r>";
}

// Headings by their text, figures by their caption number: each target gets
// a hidden _Ref bookmark (one, however often it is referred to), and each
// field shows what its target shows.
TEST(ReferenceToolsCorpusTest, CrossReferencesResolveInARealDocument) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  CorpusCopy file(h, "powertools__ReferenceAdder01-Test05.docx");
  // The order of the calls decides the bookmark names expected below. The two heading calls share
  // _Ref100000001, as case and the leading space are ignored in matching; then Figure 2 gets
  // ...002, the text of Figure 1 gets ...003 and its number ...004. The last two point at the same
  // caption but need separate bookmarks, because they cover different ranges. A figure can be
  // named "1" or "Figure 1".
  const struct {
    const char* args;
    const char* reply;
  } calls[] = {
      {R"("reference_type":"heading","reference_target":"Clipboard")",
       "Cross-reference inserted at paragraph 2 (type: heading, target: Clipboard, format: full, hyperlinked)"},
      {R"("reference_type":"heading","reference_target":" clipboard","format":"pageNumber","include_hyperlink":false)",
       "Cross-reference inserted at paragraph 2 (type: heading, target:  clipboard, format: pageNumber)"},
      {R"("reference_type":"figure","reference_target":"2")",
       "Cross-reference inserted at paragraph 2 (type: figure, target: 2, format: full, hyperlinked)"},
      {R"("reference_type":"figure","reference_target":"Figure 1","format":"text")",
       "Cross-reference inserted at paragraph 2 (type: figure, target: Figure 1, format: text, hyperlinked)"},
      {R"("reference_type":"figure","reference_target":"1","format":"numberOnly")",
       "Cross-reference inserted at paragraph 2 (type: figure, target: 1, format: numberOnly, hyperlinked)"},
  };
  for (const auto& c : calls) EXPECT_EQ(h.ok("insert_cross_reference", crossReference(c.args)), c.reply);

  const std::string xml = file.savedDocumentXML(h, "saved.docx");
  // A braced list in a range-for needs elements of one type, which is why the plain literals are
  // wrapped in std::string next to the results of fieldShowing.
  for (const std::string& expected : {
           // The heading's text is bookmarked once, for both references.
           std::string(R"(<w:bookmarkStart w:id="1" w:name="_Ref100000001"/><w:r><w:lastRenderedPageBreak/>)"
                       R"(<w:t>Clipboard</w:t></w:r><w:bookmarkEnd w:id="1"/></w:p>)"),
           fieldShowing("REF _Ref100000001 \\h", "Clipboard"),
           fieldShowing("PAGEREF _Ref100000001", "1"),
           // A caption's label and number...
           std::string(R"(<w:bookmarkStart w:id="2" w:name="_Ref100000002"/><w:r><w:t xml:space="preserve">Figure </w:t></w:r>)"
                       R"(<w:fldSimple w:instr=" SEQ Figure \* ARABIC "><w:r><w:rPr><w:noProof/></w:rPr><w:t>2</w:t></w:r>)"
                       R"(</w:fldSimple><w:bookmarkEnd w:id="2"/><w:r><w:t>: The Font Tab</w:t></w:r>)"),
           fieldShowing("REF _Ref100000002 \\h", "Figure 2"),
           // ...its text after the separator, the run cut in two...
           std::string(R"(<w:r><w:t xml:space="preserve">: </w:t></w:r><w:bookmarkStart w:id="3" w:name="_Ref100000003"/>)"
                       R"(<w:r><w:t>The Clipboard Tab</w:t></w:r><w:bookmarkEnd w:id="3"/></w:p>)"),
           fieldShowing("REF _Ref100000003 \\h", "The Clipboard Tab"),
           // ...and its number alone.
           std::string(R"(<w:bookmarkStart w:id="4" w:name="_Ref100000004"/><w:fldSimple w:instr=" SEQ Figure \* ARABIC ">)"
                       R"(<w:r><w:rPr><w:noProof/></w:rPr><w:t>1</w:t></w:r></w:fldSimple><w:bookmarkEnd w:id="4"/>)"),
           fieldShowing("REF _Ref100000004 \\h", "1"),
       }) {
    EXPECT_NE(xml.find(expected), std::string::npos) << expected;
  }
  // The quote and tag end after the name match only a bookmarkStart, since in an instruction the
  // name is followed by a space. The count therefore covers bookmarks and not the two fields that
  // refer to this one.
  EXPECT_EQ(testing::countOf(xml, "_Ref100000001\"/>"), 1U);
  // The schema check is an extra that depends on a validator being present; the fragment checks
  // above run either way.
  if (!velnor::testing::validatorMissing()) {
    const std::string saved = file.dir.file("saved.docx");
    EXPECT_EQ(velnor::testing::validatePackages({saved}, file.dir.path).at(saved).at("word/document.xml").errorCount, 0);
  }

  // Read again, the paragraph shows what the fields show.
  h.ok("close_document", R"({"doc_id":"c"})");
  // Reads the saved file by source_path, after session "c" has been closed. The caption of Figure
  // 1 was cut into separate runs and bookmarked twice, and must still read as one unbroken line.
  const std::string paragraphs = h.ok("get_paragraphs", R"({"source_path":)" + testing::quoted(file.dir.file("saved.docx")) + "}");
  EXPECT_NE(paragraphs.find("[6] (Caption) Figure 1: The Clipboard Tab..."), std::string::npos) << paragraphs;
  const std::string text = h.ok("get_text", R"({"source_path":)" + testing::quoted(file.dir.file("saved.docx")) + "}");
  // The five results follow each other in the order of the calls, without spaces between them:
  // "Clipboard", "1", "Figure 2", "The Clipboard Tab", "1". Text of an instruction leaking into
  // the paragraph text would break this match.
  EXPECT_NE(text.find("your document.Clipboard1Figure 2The Clipboard Tab1\n"), std::string::npos) << text;
}

// What cannot be resolved, or shown, is refused; nothing changes.
TEST(ReferenceToolsCorpusTest, UnresolvedTargetsAreRefused) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  CorpusCopy file(h, "powertools__ReferenceAdder01-Test05.docx");
  // Most rows fail to find their target. The two for "Fonts" differ: with numberOnly the heading
  // is found but has no list number, and "Full" is refused because format names are
  // case-sensitive.
  const struct {
    const char* args;
    const char* reply;
  } cases[] = {
      {R"("reference_type":"heading","reference_target":"Cut and paste")",
       "Error: Invalid parameter 'reference_target': no heading reads 'Cut and paste'"},
      // A figure caption's text is no heading.
      {R"("reference_type":"heading","reference_target":"An Interesting Document")",
       "Error: Invalid parameter 'reference_target': no heading reads 'An Interesting Document'"},
      {R"("reference_type":"figure","reference_target":"3")",
       "Error: Invalid parameter 'reference_target': no Figure caption numbered '3'"},
      {R"("reference_type":"table","reference_target":"1")",
       "Error: Invalid parameter 'reference_target': no Table caption numbered '1'"},
      {R"("reference_type":"footnote","reference_target":"1")",
       "Error: Invalid parameter 'reference_target': no footnote is numbered '1'"},
      {R"("reference_type":"bookmark","reference_target":"Clipboard")",
       "Error: Invalid parameter 'reference_target': no bookmark is named 'Clipboard'"},
      {R"("reference_type":"heading","reference_target":"Fonts","format":"numberOnly")",
       "Error: Invalid parameter 'format': the heading 'Fonts' shows no list number; use full, text or pageNumber"},
      {R"("reference_type":"heading","reference_target":"Fonts","format":"Full")",
       "Error: Invalid format. Valid options: full, numberOnly, pageNumber, text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("insert_cross_reference", crossReference(c.args)), c.reply);
    // Checked after each case because a target is resolved by adding a hidden bookmark. A refusal
    // that came after that step would leave the document changed although no field was inserted.
    EXPECT_FALSE(h.server.sessions().find("c")->dirty) << c.args;
    EXPECT_TRUE(h.server.sessions().find("c")->document.modifiedParts.empty()) << c.args;
  }
  // "Fonts" is a heading that exists, as the numberOnly case above shows, so the paragraph index
  // is the only reason left to refuse.
  EXPECT_EQ(h.error("insert_cross_reference",
                    R"({"doc_id":"c","paragraph_index":13,"reference_type":"heading","reference_target":"Fonts"})"),
            "Error: Invalid index: 13");
  EXPECT_FALSE(h.server.sessions().find("c")->dirty);
}

// A footnote by the number it shows: NOTEREF to a bookmark around its mark.
TEST(ReferenceToolsCorpusTest, FootnotesByTheirNumber) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  CorpusCopy file(h, "mammoth__footnotes.docx");
  // Format full writes NOTEREF with \f, while numberOnly in the next call leaves \f out. Both
  // calls refer to the same note, so they must share one bookmark, and both fields show 2.
  EXPECT_EQ(h.ok("insert_cross_reference",
                 R"({"doc_id":"c","paragraph_index":0,"reference_type":"footnote","reference_target":"2"})"),
            "Cross-reference inserted at paragraph 0 (type: footnote, target: 2, format: full, hyperlinked)");
  h.ok("insert_cross_reference",
       R"({"doc_id":"c","paragraph_index":0,"reference_type":"footnote","reference_target":"2","format":"numberOnly","include_hyperlink":false})");
  // A note has no heading or caption text for a field to repeat, so format text is refused for the
  // kind of target, even though the same format is valid for bookmarks and captions.
  EXPECT_EQ(h.error("insert_cross_reference",
                    R"({"doc_id":"c","paragraph_index":0,"reference_type":"footnote","reference_target":"1","format":"text"})"),
            "Error: Invalid parameter 'format': a footnote is referred to by its number or page; use full, numberOnly "
            "or pageNumber");
  EXPECT_EQ(h.error("insert_cross_reference",
                    R"({"doc_id":"c","paragraph_index":0,"reference_type":"endnote","reference_target":"1"})"),
            "Error: Invalid parameter 'reference_target': no endnote is numbered '1'");
  const std::string xml = file.savedDocumentXML(h, "saved.docx");
  // The bookmark has to enclose the run with the footnoteReference mark, since NOTEREF takes its
  // number from the mark inside the bookmark.
  for (const std::string& expected : {
           std::string(R"(<w:bookmarkStart w:id="1" w:name="_Ref100000001"/><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/>)"
                       R"(</w:rPr><w:footnoteReference w:id="2"/></w:r><w:bookmarkEnd w:id="1"/>)"),
           fieldShowing("NOTEREF _Ref100000001 \\f \\h", "2"),
           fieldShowing("NOTEREF _Ref100000001", "2"),
       }) {
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
  }
}

// Separators with ids 0 and 1 (as older Word writes them): the first note
// gets id 2 and shows 1. Asked for "2", as insert_footnote named it, the
// refusal says which number that note shows; asked for "1", it is found.
TEST(ReferenceToolsCorpusTest, ANoteAskedForByItsIdIsRefusedNamingTheNumberItShows) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  CorpusCopy file(h, "openxmlsdk__A4.docx");
  // The number in the insert reply is the note's id, not the number a reader sees. Ids 0 and 1 are
  // taken by the separators, so the first real note is 2 in both the footnotes and the endnotes.
  EXPECT_EQ(h.ok("insert_footnote", R"({"doc_id":"c","paragraph_index":0,"text":"Source"})"),
            "Inserted footnote 2 at paragraph 0");
  EXPECT_EQ(h.ok("insert_endnote", R"({"doc_id":"c","paragraph_index":0,"text":"Later"})"),
            "Inserted endnote 2 at paragraph 0");
  // The hint appears only when the requested number is the id of an existing note. Target "3" is
  // neither a shown number nor an id, so its refusal ends without one. The endnote's shown number
  // is the roman "i", so the message must use the note's own number format.
  const struct {
    const char* args;
    const char* reply;
  } refused[] = {
      {R"("reference_type":"footnote","reference_target":"2")",
       "Error: Invalid parameter 'reference_target': no footnote is numbered '2'; the footnote with id 2 shows the "
       "number 1"},
      {R"("reference_type":"endnote","reference_target":"2")",
       "Error: Invalid parameter 'reference_target': no endnote is numbered '2'; the endnote with id 2 shows the "
       "number i"},
      {R"("reference_type":"footnote","reference_target":"3")",
       "Error: Invalid parameter 'reference_target': no footnote is numbered '3'"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(h.error("insert_cross_reference", R"({"doc_id":"c","paragraph_index":0,)" + std::string(c.args) + "}"),
              c.reply);
  }
  EXPECT_EQ(h.ok("insert_cross_reference",
                 R"({"doc_id":"c","paragraph_index":0,"reference_type":"footnote","reference_target":"1"})"),
            "Cross-reference inserted at paragraph 0 (type: footnote, target: 1, format: full, hyperlinked)");
}

// A table of contents whose result spans paragraphs 0 to 2, then a
// paragraph holding a whole PAGE field. An index, a table of contents or a
// table of figures put inside the first field's result would nest in it (its
// next update drops it; LibreOffice refuses the file): refused, naming the
// place; before, after, or beside a field closed in its paragraph, inserted.
// So is a field, an index entry or a cross-reference appended inside that
// result.
TEST(ReferenceToolsFieldNestingTest, FieldsAreNotPutInsideAFieldSpanningParagraphs) {
  // Paragraph 0 opens the TOC field and paragraph 2 closes it, so paragraph 1 holds no field
  // character at all and can only be judged by tracking the field across paragraphs. The closing
  // mark uses single-quoted attributes, which XML allows, so it must be recognised in that form
  // too. The bookmark "closing" lies outside the field and gives the cross-reference cases a
  // target that resolves.
  const std::string body =
      R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC \o "1-3" </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>Intro</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t>Methods</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t>Results</w:t></w:r><w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>)"
      R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
      R"(<w:p><w:bookmarkStart w:id="0" w:name="closing"/><w:r><w:t>End</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)";
  TempDir dir;
  const std::string path = packagetest::Package::minimal(body).writeTo(dir.file("toc.docx"));
  // The two messages differ only in the parameter they name: insert_toc calls its position
  // "index", the other tools "paragraph_index".
  const std::string refusedIndex =
      "Error: Invalid parameter 'paragraph_index': that place lies inside the result of a field that spans "
      "paragraphs (such as a table of contents or an index); insert before or after that field";
  const std::string refusedTOC =
      "Error: Invalid parameter 'index': that place lies inside the result of a field that spans paragraphs (such "
      "as a table of contents or an index); insert before or after that field";
  // inside tells whether the place lies in the TOC result, and so whether the call must fail. The
  // same index can differ by tool: a new paragraph goes before the one named, so index 0 is
  // outside and 2 is inside; a field goes at the end of the one named, so 0 is inside and 2,
  // behind the end mark, is outside.
  struct Case {
    const char* tool;
    std::string args;
    bool inside;
  } cases[] = {
      {"insert_index", R"("paragraph_index":0)", false},
      {"insert_index", R"("paragraph_index":1)", true},
      {"insert_index", R"("paragraph_index":2)", true},
      {"insert_index", R"("paragraph_index":3)", false},
      {"insert_index", R"("paragraph_index":4)", false},
      {"insert_index", R"("paragraph_index":5)", false},
      {"insert_table_of_figures", R"("paragraph_index":2,"caption_label":"Figure")", true},
      {"insert_table_of_figures", R"("paragraph_index":3,"caption_label":"Figure")", false},
      {"insert_toc", R"("index":1)", true},
      {"insert_toc", R"("index":0)", false},
      {"insert_toc", R"("index":4)", false},
      // A field or an index entry goes at the end of the paragraph named:
      // inside the first field's result from its first paragraph until the
      // paragraph holding its end.
      {"insert_page_field", R"("paragraph_index":0)", true},
      {"insert_page_field", R"("paragraph_index":1)", true},
      {"insert_page_field", R"("paragraph_index":2)", false},
      {"insert_page_field", R"("paragraph_index":3)", false},
      {"insert_date_field", R"("paragraph_index":1)", true},
      {"insert_date_field", R"("paragraph_index":4)", false},
      {"insert_index_entry", R"("paragraph_index":0,"main_entry":"cats")", true},
      {"insert_index_entry", R"("paragraph_index":2,"main_entry":"cats")", false},
      {"insert_cross_reference", R"("paragraph_index":1,"reference_type":"bookmark","reference_target":"closing")", true},
      {"insert_cross_reference",
       R"("paragraph_index":0,"reference_type":"bookmark","reference_target":"closing","format":"pageNumber")", true},
      {"insert_cross_reference", R"("paragraph_index":3,"reference_type":"bookmark","reference_target":"closing")", false},
      {"insert_cross_reference", R"("paragraph_index":4,"reference_type":"bookmark","reference_target":"closing")", false},
  };
  for (const auto& c : cases) {
    // A new harness and a fresh opening of the file for each case, as an accepted insertion would
    // shift the paragraph numbers the following cases count on. The file on disk is only read, so
    // it can be shared.
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"d","path":)" + testing::quoted(path) + "}");
    const std::string before = h.ok("get_paragraphs", R"({"doc_id":"d"})");
    // Uses call instead of ok or error because the table mixes both outcomes, and isError is
    // compared with what the case expects.
    const auto result = h.call(c.tool, R"({"doc_id":"d",)" + c.args + "}");
    EXPECT_EQ(result.isError, c.inside) << c.tool << " " << c.args << ": " << result.text;
    if (c.inside) {
      EXPECT_EQ(result.text, std::string(c.tool) == "insert_toc" ? refusedTOC : refusedIndex);
      EXPECT_FALSE(h.server.sessions().find("d")->dirty);
      EXPECT_EQ(h.ok("get_paragraphs", R"({"doc_id":"d"})"), before);
    }
  }
}

// The fields reach the saved part and come back when the file is opened again.
TEST(ReferenceToolsSaveTest, FieldsSurviveSaveAndReopen) {
  TempDir dir;
  Harness h(PackageIO::library());
  h.ok("create_document", R"({"doc_id":"n"})");
  h.ok("insert_paragraph", R"({"doc_id":"n","text":"Body"})");
  // The bookmark must exist before the cross-reference that names it. It is also set while the
  // paragraph holds only "Body", which is the result the field is expected to show.
  h.ok("insert_bookmark", R"({"doc_id":"n","name":"m","paragraph_index":0})");
  h.ok("insert_cross_reference",
       R"({"doc_id":"n","paragraph_index":0,"reference_type":"bookmark","reference_target":"m"})");
  h.ok("insert_index_entry", R"({"doc_id":"n","paragraph_index":0,"main_entry":"cats","sub_entry":"tabby"})");
  // Index 1 is the end of the one-paragraph document. The table of figures then goes in at 0 and
  // pushes the body text to paragraph 1, so the calls that address the text as paragraph 0 have to
  // come first.
  h.ok("insert_index", R"({"doc_id":"n","paragraph_index":1})");
  h.ok("insert_table_of_figures", R"({"doc_id":"n","paragraph_index":0,"caption_label":"Figure"})");
  const std::string path = dir.file("fields.docx");
  h.ok("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
  h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  const std::string again = dir.file("again.docx");
  // Gives the reopened document a change of its own before it is saved a second time. The first
  // file shows how fields built by the tools are written, the second how fields read from a file
  // are written again.
  h.ok("insert_paragraph", R"({"doc_id":"r","text":"More"})");
  h.ok("save_document", R"({"doc_id":"r","path":)" + testing::quoted(again) + "}");
  for (const auto& file : {path, again}) {
    const auto xml = ziptest::entry(ziptest::entriesOfFile(file), "word/document.xml");
    // The entry is optional and is dereferenced in the loop below, so a missing part must stop the
    // test here.
    ASSERT_TRUE(xml);
    for (const std::string& expected : {instr("REF m \\h") + R"(</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>Body</w:t>)", instr("XE \"cats:tabby\""), instr("INDEX \\c \"2\""),
                                       instr("TOC \\c \"Figure\""), std::string("<w:pStyle w:val=\"Index\"/>"),
                                       std::string("<w:pStyle w:val=\"TOCHeading\"/>")}) {
      EXPECT_NE(xml->find(expected), std::string::npos) << file << ": " << expected;
    }
  }
}

}  // namespace reference_tools_test
}  // namespace velnor::server
