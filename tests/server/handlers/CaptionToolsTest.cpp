/*
 * Drives the caption tools through the server, from JSON arguments to reply text, and then looks
 * at the document behind the reply. Fixture tests work on a session named "cap"; the file tests
 * open a package, edit it, save it and open the result again, to show that session and saved file
 * agree. A caption's index counts captions alone, while the paragraph number listed beside it
 * counts the body's children, tables included, so inserting or deleting shifts both. The number
 * shown is the field's stored result, which stays as it is until update_all_fields runs. The later
 * tests turn numbers typed as plain text into SEQ fields.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/RangePicture.h"
#include "tessaro/operations/FieldDocuments.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace velnor::server {
namespace caption_tools_test {

using testing::Harness;
using testing::quoted;
using testing::TempDir;
using namespace tessaro;
using fieldtest::spreadFieldParagraph;
using fieldtest::tableOf;

Paragraph styled(Paragraph paragraph, const std::string& style) {
  paragraph.properties.style = style;
  return paragraph;
}

// A run that carries XML and no text of its own, used to put a complete field into a single run.
tessaro::Run rawRun(std::string xml) {
  tessaro::Run run;
  run.rawXML = std::move(xml);
  return run;
}

struct CaptionToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { open({BodyChild::paragraph(Paragraph("Img"))}); }
  // Puts a new session under the same id in place of the one before, so a test can call this again
  // to start over with other content.
  void open(std::vector<BodyChild> children) {
    Session s;
    s.document.body.children = std::move(children);
    // Emptied so that a part listed here later was put there by a tool call.
    s.document.modifiedParts.clear();
    // Opts out of change tracking, which an edit would otherwise switch on; the captions' runs are
    // then plain ones that can be counted.
    s.trackChangesEnforced = false;
    h.server.sessions().insert("cap", std::move(s));
  }
  const Session& session() { return *h.server.sessions().find("cap"); }
  const WordDocument& doc() { return session().document; }
  // Takes the rest of the JSON object without its braces; the document id and the closing brace
  // are added here.
  std::string caption(const std::string& more) {
    return h.ok("insert_caption", R"({"doc_id":"cap",)" + more + "}");
  }
  // Checks all traces an edit can leave: the dirty mark, the list of modified parts and the number
  // of body children. It holds only while no earlier call has changed the session, so a test that
  // inserts a caption first cannot use it.
  void expectUntouched(std::size_t children = 1) {
    EXPECT_FALSE(session().dirty);
    EXPECT_TRUE(doc().modifiedParts.empty());
    EXPECT_EQ(doc().body.children.size(), children);
  }
};

TEST_F(CaptionToolsTest, InsertedCaptionsAreNumberedListedAndRead) {
  // A caption goes below the paragraph named: index 0 puts this one at body index 1, and the next
  // call names index 1 to go below it, at index 2.
  EXPECT_EQ(caption(R"("label":"Figure","caption_text":"Overview","paragraph_index":0)"),
            "Caption inserted: 'Figure' with real SEQ field");
  EXPECT_EQ(caption(R"("label":"Figure","caption_text":"Second","paragraph_index":1)"),
            "Caption inserted: 'Figure' with real SEQ field");
  // Both show 1 until the fields are updated.
  EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"cap"})"),
            "Captions in 'cap' (2 total):\n  [0] Figure 1 \u2014 Overview (para 1)\n  [1] Figure 1 \u2014 Second (para 2)\n");
  // Fields are numbered in document order, so the second caption's stored 1 becomes 2 while the
  // first keeps its 1.
  EXPECT_EQ(h.ok("update_all_fields", R"({"doc_id":"cap"})"),
            "update_all_fields completed. Updated 2 SEQ field(s) in body:\n  Figure: 2\n");
  EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"cap"})"),
            "Captions in 'cap' (2 total):\n  [0] Figure 1 \u2014 Overview (para 1)\n  [1] Figure 2 \u2014 Second (para 2)\n");
  // The index is the zero-based one from the listing. The instruction is printed with its own
  // leading and trailing space, hence the two spaces after the colon.
  EXPECT_EQ(h.ok("get_caption", R"({"doc_id":"cap","index":1})"),
            "Caption [1]:\n  label: Figure\n  sequence_number: 2\n  chapter_number: (none)\n  caption_text: Second\n"
            "  paragraph_index: 2\n  field_instr_text:  SEQ Figure ");
}

// Text a tracked replacement took out of a caption is not listed as its
// text, nor as its number, as a reading of the saved file lists it.
TEST(CaptionToolsFileTest, TrackedReplacementInACaptionListsTheTextShown) {
  // The search for "figure" meets the caption's text and not its label "Figure", which stays as it
  // was. Deleting the "1" leaves the field without a shown result, listed as "?"; replacing it by
  // "7" lists the 7, although the deleted 1 is still stored as a revision.
  const struct {
    const char* find;
    const char* replace;
    const char* listed;
  } cases[] = {
      {"figure", "chart", "  [0] Figure 1 \u2014 A chart (para 1)\n"},
      {"1", "", "  [0] Figure ? \u2014 A figure (para 1)\n"},
      {"1", "7", "  [0] Figure 7 \u2014 A figure (para 1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.find) + " -> " + c.replace);
    tessaro::packagetest::TemporaryRoot root;
    const std::string path = tessaro::packagetest::Package::minimal().writeTo(root.input("caption.docx"));
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
    h.ok("insert_caption", R"({"doc_id":"a","label":"Figure","caption_text":"A figure","paragraph_index":0})");
    // Switched on after the insertion, so that the replacement is the one tracked change and the
    // caption itself is not.
    h.ok("enable_track_changes", R"({"doc_id":"a","author":"T"})");
    h.ok("replace_text",
         std::string(R"({"doc_id":"a","find":)") + quoted(c.find) + R"(,"replace":)" + quoted(c.replace) + "}");
    EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"a"})"), std::string("Captions in 'a' (1 total):\n") + c.listed);
    // The saved file is opened under a second id and compared with the same expected text, so a
    // listing that holds for the session alone fails here.
    const std::string saved = root.input("saved.docx").string();
    h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"b","path":)" + quoted(saved) + "}");
    EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"b"})"), std::string("Captions in 'b' (1 total):\n") + c.listed);
  }
}

// A tracked change in a caption's label or text goes with the text an
// update or a deletion of the caption replaces: the session lists what its
// save holds.
TEST(CaptionToolsFileTest, ChangesInACaptionGoWithTheTextReplaced) {
  // The caption was inserted below paragraph 0, so paragraph 1 is the caption itself, and " more"
  // becomes a tracked insertion in it.
  const char* const insertMore = R"("paragraph_index":1,"text":" more")";
  const struct {
    const char* trackedTool;
    const char* trackedArgs;
    const char* tool;
    const char* args;
    // Holds the reply from the count onwards, because the text before it names the document; empty
    // stands for the reply that there are no captions.
    const char* listed;  // list_captions after the edit, on both sides
  } cases[] = {
      {"insert_text", insertMore, "update_caption", R"("index":0,"new_caption_text":"New text")",
       "(1 total):\n  [0] Table 1 \u2014 New text (para 1)\n"},
      {"insert_text", insertMore, "delete_caption", R"("index":0)", ""},
      // The change splits the label into a deleted, an inserted and a kept
      // run: all three are the old label.
      {"replace_text", R"("find":"Tab","replace":"X")", "update_caption", R"("index":0,"new_label":"Figure")",
       "(1 total):\n  [0] Figure 1 \u2014 zeta (para 1)\n"},
  };
  // Builds the full reply for either document id, so that one expected text serves both the
  // session and the reopened file.
  const auto listed = [](const char* doc, const std::string& rest) {
    return rest.empty() ? "No captions found in document '" + std::string(doc) + "'."
                        : "Captions in '" + std::string(doc) + "' " + rest;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.trackedTool) + " then " + c.tool + " " + c.args);
    tessaro::packagetest::TemporaryRoot root;
    const std::string path = tessaro::packagetest::Package::minimal().writeTo(root.input("caption.docx"));
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
    h.ok("insert_caption", R"({"doc_id":"a","label":"Table","caption_text":"zeta","paragraph_index":0})");
    h.ok("enable_track_changes", R"({"doc_id":"a","author":"T"})");
    h.ok(c.trackedTool, std::string(R"({"doc_id":"a",)") + c.trackedArgs + "}");
    // Makes sure that a change was recorded first; without one, finding no revisions after the
    // edit would prove nothing.
    ASSERT_NE(h.ok("get_revisions", R"({"doc_id":"a"})"), "No revisions in document");
    h.ok(c.tool, std::string(R"({"doc_id":"a",)") + c.args + "}");
    // Tracking is still on here, so this shows two things: the old change is gone, and the caption
    // tool has recorded none of its own.
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"a"})"), "No revisions in document");
    EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"a"})"), listed("a", c.listed));
    const std::string saved = root.input("saved.docx").string();
    h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"b","path":)" + quoted(saved) + "}");
    // A change left behind in the written part would turn up here even if the session no longer
    // listed it.
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"b"})"), "No revisions in document");
    EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"b"})"), listed("b", c.listed));
  }
}

TEST_F(CaptionToolsTest, ChapterNumberedCaptionHasItsRunsAndReadsBack) {
  // Three paragraphs, with the caption placed below index 2, put it at body index 3, the paragraph
  // number get_caption reports further down.
  open({BodyChild::paragraph(Paragraph("a")), BodyChild::paragraph(Paragraph("b")),
        BodyChild::paragraph(Paragraph("c"))});
  caption(R"("label":"Table","caption_text":"Overview","paragraph_index":2,"include_chapter_number":true)");
  const Paragraph& p = *doc().body.children[3].asParagraph();
  EXPECT_EQ(p.properties.style, "Caption");
  // The fields are read runs: begin, instruction, separator, result, end.
  const auto runs = p.runs();
  // The label is one run, the chapter field five, the hyphen one, the SEQ field five and the text
  // one: 1 + 5 + 1 + 5 + 1 = 13. The results are therefore at index 4 and index 10.
  ASSERT_EQ(runs.size(), 13u);
  EXPECT_EQ(runs[0]->text, "Table ");
  EXPECT_EQ(runs[4]->text, "1");
  EXPECT_EQ(runs[6]->text, "-");
  EXPECT_EQ(runs[10]->text, "1");
  EXPECT_EQ(runs[12]->text, " Overview");
  EXPECT_EQ(p.getText(), "Table 1-1 Overview");
  const std::string xml = p.toXML();
  // The search begins at the ">" that closes the opening tag, so it fixes the whole instruction
  // with its spaces but not the tag's attributes.
  EXPECT_NE(xml.find("> STYLEREF 1 \\s </w:instrText>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("> SEQ Table \\s 1 </w:instrText>"), std::string::npos) << xml;
  // Without the preserve attribute a reader may drop the space at the end of "Table " or the one
  // before "Overview". The hyphen has no outer space and is written without it.
  EXPECT_NE(xml.find("<w:t xml:space=\"preserve\">Table </w:t>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:t xml:space=\"preserve\"> Overview</w:t>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:t>-</w:t>"), std::string::npos) << xml;

  EXPECT_EQ(h.ok("get_caption", R"({"doc_id":"cap","index":0})"),
            "Caption [0]:\n  label: Table\n  sequence_number: 1\n  chapter_number: 1\n  caption_text: Overview\n"
            "  paragraph_index: 3\n  field_instr_text:  SEQ Table \\s 1 ");

  // Without text the paragraph ends with the SEQ field.
  caption(R"("label":"Equation","paragraph_index":0)");
  // Looked up afresh: the insertion shifted the body's children, so the earlier reference p must
  // not be used from here on.
  const Paragraph& bare = *doc().body.children[1].asParagraph();
  // The label and the five runs of the SEQ field; no empty text run is added after them.
  ASSERT_EQ(bare.runs().size(), 6u);
  const std::string bareXML = bare.toXML();
  EXPECT_TRUE(bareXML.ends_with("<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>")) << bareXML;
  EXPECT_NE(bareXML.find("> SEQ Equation </w:instrText>"), std::string::npos) << bareXML;
}

TEST_F(CaptionToolsTest, AnchorsAndTheirRefusals) {
  // Below this index there is no position, as adding one would overflow a 64-bit integer. Below
  // and above are refused with different messages, since above uses the index unchanged.
  const std::string kMax = std::to_string(std::numeric_limits<std::int64_t>::max());
  // Below is the default and means index plus one. In a body of one paragraph, index 1 becomes 2
  // and is refused, and the message names that 2; index -1 becomes 0 and is accepted. With "above"
  // the index is used as it is: 1 is the end of the body, and -1 is refused. "Above" with a
  // capital is not recognised and counts as below, so index 0 lands at 1.
  const struct {
    // An index given as the text "0" is no anchor. The missing anchor is reported before a bad
    // text_instance, as the row with both shows.
    std::string args;
    std::string reply;       // empty: accepted
    std::int64_t landsAt = -1;  // the caption's body index when accepted
  } cases[] = {
      {R"("label":"figure","paragraph_index":0)",
       "Error: insert_caption: Invalid label 'figure'. Valid options: Figure, Table, Equation, \xE5\x9C\x96, "
       "\xE8\xA1\xA8, \xE5\x85\xAC\xE5\xBC\x8F"},
      {R"("label":"Figure","paragraph_index":"0")",
       "Error: insert_caption: at least one anchor required (paragraph_index / after_image_id / after_table_index / "
       "after_text / before_text). Specify exactly one."},
      {R"("label":"Figure","paragraph_index":"0","text_instance":0)",
       "Error: insert_caption: at least one anchor required (paragraph_index / after_image_id / after_table_index / "
       "after_text / before_text). Specify exactly one."},
      {R"("label":"Figure","paragraph_index":0,"after_text":"Img")",
       "Error: insert_caption: received conflicting anchors: after_text + paragraph_index. Specify exactly one."},
      {R"("label":"Figure","paragraph_index":0,"text_instance":0)",
       "Error: insert_caption: text_instance must be \u2265 1, got 0."},
      {R"("label":"Figure","paragraph_index":1)", "Error: insert_caption: invalid paragraph index 2"},
      {R"("label":"Figure","paragraph_index":-1,"position":"above")", "Error: insert_caption: invalid paragraph index -1"},
      {R"("label":"Figure","paragraph_index":)" + kMax,
       "Error: insert_caption: invalid paragraph index " + kMax + " (no position below it)"},
      {R"("label":"Figure","paragraph_index":)" + kMax + R"(,"position":"above")",
       "Error: insert_caption: invalid paragraph index " + kMax},
      {R"("label":"Figure","after_table_index":0)", "Error: insert_caption: table index 0 out of range"},
      {R"("label":"Figure","after_image_id":"rId9")", "Error: insert_caption: image with id 'rId9' not found"},
      {R"("label":"Figure","after_text":"zzz","text_instance":2)",
       "Error: insert_caption: text 'zzz' not found (instance 2)"},
      {R"("label":"Figure","paragraph_index":1,"position":"above")", "", 1},
      {R"("label":"Figure","paragraph_index":-1)", "", 0},
      {R"("label":"Figure","paragraph_index":0,"position":"Above")", "", 1},
      {R"("label":"Figure","paragraph_index":0,"position":"above")", "", 0},
      {R"("label":"Figure","before_text":"Img")", "", 0},
      {R"("label":"Figure","after_text":"Img")", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Each row starts from a fresh session with one paragraph; a caption left by an accepted row
    // would shift the positions in the rows after it.
    SetUp();
    const auto result = h.call("insert_caption", R"({"doc_id":"cap",)" + c.args + "}");
    if (!c.reply.empty()) {
      EXPECT_TRUE(result.isError);
      EXPECT_EQ(result.text, c.reply);
      expectUntouched();
      // A refused row has no landing place: its landsAt of -1 would become a huge index in the
      // cast below.
      continue;
    }
    EXPECT_FALSE(result.isError) << result.text;
    // Must hold before the lookup, because landsAt may be 1, which exists only if the caption was
    // really added.
    ASSERT_EQ(doc().body.children.size(), 2u);
    EXPECT_EQ(doc().body.children[static_cast<std::size_t>(c.landsAt)].asParagraph()->properties.style, "Caption");
  }
}

// A spread field (as read from a file, and as the tools insert it) shows the
// text of its result runs; a field kept whole in one run's XML only a plain
// result element.
TEST_F(CaptionToolsTest, ScanSkipsWhatIsNotACaptionAndReadsOnlyPlainResults) {
  SequenceField figure{"Figure"};
  figure.cachedResult = "4";
  // Builds a paragraph in the Caption style from the label, a whole field in one raw run, and the
  // text that follows.
  const auto whole = [&](const std::string& xml, const std::string& after) {
    return BodyChild::paragraph(styled(Paragraph({tessaro::Run("Figure ", {}), rawRun(xml), tessaro::Run(after, {})}, {}), "Caption"));
  };
  std::string attributed = toFieldXML(figure);
  // Replaces the six characters "<w:t>4" by the same result in an element with an attribute. A
  // result written so is not read, which is why caption [2] is listed with "?" and not with 4.
  attributed.replace(attributed.find("<w:t>4"), 6, "<w:t xml:space=\"preserve\">4");
  open({
      BodyChild::paragraph(styled(Paragraph("Figure 9 plain"), "Caption")),                     // no SEQ field
      tableOf({{whole(toFieldXML(figure), " in a cell")}}),                                     // not top level
      whole(toFieldXML(figure), " \tLead and tail\t"),                                          // [0]
      BodyChild::paragraph(styled(spreadFieldParagraph(" SEQ Table ", tessaro::Run("7", {})), "Caption")),  // [1]
      whole(attributed, "Spaced"),                                                              // [2]
      whole(toFieldXML(figure), "Not styled"),                                                  // no style
  });
  // whole() sets the Caption style each time, so it is removed here from the last child. That
  // paragraph still has its SEQ field, and its absence from the list shows that a field alone
  // makes no caption.
  h.server.sessions().find("cap")->document.body.children[5].editParagraph()->properties.style = std::nullopt;
  // The first caption is at paragraph 2 because the skipped plain paragraph and the table count as
  // well. The space and tabs around "Lead and tail" are trimmed.
  EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"cap"})"),
            "Captions in 'cap' (3 total):\n  [0] Figure 4 \u2014 Lead and tail (para 2)\n"
            "  [1] Table 7 \u2014  (para 3)\n  [2] Figure ? \u2014 Spaced (para 4)\n");
  EXPECT_EQ(h.ok("get_caption", R"({"doc_id":"cap","index":1})"),
            "Caption [1]:\n  label: Table\n  sequence_number: 7\n  chapter_number: (none)\n  caption_text: \n"
            "  paragraph_index: 3\n  field_instr_text:  SEQ Table ");
  // With three captions the last index is 2, so 3 is the first one refused.
  EXPECT_EQ(h.error("get_caption", R"({"doc_id":"cap","index":3})"), "Error: Invalid index: 3");
}

TEST_F(CaptionToolsTest, EmptyDocumentHasNoCaptions) {
  EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"cap"})"), "No captions found in document 'cap'.");
  for (const char* tool : {"get_caption", "update_caption", "delete_caption"}) {
    // The label is there for update_caption, which refuses a call with nothing to change; with it,
    // the reply can only be about the index.
    EXPECT_EQ(h.error(tool, R"({"doc_id":"cap","index":0,"new_label":"Table"})"), "Error: Invalid index: 0") << tool;
  }
  EXPECT_EQ(h.error("get_caption", R"({"doc_id":"cap"})"), "Error: Missing required parameter: index");
  EXPECT_EQ(h.error("list_captions", R"({"doc_id":"nope"})"), "Error: Document not found: nope");
  expectUntouched();
}

TEST_F(CaptionToolsTest, UpdateCaptionChangesTextAndLabel) {
  caption(R"("label":"Figure","caption_text":"Overview","paragraph_index":0)");
  h.ok("update_all_fields", R"({"doc_id":"cap"})");
  // Reset by hand, since the two calls above left the session changed; otherwise the check after
  // the refusal could not tell whether the refusal had marked it.
  h.server.sessions().find("cap")->dirty = false;

  EXPECT_EQ(h.error("update_caption", R"({"doc_id":"cap","index":0})"),
            "Error: must provide new_caption_text or new_label (or both)");
  EXPECT_FALSE(session().dirty);

  // An empty text is a value and not a missing one: it is accepted and takes the old text away.
  EXPECT_EQ(h.ok("update_caption", R"({"doc_id":"cap","index":0,"new_caption_text":""})"), "Updated caption [0].");
  const auto runs = doc().body.children[1].asParagraph()->runs();
  // The run after the field holds a separating space and then the text, so an empty text leaves
  // the space alone.
  EXPECT_EQ(runs.back()->text, " ");
  EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));

  EXPECT_EQ(h.ok("update_caption", R"({"doc_id":"cap","index":0,"new_label":"Table","new_caption_text":"New"})"),
            "Updated caption [0].");
  // The number is still the stored 1: a new label changes the sequence the field belongs to but
  // does not recount it.
  EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"cap"})"),
            "Captions in 'cap' (1 total):\n  [0] Table 1 \u2014 New (para 1)\n");
  EXPECT_EQ(doc().body.children[1].asParagraph()->runs()[0]->text, "Table ");
}

// A label with XML's reserved characters is escaped in the field
// instruction: the saved part stays well formed and reads back.
TEST_F(CaptionToolsTest, NewLabelIsEscapedInTheSavedInstruction) {
  caption(R"("label":"Figure","caption_text":"Overview","paragraph_index":0)");
  h.ok("update_caption", R"({"doc_id":"cap","index":0,"new_label":"A<&>B"})");
  TempDir dir;
  const std::string path = dir.file("caption.docx");
  // Written directly from the session's document, so the part examined is what the writer makes of
  // the edited instruction.
  DocxWriter::write(doc(), path);
  const auto part = ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml");
  ASSERT_TRUE(part);
  // The escaped form belongs to the file alone; the paragraph read back below shows A<&>B again.
  // Escaping twice would pass neither check.
  EXPECT_NE(part->find("> SEQ A&lt;&amp;&gt;B </w:instrText>"), std::string::npos) << *part;
  WordDocument reopened = DocxReader::read(path);
  ASSERT_EQ(reopened.body.children.size(), 2u);
  EXPECT_EQ(reopened.body.children[1].asParagraph()->getText(), "A<&>B 1 Overview");
  reopened.close();
}

TEST_F(CaptionToolsTest, DeleteCaptionShiftsTheOthers) {
  caption(R"("label":"Figure","caption_text":"One","paragraph_index":0)");
  caption(R"("label":"Figure","caption_text":"Two","paragraph_index":1)");
  h.ok("update_all_fields", R"({"doc_id":"cap"})");
  // The reply gives the caption's paragraph as it was before the deletion. The caption that is
  // left moves up to index 0 and paragraph 1 but keeps its stored number 2 until the fields are
  // updated.
  EXPECT_EQ(h.ok("delete_caption", R"({"doc_id":"cap","index":0})"),
            "Deleted caption [0] (was at paragraph 1). Run update_all_fields to renumber.");
  EXPECT_EQ(h.ok("list_captions", R"({"doc_id":"cap"})"), "Captions in 'cap' (1 total):\n  [0] Figure 2 \u2014 Two (para 1)\n");
  EXPECT_EQ(doc().body.children.size(), 2u);
}

// A bookmark running into or out of a deleted caption keeps the half the
// caption held, where the caption stood; one inside the caption (Word's
// reference to its number) goes with it.
TEST_F(CaptionToolsTest, DeletingACaptionLeavesNoBookmarkWithoutItsOtherHalf) {
  // Three bookmarks meet in the caption: 1 starts in the paragraph before and ends here, 2 starts
  // here and ends in the paragraph after, and 3 lies wholly inside, around label and number.
  const std::string body =
      "<w:p><w:r><w:t>img</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"one\"/></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Caption\"/></w:pPr><w:bookmarkStart w:id=\"3\" w:name=\"_Ref3\"/>"
      "<w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> SEQ Figure \\* ARABIC </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"3\"/>"
      "<w:r><w:t xml:space=\"preserve\"> Overview</w:t></w:r><w:bookmarkEnd w:id=\"1\"/>"
      "<w:bookmarkStart w:id=\"2\" w:name=\"two\"/></w:p>"
      "<w:p><w:r><w:t>after</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p>";
  packagetest::TemporaryRoot root;
  const WordDocument read = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("in.docx")));
  open(read.body.children.get());
  // In the picture, P[...] is a paragraph, "{1" the start of bookmark 1 and "1}" its end. The
  // state before is asserted first, so that the picture after the deletion can be put down to the
  // tool.
  ASSERT_EQ(rangetest::rangePicture(doc()), "P[img {1] P[{3 Figure  1 3}  Overview 1} {2] P[after 2}]");
  h.ok("delete_caption", R"({"doc_id":"cap","index":0})");
  // The end of 1 moves to the end of the paragraph before, the start of 2 to the front of the
  // paragraph after, and both halves of 3 are gone.
  EXPECT_EQ(rangetest::rangePicture(doc()), "P[img {1 1}] P[{2 after 2}]");
}

// Replaces the base fixture's content: two paragraphs whose caption numbers are typed text, and
// one without a number.
struct WrapCaptionTest : CaptionToolsTest {
  void SetUp() override {
    open({BodyChild::paragraph(Paragraph("Figure 1. Alpha")), BodyChild::paragraph(Paragraph("Figure 2. Beta")),
          BodyChild::paragraph(Paragraph("Other"))});
  }
  // The pattern is quoted for JSON here, so a test writes it as an ordinary C++ string. The extra
  // arguments must begin with their own comma.
  std::string wrap(const std::string& pattern, const std::string& more = "") {
    return R"({"doc_id":"cap","sequence_name":"Figure","pattern":)" + quoted(pattern) + more + "}";
  }
};

TEST_F(WrapCaptionTest, RefusalsChangeNothing) {
  // The last row is written out because wrap() puts in a sequence_name each time. Its raw string
  // needs the ~ delimiter, as the characters )" inside would end a plain one.
  const struct {
    std::string args;
    std::string reply;
  } cases[] = {
      {wrap("(Figure) (\\d+)"), "Error: wrap_caption_seq: pattern must contain exactly one capture group, got 2"},
      {wrap("Figure \\d+"), "Error: wrap_caption_seq: pattern must contain exactly one capture group, got 0"},
      {wrap("Figure (\\d+"), "Error: wrap_caption_seq: pattern failed to compile: U_REGEX_MISMATCHED_PAREN"},
      {wrap("Figure (\\d+)", R"(,"format":"roman")"),
       "Error: wrap_caption_seq: format 'roman' not recognized. Valid: ARABIC / ROMAN / ALPHABETIC."},
      {wrap("Figure (\\d+)", R"(,"scope":"all")"),
       "Error: wrap_caption_seq: scope_not_implemented: all (Phase 1 ships .body only; .all lands in v3.17.x)"},
      {wrap("Figure (\\d+)", R"(,"scope":"Body")"),
       "Error: wrap_caption_seq: scope 'Body' not recognized. Valid: body / all."},
      {wrap("Figure (\\d+)", R"(,"insert_bookmark":true)"),
       "Error: wrap_caption_seq: bookmark_template required when insert_bookmark is true"},
      {wrap("Figure (\\d+)", R"(,"insert_bookmark":true,"bookmark_template":"")"),
       "Error: wrap_caption_seq: bookmark_template required when insert_bookmark is true"},
      {wrap("Figure (\\d+)", R"(,"insert_bookmark":true,"bookmark_template":"fig")"),
       "Error: wrap_caption_seq: bookmark_template must contain literal '${number}' placeholder, got 'fig'"},
      {R"~({"doc_id":"cap","pattern":"(x)"})~", "Error: Missing required parameter: sequence_name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("wrap_caption_seq", c.args), c.reply) << c.args;
    // The session is not renewed between rows, so a change made by one refused call would also
    // show in the rows after it.
    expectUntouched(3);
  }
}

TEST_F(WrapCaptionTest, WrapsOnceAndSkipsOnTheSecondRun) {
  // The template lacks the ${number} placeholder and is still accepted, because it is checked only
  // when insert_bookmark is true.
  const std::string args = wrap("Figure (\\d+)\\.", R"(,"insert_bookmark":false,"bookmark_template":"plain")");
  EXPECT_EQ(h.ok("wrap_caption_seq", args),
            R"({"fields_inserted":2,"matched_paragraphs":2,"paragraphs_modified":[0,1],"skipped":[]})");
  EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
  // The field's result reads as text, as after a reopening.
  EXPECT_EQ(doc().body.children[1].asParagraph()->getText(), "Figure 2. Beta");
  // The field's result still reads as text, so both paragraphs match again. They count as matched
  // but are reported as skipped, which lets a caller repeat the call without nesting one field in
  // another.
  EXPECT_EQ(h.ok("wrap_caption_seq", args),
            R"({"fields_inserted":0,"matched_paragraphs":2,"paragraphs_modified":[],"skipped":[)"
            R"({"paragraph_index":0,"reason":"already wraps SEQ Figure"},)"
            R"({"paragraph_index":1,"reason":"already wraps SEQ Figure"}]})");
}

// A number a tracked change put in or took out is left as it is, and said
// so: wrapped, the field's result took the deleted text for shown text and
// the changes were gone from the saved file while the session listed them.
TEST(WrapCaptionFileTest, ANumberHoldingTrackedChangesIsSkipped) {
  tessaro::packagetest::TemporaryRoot root;
  const std::string path = tessaro::packagetest::Package::minimal(
                               "<w:p><w:r><w:t>Intro</w:t></w:r></w:p><w:p><w:r><w:t>Figure 105. Text</w:t></w:r></w:p>")
                               .writeTo(root.input("in.docx"));
  testing::LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
  h.ok("enable_track_changes", R"({"doc_id":"a","author":"T"})");
  // The JSON holds \\d+, which the pattern engine gets as \d+, and $0$0 writes the match twice:
  // 105 becomes 105105 as a tracked change.
  h.ok("replace_text", R"({"doc_id":"a","find":"\\d+","replace":"$0$0","regex":true})");
  // Both listings are taken before the wrap, so that the comparisons after it show that neither
  // the revisions nor the shown text moved.
  const std::string listed = h.ok("get_revisions", R"({"doc_id":"a"})");
  const std::string shown = h.ok("get_paragraphs", R"({"doc_id":"a"})");
  // The paragraph matches and is counted, but since its number is left alone it appears under
  // skipped with the reason and not as modified.
  EXPECT_EQ(h.ok("wrap_caption_seq", R"({"doc_id":"a","sequence_name":"Figure","pattern":"Figure (\\d+)\\."})"),
            R"({"fields_inserted":0,"matched_paragraphs":1,"paragraphs_modified":[],"skipped":[)"
            R"({"paragraph_index":1,"reason":"the number holds tracked changes"}]})");
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"a"})"), listed);
  EXPECT_EQ(h.ok("get_paragraphs", R"({"doc_id":"a"})"), shown);
  const std::string saved = root.input("saved.docx").string();
  h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(saved) + "}");
  h.ok("open_document", R"({"doc_id":"b","path":)" + quoted(saved) + "}");
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"b"})"), listed);
}

TEST_F(WrapCaptionTest, NothingMatchedStillCountsAsAnEdit) {
  EXPECT_EQ(h.ok("wrap_caption_seq", wrap("Table (\\d+)")),
            R"({"fields_inserted":0,"matched_paragraphs":0,"paragraphs_modified":[],"skipped":[]})");
  // A call that runs to its end marks the session as changed even with nothing wrapped, though no
  // part is listed as modified; a refusal leaves both alone.
  EXPECT_TRUE(session().dirty);
  EXPECT_TRUE(doc().modifiedParts.empty());
}

// A pattern that backtracks without end is stopped by its time limit and
// the document is left as it was.
TEST_F(WrapCaptionTest, RunawayPatternIsStoppedAndChangesNothing) {
  // The first paragraph can be wrapped and the second is the runaway one: forty x and no y, which
  // x+x+ inside a repeated group can split up in exponentially many ways before failing.
  open({BodyChild::paragraph(Paragraph("Figure 1. Alpha")), BodyChild::paragraph(Paragraph(std::string(40, 'x'))),
        BodyChild::paragraph(Paragraph("Other"))});
  EXPECT_EQ(h.error("wrap_caption_seq", wrap("^(?:x+x+)+y|Figure (\\d+)")),
            "Error: wrap_caption_seq: The caption pattern took too long to match and was stopped; the document was "
            "not changed");
  expectUntouched(3);
  // Still a single run, so the match in the first paragraph was not applied before the second one
  // stopped the call.
  EXPECT_EQ(doc().body.children[0].asParagraph()->runs().size(), 1u);
}

// A paragraph without the text every match holds is passed over without the
// pattern engine: the same pattern behind an inline flag (which hides its
// literal text) wraps the same captions of a real document, bookmarks and
// all, into the same saved part.
TEST(WrapCaptionCorpusTest, PassingOverParagraphsWithoutTheLiteralChangesNothing) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    const char* file;
    // Goes into the JSON as it stands, without quoted(), so the two backslashes here become the
    // one that the pattern engine sees.
    const char* pattern;
    const char* bookmark;  // a bookmark template, or none
    // Keeps the comparison from being empty: two passes that both wrapped nothing would also agree
    // with each other.
    bool wraps;            // some caption is wrapped
  } cases[] = {
      {"openxmlsdk__632399964516872542_1.docx", R"(Figure (\\d+))", "fig_${number}", true},
      {"poi__bug59058.docx", R"(Table (\\d+) )", nullptr, true},
      {"poi__bug59058.docx", R"(No such caption (\\d+))", nullptr, false},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.pattern);
    std::string replies[2];
    std::string parts[2];
    // Pass 0 uses the plain pattern, pass 1 puts (?-i) in front. The flag turns off
    // case-insensitive matching and leaves the matches the same, so any difference comes from the
    // passing over.
    for (int hidden = 0; hidden < 2; ++hidden) {
      // Each pass has its own server and its own copy of the file, so the second does not meet
      // fields the first one wrapped.
      Harness h(PackageIO::library());
      TempDir dir;
      const std::string path = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
      h.ok("open_document", R"({"doc_id":"c","path":)" + quoted(path) + "}");
      // The sequence name is Figure for the Table patterns as well: it names the field to insert
      // and is not looked for in the text.
      std::string args = R"({"doc_id":"c","sequence_name":"Figure","pattern":")" + std::string(hidden ? "(?-i)" : "") +
                         c.pattern + "\"";
      if (c.bookmark) args += R"(,"insert_bookmark":true,"bookmark_template":")" + std::string(c.bookmark) + "\"";
      replies[hidden] = h.ok("wrap_caption_seq", args + "}");
      const std::string saved = dir.file("saved.docx");
      h.ok("save_document", R"({"doc_id":"c","path":)" + quoted(saved) + "}");
      parts[hidden] = *ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml");
    }
    EXPECT_EQ(replies[0], replies[1]);
    // The reply starts with the number of fields inserted, so this prefix is present exactly when
    // nothing was wrapped.
    EXPECT_EQ(replies[0].starts_with(R"({"fields_inserted":0,)"), !c.wraps) << replies[0];
    // Compares the whole saved part, so a difference in bookmarks or run splitting shows even
    // where the replies are equal.
    EXPECT_EQ(parts[0], parts[1]);
  }
}

}  // namespace caption_tools_test
}  // namespace velnor::server
