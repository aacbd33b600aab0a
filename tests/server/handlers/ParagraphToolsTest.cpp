/*
 * Calls the server's paragraph tools with JSON arguments and checks the reply text, the blocks of
 * the resulting document and the session's dirty flag. The fixture stores a four-block sample
 * under the id "d"; a test calls a tool through the harness and then reads that session's document
 * directly, so reply and model are checked apart. Two ways of counting meet here:
 * insert_paragraph's index counts body blocks, the table included, while the index of the update,
 * delete and insert_text tools counts paragraphs only. The later tests build paragraphs out of
 * chosen runs, or edit copies of real files, save them and look at the written XML.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace paragraph_tools_test {

using testing::Harness;
using testing::quoted;
using testing::listedParagraph;
using namespace tessaro;

// The table's text sits in a cell, not among the body's own blocks, which lets the tests tell a
// text search that looks into cells from one that sees only top-level paragraphs.
Table oneCellTable(const std::string& text) {
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph(text))};
  table.rows.push_back(TableRow({cell}, {}));
  return table;
}

// Body: [0] "alpha", [1] table "in table", [2] "beta" with picture rId7, [3] "alpha again".
WordDocument sampleDocument() {
  WordDocument d;
  d.appendParagraph(Paragraph("alpha"));
  Table table = oneCellTable("in table");
  d.body.children.push_back(BodyChild::table(table));
  Paragraph picture("beta");
  Drawing drawing;
  drawing.imageId = "rId7";
  // The picture becomes a second run beside the one holding "beta", so text edits on this
  // paragraph can be checked for what they do to a run without text.
  picture.children.emplace_back(Run::withDrawing(drawing));
  d.appendParagraph(picture);
  d.appendParagraph(Paragraph("alpha again"));
  // Later tests look for word/document.xml in modifiedParts after a tool call. Anything recorded
  // while building goes here, or those checks could pass without the tool having marked the part.
  d.modifiedParts.clear();
  return d;
}

struct ParagraphToolsTest : ::testing::Test {
  Harness h;
  // Also called by the tests themselves, to give each row of a case table a new sample; they
  // remove the session "d" just before.
  void SetUp() override {
    Session s;
    s.document = sampleDocument();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  // Looks the session up on each call, so it shows the state after the latest tool call. The
  // session must exist, as the result is not checked.
  const WordDocument& doc() { return h.server.sessions().find("d")->document; }
  // Writes one bracketed entry for each body block, so a single string comparison checks count,
  // order and text together. A table shows as "[table]" whatever its cells hold.
  std::string texts() {
    std::string out;
    for (const auto& child : doc().body.children) {
      if (auto* p = child.asParagraph()) out += "[" + p->getText() + "]";
      else out += "[table]";
    }
    return out;
  }
};

// An index outside the body is moved to the nearest end while the reply repeats the number given:
// -5 lands first, 99 last. The string "2" does not count as an index, so the paragraph is appended
// and the reply names 4, the number of blocks before the call. Text anchors match parts of a text:
// instance 2 of "alpha" is "alpha again", and "in tab" is found inside the cell, which puts the
// new paragraph after the whole table.
TEST_F(ParagraphToolsTest, InsertParagraphAnchorsAndTheirReplies) {
  const struct {
    std::string args, reply, body;
  } cases[] = {
      {R"("index":1)", "Inserted paragraph at index 1", "[alpha][new][table][beta][alpha again]"},
      {R"("index":-5)", "Inserted paragraph at index -5", "[new][alpha][table][beta][alpha again]"},
      {R"("index":99)", "Inserted paragraph at index 99", "[alpha][table][beta][alpha again][new]"},
      {R"("index":"2")", "Inserted paragraph at index 4", "[alpha][table][beta][alpha again][new]"},
      {R"("after_text":"alpha","text_instance":2)", "Inserted paragraph after text 'alpha' (instance 2)",
       "[alpha][table][beta][alpha again][new]"},
      {R"("before_text":"alpha")", "Inserted paragraph before text 'alpha' (instance 1)",
       "[new][alpha][table][beta][alpha again]"},
      {R"("after_text":"in tab")", "Inserted paragraph after text 'in tab' (instance 1)",
       "[alpha][table][new][beta][alpha again]"},
      {R"("after_image_id":"rId7")", "Inserted paragraph after image 'rId7'",
       "[alpha][table][beta][new][alpha again]"},
  };
  for (const auto& c : cases) {
    SetUp();
    // The old session goes before the sample is inserted again, so neither an earlier row's
    // paragraph nor its dirty flag can reach the checks of this row.
    h.server.sessions().removeSession("d");
    SetUp();
    // The arguments are spliced in behind a comma, so a row must hold at least one JSON member.
    EXPECT_EQ(h.ok("insert_paragraph", R"({"doc_id":"d","text":"new",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(texts(), c.body) << c.args;
    EXPECT_TRUE(h.server.sessions().find("d")->dirty);
  }
}

// Conflicting anchors are reported even though "x" occurs nowhere, and text_instance is checked
// without a text anchor beside it. An empty after_text finds nothing instead of matching the first
// block. Instance 3 of "alpha" fails because the sample has two.
TEST_F(ParagraphToolsTest, InsertParagraphRefusalsChangeNothing) {
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("index":2,"after_text":"x")",
       "Error: insert_paragraph: received conflicting anchors: after_text + index. Specify exactly one."},
      {R"("text_instance":0)", "Error: insert_paragraph: text_instance must be \u2265 1, got 0."},
      {R"("into_table_cell":{"table_index":0,"row":0})",
       "Error: insert_paragraph: into_table_cell requires all three fields (table_index, row, col); got partial dict"},
      {R"("into_table_cell":{"table_index":3,"row":0,"col":1})",
       "Error: insert_paragraph: table[3] cell (row: 0, col: 1) out of range"},
      {R"("after_image_id":"rId9")", "Error: insert_paragraph: image rId 'rId9' not found"},
      {R"("after_text":"")", "Error: insert_paragraph: text '' not found (instance 1)"},
      {R"("before_text":"alpha","text_instance":3)", "Error: insert_paragraph: text 'alpha' not found (instance 3)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("insert_paragraph", R"({"doc_id":"d","text":"new",)" + c.args + "}"), c.reply) << c.args;
  }
  // The session is not renewed between the rows, so this one check covers them all: a single
  // refused call that still inserted something would show here.
  EXPECT_EQ(texts(), "[alpha][table][beta][alpha again]");
  EXPECT_FALSE(h.server.sessions().find("d")->dirty);
  // A doc_id of the wrong type is reported like a missing one, and before the text that is missing
  // too.
  EXPECT_EQ(h.error("insert_paragraph", R"({"doc_id":5})"), "Error: Missing required parameter: doc_id");
  EXPECT_EQ(h.error("insert_paragraph", R"({"doc_id":"d"})"), "Error: Missing required parameter: text");
  EXPECT_EQ(h.error("insert_paragraph", R"({"doc_id":"x","text":"t"})"), "Error: Document not found: x");
}

TEST_F(ParagraphToolsTest, InsertIntoTableCellAppendsToTheCell) {
  EXPECT_EQ(h.ok("insert_paragraph",
                 R"({"doc_id":"d","text":"cell","style":"Heading1","into_table_cell":{"table_index":0,"row":0,"col":0}})"),
            "Inserted paragraph into table[0] cell (row: 0, col: 0)");
  // Block 1 of the sample is the table. Its cell started with one paragraph, so the new one must
  // be the second, which the size check below makes certain before it is indexed.
  const TableCell& cell = *doc().body.children[1].asTable()->rows[0]->cells[0];
  ASSERT_EQ(cell.paragraphs().size(), 2u);
  EXPECT_EQ(cell.paragraphs()[1]->getText(), "cell");
  EXPECT_EQ(cell.paragraphs()[1]->properties.style, "Heading1");
  EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
}

// Here index 1 means "beta", the second paragraph, although it is the third body block. After the
// deletion two paragraphs remain, which makes 2 the first index out of range.
TEST_F(ParagraphToolsTest, UpdateDeleteAndIndexErrors) {
  EXPECT_EQ(h.ok("update_paragraph", R"({"doc_id":"d","index":1,"text":"BETA"})"), "Updated paragraph at index 1");
  EXPECT_EQ(texts(), "[alpha][table][BETA][alpha again]");
  // The picture run goes with the old runs; the paragraph's other content stays.
  EXPECT_EQ(h.ok("delete_paragraph", R"({"doc_id":"d","index":0})"), "Deleted paragraph at index 0");
  EXPECT_EQ(texts(), "[table][BETA][alpha again]");
  // Unlike insert_paragraph, this tool refuses a negative index instead of moving it to the start.
  EXPECT_EQ(h.error("delete_paragraph", R"({"doc_id":"d","index":-1})"), "Error: Invalid index: -1");
  EXPECT_EQ(h.error("update_paragraph", R"({"doc_id":"d","index":2,"text":"x"})"), "Error: Invalid index: 2");
  EXPECT_EQ(h.error("update_paragraph", R"({"doc_id":"d","text":"x"})"), "Error: Missing required parameter: index");
  EXPECT_EQ(h.error("insert_text", R"({"doc_id":"d","paragraph_index":7,"text":"x"})"), "Error: Invalid index: 7");
  EXPECT_EQ(texts(), "[table][BETA][alpha again]");
}

// A position outside the text is moved to its nearest end while the reply keeps the number given:
// -3 inserts before "alpha", 100 after it. A position passed as a string is not used, so the text
// goes to the end and the reply says so.
TEST_F(ParagraphToolsTest, InsertTextSplicesByCharacter) {
  const struct {
    std::string args, reply, text;
  } cases[] = {
      {R"("paragraph_index":0,"text":"!")", "Inserted text at paragraph 0 (at end)", "alpha!"},
      {R"("paragraph_index":0,"text":"<","position":-3)", "Inserted text at paragraph 0, position -3", "<alpha"},
      {R"("paragraph_index":0,"text":">","position":100)", "Inserted text at paragraph 0, position 100", "alpha>"},
      {R"("paragraph_index":0,"text":"-","position":2)", "Inserted text at paragraph 0, position 2", "al-pha"},
      {R"("paragraph_index":0,"text":"x","position":"1")", "Inserted text at paragraph 0 (at end)", "alphax"},
  };
  for (const auto& c : cases) {
    h.server.sessions().removeSession("d");
    SetUp();
    EXPECT_EQ(h.ok("insert_text", R"({"doc_id":"d",)" + c.args + "}"), c.reply);
    EXPECT_EQ(doc().body.children[0].asParagraph()->getText(), c.text);
  }
  // Characters are grapheme clusters: a family emoji and an accented letter count once.
  Paragraph p("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9" "e\xCC\x81z");
  // Set only so that the last check can see the formatting disappear.
  p.editRun(0)->properties.bold = true;
  h.server.sessions().find("d")->document.body.children[0] = BodyChild::paragraph(p);
  // Position 2 falls after the emoji sequence and the accented letter, just before "z". Counted in
  // code points it would fall inside the emoji sequence, behind its joiner.
  h.ok("insert_text", R"({"doc_id":"d","paragraph_index":0,"text":"|","position":2})");
  const Paragraph& after = *doc().body.children[0].asParagraph();
  // The literal is split before "e" because that letter is also a hex digit and would otherwise be
  // read as part of the \xA9 escape.
  EXPECT_EQ(after.getText(), "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9" "e\xCC\x81|z");
  ASSERT_EQ(after.runs().size(), 1u);
  EXPECT_FALSE(after.runs()[0]->properties.bold);  // plain text paragraphs become one plain run
}

TEST_F(ParagraphToolsTest, InsertTextKeepsPicturesAndHyperlinksWithoutCopyingLinkText) {
  // Paragraph 1 holds "beta" and a picture; give it a hyperlink too.
  Paragraph& p = *h.server.sessions().find("d")->document.body.children[2].editParagraph();
  // With a picture or a link in the paragraph the runs are edited in place, so this italic must
  // survive, where the text-only paragraph of the test above loses its bold.
  p.editRun(0)->properties.italic = true;
  p.children.emplace_back(Hyperlink::external("h1", "link", std::string("https://example.com"), std::string("rId3")));
  EXPECT_EQ(h.ok("insert_text", R"({"doc_id":"d","paragraph_index":1,"text":"++","position":2})"),
            "Inserted text at paragraph 1, position 2");
  const Paragraph& after = *doc().body.children[2].asParagraph();
  EXPECT_EQ(after.getText(), "be++talink");
  // runs() covers the paragraph's own runs and not the one inside the hyperlink, which is why two
  // are expected here while children holds three entries.
  ASSERT_EQ(after.runs().size(), 2u);
  EXPECT_TRUE(after.runs()[0]->properties.italic);
  ASSERT_TRUE(after.runs()[1]->drawing);
  EXPECT_EQ(after.runs()[1]->drawing->imageId, "rId7");
  ASSERT_EQ(after.children.size(), 3u);
  ASSERT_TRUE(after.children[2].as<Hyperlink>());
  EXPECT_EQ(after.children[2].as<Hyperlink>()->runs[0].text, "link");
  // At the end: after the run text, not after the link text.
  h.ok("insert_text", R"({"doc_id":"d","paragraph_index":1,"text":"!"})");
  // The end is measured on the paragraph's own runs: "be++ta" ends before the link, so "!" lands
  // between the two although getText shows the link's text as well.
  EXPECT_EQ(doc().body.children[2].asParagraph()->getText(), "be++ta!link");
  EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
}

TEST_F(ParagraphToolsTest, ReadersListAndCount) {
  EXPECT_EQ(h.ok("get_paragraphs", R"({"doc_id":"d"})"),
            "Paragraphs:\n[0] (Normal) alpha...\n[1] (Normal) beta...\n[2] (Normal) alpha again...\n");
  // The table's paragraph is not among the 3 paragraphs, but its text counts: alpha, in, table,
  // beta, alpha, again make 6 words. The texts hold 5 + 8 + 4 + 11 = 28 characters; the reply has
  // three more, as many as there are gaps between four blocks.
  EXPECT_EQ(h.ok("get_document_info", R"({"doc_id":"d"})"),
            "Document Info (d):\n- Paragraphs: 3\n- Characters: 31\n- Words: 6\n- Tables: 1");
  // get_text asks for a source_path even when a doc_id is given, while get_paragraphs takes
  // either.
  EXPECT_EQ(h.error("get_text", R"({"doc_id":"d"})"), "Error: Missing required parameter: source_path");
  EXPECT_EQ(h.error("get_paragraphs", R"({})"), "Error: Missing required parameter: source_path or doc_id");
  EXPECT_FALSE(h.server.sessions().find("d")->dirty);
}

// A paragraph of runs with the given texts.
Paragraph ofRuns(const std::vector<std::string>& texts) {
  Paragraph p;
  // Each text stays a run of its own, so the caller decides exactly where a character is cut.
  for (const std::string& text : texts) p.children.emplace_back(tessaro::Run(text, {}));
  return p;
}

// The listing shows the first fifty characters of each paragraph's shown
// text, however its runs cut it: a character the next run completes (a
// combining mark, the rest of an emoji sequence or of a flag) is shown
// whole, a tracked deletion shows nothing, hyperlinks and fields show
// their text.
TEST(ParagraphToolsListingTest, TheListingShowsTheFirstFiftyCharactersHoweverTheRunsCutThem) {
  // With 49 letters in front, whatever follows is the fiftieth character, the last one the listing
  // shows.
  const std::string a49(49, 'a');
  const std::string acute = "\u0301";
  const std::string woman = "\U0001F469";
  const std::string zwj = "\u200D";
  std::string manyMarks = "e";
  for (int i = 0; i < 300; ++i) manyMarks += acute;
  // One "e" and 300 accents in 301 runs form a single character. With "tail" that makes five, far
  // below fifty, so everything must be shown; counting code points or runs would stop among the
  // accents.
  std::vector<std::string> markRuns = {"e"};
  for (int i = 0; i < 300; ++i) markRuns.push_back(acute);
  markRuns.push_back("tail");

  Paragraph deleted = ofRuns({"kept "});
  tessaro::Run gone("gone ", {});
  // The run is tied to its revision by number: it counts as deleted because the paragraph's extras
  // hold a revision with id 7 of type deletion.
  gone.revisionId = 7;
  deleted.children.emplace_back(gone);
  deleted.children.emplace_back(tessaro::Run("shown", {}));
  Revision deletion;
  deletion.id = 7;
  deletion.type = RevisionType::deletion;
  deleted.extras.edit().revisions.push_back(deletion);

  Paragraph linked = ofRuns({a49});
  linked.children.emplace_back(Hyperlink::external("h1", "link", std::string("https://example.com"), std::string("rId3")));

  // In the first row 30 x and 20 y fill the fifty, and the z run is never reached. In the rows
  // where the next run completes a character, the 40 letters behind it prove that the listing
  // stops right after that character.
  const struct {
    const char* label;
    Paragraph paragraph;
    std::string shown;
  } cases[] = {
      {"short runs", ofRuns({std::string(30, 'x'), std::string(30, 'y'), std::string(30, 'z')}),
       std::string(30, 'x') + std::string(20, 'y')},
      {"a combining mark in the next run", ofRuns({a49 + "e", acute + std::string(40, 'b')}), a49 + "e" + acute},
      {"an emoji sequence the next run ends", ofRuns({a49 + woman, zwj + woman + std::string(40, 'b')}),
       a49 + woman + zwj + woman},
      {"a flag the next run ends", ofRuns({a49 + "\U0001F1EB", "\U0001F1F7" + std::string(40, 'b')}),
       a49 + "\U0001F1EB\U0001F1F7"},
      {"one character over many runs", ofRuns(markRuns), manyMarks + "tail"},
      {"a tracked deletion", deleted, "kept shown"},
      {"a hyperlink", linked, a49 + "l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Harness h;
    Session s;
    s.document.appendParagraph(c.paragraph);
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
    // The dots follow every text, even one like "kept shown" that was not cut.
    EXPECT_EQ(h.ok("get_paragraphs", R"({"doc_id":"d"})"), "Paragraphs:\n[0] (Normal) " + c.shown + "...\n");
  }
}

// The texts inside every element `name` (w:del, w:moveFrom, w:ins) of the XML.
std::string insideAll(const std::string& xml, const std::string& name) {
  std::string out;
  // The space after the name keeps w:del from matching w:delText and w:ins from matching
  // w:instrText. Each piece runs from its start tag up to its end tag, markup included, so callers
  // can search it for a whole w:t element.
  for (std::size_t at = 0; (at = xml.find("<" + name + " ", at)) != std::string::npos;) {
    // If the end tag is missing, the rest of the XML is taken and the next search starts at npos,
    // which ends the loop.
    const std::size_t end = xml.find("</" + name + ">", at);
    out += xml.substr(at, end - at) + "|";
    at = end;
  }
  return out;
}

// New text at the end (or the start) of a paragraph whose last (first) run is
// tracked as deleted or moved away stands outside that run: accepting keeps
// it, rejecting keeps it unless it was itself tracked, and with tracking on it
// is an insertion of its own.
TEST(ParagraphToolsCorpusTest, InsertedTextNeverLandsInsideATrackedDeletion) {
  VELNOR_REQUIRE_CORPUS("public");
  // An empty rejected text means that rejecting is not checked for that row. In the first file
  // accepting drops "Hello " and leaves "Warld!", while rejecting brings "Hello " back and drops
  // the insertions; "!" survives that only when it was typed without tracking.
  const struct {
    const char* file;
    int paragraph;
    const char* position;  // JSON member or ""
    bool tracking;
    std::string accepted, rejected;
  } cases[] = {
      // "W", "a", "rld" inserted, then "Hello " deleted.
      {"docx-rs__history.docx", 0, "", false, "(Normal) Warld!...", "(Normal) Hello !..."},
      {"docx-rs__history.docx", 0, "", true, "(Normal) Warld!...", "(Normal) Hello ..."},
      {"docx-rs__history.docx", 0, R"(,"position":99)", true, "(Normal) Warld!...", "(Normal) Hello ..."},
      // A paragraph holding only text moved away (its runs written with w:t).
      // (Rejecting this file's move is checked where revisions are reviewed.)
      {"pandoc__track_changes_move.docx", 3, "", false, "(Normal) !...", ""},
      {"pandoc__track_changes_move.docx", 3, R"(,"position":0)", true, "(Normal) !...", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.tracking ? " tracked" : "") + c.position);
    testing::TempDir dir;
    testing::LibraryHarness server;
    const std::string source = (velnor::testing::corpusFolder("public") / c.file).string();
    server.ok("open_document", R"({"doc_id":"c","path":)" + quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
    // Tracking starts after opening and before the insertion, so of the edits made here "!" alone
    // can become a new revision.
    if (c.tracking) server.ok("enable_track_changes", R"({"doc_id":"c","author":"Tester"})");
    server.ok("insert_text",
              R"({"doc_id":"c","paragraph_index":)" + std::to_string(c.paragraph) + R"(,"text":"!")" + c.position + "}");
    const std::string path = dir.file("out.docx");
    server.ok("save_document", R"({"doc_id":"c","path":)" + quoted(path) + "}");
    const std::string xml = *ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml");
    EXPECT_EQ(insideAll(xml, "w:del").find('!'), std::string::npos) << xml;
    EXPECT_EQ(insideAll(xml, "w:moveFrom").find('!'), std::string::npos) << xml;
    // Compares in both directions: a tracked "!" must stand in a w:ins, and an untracked one must
    // not have slipped into an insertion the file already had.
    EXPECT_EQ(insideAll(xml, "w:ins").find("<w:t>!</w:t>") != std::string::npos, c.tracking) << xml;

    for (const auto& [tool, expected] : {std::pair{"accept_all_revisions", c.accepted}, {"reject_all_revisions", c.rejected}}) {
      if (expected.empty()) continue;
      server.ok("open_document", R"({"doc_id":"r","path":)" + quoted(path) + "}");
      server.ok(tool, R"({"doc_id":"r"})");
      const std::string listing = server.ok("get_paragraphs", R"({"doc_id":"r"})");
      EXPECT_EQ(listedParagraph(listing, c.paragraph), expected) << tool << "\n" << listing;
      // The changes are thrown away so that the next pass opens the saved file under the same id
      // with its revisions still pending.
      server.ok("close_document", R"({"doc_id":"r","discard_changes":true})");
    }
  }
}

}  // namespace paragraph_tools_test
}  // namespace velnor::server
