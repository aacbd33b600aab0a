/*
 * Drives the field and form-field tools by name, with JSON arguments, and checks the reply text as
 * well as what the call leaves in the document. Most tests share a fixture that keeps a
 * three-paragraph document in the session store under the id "d"; a tool changes that session's
 * document, and the tests read the result back as XML or through the model. Loops over cases
 * restore the fixture between calls that write, since fields would otherwise pile up in one
 * paragraph. The remaining tests go through real files: one saves and reopens a package, two work
 * on corpus documents copied to a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace velnor::server {
namespace field_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// Body: [0] "P", [1] a block content control holding "C", [2] "Q".
// getParagraphs() lists P, C, Q.
WordDocument sampleDocument() {
  WordDocument d;
  d.appendParagraph(Paragraph("P"));
  // "C" sits inside a control, so it is no direct body child: the body has three children and
  // three listed paragraphs, but the second of each is reached differently. That is what lets the
  // index tests tell the two ways of counting apart.
  d.body.children.push_back(
      BodyChild::contentControl(ContentControl::richText("t", "a", ""), {BodyChild::paragraph(Paragraph("C"))}));
  d.appendParagraph(Paragraph("Q"));
  // Starts from an empty record of changed parts, so that a part found there later was put there
  // by a tool and expectUntouched can demand an empty set.
  d.modifiedParts.clear();
  return d;
}

// Holds one server with one open document. Tests with tables of cases call SetUp again by hand,
// and count on the insert under "d" to take the place of the session a former case changed.
struct FieldToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override {
    Session s;
    s.document = sampleDocument();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  // Looks the session up anew on each call, so the result belongs to the session SetUp inserted
  // last. The id "d" must be present, as the pointer is followed unchecked.
  const Session& session() { return *h.server.sessions().find("d"); }
  const WordDocument& doc() { return session().document; }
  std::string bodyXML() { return DocxWriter::documentXML(doc()); }
  // What the n-th listed paragraph writes after its first run: the XML the
  // tools appended (read back as runs, written as built).
  std::string paragraphFields(std::size_t n) {
    // at() throws for an index past the listed paragraphs, so a wrong n ends the test instead of
    // reading elsewhere.
    const std::string xml = doc().getParagraphs().at(n)->toXML();
    // The 6 is the length of "</w:r>", which puts the start just past the first run; the paragraph
    // must have one. For an untouched "P" that is also where "</w:p>" begins, so the length is 0
    // and the result is "".
    const std::size_t from = xml.find("</w:r>") + 6;
    return xml.substr(from, xml.rfind("</w:p>") - from);
  }
  // Holds only on a session that no call has changed since SetUp, because a successful tool call
  // leaves it dirty. The child count is checked as well as the three paragraphs, since an appended
  // fourth paragraph would not show in their XML.
  void expectUntouched() {
    EXPECT_FALSE(session().dirty);
    EXPECT_TRUE(doc().modifiedParts.empty());
    EXPECT_EQ(paragraphFields(0) + paragraphFields(1) + paragraphFields(2), "");
    EXPECT_EQ(doc().body.children.size(), 3u);
  }
};

// Wraps the instruction in one space on each side and does not escape it: callers pass text
// already escaped for XML, such as &lt; for "<". The spaces and the closing tag make a search
// match the whole instruction, so "PAGE" is not found inside "NUMPAGES".
std::string instr(const std::string& instruction) {
  return "<w:instrText xml:space=\"preserve\"> " + instruction + " </w:instrText>";
}

TEST_F(FieldToolsTest, EachFieldToolWritesItsInstructionAndAnswers) {
  // The reply repeats arguments as given, while the instruction is the escaped form: true_text
  // "T&" is written as "T&amp;". Arguments of the wrong JSON type count as absent: "format":7
  // gives no \# switch and "reset_on_heading":"1" no \s switch, but a numeric 0 does give \s 0.
  // The calculation row needs the ~ in its raw string because SUM(ABOVE)" contains the )" that
  // would end a plain one.
  const struct {
    const char* tool;
    std::string args;
    std::string reply;
    std::string instruction;  // as written in the part
    std::string result = "";  // the cached result: empty for Word to fill in
  } cases[] = {
      {"insert_if_field", R"("left_operand":"a","operator":"<","right_operand":"b","true_text":"T&","false_text":"F")",
       "Inserted IF field at paragraph 0: IF a < b", R"(IF "a" &lt; "b" "T&amp;" "F")"},
      {"insert_if_field", R"("left_operand":"a","operator":"==","right_operand":"b","true_text":"t","false_text":"f")",
       "Inserted IF field at paragraph 0: IF a == b", R"(IF "a" = "b" "t" "f")"},
      {"insert_if_field", R"("left_operand":"a","operator":"!=","right_operand":"b","true_text":"t","false_text":"f")",
       "Inserted IF field at paragraph 0: IF a != b", R"(IF "a" &lt;&gt; "b" "t" "f")"},
      // Outside the table: equal, while the reply keeps the text.
      {"insert_if_field", R"("left_operand":"a","operator":"=>","right_operand":"b","true_text":"t","false_text":"f")",
       "Inserted IF field at paragraph 0: IF a => b", R"(IF "a" = "b" "t" "f")"},
      {"insert_calculation_field", R"~("expression":"SUM(ABOVE)","format":"#,##0.00")~",
       "Inserted calculation field 'SUM(ABOVE)' at paragraph 0", R"(= SUM(ABOVE) \# "#,##0.00")"},
      {"insert_calculation_field", R"("expression":"1+2","format":7)", "Inserted calculation field '1+2' at paragraph 0",
       "= 1+2"},
      {"insert_date_field", R"("type":"time")", "Inserted time field with format 'yyyy-MM-dd' at paragraph 0",
       R"(TIME \@ "yyyy-MM-dd")"},
      {"insert_date_field", "", "Inserted DATE field with format 'yyyy-MM-dd' at paragraph 0",
       R"(DATE \@ "yyyy-MM-dd")"},
      // An unknown date type is a date, named as given.
      {"insert_date_field", R"("type":"weekday","format":"d/M")", "Inserted weekday field with format 'd/M' at paragraph 0",
       R"(DATE \@ "d/M")"},
      {"insert_page_field", R"("type":"numPages")", "Inserted numPages field at paragraph 0", "NUMPAGES"},
      {"insert_page_field", R"("type":"FILESIZE")", "Inserted FILESIZE field at paragraph 0", "PAGE"},
      {"insert_page_field", "", "Inserted PAGE field at paragraph 0", "PAGE"},
      // A merge field shows its name as Word does until a merge fills it.
      {"insert_merge_field", R"("field_name":"Name","text_after":"!")", "Inserted MERGEFIELD 'Name' at paragraph 0",
       R"(MERGEFIELD Name \f "!")", "\u00ABName\u00BB"},
      {"insert_merge_field", R"("field_name":"Name","text_before":"Dear ","text_after":",")",
       "Inserted MERGEFIELD 'Name' at paragraph 0", R"(MERGEFIELD Name \b "Dear " \f ",")", "\u00ABName\u00BB"},
      {"insert_merge_field", R"("field_name":"A&B")", "Inserted MERGEFIELD 'A&B' at paragraph 0", "MERGEFIELD A&amp;B",
       "\u00ABA&amp;B\u00BB"},
      {"insert_sequence_field", R"("identifier":"Figure","reset_on_heading":0)",
       "Inserted SEQ 'Figure' field at paragraph 0", R"(SEQ Figure \s 0)"},
      {"insert_sequence_field", R"("identifier":"Figure","reset_on_heading":"1")",
       "Inserted SEQ 'Figure' field at paragraph 0", "SEQ Figure"},
      // The catalogue's spellings: reset_level and format.
      {"insert_sequence_field", R"("identifier":"Table","reset_level":2,"format":"roman")",
       "Inserted SEQ 'Table' field at paragraph 0", R"(SEQ Table \* ROMAN \s 2)"},
      {"insert_sequence_field", R"("identifier":"Table","format":"alphabetic")",
       "Inserted SEQ 'Table' field at paragraph 0", R"(SEQ Table \* ALPHABETIC)"},
      {"insert_sequence_field", R"("identifier":"Table","format":"arabic")",
       "Inserted SEQ 'Table' field at paragraph 0", "SEQ Table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    // A fresh document for each case; otherwise paragraph 0 would still hold the fields of earlier
    // cases and a search could succeed on one of those.
    SetUp();
    // The comma is added only when there are further arguments, since a trailing one would make
    // the JSON invalid.
    const std::string args = R"({"doc_id":"d","paragraph_index":0)" + (c.args.empty() ? "" : "," + c.args) + "}";
    EXPECT_EQ(h.ok(c.tool, args), c.reply);
    const std::string fields = paragraphFields(0);
    // Because instr() includes the closing tag, this also proves that nothing follows the
    // instruction: "SEQ Figure" would not match if a \s switch had been written.
    EXPECT_NE(fields.find(instr(c.instruction)), std::string::npos) << fields;
    // Even an empty result must have its own run after the separator; for a merge field that run
    // holds the name between guillemets.
    EXPECT_NE(fields.find("<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + c.result + "</w:t></w:r>"),
              std::string::npos);
    EXPECT_TRUE(session().dirty);
    EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
  }
}

TEST_F(FieldToolsTest, UnknownSequenceFormatIsRefused) {
  // The format is compared with case: "roman" is accepted and written as the switch \* ROMAN, but
  // "ROMAN" as an argument is refused, and before anything is written.
  EXPECT_EQ(h.error("insert_sequence_field", R"({"doc_id":"d","paragraph_index":0,"identifier":"F","format":"ROMAN"})"),
            "Error: Invalid parameter 'format': 'ROMAN' is not arabic, alphabetic or roman");
  expectUntouched();
}

// Fields and form fields reach the n-th paragraph getParagraphs() lists,
// inside a block content control too; the field tools append a paragraph at
// the count, the form tools refuse it.
TEST_F(FieldToolsTest, ParagraphNumbersFollowTheListedParagraphs) {
  const struct {
    const char* tool;
    std::string args;
  } tools[] = {
      {"insert_page_field", ""},
      {"insert_text_field", R"(,"name":"n")"},
      {"insert_checkbox", R"(,"name":"n")"},
      {"insert_dropdown", R"(,"name":"n","options":["x"])"},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    // Uses call rather than ok or error because the same index succeeds for one tool and fails for
    // another. The index is signed so that -1 can be sent.
    const auto call = [&](std::int64_t index) {
      return h.call(t.tool, R"({"doc_id":"d","paragraph_index":)" + std::to_string(index) + t.args + "}");
    };
    // Index 1 is "C" inside the control and 2 is "Q" after it. The expression 3 - at picks the
    // other one of the two (1 gives 2, 2 gives 1), so a field that lands in the wrong paragraph is
    // caught.
    for (std::size_t at : {1u, 2u}) {
      SetUp();
      EXPECT_FALSE(call(static_cast<std::int64_t>(at)).isError);
      EXPECT_EQ(paragraphFields(0), "");
      EXPECT_NE(paragraphFields(at), "");
      EXPECT_EQ(paragraphFields(3 - at), "");
    }
    const bool isFieldCode = std::string(t.tool) == "insert_page_field";
    SetUp();
    // With three listed paragraphs, 3 is one past the last: insert_page_field takes it as a
    // request for a new paragraph, the three form tools as an invalid index.
    const auto atCount = call(3);
    EXPECT_EQ(atCount.isError, !isFieldCode) << atCount.text;
    if (isFieldCode) {
      // Must stop the test on failure, as the next line indexes the fourth child.
      ASSERT_EQ(doc().body.children.size(), 4u);
      // Five runs make up the field: begin mark, instruction, separator, cached result and end
      // mark. The new paragraph has no run of its own besides them.
      EXPECT_EQ(doc().body.children[3].asParagraph()->runs().size(), 5u);  // the field's runs as read
    } else {
      EXPECT_EQ(atCount.text, "Error: Invalid index: 3");
      expectUntouched();
    }
    // 4 lies beyond even the position where a paragraph may be appended, so here insert_page_field
    // has to refuse too.
    for (std::int64_t bad : {4, -1}) {
      SetUp();
      EXPECT_EQ(h.error(t.tool, R"({"doc_id":"d","paragraph_index":)" + std::to_string(bad) + t.args + "}"),
                "Error: Invalid index: " + std::to_string(bad));
      expectUntouched();
    }
  }
}

TEST_F(FieldToolsTest, TwoFieldsFollowTheRunsInOrder) {
  h.ok("insert_page_field", R"({"doc_id":"d","paragraph_index":0})");
  h.ok("insert_page_field", R"({"doc_id":"d","paragraph_index":0,"type":"NUMPAGES"})");
  // Each field's five runs as read, after the paragraph's own.
  const std::vector<const tessaro::Run*> runs = doc().getParagraphs()[0]->runs();
  // One run for "P" and five for each of the two fields: 1 + 5 + 5 = 11.
  ASSERT_EQ(runs.size(), 11u);
  EXPECT_EQ(runs[0]->text, "P");
  const std::string fields = paragraphFields(0);
  EXPECT_NE(fields.find(instr("PAGE")), std::string::npos) << fields;
  // The second call must append after the first field, not directly after the paragraph's text, so
  // PAGE stands before NUMPAGES.
  EXPECT_LT(fields.find(instr("PAGE")), fields.find(instr("NUMPAGES"))) << fields;
}

TEST_F(FieldToolsTest, MissingKeysAreNamedInReadingOrder) {
  // A call reports the first thing that fails: doc_id, then whether that document is open, then
  // paragraph_index, then the tool's own keys in order. A value of the wrong type is reported as
  // missing, as with the index 0.0 or the field name 3. For options, an absent key gets the plain
  // message, while a value that yields no strings, such as [1,true] or "x", gets the one that
  // names the type.
  const struct {
    const char* tool;
    std::string args;
    std::string reply;
  } cases[] = {
      {"insert_if_field", R"({"paragraph_index":0})", "Error: Missing required parameter: doc_id"},
      {"insert_if_field", R"({"doc_id":"x","paragraph_index":0})", "Error: Document not found: x"},
      {"insert_if_field", R"({"doc_id":"d","paragraph_index":0.0})", "Error: Missing required parameter: paragraph_index"},
      {"insert_if_field", R"({"doc_id":"d","paragraph_index":0,"left_operand":"a","right_operand":"b"})",
       "Error: Missing required parameter: operator"},
      {"insert_if_field", R"({"doc_id":"d","paragraph_index":0,"left_operand":"a","operator":"<","right_operand":"b",
        "true_text":"t"})", "Error: Missing required parameter: false_text"},
      {"insert_calculation_field", R"({"doc_id":"d","paragraph_index":0})",
       "Error: Missing required parameter: expression"},
      {"insert_merge_field", R"({"doc_id":"d","paragraph_index":0,"field_name":3})",
       "Error: Missing required parameter: field_name"},
      {"insert_sequence_field", R"({"doc_id":"d","paragraph_index":0})",
       "Error: Missing required parameter: identifier"},
      {"insert_text_field", R"({"doc_id":"d","paragraph_index":0})", "Error: Missing required parameter: name"},
      {"insert_checkbox", R"({"doc_id":"d","name":"n"})", "Error: Missing required parameter: paragraph_index"},
      {"insert_dropdown", R"({"doc_id":"d","paragraph_index":0,"name":"n"})",
       "Error: Missing required parameter: options"},
      {"insert_dropdown", R"({"doc_id":"d","paragraph_index":0,"name":"n","options":[1,true]})",
       "Error: Missing required parameter: options (array of strings)"},
      {"insert_dropdown", R"({"doc_id":"d","paragraph_index":0,"name":"n","options":"x"})",
       "Error: Missing required parameter: options (array of strings)"},
      {"insert_toc", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"update_all_fields", "{}", "Error: Missing required parameter: doc_id"},
  };
  // No SetUp between cases: each call is refused, so the one session must still be untouched after
  // the last of them.
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, c.args), c.reply) << c.tool << " " << c.args;
    expectUntouched();
  }
}

TEST_F(FieldToolsTest, FormFieldsWriteTheirControls) {
  // In ["x",1,"y"] the number is dropped and the rest numbered without a gap, so "y" gets value 1
  // and the reply counts 2 options. A selected_index of 7 shows the last option and -1 shows none.
  // Both "checked" and "is_checked" work, but the string "true" counts as false. A text field
  // without a default shows a stretch of blanks, whereas an explicit empty default stays empty.
  const struct {
    const char* tool;
    std::string args;
    std::string reply;
    std::vector<std::string> xml;
  } cases[] = {
      {"insert_dropdown", R"("name":"d","options":["x",1,"y"],"selected_index":7)",
       "Inserted dropdown 'd' with 2 options at paragraph 0",
       {R"(<w:listItem w:displayText="x" w:value="0"/>)", R"(<w:listItem w:displayText="y" w:value="1"/>)",
        "<w:t>y</w:t>"}},
      {"insert_dropdown", R"("name":"d","options":["a&b"],"selected_index":-1)",
       "Inserted dropdown 'd' with 1 options at paragraph 0", {R"(w:displayText="a&amp;b")", "<w:t></w:t>"}},
      {"insert_checkbox", R"("name":"c","checked":true)", "Inserted checkbox 'c' (checked: true) at paragraph 0",
       {R"(<w14:checked w14:val="1"/>)", "\xE2\x98\x92"}},
      {"insert_checkbox", R"("name":"c","is_checked":true)", "Inserted checkbox 'c' (checked: true) at paragraph 0",
       {R"(<w14:checked w14:val="1"/>)"}},
      {"insert_checkbox", R"("name":"c","is_checked":"true")", "Inserted checkbox 'c' (checked: false) at paragraph 0",
       {R"(<w14:checked w14:val="0"/>)", "\xE2\x98\x90"}},
      {"insert_text_field", R"("name":"t&")", "Inserted text field 't&' at paragraph 0",
       {R"(<w:alias w:val="t&amp;"/>)", R"(<w:tag w:val="t&amp;"/>)", "          </w:t>"}},
      {"insert_text_field", R"("name":"t","default_value":"","max_length":4)", "Inserted text field 't' at paragraph 0",
       {"<w:t></w:t>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    SetUp();
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d","paragraph_index":0,)" + c.args + "}"), c.reply);
    const std::string fields = paragraphFields(0);
    // The pieces are searched for one by one, so their order in the XML is not tested.
    for (const auto& piece : c.xml) EXPECT_NE(fields.find(piece), std::string::npos) << piece << "\n" << fields;
  }
}

TEST_F(FieldToolsTest, TableOfContentsStandsBetweenParagraphs) {
  // The range comes either from heading_levels as one string or from min_level and max_level, with
  // 1-3 when neither is given. Turning page numbers off adds the \n switch, and turning hyperlinks
  // off removes \h. The TOCHeading style appears when a title is given and is absent without one.
  const struct {
    std::string args;
    std::string reply;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"", "Inserted table of contents (heading levels 1-3)", {R"(TOC \o "1-3")", R"( \h)"}, {R"( \n)", "TOCHeading"}},
      {R"(,"heading_levels":"2-4")", "Inserted table of contents (heading levels 2-4)", {R"(TOC \o "2-4")"}, {}},
      {R"(,"min_level":2,"max_level":2,"include_page_numbers":false,"use_hyperlinks":false)",
       "Inserted table of contents (heading levels 2-2)", {R"(TOC \o "2-2")", R"( \n)"}, {R"( \h)"}},
      {R"(,"title":"A & B","index":1)", "Inserted table of contents (heading levels 1-3)",
       {"TOCHeading", "A &amp; B"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    SetUp();
    EXPECT_EQ(h.ok("insert_toc", R"({"doc_id":"d")" + c.args + "}"), c.reply);
    const std::string xml = bodyXML();
    for (const auto& piece : c.present) EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
    for (const auto& piece : c.absent) EXPECT_EQ(xml.find(piece), std::string::npos) << piece << "\n" << xml;
    // The control is a body block: no paragraph is open where it starts.
    const std::size_t sdt = xml.find("<w:docPartGallery w:val=\"Table of Contents\"/>");
    ASSERT_NE(sdt, std::string::npos) << xml;
    const std::size_t sdtStart = xml.rfind("<w:sdt>", sdt);
    ASSERT_NE(sdtStart, std::string::npos);
    // The start tag is searched for in two forms, bare and with attributes, because a search for
    // "<w:p" alone would also hit "<w:pPr>".
    const std::size_t lastOpen = xml.rfind("<w:p>", sdtStart);
    const std::size_t lastOpenAttr = xml.rfind("<w:p ", sdtStart);
    const std::size_t lastClose = xml.rfind("</w:p>", sdtStart);
    for (std::size_t open : {lastOpen, lastOpenAttr}) {
      // No opening tag before the control means it comes first in the body, which leaves nothing
      // to check. Otherwise the nearest "</w:p>" must come after the nearest opening tag, or the
      // control would stand inside that paragraph.
      if (open != std::string::npos) {
        EXPECT_TRUE(lastClose != std::string::npos && lastClose > open) << xml;
      }
    }
  }
  // Without an index the block is the first body child; with one it stands there.
  SetUp();
  h.ok("insert_toc", R"({"doc_id":"d"})");
  EXPECT_EQ(doc().body.children.size(), 4u);
  // "P" was child 0 and has moved to 1, which shows that the new block went in front of it.
  EXPECT_EQ(doc().body.children[1].asParagraph()->getText(), "P");
}

TEST_F(FieldToolsTest, InvertedHeadingRangeChangesNothing) {
  // Both ways of giving the range lead to the same check, and the message names min_level and
  // max_level even when the caller wrote "3-1".
  EXPECT_EQ(h.error("insert_toc", R"({"doc_id":"d","min_level":4,"max_level":2})"),
            "Error: insert_toc: min_level 4 is above max_level 2");
  EXPECT_EQ(h.error("insert_toc", R"({"doc_id":"d","heading_levels":"3-1"})"),
            "Error: insert_toc: min_level 3 is above max_level 1");
  expectUntouched();
}

// SEQ fields "Figure" twice, "Table" and "Equation" once: listed by name.
TEST_F(FieldToolsTest, UpdateAllFieldsReportsEachSequence) {
  EXPECT_EQ(h.ok("update_all_fields", R"({"doc_id":"d"})"), "update_all_fields completed: no SEQ fields found.");
  // The session is marked dirty even though no SEQ field was found to update.
  EXPECT_TRUE(session().dirty);

  // All four fields go into paragraph 2, "Q", in this order; the reports below list the names
  // alphabetically instead.
  for (const char* id : {"Figure", "Table", "Figure", "Equation"}) {
    h.ok("insert_sequence_field", std::string(R"({"doc_id":"d","paragraph_index":2,"identifier":")") + id + "\"}");
  }
  // The string "true" is not taken as a boolean, so this call runs without isolation and gives the
  // plain report. The JSON true further down switches the mode on.
  EXPECT_EQ(h.ok("update_all_fields", R"({"doc_id":"d","isolate_per_container":"true"})"),
            "update_all_fields completed. Updated 4 SEQ field(s) in body:\n  Equation: 1\n  Figure: 2\n  Table: 1\n");
  // The fields were inserted with an empty result. Only Figure occurs twice, so a cached 2 must
  // come from its second field, numbered apart from Table and Equation.
  EXPECT_NE(paragraphFields(2).find("<w:t>2</w:t>"), std::string::npos);
  // A second pass reports the same numbers: counting starts afresh each time, so Figure stays at 2
  // instead of going on to 4.
  EXPECT_EQ(h.ok("update_all_fields", R"({"doc_id":"d","isolate_per_container":true})"),
            "update_all_fields completed (isolation mode \u2014 per-container counters). Updated 4 SEQ field(s) in "
            "body:\n  Equation: 1\n  Figure: 2\n  Table: 1\nNote: header/footer/footnote/endnote container families "
            "have independent counters; inspect their SEQ runs' rawXML for cached values.\n");
}

// The saved file: the IF field's instruction escaped, the package reopening.
TEST(FieldToolsSaveTest, SavedIfFieldIsWellFormedAndReopens) {
  TempDir dir;
  Harness h;
  Session s;
  s.document.appendParagraph(Paragraph("P"));
  s.trackChangesEnforced = false;
  h.server.sessions().insert("d", std::move(s));
  h.ok("insert_if_field",
       R"({"doc_id":"d","paragraph_index":0,"left_operand":"a","operator":"<","right_operand":"b","true_text":"T&","false_text":"F"})");
  const std::string path = dir.file("if.docx");
  DocxWriter::write(h.server.sessions().find("d")->document, path);
  const auto part = ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml");
  // Stops here if the package has no such part, since the next line reads through the result.
  ASSERT_TRUE(part);
  EXPECT_NE(part->find(instr(R"(IF "a" &lt; "b" "T&amp;" "F")")), std::string::npos) << *part;
  WordDocument reopened = DocxReader::read(path);
  ASSERT_EQ(reopened.getParagraphs().size(), 1u);
  // The paragraph reads as "P" alone: the IF field's instruction is not text and its cached result
  // is still empty.
  EXPECT_EQ(reopened.getParagraphs()[0]->getText(), "P");
  reopened.close();
}

// Reads in binary mode so that line ends reach the comparison as written. A file that cannot be
// opened gives an empty string, which makes the search in the calling test fail.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A simple field read from a file shows its result wherever text is read:
// "Figure " + SEQ 1 + ": The Clipboard Tab" reads "Figure 1: The Clipboard Tab".
TEST(FieldToolsCorpusTest, SimpleFieldsReadAsTheResultTheyShow) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    const char* file;
    const char* text;     // in get_text, get_document_text and export_text
    const char* listed;   // a line of get_paragraphs
    const char* markdown;
  } cases[] = {
      // The paragraph holds nothing but the field.
      {"openxmlsdk__Field-Create_date.docx", "Insert field create date.\n11/5/2007 2:54:00 PM",
       "[1] (Normal) 11/5/2007 2:54:00 PM...\n", "Insert field create date.\n\n11/5/2007 2:54:00 PM\n"},
      {"powertools__ReferenceAdder01-Test05.docx", "\nFigure 1: The Clipboard Tab\n",
       "[6] (Caption) Figure 1: The Clipboard Tab...\n", "\n\nFigure 1: The Clipboard Tab\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Built with PackageIO::library(), unlike the fixture's harness, because the tools here are
    // given paths and have to read and write real files.
    Harness h(PackageIO::library());
    TempDir dir;
    const std::string path = dir.file(c.file);
    // Works on a copy in the temporary folder, so the corpus file itself stays as it is.
    std::filesystem::copy_file(velnor::testing::corpusFolder("public") / c.file, path);
    // Left without its closing brace on purpose: each call below adds either "}" or more keys
    // first.
    const std::string source = R"({"source_path":)" + testing::quoted(path);
    EXPECT_NE(h.ok("get_text", source + "}").find(c.text), std::string::npos);
    EXPECT_NE(h.ok("get_document_text", source + "}").find(c.text), std::string::npos);
    EXPECT_NE(h.ok("get_paragraphs", source + "}").find(c.listed), std::string::npos);
    const std::string markdown = dir.file("out.md");
    h.ok("export_markdown", source + R"(,"path":)" + testing::quoted(markdown) + "}");
    EXPECT_NE(fileText(markdown).find(c.markdown), std::string::npos) << fileText(markdown);
    // The same file once more, now through an open session: get_paragraphs must list the same line
    // by doc_id as it did by source_path.
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
    EXPECT_NE(h.ok("get_paragraphs", R"({"doc_id":"c"})").find(c.listed), std::string::npos);
    const std::string text = dir.file("out.txt");
    h.ok("export_text", R"({"doc_id":"c","path":)" + testing::quoted(text) + "}");
    EXPECT_NE(fileText(text).find(c.text), std::string::npos) << fileText(text);
  }
}

// A merge field shows «Name» in the saved part, so a reader that hides empty
// merge fields keeps the paragraph and its text.
TEST(FieldToolsCorpusTest, MergeFieldShowsItsNameInARealDocument) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  TempDir dir;
  const std::string path = dir.file("in.docx");
  std::filesystem::copy_file(velnor::testing::corpusFolder("public") / "openxmlsdk__Field-Create_date.docx", path);
  h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  h.ok("insert_merge_field", R"({"doc_id":"c","paragraph_index":0,"field_name":"City","text_before":"in "})");
  const std::string saved = dir.file("saved.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(saved) + "}");
  const std::string xml = *ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml");
  // The text starts at "nsert" because the paragraph's last run holds only that part; the "I"
  // stands in an earlier run. The field must begin directly after this run and carry its name as
  // the result.
  EXPECT_NE(xml.find("<w:t>nsert field create date.</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" +
                     instr("MERGEFIELD City \\b \"in \"") +
                     "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>\u00ABCity\u00BB</w:t></w:r>"),
            std::string::npos)
      << xml;
  // The words given as text_before live in the \b switch and are not shown, so the saved text
  // reads «City» with no "in " before it.
  EXPECT_NE(h.ok("get_text", R"({"source_path":)" + testing::quoted(saved) + "}").find("Insert field create date.\u00ABCity\u00BB"),
            std::string::npos);
}

}  // namespace field_tools_test
}  // namespace velnor::server
