/*
 * Drives the content control, repeating section and custom XML tools by name with JSON arguments,
 * and checks replies, the session's document model and the XML that a save writes. Early tests
 * build documents in memory and put them into a harness's sessions; later ones write small
 * packages from XML strings or copy real files, then open, edit, save and reopen the result under
 * a second id. The recurring demand is that session and saved file give the same answers, and that
 * a refused call leaves the session unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/handlers/SessionChecks.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/models/BodyChild.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace velnor::server {
namespace content_control_tools_test {

using testing::Harness;
using testing::quoted;
using testing::TempDir;
using namespace tessaro;

// A call that must fail with the exact reply.
struct Refusal {
  // The three pointers refer to string literals in the tables below; they own nothing, so a case
  // must not point into a temporary std::string.
  const char* tool;
  const char* args;
  // Compared whole. Some tools refuse with a line starting "Error: " and others with a JSON object
  // holding an "error" key; both count as a failed call.
  const char* reply;
};

struct ContentControlToolsTest : ::testing::Test {
  Harness h;
  // Starts each test with session cc holding the single paragraph P, so 0 and 1 are the valid
  // insertion positions: before it and after it.
  void SetUp() override { open("cc", WordDocument{}, {"P"}); }
  // Paragraph texts are handed over apart from the document; tests that have built their body
  // already pass an empty list.
  void open(const std::string& id, WordDocument document, const std::vector<std::string>& paragraphs) {
    testing::openSession(h, id, std::move(document), paragraphs);
  }
  // Looks the session up afresh and refers into the store, so what a tool changed is seen by the
  // next call. The id must be open, as the found pointer is dereferenced unchecked.
  const WordDocument& doc(const std::string& id = "cc") { return h.server.sessions().find(id)->document; }
  // Serialises the session's model directly, so the XML can be checked without writing a package.
  std::string documentXML(const std::string& id = "cc") { return DocxWriter::documentXML(doc(id)); }
  // A failure must leave the stored document as it was and not dirty.
  std::string refused(const std::string& tool, const std::string& json, const std::string& id = "cc") {
    return testing::refusedUnchanged(h, id, tool, json);
  }
  // refused is called here without its third argument, so it is session cc that gets compared
  // before and after. A case naming another doc_id would not have its own session checked.
  void expectRefusals(const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args);
      EXPECT_EQ(refused(c.tool, c.args), c.reply);
    }
  }
  // The first insertion at 0 moves P to 1, so the checkbox at index 2 is an append. The body ends
  // as the name control's paragraph, P, then the checkbox's paragraph, with ids 1 and 2; later
  // calls in the tests rely on those ids.
  void insertNameAndCheckbox() {
    h.ok("insert_content_control",
         R"({"doc_id":"cc","paragraph_index":0,"type":"text","tag":"name","alias":"Name","content":"A&B"})");
    h.ok("insert_content_control", R"({"doc_id":"cc","paragraph_index":2,"type":"checkbox","tag":"ok"})");
  }
};

TEST_F(ContentControlToolsTest, InsertedControlsAreListedAndReadBack) {
  // The ampersand is checked in both forms: plain in the JSON listing and escaped in the document
  // XML. An absent alias leaves its key out, while an absent lock gives an empty string. The
  // nested listing has a children array where the flat one has parent_sdt_id.
  EXPECT_EQ(h.ok("insert_content_control",
                 R"({"doc_id":"cc","paragraph_index":0,"type":"text","tag":"name","alias":"Name","content":"A&B"})"),
            "Inserted text content control 'name' (id=1) at paragraph 0");
  EXPECT_EQ(h.ok("insert_content_control", R"({"doc_id":"cc","paragraph_index":2,"type":"checkbox","tag":"ok"})"),
            "Inserted checkbox content control 'ok' (id=2) at paragraph 2");
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"cc"})"),
            R"([{ "id": 1, "tag": "name", "alias": "Name", "type": "text", "lock_type": "", "current_text": "A&B", )"
            R"("paragraph_index": 0, "parent_sdt_id": null }, { "id": 2, "tag": "ok", "type": "checkbox", )"
            R"("lock_type": "", "current_text": "", "paragraph_index": 2, "parent_sdt_id": null }])");
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"cc","nested":true})"),
            R"([{ "id": 1, "tag": "name", "alias": "Name", "type": "text", "lock_type": "", "current_text": "A&B", )"
            R"("paragraph_index": 0, "children": [] }, { "id": 2, "tag": "ok", "type": "checkbox", )"
            R"("lock_type": "", "current_text": "", "paragraph_index": 2, "children": [] }])");
  // Each control stands inside a paragraph of its own: run content in a w:p.
  ASSERT_EQ(doc().body.children.size(), 3u);
  EXPECT_EQ(doc().body.children[1].asParagraph()->getText(), "P");
  const std::string xml = documentXML();
  EXPECT_NE(xml.find("<w:p><w:sdt><w:sdtPr><w:alias w:val=\"Name\"/><w:tag w:val=\"name\"/><w:id w:val=\"1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:t>A&amp;B</w:t></w:r></w:sdtContent></w:sdt></w:p>"), std::string::npos) << xml;
}

TEST_F(ContentControlToolsTest, InsertionRefusalsChangeNothing) {
  // paragraph_index 2 is one past the last valid position for a single paragraph, and the string
  // "0" counts as an absent parameter, not as a number. Kinds are matched by case: DropDownList is
  // unknown where dropDownList is valid. A null reply means that the call must fail but its
  // wording is left open.
  const struct {
    const char* args;
    const char* reply;
  } cases[] = {
      {R"({"doc_id":"cc","paragraph_index":0,"type":"DropDownList","tag":"t"})",
       "Error: Invalid parameter 'type': Unknown SDT type: 'DropDownList'. Valid: richText, plainText (or text), "
       "picture, date, dropDownList, comboBox, checkbox, bibliography, citation, group, repeatingSectionItem"},
      {R"({"doc_id":"cc","paragraph_index":0,"type":"repeatingSection","tag":"t"})",
       "Error: Invalid parameter 'type': type='repeatingSection' is rejected \u2014 use insert_repeating_section "
       "tool for repeating sections"},
      {R"({"doc_id":"cc","paragraph_index":0,"type":"dropDownList","tag":"t","list_items":[]})",
       "Error: Missing required parameter: list_items (required for dropDownList)"},
      {R"({"doc_id":"cc","paragraph_index":0,"type":"comboBox","tag":"t","list_items":"a"})",
       "Error: Missing required parameter: list_items (required for comboBox)"},
      {R"({"doc_id":"cc","paragraph_index":0,"type":"text","tag":"t","lock_type":"locked"})",
       "Error: Invalid parameter 'lock_type': Unknown lock_type: 'locked'. Valid: unlocked, sdtLocked, "
       "contentLocked, sdtContentLocked"},
      {R"({"doc_id":"cc","paragraph_index":"0","type":"text","tag":"t"})",
       "Error: Missing required parameter: paragraph_index"},
      {R"({"doc_id":"cc","paragraph_index":-1,"type":"text","tag":"t"})", "Error: Invalid index: -1"},
      {R"({"doc_id":"cc","paragraph_index":2,"type":"text","tag":"t"})", "Error: Invalid index: 2"},
      {R"({"doc_id":"cc","tag":"rs","index":3})", nullptr},
      // XML content is written inside the paragraph: it must be well-formed run content.
      {R"({"doc_id":"cc","paragraph_index":0,"type":"richText","tag":"t","content":"<w:r><w:t>open</w:r>"})",
       "Error: Invalid format: Content XML is not well-formed."},
      {R"({"doc_id":"cc","paragraph_index":0,"type":"richText","tag":"t","content":"<w:sdt/>"})",
       "Error: Disallowed element in content XML: w:sdt"},
      {R"({"doc_id":"cc","paragraph_index":0,"type":"checkbox","tag":"t","content":"<w:p><w:r/></w:p> &amp; ]]>"})",
       "Error: Invalid format: Content XML holds text outside its runs: '& ]]>'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The tool is chosen by whether the arguments mention paragraph_index, since the one row
    // without it is meant for insert_repeating_section. A new row for insert_content_control
    // therefore has to name that parameter, even with a wrong value.
    const bool section = std::string(c.args).find("paragraph_index") == std::string::npos;
    const std::string text = refused(section ? "insert_repeating_section" : "insert_content_control", c.args);
    if (c.reply) {
      EXPECT_EQ(text, c.reply);
    }
  }
  // The id is still 1, which shows that the refusals before it used none up. lock_type 7 is not a
  // string and is treated as not given, whereas the string "locked" above was refused.
  EXPECT_EQ(h.ok("insert_content_control",
                 R"({"doc_id":"cc","paragraph_index":1,"type":"dropDownList","tag":"d","list_items":["x"],"lock_type":7})"),
            "Inserted dropDownList content control 'd' (id=1) at paragraph 1");
  // Paragraphs given as content become the control's runs.
  h.ok("insert_content_control",
       R"({"doc_id":"cc","paragraph_index":0,"type":"richText","tag":"x","content":"<w:p><w:r><w:t>a</w:t></w:r></w:p>"})");
  const std::string xml = documentXML();
  EXPECT_NE(xml.find("<w:sdtContent><w:r><w:t>a</w:t></w:r></w:sdtContent>"), std::string::npos) << xml;
}

TEST_F(ContentControlToolsTest, TheLastIdIsRefusedWhenNoneFollowsIt) {
  // The one control takes the largest signed 64-bit id, 9223372036854775807. A new control would
  // need a higher one, which the type cannot hold, so both inserting tools must refuse instead of
  // wrapping round.
  WordDocument full;
  Paragraph paragraph;
  ContentControl last;
  last.sdt.id = std::numeric_limits<std::int64_t>::max();
  last.sdt.tag = "last";
  paragraph.children.emplace_back(last);
  full.appendParagraph(std::move(paragraph));
  open("full", std::move(full), {});
  // rfind with start position 0 can match at the very beginning and nowhere else, so a result
  // other than npos means that the reply begins with "Error: ".
  EXPECT_NE(refused("insert_content_control", R"({"doc_id":"full","paragraph_index":0,"type":"text","tag":"t"})",
                    "full")
                .rfind("Error: ", 0),
            std::string::npos);
  refused("insert_repeating_section", R"({"doc_id":"full","tag":"rs"})", "full");
  // The id must come back digit for digit; a pass through a double would round it to
  // 9223372036854775808.
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"full","id":9223372036854775807})"),
            R"({ "id": 9223372036854775807, "tag": "last", "type": "richText", "lock_type": "", "current_text": "", )"
            R"("paragraph_index": 0, "parent_sdt_id": null, "content_xml": "" })");
}

TEST_F(ContentControlToolsTest, TextUpdatesAndLookupsAnswerInJson) {
  insertNameAndCheckbox();
  // A checkbox is not set through text, so the tool answers with a JSON error naming the type, and
  // the session stays as it was.
  EXPECT_EQ(refused("update_content_control_text", R"({"doc_id":"cc","id":2,"text":"x"})"),
            R"({ "error": "unsupported_type", "type": "checkbox" })");
  EXPECT_EQ(h.ok("update_content_control_text", R"({"doc_id":"cc","id":1,"text":"C&D"})"),
            "Updated content control id=1 text");
  const std::string got = h.ok("get_content_control", R"({"doc_id":"cc","tag":"name"})");
  // current_text holds C&D unescaped while content_xml holds the escaped run. The size check
  // before substr keeps the unsigned subtraction from wrapping when a reply is shorter than this
  // tail.
  const std::string tail =
      R"("current_text": "C&D", "paragraph_index": 0, "parent_sdt_id": null, )"
      R"("content_xml": "<w:r><w:t xml:space=\"preserve\">C&amp;D</w:t></w:r>" })";
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);

  // An identifier of the wrong kind is not counted: the string "1" gives "got 0", while id plus
  // tag gives "got 2". Both ends of the signed 64-bit range are valid ids that are simply not
  // found; 18446744073709551615 lies beyond it and counts as missing instead of wrapping to -1.
  expectRefusals({
      {"get_content_control", R"({"doc_id":"cc","id":42})",
       R"({ "error": "not_found", "query": { "id": 42, "tag": null, "alias": null } })"},
      {"get_content_control", R"({"doc_id":"cc","alias":"A\"b"})",
       R"({ "error": "not_found", "query": { "id": null, "tag": null, "alias": "A\"b" } })"},
      {"get_content_control", R"({"doc_id":"cc","id":"1"})",
       "Error: Invalid parameter 'identifier': Provide exactly one of: id, tag, alias (got 0)"},
      {"get_content_control", R"({"doc_id":"cc","id":1,"tag":"name"})",
       "Error: Invalid parameter 'identifier': Provide exactly one of: id, tag, alias (got 2)"},
      {"update_content_control_text", R"({"doc_id":"cc","id":9223372036854775807,"text":"x"})",
       R"({ "error": "not_found", "id": 9223372036854775807 })"},
      {"update_content_control_text", R"({"doc_id":"cc","id":"1","text":"x"})", "Error: Missing required parameter: id"},
      {"delete_content_control", R"({"doc_id":"cc","id":-9223372036854775808})",
       R"({ "error": "not_found", "id": -9223372036854775808 })"},
      {"update_content_control_text", R"({"doc_id":"cc","id":18446744073709551615,"text":"x"})",
       "Error: Missing required parameter: id"},
  });
}

TEST_F(ContentControlToolsTest, ParagraphsOfTableCellsCountInTheListing) {
  h.ok("insert_table", R"({"doc_id":"cc","rows":1,"cols":2,"index":0})");
  // The new paragraph goes before "P", the first paragraph of the body; the
  // listing counts the two cell paragraphs before it.
  EXPECT_EQ(h.ok("insert_content_control", R"({"doc_id":"cc","paragraph_index":0,"type":"text","tag":"t"})"),
            "Inserted text content control 't' (id=1) at paragraph 0");
  // children[0] is the table, so the control's paragraph is the body's second child.
  EXPECT_EQ(doc().body.children[1].kind(), BodyChild::Kind::paragraph);
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"cc"})"),
            R"([{ "id": 1, "tag": "t", "type": "text", "lock_type": "", "current_text": "", "paragraph_index": 2, "parent_sdt_id": null }])");
  open("none", WordDocument{}, {"a"});
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"none","nested":true})"), "[]");
  // Without a session the file is read for the one call.
  TempDir dir;
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before a tool reads it. The content is plain text and not a ZIP package; this harness still
  // answers for it, with an empty listing and not_found for id 1.
  std::ofstream(dir.file("plain.docx")) << "FAKEDOCX\nline\n";
  EXPECT_EQ(h.ok("list_content_controls", R"({"source_path":)" + quoted(dir.file("plain.docx")) + "}"), "[]");
  EXPECT_EQ(h.error("get_content_control", R"({"source_path":)" + quoted(dir.file("plain.docx")) + R"(,"id":1})"),
            R"({ "error": "not_found", "query": { "id": 1, "tag": null, "alias": null } })");
  EXPECT_EQ(h.error("list_content_controls", "{}"), "Error: Missing required parameter: doc_id or source_path");
}

TEST_F(ContentControlToolsTest, SeveralMatchesNameTheirIds) {
  // The second insertion at 0 lands before the first, so document order is 2 then 1, and that is
  // the order in which the ids are named.
  h.ok("insert_content_control", R"({"doc_id":"cc","paragraph_index":0,"type":"text","tag":"same"})");
  h.ok("insert_content_control", R"({"doc_id":"cc","paragraph_index":0,"type":"date","tag":"same"})");
  EXPECT_EQ(refused("get_content_control", R"({"doc_id":"cc","tag":"same"})"),
            R"({ "error": "multiple_matches", "matching_ids": [2, 1] })");
}

TEST_F(ContentControlToolsTest, ReplacedContentMustBeAWellFormedRunFragment) {
  insertNameAndCheckbox();
  // Two kinds of refusal are told apart: a forbidden element is answered with JSON naming it, even
  // after leading blank lines or when it sits inside a run, while a document type, a processing
  // instruction in the run or unbalanced tags give an "Error: " line whose wording is not fixed
  // here.
  const struct {
    const char* xml;
    const char* reply;  // null: a thrown refusal
  } refusedXML[] = {
      {"<w:sdt><w:sdtContent/></w:sdt>", R"({ "error": "disallowed_element", "element": "w:sdt" })"},
      {"\n\n  <?xml version=\"1.0\"?><w:r/>", R"({ "error": "disallowed_element", "element": "<?xml" })"},
      {"<w:body/>", R"({ "error": "disallowed_element", "element": "w:body" })"},
      {"<w:r><w:sectPr/></w:r>", R"({ "error": "disallowed_element", "element": "w:sectPr" })"},
      {"<!DOCTYPE x [<!ENTITY a \"b\">]><w:r/>", nullptr},
      {"<w:r><?evil do-this?><w:t>x</w:t></w:r>", nullptr},
      {"<w:r><w:t>open</w:r>", nullptr},
  };
  for (const auto& c : refusedXML) {
    SCOPED_TRACE(c.xml);
    // quoted turns the fragment into a JSON string; its quotation marks and newlines would
    // otherwise break the argument object.
    const std::string text =
        refused("replace_content_control_content", R"({"doc_id":"cc","id":1,"content_xml":)" + quoted(c.xml) + "}");
    if (c.reply) {
      EXPECT_EQ(text, c.reply);
    } else {
      EXPECT_EQ(text.rfind("Error: ", 0), 0u) << text;
    }
  }
  // Refused XML is reported before the search for the id.
  EXPECT_EQ(refused("replace_content_control_content", R"({"doc_id":"cc","id":99,"content_xml":"<w:sdt/>"})"),
            R"({ "error": "disallowed_element", "element": "w:sdt" })");

  EXPECT_EQ(h.ok("replace_content_control_content",
                 R"({"doc_id":"cc","id":1,"content_xml":"<w:r><w:t>run</w:t></w:r>"})"),
            "Replaced content control id=1 content");
  EXPECT_NE(h.ok("get_content_control", R"({"doc_id":"cc","id":1})")
                .find(R"("content_xml": "<w:r><w:t>run</w:t></w:r>" })"),
            std::string::npos);
  // Paragraphs given to a control inside a paragraph become its runs: no
  // w:p ever stands inside a w:p.
  h.ok("replace_content_control_content",
       R"({"doc_id":"cc","id":1,"content_xml":"<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>"})");
  const std::string xml = documentXML();
  // Equal positions mean that the first paragraph of the document opens with the control at once.
  // Below, the nearest paragraph start before "one" must lie ahead of the nearest w:sdtContent,
  // which proves that no w:p was left between the control's content tag and its text.
  EXPECT_EQ(xml.find("<w:p><w:sdt><w:sdtPr><w:alias w:val=\"Name\"/><w:tag w:val=\"name\"/><w:id w:val=\"1\"/>"), xml.find("<w:p>")) << xml;
  const std::size_t inner = xml.find("<w:t>one</w:t>");
  ASSERT_NE(inner, std::string::npos) << xml;
  EXPECT_LT(xml.rfind("<w:p>", inner), xml.rfind("<w:sdtContent>", inner)) << xml;
}

// A document whose body holds a block control around two paragraphs, and a
// paragraph "Lead " followed by an inline control holding a run and a nested
// control.
WordDocument blockAndInlineControls() {
  // Paragraph indexes come out as 0 for inner one, 1 for inner two and 2 for the Lead paragraph,
  // because a listing counts the block control's paragraphs as well. The expected replies below
  // depend on this order.
  WordDocument document;
  ContentControl block;
  block.sdt.id = 1;
  block.sdt.tag = "block";
  document.body.children.edit().push_back(
      BodyChild::contentControl(block, {BodyChild::paragraph(Paragraph("inner one")),
                                        BodyChild::paragraph(Paragraph("inner two"))}));
  Paragraph lead("Lead ");
  ContentControl inlineControl;
  inlineControl.sdt.id = 2;
  inlineControl.sdt.tag = "inline";
  inlineControl.content = "<w:r><w:t>kept run</w:t></w:r>";
  // parentSdtId has to repeat the holder's id, 2, as the listing reports it as parent_sdt_id. The
  // control is filled in completely before it is pushed into inlineControl, and that one before it
  // goes into lead, because each step stores a copy.
  ContentControl nested;
  nested.sdt.id = 3;
  nested.sdt.tag = "nested";
  nested.content = "deep";
  nested.parentSdtId = 2;
  inlineControl.children.push_back(nested);
  lead.children.emplace_back(inlineControl);
  lead.children.emplace_back(Run(" tail", RunProperties{}));
  document.body.children.edit().push_back(BodyChild::paragraph(std::move(lead)));
  return document;
}

TEST_F(ContentControlToolsTest, NestedControlsAreListedUnderTheirHolder) {
  // The flat listing runs in document order with a holder ahead of what it holds. Block 1 joins
  // its paragraphs without a separator, "inner oneinner two", and control 2 shows its own run but
  // not the text of control 3, which has an entry of its own.
  open("n", blockAndInlineControls(), {});
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"n"})"),
            R"([{ "id": 1, "tag": "block", "type": "richText", "lock_type": "", "current_text": "inner oneinner two", "paragraph_index": 0, "parent_sdt_id": null }, )"
            R"({ "id": 2, "tag": "inline", "type": "richText", "lock_type": "", "current_text": "kept run", "paragraph_index": 2, "parent_sdt_id": null }, )"
            R"({ "id": 3, "tag": "nested", "type": "richText", "lock_type": "", "current_text": "deep", "paragraph_index": 2, "parent_sdt_id": 2 }])");
  EXPECT_NE(h.ok("list_content_controls", R"({"doc_id":"n","nested":true})")
                .find(R"("current_text": "kept run", "paragraph_index": 2, "children": [{ "id": 3, "tag": "nested", )"
                      R"("type": "richText", "lock_type": "", "current_text": "deep", "paragraph_index": 2, "children": [] }] }])"),
            std::string::npos);
  // The nested control was given plain text in the model, so its content_xml is that text as it
  // stands.
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"n","tag":"nested"})"),
            R"({ "id": 3, "tag": "nested", "type": "richText", "lock_type": "", "current_text": "deep", )"
            R"("paragraph_index": 2, "parent_sdt_id": 2, "content_xml": "deep" })");
  // A block control's content is the blocks it holds.
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"n","tag":"block"})"),
            R"({ "id": 1, "tag": "block", "type": "richText", "lock_type": "", "current_text": "inner oneinner two", )"
            R"("paragraph_index": 0, "parent_sdt_id": null, "content_xml": "<w:p><w:r><w:t>inner one</w:t></w:r></w:p>)"
            R"(<w:p><w:r><w:t>inner two</w:t></w:r></w:p>" })");
  // A doc_id of the wrong kind answers with an empty list here, while leaving out both parameters
  // is an error.
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"doc_id":5})"), "[]");
  EXPECT_EQ(h.error("list_custom_xml_parts", "{}"), "Error: Missing required parameter: doc_id or source_path");
}

// Alternate content holds a text box twice (the choice and the fallback Word
// falls back on): Word shows it once, and so does the control's text.
TEST_F(ContentControlToolsTest, AlternateContentShowsItsTextOnce) {
  constexpr const char* kMc = R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";
  const auto box = [](const char* text) {
    return std::string("<w:txbxContent><w:p><w:r><w:t>") + text + "</w:t></w:r></w:p></w:txbxContent>";
  };
  struct Case {
    std::string content;
    const char* shown;
  };
  // In the second case a scan that stopped at the first closing mc:Fallback would let C through
  // and show ACD; nesting has to be followed to reach AD. In the third, taking the self-closing
  // fallback for an opening tag would swallow B.
  const std::vector<Case> cases = {
      {std::string("<w:r><mc:AlternateContent") + kMc + "><mc:Choice Requires=\"wps\"><w:drawing>" + box("box") +
           "</w:drawing></mc:Choice><mc:Fallback><w:pict>" + box("box") +
           "</w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t> after</w:t></w:r>",
       "box after"},
      // A fallback inside a fallback ends where the outer one does.
      {std::string("<w:r><mc:AlternateContent") + kMc + "><mc:Choice Requires=\"wps\"><w:t>A</w:t></mc:Choice>" +
           "<mc:Fallback><mc:AlternateContent><mc:Choice Requires=\"v\"/><mc:Fallback><w:t>B</w:t></mc:Fallback>" +
           "</mc:AlternateContent><w:t>C</w:t></mc:Fallback></mc:AlternateContent><w:t>D</w:t></w:r>",
       "AD"},
      // An empty fallback hides nothing after it.
      {std::string("<w:r><mc:AlternateContent") + kMc +
           "><mc:Choice Requires=\"wps\"><w:t>A</w:t></mc:Choice><mc:Fallback/></mc:AlternateContent><w:t>B</w:t></w:r>",
       "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // The control stands in paragraph 0 after the run "Lead ", which must not appear in its text.
    // Session id a is used again by each case, so the loop closes the document before the next one
    // opens.
    WordDocument document;
    Paragraph paragraph("Lead ");
    ContentControl control;
    control.sdt.id = 4;
    control.sdt.tag = "boxed";
    control.content = c.content;
    paragraph.children.emplace_back(control);
    document.body.children.edit().push_back(BodyChild::paragraph(std::move(paragraph)));
    open("a", std::move(document), {});
    // Both the listing and the detail are searched for the same fragment, as they must agree on
    // the text shown.
    const std::string shown = std::string(R"("current_text": )") + quoted(c.shown) + R"(, "paragraph_index": 0)";
    EXPECT_NE(h.ok("list_content_controls", R"({"doc_id":"a"})").find(shown), std::string::npos);
    EXPECT_NE(h.ok("get_content_control", R"({"doc_id":"a","id":4})").find(shown), std::string::npos);
    h.ok("close_document", R"({"doc_id":"a"})");
  }
}

TEST_F(ContentControlToolsTest, DeletingKeepsWhatTheControlHeldInItsPlace) {
  // The body text shows what controls hold in place, as what was kept as
  // plain runs and paragraphs.
  const struct {
    // keep_content defaults to true, and the string "no" is not a boolean, so that case keeps the
    // content as well.
    const char* args;
    const char* reply;
    // Deleting control 2 with its content takes the nested control 3 along and leaves the two runs
    // around it, "Lead " and " tail", hence the two spaces. Keeping the content unwraps one level:
    // control 3 survives inside the paragraph.
    const char* text;  // the body's text as read back from the file
    bool nestedKept;   // whether the nested control is still written
  } cases[] = {
      {R"({"doc_id":"n","id":2})", "Deleted content control id=2 (keep_content=true)",
       "inner one\ninner two\nLead kept rundeep tail", true},
      {R"({"doc_id":"n","id":2,"keep_content":false})", "Deleted content control id=2 (keep_content=false)",
       "inner one\ninner two\nLead  tail", false},
      {R"({"doc_id":"n","id":1,"keep_content":"no"})", "Deleted content control id=1 (keep_content=true)",
       "inner one\ninner two\nLead kept rundeep tail", true},
      {R"({"doc_id":"n","id":1,"keep_content":false})", "Deleted content control id=1 (keep_content=false)",
       "Lead kept rundeep tail", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Each case edits the session, so it begins with a fresh copy of the document. On the first
    // pass there is no session n to remove yet.
    h.server.sessions().removeSession("n");
    open("n", blockAndInlineControls(), {});
    EXPECT_EQ(h.ok("delete_content_control", c.args), c.reply);
    // Read back from the written part, so what counts is what reaches the file.
    TempDir dir;
    DocxWriter::write(doc("n"), dir.file("d.docx"));
    WordDocument read = DocxReader::read(dir.file("d.docx"));
    EXPECT_EQ(read.getText(), c.text);
    // The comparison works both ways: the nested tag must be present when nestedKept is true and
    // absent when it is false.
    EXPECT_EQ(DocxWriter::documentXML(read).find("<w:tag w:val=\"nested\"/>") != std::string::npos, c.nestedKept);
    read.close();
  }
}

TEST_F(ContentControlToolsTest, BlockControlUpdatesReachTheFile) {
  open("n", blockAndInlineControls(), {});
  // A block control given text ends up with one paragraph in place of the two it held, so "inner
  // one" must be gone from the XML. The ampersand arrives plain and is escaped when written.
  h.ok("update_content_control_text", R"({"doc_id":"n","id":1,"text":"new & text"})");
  EXPECT_NE(documentXML("n").find("new &amp; text"), std::string::npos);
  // Its content is listed as the file holds it.
  const std::string updated = h.ok("get_content_control", R"({"doc_id":"n","id":1})");
  EXPECT_NE(updated.find(R"("content_xml": "<w:p><w:r><w:t>new &amp; text</w:t></w:r></w:p>")"), std::string::npos)
      << updated;
  EXPECT_NE(documentXML("n").find("<w:p><w:r><w:t>new &amp; text</w:t></w:r></w:p>"), std::string::npos);
  EXPECT_EQ(documentXML("n").find("inner one"), std::string::npos);
  // Paragraphs given to a block control stay paragraphs, unlike those given to an inline one,
  // which become runs; read back they are two lines of body text.
  h.ok("replace_content_control_content",
       R"({"doc_id":"n","id":1,"content_xml":"<w:p><w:r><w:t>first</w:t></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p>"})");
  TempDir dir;
  DocxWriter::write(doc("n"), dir.file("d.docx"));
  WordDocument read = DocxReader::read(dir.file("d.docx"));
  EXPECT_EQ(read.getText(), "first\nsecond\nLead kept rundeep tail");
  read.close();
}

TEST_F(ContentControlToolsTest, RepeatingSectionItemsAreListedAndSetLiterally) {
  // The first and third items both start as "a"; changing item 2 to "c$1" must leave item 0 alone,
  // so items are found by position and not by text. The dollar sign would show if the text went
  // through a regex replacement, where $1 names a group.
  EXPECT_EQ(h.ok("insert_repeating_section", R"({"doc_id":"cc","tag":"rs","items":["a","b","a"]})"),
            "Inserted repeating section 'rs' (id=1) with 3 item(s) at index 0");
  EXPECT_EQ(h.ok("update_repeating_section_item", R"({"doc_id":"cc","parent_id":1,"item_index":2,"text":"c$1"})"),
            "Updated repeating section parent_id=1 item_index=2");
  EXPECT_EQ(h.ok("list_repeating_section_items", R"({"doc_id":"cc","id":1})"),
            R"([{ "index": 0, "text": "a" }, { "index": 1, "text": "b" }, { "index": 2, "text": "c$1" }])");
  // The raw literal holds a doubled backslash, which JSON reads as one: the item's text has a
  // single backslash between < and &. The listing escapes it again, so the pair reappears in the
  // reply, while < and & stand unescaped.
  h.ok("update_repeating_section_item", R"({"doc_id":"cc","parent_id":1,"item_index":0,"text":"<\\&>"})");
  EXPECT_EQ(h.ok("list_repeating_section_items", R"({"doc_id":"cc","id":1})"),
            R"([{ "index": 0, "text": "<\\&>" }, { "index": 1, "text": "b" }, { "index": 2, "text": "c$1" }])");
  // The section stands at body level, not inside a paragraph: a block
  // control, as a reopening reads it.
  EXPECT_EQ(doc().body.children[0].kind(), BodyChild::Kind::contentControl);

  // With three items the valid indexes are 0 to 2; the count itself, 3, is out of bounds, as is
  // -1. The refusal reports both index and count.
  expectRefusals({
      {"update_repeating_section_item", R"({"doc_id":"cc","parent_id":1,"item_index":3,"text":"x"})",
       R"({ "error": "out_of_bounds", "index": 3, "count": 3 })"},
      {"update_repeating_section_item", R"({"doc_id":"cc","parent_id":1,"item_index":-1,"text":"x"})",
       R"({ "error": "out_of_bounds", "index": -1, "count": 3 })"},
      {"update_repeating_section_item", R"({"doc_id":"cc","parent_id":12,"item_index":0,"text":"x"})",
       R"({ "error": "not_found", "parent_id": 12 })"},
      {"list_repeating_section_items", R"({"doc_id":"cc","id":9223372036854775807})",
       R"({ "error": "not_found", "id": 9223372036854775807 })"},
      {"update_repeating_section_item", R"({"doc_id":"cc","parent_id":1,"item_index":"0","text":"x"})",
       "Error: Missing required parameter: item_index"},
  });
}

TEST_F(ContentControlToolsTest, AnItemTakesItsTextInItsFirstTextElement) {
  // Without items the section gets one empty item, and index 1 puts it after P, so it is body
  // child 1. The flag given as a string does not stop the insertion.
  h.ok("insert_repeating_section", R"({"doc_id":"cc","tag":"rs","index":1,"allow_insert_delete_sections":"no"})");
  // An empty item has no text element: it gets a paragraph and run.
  h.ok("update_repeating_section_item", R"({"doc_id":"cc","parent_id":1,"item_index":0,"text":"filled"})");
  EXPECT_EQ(h.ok("list_repeating_section_items", R"({"doc_id":"cc","id":1})"), R"([{ "index": 0, "text": "filled" }])");
  // The section is a block control, as a reopening reads it.
  EXPECT_NE(xmlForBodyChild(doc().body.children[1])
                .find("<w:p><w:r><w:t xml:space=\"preserve\">filled</w:t></w:r></w:p></w:sdtContent>"),
            std::string::npos);

  // An item of several text elements keeps one text, not several copies.
  WordDocument split;
  // The section goes into the body as a raw element, so the tool has to find id 4 and its item
  // inside stored XML. The item's text is split over two runs, "one" and " two"; setting it must
  // give "whole" once, not "wholewhole" from filling both text elements.
  split.body.children.edit().push_back(BodyChild::rawBlockElement(RawElement{
      "sdt",
      "<w:sdt><w:sdtPr><w:id w:val=\"4\"/><w15:repeatingSection/></w:sdtPr><w:sdtContent>"
      "<w:sdt><w:sdtPr><w15:repeatingSectionItem/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>one</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> two</w:t></w:r></w:p></w:sdtContent></w:sdt></w:sdtContent></w:sdt>"}));
  open("split", std::move(split), {});
  h.ok("update_repeating_section_item", R"({"doc_id":"split","parent_id":4,"item_index":0,"text":"whole"})");
  EXPECT_EQ(h.ok("list_repeating_section_items", R"({"doc_id":"split","id":4})"),
            R"([{ "index": 0, "text": "whole" }])");
}

TEST_F(ContentControlToolsTest, ControlsAndSectionsSaveReopenAndConvert) {
  // The helper takes ids 1 and 2, so the section gets 3, the parent_id used below.
  insertNameAndCheckbox();
  h.ok("update_content_control_text", R"({"doc_id":"cc","id":1,"text":"C&D"})");
  h.ok("insert_repeating_section", R"({"doc_id":"cc","tag":"rs","items":["a","b"],"section_title":"Items"})");
  h.ok("update_repeating_section_item", R"({"doc_id":"cc","parent_id":3,"item_index":1,"text":"c$1"})");
  TempDir dir;
  const std::string path = dir.file("controls.docx");
  DocxWriter::write(doc(), path);
  WordDocument read = DocxReader::read(path);
  // read is passed by copy: the session keeps its own document while getText is still called on
  // this one, which is then closed.
  open("again", read, {});
  const std::string listed = h.ok("list_content_controls", R"({"doc_id":"again"})");
  for (const char* expected :
       {R"("id": 1, "tag": "name")", R"("current_text": "C&D")", R"("id": 2, "tag": "ok", "type": "checkbox")",
        R"("id": 3, "tag": "rs", "alias": "Items", "type": "repeatingSection")"}) {
    EXPECT_NE(listed.find(expected), std::string::npos) << expected << "\n" << listed;
  }
  EXPECT_NE(read.getText().find("a\nc$1"), std::string::npos) << read.getText();

  read.close();
  // GTEST_SKIP returns from the test, so the conversion stays last; a machine without LibreOffice
  // has by then run the checks before it.
  const auto soffice = officetest::office();
  if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  officetest::expectConvertToPDF(*soffice, {path}, dir.path);
}

// A real file with a plain-text control (id 1418037905, tag "Name") that
// shows its placeholder text, opened from a copy.
struct ContentControlCorpusTest : ::testing::Test {
  testing::LibraryHarness h;
  TempDir dir;
  // The corpus requirement comes first because the copy below reads from it. It is the copy in dir
  // that gets opened, so the session's path is not that of the shared file.
  void SetUp() override {
    VELNOR_REQUIRE_CORPUS("public");
    open("d", velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "docx4j__conventions.docx",
                                          dir.path));
  }
  void open(const std::string& docId, const std::string& path) {
    h.ok("open_document", R"({"doc_id":")" + docId + R"(","path":)" + quoted(path) + "}");
  }
  // Saves the session and answers the saved main document part.
  std::string save(const std::string& name) {
    // A part that cannot be found yields an empty string, which makes the positive searches fail
    // with a message. A search that expects nothing would pass on it, so it needs a positive check
    // beside it.
    const std::string path = dir.file(name);
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
    return ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml").value_or("");
  }
};

// Every kind the catalogue offers is accepted ("plainText" as well as
// "text"); drop-down lists and combo boxes carry their entries into the
// file, and a list without entries is refused, changing nothing.
TEST_F(ContentControlCorpusTest, CatalogueKindsAreAcceptedAndListsKeepTheirEntries) {
  const std::string items = R"(,"list_items":["Red","Green & Blue"])";
  const struct {
    // listed is the type that get_content_control reports after a save: plainText is an alias on
    // input and comes back as text. extra begins with its own comma so that it can be appended to
    // the arguments.
    std::string type, extra, listed;
  } kinds[] = {
      {"richText", "", "richText"},         {"plainText", "", "text"}, {"text", "", "text"},
      {"picture", "", "picture"},           {"date", "", "date"},      {"dropDownList", items, "dropDownList"},
      {"comboBox", items, "comboBox"},      {"checkbox", "", "checkbox"},
  };
  for (const auto& k : kinds) {
    // The reply is matched up to "(id=", leaving the number open, since the file already holds at
    // least one control of its own and the new ids depend on that.
    const std::string reply = h.ok("insert_content_control", R"({"doc_id":"d","paragraph_index":0,"type":")" + k.type +
                                                                 R"(","tag":"k_)" + k.type + "\"" + k.extra + "}");
    EXPECT_EQ(reply.rfind("Inserted " + k.type + " content control 'k_" + k.type + "' (id=", 0), 0u) << reply;
  }
  // List items have to be non-empty strings without repeats: one bad entry, a number or an empty
  // string, refuses the whole call, and "a", "b", "a" is refused for the second "a".
  const Refusal refusals[] = {
      {"insert_content_control", R"({"doc_id":"d","paragraph_index":0,"type":"dropDownList","tag":"t"})",
       "Error: Missing required parameter: list_items (required for dropDownList)"},
      {"insert_content_control",
       R"({"doc_id":"d","paragraph_index":0,"type":"comboBox","tag":"t","list_items":[]})",
       "Error: Missing required parameter: list_items (required for comboBox)"},
      {"insert_content_control",
       R"({"doc_id":"d","paragraph_index":0,"type":"dropDownList","tag":"t","list_items":["a",1]})",
       "Error: Invalid parameter 'list_items': Each item must be a non-empty string"},
      {"insert_content_control",
       R"({"doc_id":"d","paragraph_index":0,"type":"dropDownList","tag":"t","list_items":["a",""]})",
       "Error: Invalid parameter 'list_items': Each item must be a non-empty string"},
      {"insert_content_control",
       R"({"doc_id":"d","paragraph_index":0,"type":"comboBox","tag":"t","list_items":["a","b","a"]})",
       "Error: Invalid parameter 'list_items': 'a' is given more than once"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.args);
    EXPECT_EQ(testing::refusedUnchanged(h, "d", r.tool, r.args), r.reply);
  }

  // An entry's text serves as both display text and value, each with its ampersand escaped.
  const std::string xml = save("kinds.docx");
  for (const char* list : {"dropDownList", "comboBox"}) {
    EXPECT_NE(xml.find(std::string("<w:") + list +
                       "><w:listItem w:displayText=\"Red\" w:value=\"Red\"/><w:listItem w:displayText=\"Green "
                       "&amp; Blue\" w:value=\"Green &amp; Blue\"/></w:" + list + ">"),
              std::string::npos)
        << list;
  }
  // Reopened from disk, so the type is worked out from the saved properties and not remembered
  // from the insertion.
  open("again", dir.file("kinds.docx"));
  for (const auto& k : kinds) {
    const Json found = Json::parse(h.ok("get_content_control", R"({"doc_id":"again","tag":"k_)" + k.type + "\"}"));
    EXPECT_EQ(found["type"], k.listed) << k.type;
  }
}

// What a control's text is set to reads back as that text, before and after
// a save: stored once, escaped only in the XML; and it is no longer shown as
// the placeholder it replaced.
TEST_F(ContentControlCorpusTest, TextOfAControlReadsBackAsWritten) {
  // Before the edit the placeholder text counts as the control's current text.
  EXPECT_NE(h.ok("get_content_control", R"({"doc_id":"d","id":1418037905})").find(
                R"("current_text": "Click here to enter text.")"),
            std::string::npos);
  EXPECT_EQ(h.ok("update_content_control_text", R"({"doc_id":"d","id":1418037905,"text":"a & b <c>"})"),
            "Updated content control id=1418037905 text");
  const std::string updated = h.ok("get_content_control", R"({"doc_id":"d","tag":"Name"})");
  EXPECT_NE(updated.find(R"("current_text": "a & b <c>")"), std::string::npos) << updated;
  EXPECT_NE(updated.find(R"("content_xml": "<w:r><w:t xml:space=\"preserve\">a &amp; b &lt;c&gt;</w:t></w:r>")"),
            std::string::npos)
      << updated;
  // Plain content holding "<" is text, not XML.
  h.ok("insert_content_control",
       R"({"doc_id":"d","paragraph_index":0,"type":"plainText","tag":"plain","content":"x < y & z"})");
  EXPECT_NE(h.ok("get_content_control", R"({"doc_id":"d","tag":"plain"})").find(R"("current_text": "x < y & z")"),
            std::string::npos);

  // The text must be escaped once in the saved XML. A second pass would escape the ampersand of
  // the entity itself, which is the doubled form that the second search rules out.
  const std::string xml = save("text.docx");
  EXPECT_NE(xml.find(R"(<w:t xml:space="preserve">a &amp; b &lt;c&gt;</w:t>)"), std::string::npos);
  EXPECT_EQ(xml.find("a &amp;amp; b"), std::string::npos);
  // The slice from the id element to the closing w:sdtPr keeps the search for the flag within this
  // control; other controls in the file may still show their placeholders.
  const std::size_t control = xml.find(R"(<w:id w:val="1418037905"/>)");
  ASSERT_NE(control, std::string::npos);
  EXPECT_EQ(xml.substr(control, xml.find("</w:sdtPr>", control) - control).find("showingPlcHdr"), std::string::npos);
  open("again", dir.file("text.docx"));
  const std::string listed = h.ok("list_content_controls", R"({"doc_id":"again"})");
  EXPECT_NE(listed.find(R"("current_text": "a & b <c>")"), std::string::npos) << listed;
  EXPECT_NE(listed.find(R"("current_text": "x < y & z")"), std::string::npos) << listed;
}

// A real file whose notes cell holds nothing but a content control (id
// 263200961, tag "Notes") around three paragraphs: the control is listed,
// its paragraphs are the cell's text, and it is edited in place.
TEST(ContentControlInCellTest, AControlAroundACellsParagraphsIsListedReadAndEdited) {
  VELNOR_REQUIRE_CORPUS("public");
  testing::LibraryHarness h;
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "powertools__Test-03.docx", dir.path);
  const auto mainPart = [](const std::string& file) {
    return ziptest::entry(ziptest::entriesOfFile(file), "word/document.xml").value_or("");
  };
  // Writes session d and hands back the path, so that it can be fed straight into text or
  // mainPart. text goes by source_path, so it shows what the file holds and not what the session
  // holds.
  const auto saved = [&](const std::string& name) {
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(dir.file(name)) + "}");
    return dir.file(name);
  };
  const auto text = [&](const std::string& file) {
    return h.ok("get_text", R"({"source_path":)" + quoted(file) + "}");
  };
  h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  const std::string notes = R"("id": 263200961, "tag": "Notes", "alias": "Notes")";
  // Its text is the text of the paragraphs it holds, as read from the file.
  const std::string notesText = R"("current_text": "To replace the picture with your own, right-click it and then )"
                                R"(click Change Picture. To select new dates)";
  // The first listing comes from the session and the second from the file on disk; both must
  // contain the same entry.
  for (const std::string& listed : {h.ok("list_content_controls", R"({"doc_id":"d"})"),
                                    h.ok("list_content_controls", R"({"source_path":)" + quoted(path) + "}")}) {
    EXPECT_NE(listed.find(notes), std::string::npos) << listed;
    EXPECT_NE(listed.find(notesText), std::string::npos) << listed;
  }
  const std::string detail = h.ok("get_content_control", R"({"doc_id":"d","id":263200961})");
  EXPECT_NE(detail.find(R"("content_xml": "<w:p )"), std::string::npos) << detail;
  EXPECT_NE(detail.find("click Fonts or Colors."), std::string::npos) << detail;
  // The cell's paragraphs, once each, in the text and the Markdown.
  const std::string cell =
      "To replace the picture with your own, right-click it and then click Change Picture. \n"
      "To select new dates or change the calendar color, click the Calendar tab on the ribbon. \n"
      "To try out a different set of fonts or colors, on the Calendar tab or Design tab, click Fonts or Colors.";
  // In the plain text the paragraphs have to appear as one block with a newline between them. In
  // Markdown they share one table cell, from "| notes |" to the closing bar, and the pieces are
  // searched for separately.
  EXPECT_NE(text(path).find(cell), std::string::npos) << text(path);
  h.ok("export_markdown", R"({"source_path":)" + quoted(path) + R"(,"path":)" + quoted(dir.file("d.md")) + "}");
  std::ifstream in(dir.file("d.md"), std::ios::binary);
  const std::string md((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"| notes | To replace the picture", "the ribbon.", "click Fonts or Colors. |"}) {
    EXPECT_NE(md.find(line), std::string::npos) << line << "\n" << md;
  }
  // Unedited, the cell is written back as read.
  EXPECT_EQ(mainPart(saved("same.docx")), mainPart(path));

  // The unedited save above had to come first: from here on the session differs from the file it
  // was opened from.
  EXPECT_EQ(h.ok("update_content_control_text", R"({"doc_id":"d","id":263200961,"text":"Bring a coat"})"),
            "Updated content control id=263200961 text");
  const std::string edited = saved("edited.docx");
  EXPECT_NE(text(edited).find("Bring a coat"), std::string::npos) << text(edited);
  EXPECT_EQ(text(edited).find("To replace the picture"), std::string::npos) << text(edited);
  // The control stays the cell's last block, with no paragraph added after it.
  const std::string xml = mainPart(edited);
  const std::size_t coat = xml.find("Bring a coat");
  ASSERT_NE(coat, std::string::npos);
  // The first closing w:sdt after the new text must be the one directly followed by the cell's end
  // tag; a paragraph in between would push the second position further on or to npos.
  EXPECT_EQ(xml.find("</w:sdt>", coat), xml.find("</w:sdt></w:tc>", coat)) << xml.substr(coat, 200);

  EXPECT_EQ(h.ok("delete_content_control", R"({"doc_id":"d","id":263200961})"),
            "Deleted content control id=263200961 (keep_content=true)");
  // The listing is empty, so this was the document's one control, and the text it held stays in
  // the cell.
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"d"})"), "[]");
  EXPECT_NE(text(saved("deleted.docx")).find("Bring a coat"), std::string::npos);
}

// A control that was all a cell held, deleted with its content, leaves the
// cell the paragraph its writer gives it: the session numbers the
// paragraphs after it as a reading of the saved file does.
TEST(ContentControlInCellTest, DeletingACellsOnlyControlLeavesTheCellAsSaved) {
  // Control 7 is the cell's whole content and control 8 stands in the paragraph behind the table.
  // With a paragraph in the cell, control 8 is at paragraph_index 1; if the session held a cell
  // without one it would say 0 while the reopened file says 1, and the listings would differ.
  const std::string control = "<w:sdt><w:sdtPr><w:id w:val=\"7\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>in</w:t>"
                              "</w:r></w:p></w:sdtContent></w:sdt>";
  const std::string after = "<w:p><w:sdt><w:sdtPr><w:id w:val=\"8\"/></w:sdtPr><w:sdtContent><w:r><w:t>after</w:t>"
                            "</w:r></w:sdtContent></w:sdt></w:p>";
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "content kept" : "content deleted");
    tessaro::packagetest::TemporaryRoot root;
    const std::string path = tessaro::packagetest::Package::minimal(
                                 "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
                                 control + "</w:tc></w:tr></w:tbl>" + after)
                                 .writeTo(root.input("cell.docx"));
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
    // keep is spelled out as a JSON boolean; a string would be taken as not given, and the content
    // would be kept.
    h.ok("delete_content_control", std::string(R"({"doc_id":"a","id":7,"keep_content":)") + (keep ? "true" : "false") + "}");
    const std::string saved = root.input("saved.docx").string();
    h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"b","path":)" + quoted(saved) + "}");
    // The first tool shows a shift in the numbering, the second a difference in the table itself.
    for (const char* tool : {"list_content_controls", "get_tables"}) {
      EXPECT_EQ(h.ok(tool, R"({"doc_id":"a"})"), h.ok(tool, R"({"doc_id":"b"})")) << tool;
    }
  }
}

// An inline control left with nothing once the control it held is deleted
// holds the empty run it is written with.
TEST(ContentControlInlineTest, AControlEmptiedByADeletionHoldsWhatItIsWrittenWith) {
  tessaro::packagetest::TemporaryRoot root;
  const std::string path =
      tessaro::packagetest::Package::minimal(
          "<w:p><w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent><w:sdt><w:sdtPr><w:id w:val=\"2\"/>"
          "</w:sdtPr><w:sdtContent><w:r><w:t>inner</w:t></w:r></w:sdtContent></w:sdt></w:sdtContent></w:sdt></w:p>")
          .writeTo(root.input("nested.docx"));
  testing::LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
  // Control 1 holds control 2 and nothing else, so this deletion leaves it empty. The detail
  // includes content_xml, so comparing the session with the reopened file shows whether the empty
  // run is present in both.
  h.ok("delete_content_control", R"({"doc_id":"a","id":2,"keep_content":false})");
  const std::string saved = root.input("saved.docx").string();
  h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(saved) + "}");
  h.ok("open_document", R"({"doc_id":"b","path":)" + quoted(saved) + "}");
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"a","id":1})"), h.ok("get_content_control", R"({"doc_id":"b","id":1})"));
}

}  // namespace content_control_tools_test
}  // namespace velnor::server

namespace velnor::server {
namespace content_control_tools_test {

// Tracked changes inside a control whose content an edit takes away go with
// it, those it leaves or brings are listed as they stand, in the session as
// in the saved file; a change beside it stays.
TEST(ContentControlChangesTest, ChangesInContentGoAndComeWithIt) {
  // Author and date attributes shared by both changes. Insertion 7 stands inside a control and
  // deletion 9 in a paragraph of its own, so an edit of the control has to leave 9 alone.
  const std::string by = R"( w:author="A" w:date="2026-01-01T00:00:00Z")";
  const std::string inserted = R"(<w:ins w:id="7")" + by + R"(><w:r><w:t>added</w:t></w:r></w:ins>)";
  const std::string beside = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r><w:del w:id="9")" + by +
                             R"(><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>)";
  const std::string block = R"(<w:sdt><w:sdtPr><w:id w:val="1"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t xml:space="preserve">In </w:t></w:r>)" +
                            inserted + "</w:p></w:sdtContent></w:sdt>";
  // The section is control 2 with item 3 inside. The inserted run holds the item's one text
  // element, so new text is written into the insertion and revision 7 lives on, listed with "New:
  // new".
  const std::string section =
      R"(<w:sdt><w:sdtPr><w:id w:val="2"/><w15:repeatingSection/></w:sdtPr><w:sdtContent>)"
      R"(<w:sdt><w:sdtPr><w:id w:val="3"/><w15:repeatingSectionItem/></w:sdtPr><w:sdtContent><w:p>)" +
      inserted + "</w:p></w:sdtContent></w:sdt></w:sdtContent></w:sdt>";
  const std::string inline_ = R"(<w:p><w:r><w:t xml:space="preserve">In </w:t></w:r><w:sdt><w:sdtPr><w:id w:val="4"/>)"
                              R"(</w:sdtPr><w:sdtContent>)" +
                              inserted + "</w:sdtContent></w:sdt></w:p>";
  const struct {
    const char* name;
    std::string body;
    const char* tool;
    const char* args;
    const char* inside;  // what the listing shows of the control's changes after the edit
    // It is 0 only where the block control is deleted with its content: its paragraph disappears
    // and the one beside it moves up. The inline control sits in a paragraph with text of its own,
    // which stays, so deletion 9 remains at 1.
    int besideAt = 1;    // the paragraph of the change beside it
  } cases[] = {
      {"block control given text", block + beside, "update_content_control_text", R"("id":1,"text":"new")", ""},
      {"block control given content", block + beside, "replace_content_control_content",
       R"("id":1,"content_xml":"<w:p><w:r><w:t>new</w:t></w:r></w:p>")", ""},
      {"block control given content holding a change", block + beside, "replace_content_control_content",
       R"("id":1,"content_xml":"<w:p><w:ins w:id=\"50\" w:author=\"Z\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>")",
       "[50] INS by Z at paragraph 0\n    New: x\n"},
      {"block control deleted with its content", block + beside, "delete_content_control",
       R"("id":1,"keep_content":false)", "", 0},
      // Unwrapped, the change stands in the paragraph as a change still.
      {"inline control deleted keeping its content", inline_ + beside, "delete_content_control",
       R"("id":4,"keep_content":true)", "[7] INS by A at paragraph 0\n    New: added\n"},
      {"inline control deleted with its content", inline_ + beside, "delete_content_control",
       R"("id":4,"keep_content":false)", ""},
      // The item's text goes into its first text element, the inserted one.
      {"repeating section item given text", section + beside, "update_repeating_section_item",
       R"("parent_id":2,"item_index":0,"text":"new")", "[7] INS by A at paragraph 0\n    New: new\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(c.body));
    // The insertion must be listed before the edit, or its absence afterwards would prove nothing.
    ASSERT_NE(h.ok("get_revisions", R"({"doc_id":"d"})").find("[7] INS"), std::string::npos);
    h.ok(c.tool, std::string(R"({"doc_id":"d",)") + c.args + "}");
    const std::string listed = h.ok("get_revisions", R"({"doc_id":"d"})");
    // The first line of the listing is cut off, and the rest must be exactly the control's changes
    // followed by the deletion beside it; an extra revision would fail the test.
    EXPECT_EQ(listed.substr(listed.find('\n') + 1),
              c.inside + ("[9] DEL by A at paragraph " + std::to_string(c.besideAt) + "\n    Original: gone\n"));
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(h.dir.file("out.docx")) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + quoted(h.dir.file("out.docx")) + "}");
    // The whole listing is compared here, first line included.
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"e"})"), listed);
  }
}

}  // namespace content_control_tools_test
}  // namespace velnor::server

namespace velnor::server {
namespace content_control_tools_test {

// Controls around whole rows and cells, as Word writes a form's repeating
// rows and its fields that are cells: a table whose first row stands alone,
// then a repeating section (10) of two one-row items (11, 12; a plain
// control 13 in the second's first cell), a row whose first cell is a
// plain-text control (20) showing its placeholder, and a row wrapped in a
// rich-text control (40); then a paragraph holding control 30.
namespace around_rows {

// These builders write compact XML with no spaces or line breaks between tags, because the same
// helpers give the expected content_xml in the tests.
std::string cell(const std::string& text) { return "<w:tc><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>"; }
std::string row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
// properties goes in unescaped as ready XML, so it carries the id, tag, kind and lock of the
// control.
std::string wrapped(const std::string& properties, const std::string& content) {
  return "<w:sdt><w:sdtPr>" + properties + "</w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}

// kInner, kSectionCell and kBody are built when the program starts, in the order they are defined
// here, so one that uses another has to stay below it.
const std::string kInner = wrapped(R"(<w:tag w:val="inner"/><w:id w:val="13"/>)", "<w:r><w:t>in</w:t></w:r>");
const std::string kSectionCell =
    "<w:tc><w:p><w:r><w:t>b1</w:t></w:r>" + kInner + "</w:p></w:tc>";
// Paragraphs are numbered through the cells in reading order: h1 is 0, h2 1, a1 2, a2 3, b1 with
// control 13 is 4, b2 5, c1 6, c2 7, d1 8, d2 9, and the paragraph behind the table is 10. The
// paragraph_index values in kListed come from this count.
const std::string kBody =
    R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)" +
    row(cell("h1") + cell("h2")) +
    wrapped(R"(<w:tag w:val="rs"/><w:id w:val="10"/><w15:repeatingSection/>)",
            wrapped(R"(<w:id w:val="11"/><w15:repeatingSectionItem/>)", row(cell("a1") + cell("a2"))) +
                wrapped(R"(<w:id w:val="12"/><w15:repeatingSectionItem/>)", row(kSectionCell + cell("b2")))) +
    row(wrapped(R"(<w:alias w:val="Cell"/><w:tag w:val="cellctl"/><w:id w:val="20"/><w:showingPlcHdr/><w:text/>)",
                cell("c1")) +
        cell("c2")) +
    wrapped(R"(<w:tag w:val="rows"/><w:id w:val="40"/><w:lock w:val="sdtLocked"/>)", row(cell("d1") + cell("d2"))) +
    "</w:tbl><w:p>" + wrapped(R"(<w:id w:val="30"/>)", "<w:r><w:t>after</w:t></w:r>") + "</w:p>";

// parent is JSON already, either null or a bare number. tag and alias belong in head because an
// entry leaves out those keys when the control lacks them.
std::string entry(const std::string& head, const std::string& text, int paragraph, const std::string& parent) {
  return "{ " + head + R"(, "current_text": ")" + text + R"(", "paragraph_index": )" + std::to_string(paragraph) +
         R"(, "parent_sdt_id": )" + parent + " }";
}

// The entries follow the document, holders before what they hold. A holder's text joins that of
// its cells, so section 10 shows "a1a2b1inb2": items 11 and 12 together, with the inner control's
// "in" included. Control 30 comes last although 40 is the higher number.
const std::string kListed =
    "[" + entry(R"("id": 10, "tag": "rs", "type": "repeatingSection", "lock_type": "")", "a1a2b1inb2", 2, "null") +
    ", " + entry(R"("id": 11, "type": "repeatingSectionItem", "lock_type": "")", "a1a2", 2, "10") + ", " +
    entry(R"("id": 12, "type": "repeatingSectionItem", "lock_type": "")", "b1inb2", 4, "10") + ", " +
    entry(R"("id": 13, "tag": "inner", "type": "richText", "lock_type": "")", "in", 4, "12") + ", " +
    entry(R"("id": 20, "tag": "cellctl", "alias": "Cell", "type": "text", "lock_type": "")", "c1", 6, "null") +
    ", " + entry(R"("id": 40, "tag": "rows", "type": "richText", "lock_type": "sdtLocked")", "d1d2", 8, "null") +
    ", " + entry(R"("id": 30, "type": "richText", "lock_type": "")", "after", 10, "null") + "]";

struct ContentControlAroundRowsTest : ::testing::Test {
  testing::SavingHarness h;
  std::string path;
  // open answers the path of the written package; the session it creates is d, as the calls below
  // assume.
  void SetUp() override { path = h.open(tessaro::packagetest::Package::minimal(kBody)); }
  // The session saved and opened again as "e": what each read tool shows
  // there must be what the session shows.
  void expectSameAfterReopen(const std::string& name) {
    const std::string saved = h.dir.file(name);
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + testing::quoted(saved) + "}");
    for (const char* tool : {"list_content_controls", "get_tables"}) {
      EXPECT_EQ(h.ok(tool, R"({"doc_id":"d"})"), h.ok(tool, R"({"doc_id":"e"})")) << tool;
    }
    EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"d","nested":true})"),
              h.ok("list_content_controls", R"({"doc_id":"e","nested":true})"));
    // e is closed without saving, so the id is free for another round and the saved file is left
    // alone.
    h.ok("close_document", R"({"doc_id":"e","save":false})");
  }
};

TEST_F(ContentControlAroundRowsTest, ControlsAroundRowsAndCellsAreListedWhereTheyStand) {
  EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"d"})"), kListed);
  EXPECT_EQ(h.ok("list_content_controls", R"({"source_path":)" + testing::quoted(path) + "}"), kListed);
  // The section holds its items, the second item the control in its cell.
  const std::string nested = h.ok("list_content_controls", R"({"doc_id":"d","nested":true})");
  EXPECT_NE(nested.find(R"("current_text": "a1a2b1inb2", "paragraph_index": 2, "children": [{ "id": 11, )"),
            std::string::npos)
      << nested;
  EXPECT_NE(nested.find(R"("paragraph_index": 4, "children": [{ "id": 13, "tag": "inner", "type": "richText", )"
                        R"("lock_type": "", "current_text": "in", "paragraph_index": 4, "children": [] }] }] }, )"
                        R"({ "id": 20, )"),
            std::string::npos)
      << nested;
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"d","alias":"Cell"})"),
            R"({ "id": 20, "tag": "cellctl", "alias": "Cell", "type": "text", "lock_type": "", "current_text": "c1", )"
            R"("paragraph_index": 6, "parent_sdt_id": null, "content_xml": "<w:tc><w:p><w:r><w:t>c1</w:t></w:r></w:p></w:tc>" })");
  // Item 12 wraps a row, so its content_xml is the w:tr itself, with the inner control's markup
  // inside; for the cell control above it was the w:tc.
  EXPECT_EQ(h.ok("get_content_control", R"({"source_path":)" + testing::quoted(path) + R"(,"id":12})"),
            R"({ "id": 12, "type": "repeatingSectionItem", "lock_type": "", "current_text": "b1inb2", )"
            R"("paragraph_index": 4, "parent_sdt_id": 10, "content_xml": )" +
                testing::quoted(row(kSectionCell + cell("b2"))) + " }");
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"d","tag":"inner"})"),
            R"({ "id": 13, "tag": "inner", "type": "richText", "lock_type": "", "current_text": "in", )"
            R"("paragraph_index": 4, "parent_sdt_id": 12, "content_xml": "<w:r><w:t>in</w:t></w:r>" })");
  // The ids around rows count: a new control takes the next one.
  EXPECT_EQ(h.ok("insert_content_control", R"({"doc_id":"d","paragraph_index":0,"type":"text","tag":"n"})"),
            "Inserted text content control 'n' (id=41) at paragraph 0");
  // The new control's paragraph goes before the body's first own paragraph, the one behind the
  // table, so control 30 moves from 10 to 11 and the comparison covers that shift too.
  expectSameAfterReopen("listed.docx");
}

TEST_F(ContentControlAroundRowsTest, ASectionOfRowsListsItsRowItems) {
  // Item texts join the cells of their row, including the text of a control in a cell.
  EXPECT_EQ(h.ok("list_repeating_section_items", R"({"doc_id":"d","id":10})"),
            R"([{ "index": 0, "text": "a1a2" }, { "index": 1, "text": "b1inb2" }])");
  // Id 11 exists but is an item, not a section, so it is reported as not found.
  EXPECT_EQ(h.error("list_repeating_section_items", R"({"doc_id":"d","id":11})"), R"({ "error": "not_found", "id": 11 })");
  // Index 2 is out of bounds for two items and says so, while a valid index is refused because the
  // item is a row. The bounds are thus checked before the question of rows.
  const Refusal refusals[] = {
      {"update_repeating_section_item", R"({"doc_id":"d","parent_id":10,"item_index":0,"text":"x"})",
       "Error: Invalid parameter 'parent_id': repeating section 10 repeats table rows: an item's text is set cell by "
       "cell"},
      {"update_repeating_section_item", R"({"doc_id":"d","parent_id":10,"item_index":2,"text":"x"})",
       R"({ "error": "out_of_bounds", "index": 2, "count": 2 })"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.args);
    EXPECT_EQ(testing::refusedUnchanged(h, "d", r.tool, r.args), r.reply);
  }
}

// Each editing tool on a control around rows or cells either does what it
// says, in the session as in the saved file, or refuses and changes nothing.
TEST(ContentControlAroundRowsEditTest, EditingToolsActOrRefuseClearly) {
  const struct {
    const char* name;
    const char* tool;
    const char* args;
    const char* reply;          // success reply, or the refusal when `refused`
    // When set, the loop checks the reply and the unchanged session and moves on, so the columns
    // after this one stay empty.
    bool refused;
    // Shows which controls went. Unwrapping the section drops 10 and keeps 11, 12 and 13; deleting
    // row item 11 with its content drops that id alone; setting text drops none.
    std::vector<std::string> listedIds;  // the ids listed after, in order
    const char* shown;          // in the text after, on success
    // In the wrapped row the control's text follows b1, so "b1in" turns into "b1z"; looking for
    // the pair makes sure that the text in front is kept.
    const char* gone;           // no longer in the text (none when empty)
  } cases[] = {
      {"text of a cell's control", "update_content_control_text", R"("id":20,"text":"New & <x>")",
       "Updated content control id=20 text", false, {"10", "11", "12", "13", "20", "40", "30"},
       "New & <x>", "c1"},
      {"text of a control in a wrapped row's cell", "update_content_control_text", R"("id":13,"text":"z")",
       "Updated content control id=13 text", false, {"10", "11", "12", "13", "20", "40", "30"}, "b1z", "b1in"},
      {"text of rows", "update_content_control_text", R"("id":40,"text":"x")",
       "Error: Invalid parameter 'id': content control 40 wraps whole table rows: their text is set cell by cell",
       true, {}, "", ""},
      {"text of a section", "update_content_control_text", R"("id":10,"text":"x")",
       R"({ "error": "unsupported_type", "type": "repeatingSection" })", true, {}, "", ""},
      {"XML for a cell's control", "replace_content_control_content",
       R"("id":20,"content_xml":"<w:r><w:t>x</w:t></w:r>")",
       "Error: Invalid parameter 'id': content control 20 wraps whole table cells: its content is what it wraps, not "
       "XML given for it; the table tools edit those",
       true, {}, "", ""},
      {"XML for rows", "replace_content_control_content", R"("id":40,"content_xml":"<w:r><w:t>x</w:t></w:r>")",
       "Error: Invalid parameter 'id': content control 40 wraps whole table rows: its content is what it wraps, not "
       "XML given for it; the table tools edit those",
       true, {}, "", ""},
      {"a cell's control with its cell", "delete_content_control", R"("id":20,"keep_content":false)",
       "Error: Invalid parameter 'keep_content': content control 20 wraps whole table cells: removing them would "
       "take grid columns out of their row; delete it keeping its content to keep the cells",
       true, {}, "", ""},
      {"a cell's control unwrapped", "delete_content_control", R"("id":20)",
       "Deleted content control id=20 (keep_content=true)", false, {"10", "11", "12", "13", "40", "30"},
       "c1", ""},
      {"rows with their control", "delete_content_control", R"("id":40,"keep_content":false)",
       "Deleted content control id=40 (keep_content=false)", false, {"10", "11", "12", "13", "20", "30"},
       "c2", "d1"},
      {"a section unwrapped", "delete_content_control", R"("id":10,"keep_content":true)",
       "Deleted content control id=10 (keep_content=true)", false, {"11", "12", "13", "20", "40", "30"},
       "a1", ""},
      {"an item with its row", "delete_content_control", R"("id":11,"keep_content":false)",
       "Deleted content control id=11 (keep_content=false)", false, {"10", "12", "13", "20", "40", "30"},
       "b1", "a1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(around_rows::kBody));
    // Puts the doc id before the case's own arguments; args in the table are members without the
    // outer braces.
    const std::string args = std::string(R"({"doc_id":"d",)") + c.args + "}";
    if (c.refused) {
      EXPECT_EQ(testing::refusedUnchanged(h, "d", c.tool, args), c.reply);
      continue;
    }
    EXPECT_EQ(h.ok(c.tool, args), c.reply);
    const Json listed = Json::parse(h.ok("list_content_controls", R"({"doc_id":"d"})"));
    std::vector<std::string> ids;
    // Ids are compared as strings in listing order, so a reordering fails as well as a loss.
    for (const Json& control : listed) ids.push_back(std::to_string(control["id"].get<std::int64_t>()));
    EXPECT_EQ(ids, c.listedIds);
    const std::string saved = h.dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved) + "}");
    const std::string text = h.ok("get_text", R"({"source_path":)" + testing::quoted(saved) + "}");
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    // A search for an empty pattern succeeds at once, so a case without text to miss has to skip
    // this check.
    if (*c.gone) {
      EXPECT_EQ(text.find(c.gone), std::string::npos) << text;
    }
    h.ok("open_document", R"({"doc_id":"e","path":)" + testing::quoted(saved) + "}");
    for (const char* tool : {"list_content_controls", "get_tables"}) {
      EXPECT_EQ(h.ok(tool, R"({"doc_id":"d"})"), h.ok(tool, R"({"doc_id":"e"})")) << tool;
    }
    // The flag is looked for in the whole part, as control 20 is the one control in the body that
    // carries it. The case is picked by its argument text, so rewording those arguments would skip
    // these two checks.
    const std::string xml = tessaro::ziptest::entry(tessaro::ziptest::entriesOfFile(saved), "word/document.xml").value_or("");
    // The cell's new text is no placeholder any more.
    if (std::string(c.args).find("\"id\":20,\"text\"") != std::string::npos) {
      EXPECT_EQ(xml.find("showingPlcHdr"), std::string::npos) << xml;
      EXPECT_NE(xml.find("<w:alias w:val=\"Cell\"/>"), std::string::npos) << xml;
    }
  }
}

}  // namespace around_rows
}  // namespace content_control_tools_test
}  // namespace velnor::server

namespace velnor::server {
namespace content_control_tools_test {

// The custom XML parts of a package, by item number, in a session as in
// Direct Mode: each with the id and schema namespaces its properties give
// and its root's name; what a part does not say, or what does not read
// safely, is left out.
TEST(CustomXmlPartsTest, PartsAreListedWithWhatTheySayOfThemselves) {
  const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)";
  // Gives the properties part of an item: the passed id and two fixed schema references, which
  // come back as target_namespaces in this order.
  const auto properties = [&](const std::string& id) {
    return declaration + R"(<ds:datastoreItem ds:itemID=")" + id +
           R"(" xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"><ds:schemaRefs>)" +
           R"(<ds:schemaRef ds:uri="urn:example:a"/><ds:schemaRef ds:uri="urn:example:b"/></ds:schemaRefs></ds:datastoreItem>)";
  };
  // Entities declared in a document type would grow without bound if read.
  const std::string hostile = declaration +
                              "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                              "<r>&b;&b;&b;&b;</r>";
  // The items probe what can be absent. Item 1 has everything; item 2 has properties that are not
  // XML, so no store_item_id; item 3 has readable properties but a document type in its content,
  // so no root_element; item 10 has no properties part, and its default namespace does not count
  // as a target namespace.
  auto package = tessaro::packagetest::Package::minimal();
  package.set("customXml/item1.xml",
              declaration + R"(<b:Sources SelectedStyle="" xmlns:b="http://schemas.openxmlformats.org/officeDocument/2006/bibliography"/>)")
      .set("customXml/itemProps1.xml", properties("{11111111-2222-3333-4444-555555555555}"))
      .set("customXml/item10.xml", R"(<data xmlns="urn:example:tenth"><v>&amp;</v></data>)")
      .set("customXml/item2.xml", "<plain/>")
      .set("customXml/itemProps2.xml", "not XML at all")
      .set("customXml/item3.xml", hostile)
      .set("customXml/itemProps3.xml", properties("{33333333-0000-0000-0000-000000000000}"))
      .set("customXml/_rels/item1.xml.rels", tessaro::packagetest::relationshipsPart(""));
  testing::SavingHarness h;
  const std::string path = h.open(package);
  // Item 10 comes after 3: the order is by number, where sorting by name would put it right behind
  // item 1. The prefix stays in "b:Sources", and the relationships file of item 1 is not taken for
  // a part.
  const std::string expected =
      R"([{ "part_name": "customXml/item1.xml", "store_item_id": "{11111111-2222-3333-4444-555555555555}", )"
      R"("target_namespaces": ["urn:example:a", "urn:example:b"], "root_element": "b:Sources" }, )"
      R"({ "part_name": "customXml/item2.xml", "target_namespaces": [], "root_element": "plain" }, )"
      R"({ "part_name": "customXml/item3.xml", "store_item_id": "{33333333-0000-0000-0000-000000000000}", )"
      R"("target_namespaces": ["urn:example:a", "urn:example:b"] }, )"
      R"({ "part_name": "customXml/item10.xml", "target_namespaces": [], "root_element": "data" }])";
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"doc_id":"d"})"), expected);
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"source_path":)" + quoted(path) + "}"), expected);
  // Carried through a save untouched.
  h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(h.dir.file("saved.docx")) + "}");
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"source_path":)" + quoted(h.dir.file("saved.docx")) + "}"), expected);

  // None, no file, no such session.
  const std::string plain = h.open(tessaro::packagetest::Package::minimal(), "p", "plain.docx");
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"doc_id":"p"})"), "[]");
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"source_path":)" + quoted(plain) + "}"), "[]");
  // A path that does not exist gives an empty list, but an unknown session is an error.
  EXPECT_EQ(h.ok("list_custom_xml_parts", R"({"source_path":)" + quoted(h.dir.file("missing.docx")) + "}"), "[]");
  EXPECT_EQ(h.error("list_custom_xml_parts", R"({"doc_id":"nobody"})"), "Error: Document not found: nobody");
}

}  // namespace content_control_tools_test
}  // namespace velnor::server

namespace velnor::server {
namespace content_control_tools_test {

// Real files with controls around rows or cells: each such control is
// listed, from the session as from the file, and the listing and every
// control's detail are the same after a save and a new open.
TEST(ContentControlAroundRowsCorpusTest, ListingAndDetailsSurviveASave) {
  VELNOR_REQUIRE_CORPUS("public");
  // An entry is matched from its opening brace, so the id, the type and which keys stand between
  // them are checked together.
  const struct {
    const char* file;
    const char* wrapped;  // the start of a control around rows or cells
  } files[] = {
      {"openxmlsdk__sdtRow.docx", R"({ "id": 21404650, "type": "text", "lock_type": "", "current_text": "This is an sdtRow.")"},
      {"openxmlsdk__sdtCell.docx", R"({ "id": 19365403, "type": "text", "lock_type": "", "current_text": "This is another sdtCell.")"},
      {"powertools__RowLevelContentControl-built.docx", R"({ "id": -395352047, "type": "richText")"},
      {"powertools__CellLevelContentControl-built.docx", R"({ "id": -1565562492, "type": "richText")"},
      {"docx4j__invoice.docx", R"({ "id": 1418037945, "tag": "od:repeat=x2&od:finish=t_r", "alias": "Repeat")"},
      {"powertools__HC006-Test-01.docx", R"({ "id": 564537535, "type": "repeatingSectionItem")"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    testing::LibraryHarness h;
    TempDir dir;
    const std::string path =
        velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / f.file, dir.path);
    h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
    const std::string listed = h.ok("list_content_controls", R"({"doc_id":"d"})");
    EXPECT_NE(listed.find(f.wrapped), std::string::npos) << listed;
    // One string serves as the measure throughout: the session's first listing is compared with
    // that of the file it came from, and then with that of the saved and reopened file.
    EXPECT_EQ(h.ok("list_content_controls", R"({"source_path":)" + quoted(path) + "}"), listed);
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(dir.file("saved.docx")) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + quoted(dir.file("saved.docx")) + "}");
    EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"e"})"), listed);
    EXPECT_EQ(h.ok("list_content_controls", R"({"doc_id":"e","nested":true})"),
              h.ok("list_content_controls", R"({"doc_id":"d","nested":true})"));
    for (const Json& control : Json::parse(listed)) {
      // A control without an id cannot be asked for by id, so it is left to the comparison of the
      // listings.
      if (!control.contains("id")) continue;
      // Ids may be negative, as in two of the files above, and are read as signed 64-bit numbers.
      const std::string byId = R"(,"id":)" + std::to_string(control["id"].get<std::int64_t>()) + "}";
      EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"e")" + byId),
                h.ok("get_content_control", R"({"doc_id":"d")" + byId));
    }
  }
}

// In a Strict package the save spells what a tool wrote into a control in
// the Strict vocabulary: get_content_control shows the content as saved
// (its math was shown under the Transitional namespace before the save and
// under the Strict one after it).
TEST(ContentControlStrictTest, ContentIsShownAsTheSaveWritesIt) {
  VELNOR_REQUIRE_CORPUS("public");
  testing::LibraryHarness h;
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "openxmlsdk__Strict01.docx", dir.path);
  h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  const std::string made =
      h.ok("insert_content_control", R"({"doc_id":"d","paragraph_index":1,"type":"richText","tag":"strict"})");
  // The new id depends on what the file already holds, so it is cut out of the reply: 4 is the
  // length of "(id=", and the digits run up to the closing bracket.
  const std::size_t at = made.find("(id=") + 4;
  const std::string controlId = made.substr(at, made.find(')', at) - at);
  h.ok("replace_content_control_content",
       R"({"doc_id":"d","id":)" + controlId +
           R"(,"content_xml":"<w:r><w:t>x</w:t></w:r><m:oMath xmlns:m=\"http://schemas.openxmlformats.org/)"
           R"(officeDocument/2006/math\"><m:r><m:t>y</m:t></m:r></m:oMath>"})");
  const std::string byId = R"(,"id":)" + controlId + "}";
  // The math was given under the Transitional namespace, yet the detail must show the Strict one
  // before a save has happened. The two comparisons at the end hold the reopened file and the
  // session after the save to that same string.
  const std::string shown = h.ok("get_content_control", R"({"doc_id":"d")" + byId);
  EXPECT_NE(shown.find(R"(<m:oMath xmlns:m=\"http://purl.oclc.org/ooxml/officeDocument/math\">)"), std::string::npos)
      << shown;
  h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(dir.file("saved.docx")) + "}");
  h.ok("open_document", R"({"doc_id":"e","path":)" + quoted(dir.file("saved.docx")) + "}");
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"e")" + byId), shown);
  EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"d")" + byId), shown);
}

}  // namespace content_control_tools_test
}  // namespace velnor::server

namespace velnor::server {
namespace content_control_tools_test {
namespace bound {

// Controls bound to the core properties, as Word's cover pages hold them:
// an inline one showing its placeholder, a block one and one around a cell.
std::string binding(const std::string& property) {
  // Builds an XPath to one core property, with ns0 for the Dublin Core element and ns1 for the
  // root. The mappings are quoted with apostrophes because they stand inside a double-quoted
  // attribute.
  return R"(<w:dataBinding w:prefixMappings="xmlns:ns0='http://purl.org/dc/elements/1.1/' )"
         R"(xmlns:ns1='http://schemas.openxmlformats.org/package/2006/metadata/core-properties'" )"
         R"(w:xpath="/ns1:coreProperties[1]/ns0:)" +
         property + R"([1]" w:storeItemID="{6C3C8BC8-F283-45AE-878A-BAB7291924A1}"/>)";
}
// The w:sdtPr strings are kept apart from the body because the test compares the saved properties
// with them byte for byte. The inline control is the one of the three that carries the placeholder
// flag.
const std::string kInlineProperties = R"(<w:sdtPr><w:alias w:val="Title"/><w:id w:val="1"/><w:showingPlcHdr/>)" +
                                      binding("title") + "<w:text/></w:sdtPr>";
const std::string kBlockProperties =
    R"(<w:sdtPr><w:alias w:val="Author"/><w:id w:val="2"/>)" + binding("creator") + "<w:text/></w:sdtPr>";
const std::string kCellProperties =
    R"(<w:sdtPr><w:alias w:val="Subject"/><w:id w:val="3"/>)" + binding("subject") + "<w:text/></w:sdtPr>";
// Paragraph indexes are 0 for the Lead paragraph, 1 for the author, 2 for the subject's cell and 3
// for Elsewhere. The table is table 0, and its one cell sits at row 0, column 0.
const std::string kBody =
    R"(<w:p><w:r><w:t xml:space="preserve">Lead </w:t></w:r><w:sdt>)" + kInlineProperties +
    "<w:sdtContent><w:r><w:t>Old title</w:t></w:r></w:sdtContent></w:sdt></w:p>"
    "<w:sdt>" + kBlockProperties + "<w:sdtContent><w:p><w:r><w:t>Old author</w:t></w:r></w:p></w:sdtContent></w:sdt>"
    R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:sdt>)" + kCellProperties +
    "<w:sdtContent><w:tc><w:p><w:r><w:t>Old subject</w:t></w:r></w:p></w:tc></w:sdtContent></w:sdt></w:tr></w:tbl>"
    "<w:p><w:r><w:t>Elsewhere</w:t></w:r></w:p>";

// The w:sdtPr of the control with the alias, as saved.
std::string savedProperties(const std::string& xml, const std::string& alias) {
  // Starts at the alias and looks back for the w:sdtPr that opens before it, then cuts up to and
  // including the end tag, whose length is the 10 added. If no opening or closing tag is found the
  // result is empty, and the comparison with the expected properties fails.
  const std::size_t at = xml.rfind("<w:sdtPr>", xml.find("<w:alias w:val=\"" + alias + "\"/>"));
  if (at == std::string::npos) return "";
  const std::size_t end = xml.find("</w:sdtPr>", at);
  return end == std::string::npos ? "" : xml.substr(at, end + 10 - at);
}

// Word and LibreOffice show a bound control's stored value, not its content:
// a control whose text a tool changed is saved without its binding (nor the
// placeholder flag), so the new text is what opens; one whose content is
// as read keeps its properties byte for byte.
TEST(BoundContentControlTest, AControlWhoseTextChangedIsSavedWithoutItsBinding) {
  // The properties as expected after a change: the binding is gone, and from the title the
  // placeholder flag too, while alias, id and w:text stay as they were.
  const std::string inlineOwn = R"(<w:sdtPr><w:alias w:val="Title"/><w:id w:val="1"/><w:text/></w:sdtPr>)";
  const std::string blockOwn = R"(<w:sdtPr><w:alias w:val="Author"/><w:id w:val="2"/><w:text/></w:sdtPr>)";
  const std::string cellOwn = R"(<w:sdtPr><w:alias w:val="Subject"/><w:id w:val="3"/><w:text/></w:sdtPr>)";
  // A case gives the expected properties of all three controls, so an edit that reached a
  // neighbour would show. There are three groups: edits of a control's text, which cost it the
  // binding; edits of text outside; and formatting, which leaves all three bound. The title made
  // bold loses the flag alone, and the 18 characters erased there are the flag's element.
  const struct {
    const char* name;
    bool tracked;
    std::vector<std::pair<const char*, const char*>> calls;  // tool, arguments after the doc id
    const char* shown;                                        // in the saved text
    std::string title, author, subject;                       // each control's saved w:sdtPr
  } cases[] = {
      {"inline, its text set", false, {{"update_content_control_text", R"("id":1,"text":"New title")"}},
       "New title", inlineOwn, kBlockProperties, kCellProperties},
      {"inline, its text replaced", false,
       {{"replace_text", R"("find":"Old title","replace":"New title")"}}, "New title", inlineOwn,
       kBlockProperties, kCellProperties},
      {"inline, its XML replaced", false,
       {{"replace_content_control_content", R"("id":1,"content_xml":"<w:r><w:t>New title</w:t></w:r>")"}},
       "New title", inlineOwn, kBlockProperties, kCellProperties},
      {"block, its text set", false, {{"update_content_control_text", R"("id":2,"text":"New author")"}},
       "New author", kInlineProperties, blockOwn, kCellProperties},
      {"block, its paragraph updated", false, {{"update_paragraph", R"("index":1,"text":"New author")"}},
       "New author", kInlineProperties, blockOwn, kCellProperties},
      {"block, a tracked replacement", true,
       {{"replace_text", R"("find":"Old author","replace":"New author")"}}, "New author", kInlineProperties,
       blockOwn, kCellProperties},
      {"cell, its text updated", false,
       {{"update_cell", R"("table_index":0,"row":0,"col":0,"text":"New subject")"}}, "New subject",
       kInlineProperties, kBlockProperties, cellOwn},
      {"cell, its control's text set", false, {{"update_content_control_text", R"("id":3,"text":"New subject")"}},
       "New subject", kInlineProperties, kBlockProperties, cellOwn},
      {"cell, a tracked update", true,
       {{"update_cell", R"("table_index":0,"row":0,"col":0,"text":"New subject")"}}, "New subject",
       kInlineProperties, kBlockProperties, cellOwn},
      {"text beside the inline control and elsewhere", false,
       {{"replace_text", R"("find":"Lead","replace":"First")"},
        {"replace_text", R"("find":"Elsewhere","replace":"Later")"}},
       "Later", kInlineProperties, kBlockProperties, kCellProperties},
      // Formatting leaves the text the binding shows: the binding stays.
      {"block, its run made bold", false, {{"format_text", R"("paragraph_index":1,"bold":true)"}}, "Old author",
       kInlineProperties, kBlockProperties, kCellProperties},
      {"block, its paragraph centred", false,
       {{"set_paragraph_format", R"("paragraph_index":1,"alignment":"center")"}}, "Old author", kInlineProperties,
       kBlockProperties, kCellProperties},
      {"block, made bold under tracking", true, {{"format_text", R"("paragraph_index":1,"bold":true)"}},
       "Old author", kInlineProperties, kBlockProperties, kCellProperties},
      // The tool drops the placeholder flag of what it fills; the text is the same, so the binding stays.
      {"inline, its run made bold", false,
       {{"replace_content_control_content", R"("id":1,"content_xml":"<w:r><w:rPr><w:b/></w:rPr><w:t>Old title</w:t></w:r>")"}},
       "Old title", std::string(kInlineProperties).erase(kInlineProperties.find("<w:showingPlcHdr/>"), 18),
       kBlockProperties, kCellProperties},
      {"cell, aligned", false,
       {{"set_cell_vertical_alignment", R"("table_index":0,"row":0,"col":0,"alignment":"center")"}}, "Old subject",
       kInlineProperties, kBlockProperties, kCellProperties},
      {"every run given a language", false, {{"set_language", R"("language":"de-DE")"}}, "Old subject",
       kInlineProperties, kBlockProperties, kCellProperties},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(kBody));
    // Tracking is switched on before the calls, so a tracked case records its replacement as a
    // change; the changed text still costs the control its binding.
    if (c.tracked) h.ok("enable_track_changes", R"({"doc_id":"d","author":"A"})");
    for (const auto& [tool, args] : c.calls) h.ok(tool, std::string(R"({"doc_id":"d",)") + args + "}");
    const std::string saved = h.dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved) + "}");
    // Taken straight from the ZIP entry, since reading the file back through the model could hide
    // a difference in spelling.
    const std::string xml =
        tessaro::ziptest::entry(tessaro::ziptest::entriesOfFile(saved), "word/document.xml").value_or("");
    EXPECT_EQ(savedProperties(xml, "Title"), c.title);
    EXPECT_EQ(savedProperties(xml, "Author"), c.author);
    EXPECT_EQ(savedProperties(xml, "Subject"), c.subject);
    const std::string text = h.ok("get_text", R"({"source_path":)" + testing::quoted(saved) + "}");
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  }
}

}  // namespace bound
}  // namespace content_control_tools_test
}  // namespace velnor::server

namespace velnor::server {
namespace content_control_tools_test {
namespace placeholder {

// Unbound controls showing their placeholder text, as Word's forms hold
// them: inline, around a block, around a row and around a cell.
std::string properties(const std::string& alias, int id, bool showing) {
  // The placeholder part is named after the id, which keeps the controls distinct. showing
  // switches the flag, so the same function gives the properties as read and those expected once
  // the flag has gone.
  return R"(<w:sdtPr><w:alias w:val=")" + alias + R"("/><w:id w:val=")" + std::to_string(id) +
         R"("/><w:placeholder><w:docPart w:val="Part)" + std::to_string(id) + R"("/></w:placeholder>)" +
         (showing ? "<w:showingPlcHdr/>" : "") + "<w:text/></w:sdtPr>";
}
// The same as the model writes it.
std::string written(const std::string& alias, int id) {
  // Differs from properties by a line break and four spaces before w:docPart and a line break
  // after it, and it has no placeholder flag. The whitespace is part of the comparison.
  return R"(<w:sdtPr><w:alias w:val=")" + alias + R"("/><w:id w:val=")" + std::to_string(id) +
         R"("/><w:placeholder>)" "\n    " R"(<w:docPart w:val="Part)" + std::to_string(id) +
         R"("/>)" "\n" R"(</w:placeholder><w:text/></w:sdtPr>)";
}
std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
std::string cell(const std::string& text) { return "<w:tc>" + para(text) + "</w:tc>"; }
// The flag is set for controls made here; one that does not show its placeholder is put together
// from properties by hand.
std::string control(const std::string& alias, int id, const std::string& content) {
  return "<w:sdt>" + properties(alias, id, true) + "<w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}
// Name is in paragraph 0 and Notes is paragraph 1. In table 0 the control Row wraps the first row
// with both its cells, and Cell wraps the first cell of the second row, so cell edits address it
// as row 1, column 0.
const std::string kBody =
    R"(<w:p><w:r><w:t xml:space="preserve">Lead </w:t></w:r>)" +
    control("Name", 1, "<w:r><w:t>Enter a name</w:t></w:r>") + "</w:p>" + control("Notes", 2, para("Type notes")) +
    R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)" +
    control("Row", 3, "<w:tr>" + cell("Row one") + cell("Row two") + "</w:tr>") + "<w:tr>" +
    control("Cell", 4, cell("Cell one")) + cell("Plain") + "</w:tr></w:tbl>" + para("Elsewhere");

// Word takes content under w:showingPlcHdr for the placeholder: grey, chosen
// whole on a click, gone at the first key. A control whose content a tool
// changed is saved without the flag; one whose content is as read keeps its
// properties byte for byte.
TEST(PlaceholderContentControlTest, AControlWhoseTextChangedNoLongerShowsItsPlaceholder) {
  // The four property strings as read, used for controls that a case must leave alone.
  const std::string name = properties("Name", 1, true), notes = properties("Notes", 2, true),
                    row = properties("Row", 3, true), cellAsRead = properties("Cell", 4, true);
  // A changed inline or block control is expected as written gives it, in the model's spelling; a
  // changed row or cell control keeps the spelling of the source and loses just the flag. Setting
  // a language gives a mix for the block control: the model's spelling with the flag put back
  // before w:text, through a replace of zero characters.
  const struct {
    const char* name;
    bool tracked;
    std::pair<const char*, const char*> call;  // tool, arguments after the doc id
    const char* shown;                         // in the saved text
    // In the order Name, Notes, Row, Cell, which the aliases array in the loop has to match.
    std::string saved[4];                      // each control's saved w:sdtPr
  } cases[] = {
      {"inline, its text replaced", false, {"replace_text", R"("find":"Enter a name","replace":"Ada")"}, "Ada",
       {written("Name", 1), notes, row, cellAsRead}},
      {"inline, a tracked replacement", true, {"replace_text", R"("find":"a name","replace":"Ada")"}, "Ada",
       {written("Name", 1), notes, row, cellAsRead}},
      {"block, its paragraph updated", false, {"update_paragraph", R"("index":1,"text":"Notes of mine")"},
       "Notes of mine", {name, written("Notes", 2), row, cellAsRead}},
      {"block, its text replaced", false, {"replace_text", R"("find":"Type notes","replace":"Mine")"}, "Mine",
       {name, written("Notes", 2), row, cellAsRead}},
      {"row, its first cell updated", false,
       {"update_cell", R"("table_index":0,"row":0,"col":0,"text":"First")"}, "First",
       {name, notes, properties("Row", 3, false), cellAsRead}},
      {"row, its second cell updated under tracking", true,
       {"update_cell", R"("table_index":0,"row":0,"col":1,"text":"Second")"}, "Second",
       {name, notes, properties("Row", 3, false), cellAsRead}},
      {"cell, its text updated", false, {"update_cell", R"("table_index":0,"row":1,"col":0,"text":"Mine")"},
       "Mine", {name, notes, row, properties("Cell", 4, false)}},
      {"the cell beside the cell control", false,
       {"update_cell", R"("table_index":0,"row":1,"col":1,"text":"Beside")"}, "Beside",
       {name, notes, row, cellAsRead}},
      {"text beside the inline control", false, {"replace_text", R"("find":"Lead","replace":"First")"}, "First",
       {name, notes, row, cellAsRead}},
      // Formatting leaves the placeholder text: the flag stays.
      {"row, its height set", false, {"set_row_height", R"("table_index":0,"row_index":0,"height":500)"}, "Row one",
       {name, notes, row, cellAsRead}},
      {"cell, aligned", false,
       {"set_cell_vertical_alignment", R"("table_index":0,"row":1,"col":0,"alignment":"center")"}, "Cell one",
       {name, notes, row, cellAsRead}},
      // The block control's paragraphs given the language too: written anew, with the flag.
      {"every run given a language", false, {"set_language", R"("language":"de-DE")"}, "Cell one",
       {name, written("Notes", 2).replace(written("Notes", 2).find("<w:text/>"), 0, "<w:showingPlcHdr/>"), row,
        cellAsRead}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(kBody));
    if (c.tracked) h.ok("enable_track_changes", R"({"doc_id":"d","author":"A"})");
    h.ok(c.call.first, std::string(R"({"doc_id":"d",)") + c.call.second + "}");
    const std::string saved = h.dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved) + "}");
    const std::string xml =
        tessaro::ziptest::entry(tessaro::ziptest::entriesOfFile(saved), "word/document.xml").value_or("");
    const char* aliases[] = {"Name", "Notes", "Row", "Cell"};
    // All four controls are compared, so touching one must not clear the flag of another.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bound::savedProperties(xml, aliases[i]), c.saved[i]) << aliases[i];
    const std::string text = h.ok("get_text", R"({"source_path":)" + testing::quoted(saved) + "}");
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  }
}

// Word shows placeholder text in the "Placeholder Text" run style, grey: a
// control whose text a tool changed lost its placeholder flag, but the new
// text kept the style and stayed grey until retyped. Its runs are saved
// without that style (found by its name, whatever its id), their other
// properties kept; a control whose text is as read keeps its runs as read.
TEST(PlaceholderContentControlTest, NewTextDoesNotKeepThePlaceholderStyle) {
  // Runs refer to the style by its id, Platzhalter, so that is the word searched for in the saved
  // XML; the name Placeholder Text stands in the styles part alone.
  const std::string styles = std::string("<w:styles") + tessaro::packagetest::kWordNamespaces +
                             R"(><w:style w:type="character" w:styleId="Platzhalter"><w:name w:val="Placeholder Text"/>)"
                             R"(<w:rPr><w:color w:val="808080"/></w:rPr></w:style></w:styles>)";
  // Left open after w:t: the caller appends the text and the closing tags. Bold sits next to the
  // style to show that the other properties outlive it.
  const std::string run = R"(<w:r><w:rPr><w:rStyle w:val="Platzhalter"/><w:b/></w:rPr><w:t>)";
  // The second run has the style as its one property. Once that is taken off nothing is left, and
  // the check for an empty w:rPr below shows whether the element went too.
  const std::string inlineRuns = run + "Enter a name</w:t></w:r>" +
                                 R"(<w:r><w:rPr><w:rStyle w:val="Platzhalter"/></w:rPr><w:t> here</w:t></w:r>)";
  const std::string body = R"(<w:p><w:r><w:t xml:space="preserve">Lead </w:t></w:r>)" +
                           control("Name", 1, inlineRuns) + "</w:p>" +
                           control("Notes", 2, "<w:p>" + run + "Type notes</w:t></w:r></w:p>") +
                           R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid><w:tr>)" +
                           control("Cell", 4, "<w:tc><w:p>" + run + "Cell text</w:t></w:r></w:p></w:tc>") +
                           cell("Plain") + "</w:tr></w:tbl>" + para("Elsewhere");
  const struct {
    const char* name;
    std::pair<const char*, const char*> call;
    // True means that the style must still be there. A case changes at most one control, so the
    // other flags show that its neighbours keep the style on their runs.
    bool nameStyled, notesStyled, cellStyled;  // whether each control's runs keep the style
  } cases[] = {
      {"inline, its text replaced", {"replace_text", R"("find":"Enter a name","replace":"Ada")"}, false, true, true},
      {"block, its text replaced", {"replace_text", R"("find":"Type notes","replace":"Mine")"}, true, false, true},
      {"cell, its text replaced", {"replace_text", R"("find":"Cell text","replace":"Mine")"}, true, true, false},
      {"text beside the controls", {"replace_text", R"("find":"Elsewhere","replace":"Other")"}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(body).set("word/styles.xml", styles));
    h.ok(c.call.first, std::string(R"({"doc_id":"d",)") + c.call.second + "}");
    const std::string xml = h.savedEntry("word/document.xml");
    // Cuts from the control's w:sdtContent to the next end tag, which is its own because none of
    // these controls holds another. An unknown alias gives an empty string, and the search for
    // bold then fails.
    const auto content = [&](const std::string& alias) {
      const std::size_t at = xml.find("<w:alias w:val=\"" + alias + "\"/>");
      if (at == std::string::npos) return std::string();
      const std::size_t from = xml.find("<w:sdtContent>", at);
      return xml.substr(from, xml.find("</w:sdtContent>", from) - from);
    };
    for (const auto& [alias, styled] :
         {std::pair{"Name", c.nameStyled}, std::pair{"Notes", c.notesStyled}, std::pair{"Cell", c.cellStyled}}) {
      const std::string held = content(alias);
      EXPECT_EQ(held.find("Platzhalter") != std::string::npos, styled) << alias << ": " << held;
      // The other properties stay; a run left with none has no w:rPr.
      EXPECT_NE(held.find("<w:b/>"), std::string::npos) << alias << ": " << held;
      EXPECT_EQ(held.find("<w:rPr></w:rPr>"), std::string::npos) << alias << ": " << held;
    }
  }
}

// The same through tracked changes and nesting: a control whose runs stand
// in a change, or that holds another control, is read again when a change
// in it is settled or made, and a control inside another one is read with
// it. Each kept the style on its new text (grey in Word) although its
// placeholder flag went.
TEST(PlaceholderContentControlTest, NewTextDoesNotKeepThePlaceholderStyleThroughChangesAndNesting) {
  const std::string styles = std::string("<w:styles") + tessaro::packagetest::kWordNamespaces +
                             R"(><w:style w:type="character" w:styleId="Platzhalter"><w:name w:val="Placeholder Text"/>)"
                             R"(<w:rPr><w:color w:val="808080"/></w:rPr></w:style></w:styles>)";
  // An open run prefix again. runs puts "Enter a name" and " here" side by side, so that a tracked
  // replacement of "a name" falls inside the first run and leaves the second to a later edit.
  const std::string styled = R"(<w:r><w:rPr><w:rStyle w:val="Platzhalter"/></w:rPr><w:t xml:space="preserve">)";
  const std::string runs = styled + "Enter a name</w:t></w:r>" + styled + " here</w:t></w:r>";
  // The same two runs inside a tracked insertion, which the cases accept before they replace the
  // text.
  const std::string inserted = R"(<w:ins w:id="90" w:author="A" w:date="2024-01-01T00:00:00Z">)" + runs + "</w:ins>";
  const std::string nested =
      "<w:sdt>" + properties("Inner", 5, false) + "<w:sdtContent><w:r><w:t>Inner</w:t></w:r></w:sdtContent></w:sdt>";
  const auto paragraph = [](const std::string& content) {
    return R"(<w:p><w:r><w:t xml:space="preserve">Lead </w:t></w:r>)" + content + "</w:p>";
  };
  // A call is written as the tool name, a colon and a JSON object, and the loop adds the doc id.
  // The names contain no colon, so the first one ends the name even though the JSON has more of
  // them.
  const std::string accept = R"(accept_all_revisions:{})";
  const std::string track = R"(enable_track_changes:{"author":"B"})";
  const std::string untrack = R"(disable_track_changes:{})";
  const std::string replaceName = R"(replace_text:{"find":"Enter a name","replace":"Ada"})";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> calls;  // tool:arguments after the doc id
  } cases[] = {
      {"runs in an insertion, accepted", paragraph(control("Name", 1, inserted)), {accept, replaceName}},
      {"runs in an insertion beside a nested control, accepted", paragraph(control("Name", 1, inserted + nested)),
       {accept, replaceName}},
      {"a tracked replacement beside a nested control", paragraph(control("Name", 1, runs + nested)),
       {track, R"(replace_text:{"find":"a name","replace":"Ada"})"}},
      {"a tracked replacement, then one of its own", paragraph(control("Name", 1, runs + nested)),
       {track, R"(replace_text:{"find":"a name","replace":"Ada"})", untrack,
        R"(replace_text:{"find":"here","replace":"there"})"}},
      {"inside another control", paragraph("<w:sdt>" + properties("Outer", 6, false) + "<w:sdtContent>" +
                                           "<w:r><w:t>Outer</w:t></w:r>" + control("Name", 1, runs) +
                                           "</w:sdtContent></w:sdt>"),
       {replaceName}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(c.body).set("word/styles.xml", styles));
    for (const std::string& call : c.calls) {
      // The rest of the call is taken from colon + 2, past the colon and the opening brace, and
      // joined to the doc id. Arguments such as "find" need a comma in between; for an empty
      // object the character at colon + 2 is the closing brace, and the comma is left out, giving
      // {"doc_id":"d"}.
      const std::size_t colon = call.find(':');
      h.ok(call.substr(0, colon), R"({"doc_id":"d")" + std::string(call[colon + 2] == '}' ? "" : ",") +
                                      call.substr(colon + 2));
    }
    const std::string xml = h.savedEntry("word/document.xml");
    // The control's own runs, up to its nested control or its end.
    const std::size_t at = xml.find(R"(<w:alias w:val="Name"/>)");
    ASSERT_NE(at, std::string::npos) << xml;
    const std::size_t from = xml.find("<w:sdtContent>", at);
    // Stops at whichever comes first, the control's end tag or the start of a control inside it.
    // Where no control follows, the second find returns npos, the largest value, and std::min
    // picks the end tag.
    const std::string held = xml.substr(from, std::min(xml.find("</w:sdtContent>", from), xml.find("<w:sdt>", from)) - from);
    EXPECT_NE(held.find("Ada"), std::string::npos) << held;
    EXPECT_EQ(held.find("Platzhalter"), std::string::npos) << held;
    // Name is the one control made with the flag; Inner and Outer have none, so the whole part can
    // be searched.
    EXPECT_EQ(xml.find("showingPlcHdr"), std::string::npos) << xml;
  }
}

// get_content_control showed a former placeholder control's content with
// the placeholder style still on its runs (every paragraph of a block
// control, the edited one too), while the save wrote them without it: the
// detail differed once the file was opened again.
TEST(PlaceholderContentControlTest, DetailShowsTheContentAsSaved) {
  const std::string styles = std::string("<w:styles") + tessaro::packagetest::kWordNamespaces +
                             R"(><w:style w:type="character" w:styleId="Platzhalter"><w:name w:val="Placeholder Text"/>)"
                             R"(<w:rPr><w:color w:val="808080"/></w:rPr></w:style></w:styles>)";
  const std::string run = R"(<w:r><w:rPr><w:rStyle w:val="Platzhalter"/><w:b/></w:rPr><w:t>)";
  // Notes holds two paragraphs, and the edits below change the first of them. The style must leave
  // both, since the flag belongs to the control as a whole.
  const std::string body = R"(<w:p><w:r><w:t xml:space="preserve">Lead </w:t></w:r>)" +
                           control("Name", 1, run + "Enter a name</w:t></w:r>") + "</w:p>" +
                           control("Notes", 2, "<w:p>" + run + "Type notes</w:t></w:r></w:p><w:p>" + run +
                                                   "Second line</w:t></w:r></w:p>") +
                           para("Elsewhere");
  const struct {
    const char* name;
    // The update_paragraph case uses index 1, the first paragraph of Notes, as the Lead paragraph
    // is 0.
    std::pair<const char*, const char*> call;
    int id;  // the control whose text changed
  } cases[] = {
      {"inline, its text replaced", {"replace_text", R"("find":"Enter a name","replace":"Ada")"}, 1},
      {"block, one paragraph's text replaced", {"replace_text", R"("find":"Type notes","replace":"Mine")"}, 2},
      {"block, one paragraph rewritten", {"update_paragraph", R"("index":1,"text":"Mine")"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(body).set("word/styles.xml", styles));
    h.ok(c.call.first, std::string(R"({"doc_id":"d",)") + c.call.second + "}");
    const std::string byId = R"(,"id":)" + std::to_string(c.id) + "}";
    // Taken before the save, so the session itself must already drop the style from what it shows.
    // The reopened file is then held to the same string, which covers text and content_xml
    // together.
    const std::string shown = h.ok("get_content_control", R"({"doc_id":"d")" + byId);
    EXPECT_EQ(shown.find("Platzhalter"), std::string::npos) << shown;
    // Bold has to survive, or dropping the run properties whole would pass.
    EXPECT_NE(shown.find("<w:b/>"), std::string::npos) << shown;
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(h.dir.file("out.docx")) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + testing::quoted(h.dir.file("out.docx")) + "}");
    EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"e")" + byId), shown);
  }
}

// Controls around a cell or a row showing their placeholder: the table
// writes the runs of one whose text a tool changed without the placeholder's
// style, every cell of it, while get_content_control showed them with it.
TEST(PlaceholderContentControlTest, DetailOfAControlAroundCellsOrRowsShowsTheContentAsSaved) {
  const std::string styles = std::string("<w:styles") + tessaro::packagetest::kWordNamespaces +
                             R"(><w:style w:type="character" w:styleId="Platzhalter"><w:name w:val="Placeholder Text"/>)"
                             R"(<w:rPr><w:color w:val="808080"/></w:rPr></w:style></w:styles>)";
  // A complete cell whose single run carries the placeholder style and bold, ready to go into a
  // row.
  const auto styledCell = [](const std::string& text) {
    return R"(<w:tc><w:p><w:r><w:rPr><w:rStyle w:val="Platzhalter"/><w:b/></w:rPr><w:t>)" + text +
           "</w:t></w:r></w:p></w:tc>";
  };
  // Row wraps both styled cells of the first row and Cell wraps the first cell of the second; the
  // cell Plain and the last paragraph have runs without the style and stand outside the controls.
  const std::string body =
      R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)" +
      control("Row", 3, "<w:tr>" + styledCell("Row one") + styledCell("Row two") + "</w:tr>") + "<w:tr>" +
      control("Cell", 4, styledCell("Cell one")) + cell("Plain") + "</w:tr></w:tbl>" + para("Elsewhere");
  // Control 4 is changed once by its own tool and once by replace_text, and both ways have to end
  // without the style. For control 3 the text of one cell changes, and the detail must be free of
  // the style in the other cell, Row two, as well.
  const struct {
    const char* name;
    std::pair<const char*, const char*> call;
    int id;  // the control whose text changed
  } cases[] = {
      {"around a cell, its text set", {"update_content_control_text", R"("id":4,"text":"Mine")"}, 4},
      {"around a cell, its text replaced", {"replace_text", R"("find":"Cell one","replace":"Mine")"}, 4},
      {"around a row, one cell's text replaced", {"replace_text", R"("find":"Row one","replace":"Mine")"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SavingHarness h;
    h.open(tessaro::packagetest::Package::minimal(body).set("word/styles.xml", styles));
    h.ok(c.call.first, std::string(R"({"doc_id":"d",)") + c.call.second + "}");
    const std::string byId = R"(,"id":)" + std::to_string(c.id) + "}";
    // content_xml gives whole w:tc or w:tr elements for these controls, so the search covers the
    // cells that the control wraps.
    const std::string shown = h.ok("get_content_control", R"({"doc_id":"d")" + byId);
    EXPECT_EQ(shown.find("Platzhalter"), std::string::npos) << shown;
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(h.dir.file("out.docx")) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + testing::quoted(h.dir.file("out.docx")) + "}");
    // Equality with the reopened file is the stricter demand: an answer without the style could
    // still differ from what the table writes.
    EXPECT_EQ(h.ok("get_content_control", R"({"doc_id":"e")" + byId), shown);
  }
}

}  // namespace placeholder

}  // namespace content_control_tools_test
}  // namespace velnor::server
