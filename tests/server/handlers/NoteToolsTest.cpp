/*
 * Drives the footnote and endnote tools through JSON calls and checks their exact replies, then
 * the document behind them. The fixture tests work on a session "d" built in memory and look
 * straight into its document, dirty flag and modified parts. The save tests make or open a
 * document, edit its notes, save it, look into the parts of the written zip, and in most cases
 * open the result as a second session "r". What the edited session reported is then compared with
 * what "r" reports, so memory and file must tell the same story.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace note_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// 9223372036854775807, the largest id a note can carry. The refusal test plants a note with it to
// reach the case where adding one for the next id would overflow. The JSON arguments there spell
// the same number out.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Session "d": the top-level paragraphs "Target" and "Links", nothing dirty.
struct NoteToolsTest : ::testing::Test {
  // gtest builds a new fixture object for each TEST_F, so notes and ids made in one test do not
  // reach the next.
  Harness h;
  void SetUp() override {
    // Frees the id first, so that the session inserted below is the one the tools find, whatever
    // the harness holds under "d".
    h.server.sessions().removeSession("d");
    Session s;
    s.document.appendParagraph(Paragraph("Target"));
    s.document.appendParagraph(Paragraph("Links"));
    // An explicit false, not an empty optional. UpdateMarksDirtyWithoutTheEditPath puts the field
    // back to empty to see that a note update leaves tracking alone.
    s.trackChangesEnforced = false;
    // Drops whatever building the two paragraphs recorded, so that a part name found here later
    // was put there by a tool call.
    s.document.modifiedParts.clear();
    h.server.sessions().insert("d", std::move(s));
  }
  // Looks the session up anew on each call and dereferences the result unchecked, so "d" must
  // still be open when a test uses this or doc().
  Session& session() { return *h.server.sessions().find("d"); }
  WordDocument& doc() { return session().document; }
  // Runs a call that must fail with exactly this reply. Earlier successful calls in the same test
  // leave the dirty flag and modified parts set, so both are cleared before the copy is taken; a
  // flag found set afterwards then comes from the refused call. The whole document is compared, so
  // a tool has to refuse before it changes anything. The flags stay cleared for the caller.
  void expectRefused(const std::string& tool, const std::string& args, const std::string& reply) {
    session().dirty = false;
    doc().modifiedParts.clear();
    const WordDocument before = doc();
    EXPECT_EQ(h.error(tool, args), reply) << tool << " " << args;
    EXPECT_EQ(doc(), before) << tool << " " << args;
    EXPECT_FALSE(session().dirty) << tool << " " << args;
  }
  // A note read from a file: these blocks, listed with this text.
  void addReadFootnote(std::int64_t id, std::vector<BodyChild> blocks, std::string text = "read") {
    // The note's text and its blocks are set separately and need not agree. The listing text is
    // what get_footnote falls back on when there are no blocks, as the kMax note shows; with
    // blocks present the reply is built from them.
    Note note(NoteKind::footnote, id, std::move(text), 0);
    note.bodyChildren = std::move(blocks);
    // Goes into the collection directly, past insert_footnote, which picks the id itself. That is
    // how a test gets a note with id 4 or kMax, and no reference to it is put in the body.
    doc().footnotes.notes.push_back(std::move(note));
  }
};

// Covers the life of both kinds of note on one session. Footnotes and endnotes count separately:
// with three footnotes present the first endnote still gets id 1.
TEST_F(NoteToolsTest, InsertListAndDeleteBothKinds) {
  EXPECT_EQ(h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":0,"text":"First note"})"),
            "Inserted footnote 1 at paragraph 0");
  // Sixty characters, ten past the cut of the listing: the fifty a's are shown and none of the
  // b's.
  const std::string sixty = std::string(50, 'a') + std::string(10, 'b');
  h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":1,"text":)" + testing::quoted(sixty) + "}");
  // Characters are user-perceived: a flag is one.
  h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":1,"text":"line\nbreak 🇫🇷"})");
  // Each entry is the id, at most 50 characters of text and "...", which is added even when
  // nothing was cut, as for "First note". The JSON \n has become a real line break and is listed
  // raw, so one entry can span two lines.
  EXPECT_EQ(h.ok("list_footnotes", R"({"doc_id":"d"})"),
            "Footnotes in document (3):\n[1] First note...\n[2] " + std::string(50, 'a') +
                "...\n[3] line\nbreak 🇫🇷...\n");
  EXPECT_EQ(h.ok("list_endnotes", R"({"doc_id":"d"})"), "No endnotes in document");
  EXPECT_EQ(h.ok("insert_endnote", R"({"doc_id":"d","paragraph_index":1,"text":"End"})"),
            "Inserted endnote 1 at paragraph 1");
  EXPECT_EQ(h.ok("list_endnotes", R"({"doc_id":"d"})"), "Endnotes in document (1):\n[1] End...\n");
  EXPECT_TRUE(doc().modifiedParts.count("word/endnotes.xml"));

  // Deleting the largest id gives the next note that number again.
  EXPECT_EQ(h.ok("delete_footnote", R"({"doc_id":"d","footnote_id":3})"), "Deleted footnote 3");
  EXPECT_EQ(h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":0,"text":"x"})"),
            "Inserted footnote 3 at paragraph 0");
  EXPECT_EQ(h.ok("delete_endnote", R"({"doc_id":"d","endnote_id":1})"), "Deleted endnote 1");
  EXPECT_EQ(h.ok("list_endnotes", R"({"doc_id":"d"})"), "No endnotes in document");
  // Deleting a note must also take its reference out of the body. The endnote was put in paragraph
  // 1, "Links", so that is where a leftover would stand.
  EXPECT_EQ(doc().body.children.get()[1].asParagraph()->toXML().find("endnoteReference"), std::string::npos);
}

TEST_F(NoteToolsTest, RefusalsLeaveTheSessionAsItWas) {
  // One footnote and no endnote: endnote id 1 must be refused below although a footnote 1 exists,
  // because the two kinds do not share ids.
  h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":0,"text":"one"})");
  // The replies are compared whole, and the tools word them differently: deleting says "Footnote
  // with id 5 not found" in that form, getting and updating say "footnote not found: 9". A value
  // of the wrong type counts as missing, as with the string "1" for an id or the number 3 for a
  // text.
  const struct {
    const char* tool;
    const char* args;
    const char* reply;
  } cases[] = {
      {"delete_endnote", R"({"doc_id":"d","endnote_id":5})", "Error: Endnote with id 5 not found"},
      {"delete_endnote", R"({"doc_id":"d","endnote_id":1})", "Error: Endnote with id 1 not found"},
      {"delete_footnote", R"({"doc_id":"d","footnote_id":9223372036854775807})",
       "Error: Footnote with id 9223372036854775807 not found"},
      {"delete_footnote", R"({"doc_id":"d","footnote_id":"1"})", "Error: Missing required parameter: footnote_id"},
      // Past the 64-bit range an id is no integer at all.
      {"delete_footnote", R"({"doc_id":"d","footnote_id":9223372036854775808})",
       "Error: Missing required parameter: footnote_id"},
      {"insert_footnote", R"({"doc_id":"d","paragraph_index":2,"text":"t"})", "Error: Invalid paragraph index: 2"},
      {"insert_endnote", R"({"doc_id":"d","paragraph_index":-1,"text":"t"})", "Error: Invalid paragraph index: -1"},
      {"insert_endnote", R"({"doc_id":"d","paragraph_index":9223372036854775807,"text":"t"})",
       "Error: Invalid paragraph index: 9223372036854775807"},
      // The session is looked up before the other arguments are read.
      {"insert_footnote", R"({"doc_id":"nope","paragraph_index":0})", "Error: Document not found: nope"},
      {"insert_footnote", R"({"doc_id":"d","text":"t"})", "Error: Missing required parameter: paragraph_index"},
      {"list_footnotes", R"({})", "Error: Missing required parameter: source_path or doc_id"},
      {"get_footnote", R"({"doc_id":"d","footnote_id":9})", "Error: footnote not found: 9"},
      {"get_endnote", R"({"doc_id":"d","endnote_id":1})", "Error: endnote not found: 1"},
      {"update_footnote", R"({"doc_id":"d","footnote_id":9,"text":"t"})", "Error: footnote not found: 9"},
      {"update_endnote", R"({"doc_id":"d","endnote_id":1,"text":3})", "Error: Missing required parameter: text"},
      // Every argument is read before the session is looked up.
      {"get_footnote", R"({"doc_id":"nope"})", "Error: Missing required parameter: footnote_id"},
      {"update_footnote", R"({"doc_id":"nope","footnote_id":1,"text":"t"})", "Error: Document not found: nope"},
  };
  // The cases can share one session because each must leave it unchanged; the single footnote made
  // above is still there for the next.
  for (const auto& c : cases) expectRefused(c.tool, c.args, c.reply);

  // A collection whose largest id is the largest integer has no next id.
  addReadFootnote(kMax, {});
  // The next id is the largest one plus one, not the first gap: ids 2 and up are free here, yet
  // the insertion is refused because kMax + 1 does not fit in 64 bits.
  expectRefused("insert_footnote", R"({"doc_id":"d","paragraph_index":0,"text":"t"})",
                "Error: Invalid format: The next footnote id is out of range");
  // The id must come back digit for digit. Passed through a double it would turn into
  // 9223372036854775808. The note has no blocks, so "read" is its listing text.
  EXPECT_EQ(h.ok("get_footnote", R"({"doc_id":"d","footnote_id":9223372036854775807})"),
            R"({"id":9223372036854775807,"text":"read","runs":[{"text":"read"}]})");
}

TEST_F(NoteToolsTest, UpdatedNoteReadsBackAndListsItsNewText) {
  h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":0,"text":"First note"})");
  // A note not saved yet reads back its text.
  EXPECT_EQ(h.ok("get_footnote", R"({"doc_id":"d","footnote_id":1})"),
            R"({"id":1,"text":"First note","runs":[{"text":"First note"}]})");
  // The insertion is an edit too; clearing the flag here ties the one checked below to the update.
  session().dirty = false;
  // The update tools answer with a JSON object holding the id, where the insert and delete tools
  // answer with a sentence.
  EXPECT_EQ(h.ok("update_footnote", R"({"doc_id":"d","footnote_id":1,"text":"New \"q\""})"), R"({"id":1})");
  EXPECT_TRUE(session().dirty);
  EXPECT_TRUE(doc().modifiedParts.count("word/footnotes.xml"));
  // The argument New \"q\" is decoded to New "q" when the call is read, and get_footnote escapes
  // it again because its reply is JSON. The listing below is plain text and shows the quotes bare.
  EXPECT_EQ(h.ok("get_footnote", R"({"doc_id":"d","footnote_id":1})"),
            R"({"id":1,"text":"New \"q\"","runs":[{"text":"New \"q\""}]})");
  EXPECT_EQ(h.ok("list_footnotes", R"({"doc_id":"d"})"), "Footnotes in document (1):\n[1] New \"q\"...\n");
  // The reference in the body stays where it was.
  EXPECT_NE(doc().body.children.get()[0].asParagraph()->toXML().find("<w:footnoteReference w:id=\"1\"/>"),
            std::string::npos);

  // The endnote tools are checked the same way, with endnote_id as their argument. The footnote 1
  // already in the session does not push this endnote's id past 1.
  h.ok("insert_endnote", R"({"doc_id":"d","paragraph_index":1,"text":"e"})");
  EXPECT_EQ(h.ok("update_endnote", R"({"doc_id":"d","endnote_id":1,"text":"E2"})"), R"({"id":1})");
  EXPECT_EQ(h.ok("get_endnote", R"({"doc_id":"d","endnote_id":1})"), R"({"id":1,"text":"E2","runs":[{"text":"E2"}]})");
}

TEST_F(NoteToolsTest, ReadBackJoinsRunsAndEscapesEveryControlCharacter) {
  // One word split over two runs, as formatting often splits it. The read back has to give
  // "Second" again, not two pieces.
  Paragraph two({tessaro::Run("Sec", {}), tessaro::Run("ond", {})}, {});
  // The blocks are a paragraph, an empty table and a second paragraph. The listing text "First
  // Second" has a space that the blocks do not, so the expected "FirstSecond" can only have been
  // read from the blocks: paragraphs are joined with nothing between them, and all runs come back
  // as one.
  addReadFootnote(4, {BodyChild::paragraph(Paragraph("First")), BodyChild::table(Table{}), BodyChild::paragraph(two)},
                  "First Second");
  EXPECT_EQ(h.ok("get_footnote", R"({"doc_id":"d","footnote_id":4})"),
            R"({"id":4,"text":"FirstSecond","runs":[{"text":"FirstSecond"}]})");

  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"a\"b\\c\nd", R"(a\"b\\c\nd)"},
      {"\r\t", R"(\r\t)"},
      {std::string("x\x01y\x1Fz", 5), R"(x\u0001y\u001fz)"},
      {"\u00e9\u2028", "\u00e9\u2028"},
  };
  // Every pass updates the same note 4, so the last text of the table is the one left in it for
  // the checks after the loop.
  for (const auto& c : cases) {
    h.ok("update_footnote", R"({"doc_id":"d","footnote_id":4,"text":)" + testing::quoted(c.text) + "}");
    EXPECT_EQ(h.ok("get_footnote", R"({"doc_id":"d","footnote_id":4})"),
              R"({"id":4,"text":")" + c.escaped + R"(","runs":[{"text":")" + c.escaped + R"("}]})");
  }
  // One paragraph with the new text, the table kept after it.
  const auto& blocks = doc().footnotes.notes[0].bodyChildren;
  // The note began with three blocks. The new text takes the place of the first paragraph, the
  // second paragraph is dropped and the table stays, which leaves two. Index 0 is note 4, the only
  // footnote of this session.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].asParagraph()->getText(), "\u00e9\u2028");
  EXPECT_TRUE(blocks[1].asTable());
}

// A note update writes the session directly: no checkpoint, no track-changes
// switch, no edit count, no write-through save.
TEST_F(NoteToolsTest, UpdateMarksDirtyWithoutTheEditPath) {
  TempDir dir;
  const std::string path = dir.file("auto.docx");
  testing::spit(path, "FAKEDOCX\nTarget\nLinks\n");
  h.ok("insert_footnote", R"({"doc_id":"d","paragraph_index":0,"text":"n"})");
  // Set only after the insertion, which is an ordinary edit: with a path and autosave in place it
  // could write the file or move the counter by itself.
  session().originalPath = path;
  session().autosave = true;
  // Empty means tracking is not settled for this session, so a switch made during the update would
  // show in the revision settings checked at the end.
  session().trackChangesEnforced = std::nullopt;
  session().dirty = false;
  // Both counts are taken after the insertion and right before the update, so that the comparisons
  // below measure the update alone.
  const int writes = h.package.writes;
  const std::int64_t counter = session().autosaveCounter;
  h.ok("update_footnote", R"({"doc_id":"d","footnote_id":1,"text":"m"})");
  EXPECT_TRUE(session().dirty);
  EXPECT_EQ(h.package.writes.load(), writes);
  EXPECT_EQ(session().autosaveCounter, counter);
  EXPECT_FALSE(doc().revisions.settings.enabled);
}

// Notes of corpus files: read back, deleted with their reference wherever it
// stands, and saved so that they read again.
struct NoteCorpusCase {
  const char* file;
  std::int64_t id;
  // Null skips the read-back check for the file. Any other text is put into the expected JSON as
  // it is, so it must not hold a quote, a backslash or a control character.
  const char* readBack;
};

TEST(NoteToolsSaveTest, NotesOfReadFilesReadBackAndDeleteWithTheirReferences) {
  VELNOR_REQUIRE_CORPUS("public");
  const NoteCorpusCase cases[] = {
      // Two references in one paragraph; the second note's runs run together.
      {"mammoth__footnotes.docx", 2, " Fin."},
      // A reference inside a table cell.
      {"poi__table_footnotes.docx", 1, nullptr},
  };
  for (const auto& c : cases) {
    const std::string source = (velnor::testing::corpusFolder("public") / c.file).string();
    // A file the corpus folder does not hold is passed over, and the remaining cases still run.
    if (!std::filesystem::exists(source)) continue;
    TempDir dir;
    testing::LibraryHarness server;
    SCOPED_TRACE(c.file);
    const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
    call("open_document", R"({"doc_id":"c","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
    const std::string id = std::to_string(c.id);
    if (c.readBack) {
      EXPECT_EQ(call("get_footnote", R"({"doc_id":"c","footnote_id":)" + id + "}"),
                R"({"id":)" + id + R"(,"text":")" + c.readBack + R"(","runs":[{"text":")" + c.readBack + R"("}]})");
    }
    const std::string reference = "<w:footnoteReference w:id=\"" + id + "\"/>";
    // Makes sure the file really has the reference in exactly this spelling. Without this the
    // check on the saved body would pass even if the deletion had removed nothing.
    ASSERT_NE(ziptest::entry(ziptest::entriesOfFile(source), "word/document.xml")->find(reference), std::string::npos);
    call("delete_footnote", R"({"doc_id":"c","footnote_id":)" + id + "}");
    call("insert_endnote", R"({"doc_id":"c","paragraph_index":0,"text":"Added end"})");
    // Both listings are taken before the save, as the state that the reopened file is measured
    // against.
    const std::string footnotes = call("list_footnotes", R"({"doc_id":"c"})");
    const std::string endnotes = call("list_endnotes", R"({"doc_id":"c"})");
    const std::string path = dir.file("out.docx");
    call("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");

    const auto entries = ziptest::entriesOfFile(path);
    const auto body = ziptest::entry(entries, "word/document.xml");
    ASSERT_TRUE(body) << c.file;
    EXPECT_EQ(body->find(reference), std::string::npos) << c.file;
    // The notes part goes with its last note.
    const auto notes = ziptest::entry(entries, "word/footnotes.xml");
    // Either outcome is accepted: the part is gone with its last note, or it is still there for
    // other notes and no longer holds this id.
    if (notes) {
      EXPECT_EQ(notes->find("w:id=\"" + id + "\""), std::string::npos) << c.file;
    }
    call("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
    EXPECT_EQ(call("list_footnotes", R"({"doc_id":"r"})"), footnotes) << c.file;
    // A note made in memory is saved after its reference mark and a space.
    EXPECT_NE(endnotes.find("] Added end...\n"), std::string::npos) << c.file;
    // The first space belongs to the listing format, the second to the saved text: "] Added end"
    // in memory becomes "]  Added end" once read back. The footnotes compare equal above because
    // they came from a file to begin with.
    EXPECT_NE(call("list_endnotes", R"({"doc_id":"r"})").find("]  Added end...\n"), std::string::npos) << c.file;
  }
}

// A note holding tracked changes, deleted or given new text, takes the
// records of its changes along: the session lists and settles what a reading
// of the saved file finds.
TEST(NoteToolsSaveTest, ChangesInANoteGoWithItsContent) {
  VELNOR_REQUIRE_CORPUS("public");
  for (const std::string edit : {"delete_footnote", "update_footnote"}) {
    SCOPED_TRACE(edit);
    TempDir dir;
    testing::LibraryHarness h;
    const std::string source =
        velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "powertools__RP050-Deleted-Footnote.docx", dir.path);
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(source) + "}");
    // The file must list a change inside the footnotes part before the edit, or its absence
    // afterwards would prove nothing.
    ASSERT_NE(h.ok("get_revisions", R"({"doc_id":"c"})").find("in word/footnotes.xml"), std::string::npos);
    if (edit == "delete_footnote") {
      h.ok("delete_footnote", R"({"doc_id":"c","footnote_id":1})");
    } else {
      h.ok("update_footnote", R"({"doc_id":"c","footnote_id":1,"text":"New"})");
    }
    const std::string listing = h.ok("get_revisions", R"({"doc_id":"c"})");
    EXPECT_EQ(listing.find("in word/footnotes.xml"), std::string::npos) << listing;
    const std::string path = dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
    h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
    // "r" knows only what the file holds. A record left in memory for content that is gone would
    // make the two listings differ.
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"r"})"), listing);
    // Rejecting everything must give the same reply in both sessions, so the edited one has no
    // stale change left to count or settle. The two calls work on separate sessions, so the order
    // in which the arguments are evaluated does not matter.
    EXPECT_EQ(h.ok("reject_all_revisions", R"({"doc_id":"c"})"), h.ok("reject_all_revisions", R"({"doc_id":"r"})"));
  }
}

// A replacement reaching the notes shows in their listing, with tracking
// off and on, as a reading of the saved file lists them.
TEST(NoteToolsSaveTest, ReplacedTextShowsInTheNotesListing) {
  VELNOR_REQUIRE_CORPUS("public");
  // In the second case the pattern takes words in pairs: "A tachyon", "walks into" and "a bar"
  // each become #, while "Fin" has no partner and stays. The four dots are the sentence's own full
  // stop and the "..." of the listing. That literal needs its j delimiter because the pattern
  // contains a bracket followed by a quote, which would end a plain raw string early.
  const struct {
    bool tracked;
    const char* args;
    const char* listed;
  } cases[] = {
      {false, R"("find":"tachyon","replace":"X","scope":"all")",
       "Footnotes in document (2):\n[1]  A X walks into a bar....\n[2]  Fin....\n"},
      {false, R"j("find":"(\\w+) (\\w+)","replace":"#","scope":"all","regex":true)j",
       "Footnotes in document (2):\n[1]  # # #....\n[2]  Fin....\n"},
      {true, R"("find":"tachyon","replace":"X","scope":"all")",
       "Footnotes in document (2):\n[1]  A X walks into a bar....\n[2]  Fin....\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args) + (c.tracked ? ", tracked" : ""));
    TempDir dir;
    testing::LibraryHarness h;
    const std::string source =
        velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "mammoth__footnotes.docx", dir.path);
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(source) + "}");
    if (c.tracked) h.ok("enable_track_changes", R"({"doc_id":"c","author":"T"})");
    h.ok("replace_text", std::string(R"({"doc_id":"c",)") + c.args + "}");
    const std::string listing = h.ok("list_footnotes", R"({"doc_id":"c"})");
    if (!c.tracked) {
      EXPECT_EQ(listing, c.listed);
    }
    const std::string path = dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
    h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
    // Holds with tracking too: the taken-out word is still in the file as a deletion, and neither
    // listing may show it.
    EXPECT_EQ(h.ok("list_footnotes", R"({"doc_id":"r"})"), listing);
  }
}

// Text a tracked replacement took out of a note is not read back as its
// text, as a reading of the saved file reads it.
TEST(NoteToolsSaveTest, ReadBackLeavesOutWhatATrackedReplacementTookOut) {
  TempDir dir;
  testing::LibraryHarness h;
  h.ok("create_document", R"({"doc_id":"n"})");
  h.ok("insert_paragraph", R"({"doc_id":"n","text":"Target"})");
  h.ok("insert_endnote", R"({"doc_id":"n","paragraph_index":0,"text":"Old"})");
  // The update matters for the comparison at the end. A note saved as it was inserted reads back
  // with an extra leading space; one given new text does not, so the same string can be expected
  // before and after saving.
  h.ok("update_endnote", R"({"doc_id":"n","endnote_id":1,"text":"Lorem ipsum dolor"})");
  h.ok("enable_track_changes", R"({"doc_id":"n","author":"T"})");
  h.ok("replace_text", R"({"doc_id":"n","find":"ipsum","replace":"X","scope":"all"})");
  // "ipsum" is still in the note as a tracked deletion, next to the tracked insertion "X". Reading
  // back counts the insertion and leaves out the deletion, and joins the remaining pieces into one
  // run.
  EXPECT_EQ(h.ok("get_endnote", R"({"doc_id":"n","endnote_id":1})"),
            R"({"id":1,"text":"Lorem X dolor","runs":[{"text":"Lorem X dolor"}]})");
  const std::string path = dir.file("notes.docx");
  h.ok("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
  h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(h.ok("get_endnote", R"({"doc_id":"r","endnote_id":1})"),
            R"({"id":1,"text":"Lorem X dolor","runs":[{"text":"Lorem X dolor"}]})");
}

// A note made in memory, changed, saved and read again holds the new text.
TEST(NoteToolsSaveTest, UpdatedNoteIsSavedWithItsNewText) {
  TempDir dir;
  testing::LibraryHarness server;
  const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
  call("create_document", R"({"doc_id":"n"})");
  call("insert_paragraph", R"({"doc_id":"n","text":"Target"})");
  call("insert_footnote", R"({"doc_id":"n","paragraph_index":0,"text":"Kept"})");
  call("insert_footnote", R"({"doc_id":"n","paragraph_index":0,"text":"Old"})");
  // The characters <, & and > have to be escaped in the saved XML and come back as typed.
  call("update_footnote", R"({"doc_id":"n","footnote_id":2,"text":"New <&>"})");
  const std::string path = dir.file("notes.docx");
  call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
  call("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(call("get_footnote", R"({"doc_id":"r","footnote_id":2})"),
            R"({"id":2,"text":"New <&>","runs":[{"text":"New <&>"}]})");
  // Note 1 was never updated, so it is read back with the space saved after its mark and shows two
  // spaces. Note 2 was updated and shows one.
  EXPECT_EQ(call("list_footnotes", R"({"doc_id":"r"})"), "Footnotes in document (2):\n[1]  Kept...\n[2] New <&>...\n");
}

// Word numbers a note at the foot of the page by the mark its first paragraph
// starts with, and raises the numbers by their styles: a note given new text
// keeps its mark and its paragraph style, and the first note of a document
// without the note styles brings them (a document that has them keeps its own).
TEST(NoteToolsSaveTest, NotesKeepTheirMarkAndBringTheirStyles) {
  TempDir dir;
  testing::LibraryHarness server;
  const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
  const auto count = [](const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  };
  // Cuts out one note, from its opening tag up to its closing tag. It matches only a tag whose
  // single attribute is w:id, so a typed note such as a separator is not found and gives an empty
  // string, on which the searches below fail.
  const auto noteElement = [](const std::string& part, const std::string& tag, std::int64_t id) {
    const std::size_t at = part.find("<w:" + tag + " w:id=\"" + std::to_string(id) + "\">");
    return at == std::string::npos ? std::string() : part.substr(at, part.find("</w:" + tag + ">", at) - at);
  };
  call("create_document", R"({"doc_id":"n"})");
  call("insert_paragraph", R"({"doc_id":"n","text":"Target"})");
  call("insert_footnote", R"({"doc_id":"n","paragraph_index":0,"text":"Made"})");
  // A second footnote, so that the counts of one below also show that the styles are brought in
  // once and not with each note.
  call("insert_footnote", R"({"doc_id":"n","paragraph_index":0,"text":"Second"})");
  call("insert_endnote", R"({"doc_id":"n","paragraph_index":0,"text":"End"})");
  call("update_footnote", R"({"doc_id":"n","footnote_id":1,"text":"New"})");
  call("update_endnote", R"({"doc_id":"n","endnote_id":1,"text":"Changed end"})");
  const std::string path = dir.file("made.docx");
  call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
  const auto entries = ziptest::entriesOfFile(path);
  const std::string styles = *ziptest::entry(entries, "word/styles.xml");
  for (const char* style : {"FootnoteReference", "EndnoteReference"}) {
    const std::string tag = std::string("w:styleId=\"") + style + "\"";
    EXPECT_EQ(count(styles, tag), 1U) << style;
    // Narrows the part to this one style's definition, up to its closing tag, so that a
    // superscript in some other style cannot satisfy the check.
    const std::string defined = styles.substr(styles.find(tag), styles.find("</w:style>", styles.find(tag)) - styles.find(tag));
    EXPECT_NE(defined.find("<w:vertAlign w:val=\"superscript\"/>"), std::string::npos) << defined;
  }
  for (const char* style : {"FootnoteText", "EndnoteText"}) {
    EXPECT_EQ(count(styles, std::string("w:styleId=\"") + style + "\""), 1U) << style;
  }
  const struct {
    const char* part;
    const char* tag;
    const char* style;
    const char* mark;
    const char* text;
  } updated[] = {
      {"word/footnotes.xml", "footnote", "FootnoteText", "<w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/>", "New"},
      {"word/endnotes.xml", "endnote", "EndnoteText", "<w:rStyle w:val=\"EndnoteReference\"/></w:rPr><w:endnoteRef/>", "Changed end"},
  };
  // The mark piece runs from the reference style straight into the reference element, so both must
  // sit in the same run. The text is looked for in a plain <w:t>, which holds no added leading
  // space.
  for (const auto& c : updated) {
    const std::string note = noteElement(*ziptest::entry(entries, c.part), c.tag, 1);
    EXPECT_NE(note.find(std::string("<w:pStyle w:val=\"") + c.style + "\"/>"), std::string::npos) << note;
    EXPECT_NE(note.find(c.mark), std::string::npos) << note;
    EXPECT_NE(note.find(std::string("<w:t>") + c.text + "</w:t>"), std::string::npos) << note;
  }
  call("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(call("get_footnote", R"({"doc_id":"r","footnote_id":1})"), R"({"id":1,"text":"New","runs":[{"text":"New"}]})");
  EXPECT_EQ(call("get_endnote", R"({"doc_id":"r","endnote_id":1})"),
            R"({"id":1,"text":"Changed end","runs":[{"text":"Changed end"}]})");

  // A note read from Word's file keeps the mark and style it was read with;
  // the styles the file defines are not defined again.
  VELNOR_REQUIRE_CORPUS("public");
  // The corpus is asked for only at this point because everything above works on a document made
  // in the session.
  const std::string source =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "mammoth__footnotes.docx", dir.path);
  call("open_document", R"({"doc_id":"w","path":)" + testing::quoted(source) + "}");
  call("update_footnote", R"({"doc_id":"w","footnote_id":2,"text":"Replaced"})");
  // The insertion is what could bring the note styles in; the update alone would not put that to
  // the test.
  call("insert_footnote", R"({"doc_id":"w","paragraph_index":0,"text":"Added"})");
  const std::string read = dir.file("read.docx");
  call("save_document", R"({"doc_id":"w","path":)" + testing::quoted(read) + "}");
  const auto saved = ziptest::entriesOfFile(read);
  const std::string note = noteElement(*ziptest::entry(saved, "word/footnotes.xml"), "footnote", 2);
  EXPECT_NE(note.find("<w:pStyle w:val=\"FootnoteText\"/>"), std::string::npos) << note;
  EXPECT_NE(note.find("<w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/>"), std::string::npos) << note;
  // Compared byte for byte: the styles part must be neither extended nor written anew. The save
  // went to another path, so the copy still holds what was read.
  EXPECT_EQ(*ziptest::entry(saved, "word/styles.xml"), *ziptest::entry(ziptest::entriesOfFile(source), "word/styles.xml"));
}

// A notes part read from a file stays, with its separators, when its last note
// goes: the settings name the separators, and a package whose settings name
// notes it does not hold is one Word reports as damaged. A part made in the
// session still goes with its last note.
TEST(NoteToolsSaveTest, APartReadWithSeparatorsOutlivesItsLastNote) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  testing::LibraryHarness server;
  const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
  // The file holds one footnote and an endnotes part of separators alone.
  const std::string source =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "libreoffice__footnote.docx", dir.path);
  call("open_document", R"({"doc_id":"c","path":)" + testing::quoted(source) + "}");
  const std::string ids = call("list_footnotes", R"({"doc_id":"c"})");
  // The endnotes part has no real note, so this pair of calls gives it a last note to lose. The
  // new note gets id 1, since the separators use -1 and 0.
  call("insert_endnote", R"({"doc_id":"c","paragraph_index":0,"text":"Gone again"})");
  call("delete_endnote", R"({"doc_id":"c","endnote_id":1})");
  // Goes by the listing taken before any deletion and tries ids 2 and 1 only; the character after
  // the bracket is the id. If the file held a note with another id, the assertion after the loop
  // would stop the test.
  for (const auto& match : {std::string("[2]"), std::string("[1]")}) {
    if (ids.find(match) == std::string::npos) continue;
    call("delete_footnote", R"({"doc_id":"c","footnote_id":)" + match.substr(1, 1) + "}");
  }
  ASSERT_EQ(call("list_footnotes", R"({"doc_id":"c"})"), "No footnotes in document");
  const std::string path = dir.file("out.docx");
  call("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  const auto entries = ziptest::entriesOfFile(path);
  const std::string settings = *ziptest::entry(entries, "word/settings.xml");
  // The settings must still name a separator, since that is the reason the parts have to stay.
  ASSERT_NE(settings.find("<w:endnote w:id=\"-1\"/>"), std::string::npos) << settings;
  // Having the part in the zip is not enough. The document finds it through its relationship, and
  // its type is declared in [Content_Types].xml, so both entries must have stayed along with the
  // two separators.
  for (const char* part : {"footnotes", "endnotes"}) {
    SCOPED_TRACE(part);
    const auto notes = ziptest::entry(entries, std::string("word/") + part + ".xml");
    ASSERT_TRUE(notes);
    EXPECT_NE(notes->find("w:id=\"-1\""), std::string::npos) << *notes;
    EXPECT_NE(notes->find("w:id=\"0\""), std::string::npos) << *notes;
    EXPECT_NE(ziptest::entry(entries, "word/_rels/document.xml.rels")->find(std::string("Target=\"") + part + ".xml\""),
              std::string::npos);
    EXPECT_NE(ziptest::entry(entries, "[Content_Types].xml")->find(std::string("/word/") + part + ".xml"),
              std::string::npos);
  }
  call("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(call("list_endnotes", R"({"doc_id":"r"})"), call("list_endnotes", R"({"doc_id":"c"})"));

  // Made in the session: the part goes with its last note.
  call("create_document", R"({"doc_id":"n"})");
  call("insert_paragraph", R"({"doc_id":"n","text":"Target"})");
  call("insert_footnote", R"({"doc_id":"n","paragraph_index":0,"text":"Made"})");
  call("delete_footnote", R"({"doc_id":"n","footnote_id":1})");
  const std::string made = dir.file("made.docx");
  call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(made) + "}");
  // This part was never read from a file, so deleting its only note leaves nothing to keep and the
  // package is written without it.
  EXPECT_FALSE(ziptest::entry(ziptest::entriesOfFile(made), "word/footnotes.xml"));
}

// Word's continuation notice (a note typed "continuationNotice", named by the
// settings beside the separators) is no note of the text: it was listed as
// footnote 1 and could be deleted, and the saved settings then named a note
// the part no longer held.
TEST(NoteToolsSaveTest, TheContinuationNoticeIsKeptApartFromTheNotes) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  testing::LibraryHarness server;
  const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
  const std::string source = velnor::testing::corpusCopy(
      velnor::testing::corpusFolder("public") / "pandoc__table_captions_no_field.docx", dir.path);
  call("open_document", R"({"doc_id":"c","path":)" + testing::quoted(source) + "}");
  EXPECT_EQ(call("list_footnotes", R"({"doc_id":"c"})"), "No footnotes in document");
  // The notice has id 1 in the part but must not be reachable by that id. Only the refusal counts
  // here, not its wording.
  server.error("delete_footnote", R"({"doc_id":"c","footnote_id":1})");
  // A new note takes the next id past the notice.
  EXPECT_EQ(call("insert_footnote", R"({"doc_id":"c","paragraph_index":0,"text":"Added"})"),
            "Inserted footnote 2 at paragraph 0");
  // Leaves the notice as the only thing in the part, the state in which the part could wrongly be
  // dropped on saving.
  call("delete_footnote", R"({"doc_id":"c","footnote_id":2})");
  const std::string path = dir.file("out.docx");
  call("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  const auto entries = ziptest::entriesOfFile(path);
  const std::string settings = *ziptest::entry(entries, "word/settings.xml");
  // The saved settings still name id 1, so the part checked next has to hold it.
  ASSERT_NE(settings.find("<w:footnote w:id=\"1\"/>"), std::string::npos) << settings;
  const auto notes = ziptest::entry(entries, "word/footnotes.xml");
  ASSERT_TRUE(notes);
  EXPECT_NE(notes->find("w:type=\"continuationNotice\" w:id=\"1\""), std::string::npos) << *notes;
}

// A comment anchored inside a note is shown with the note alone: the note
// gone (deleted, its text replaced, its reference taken away or a tracked
// deletion of it accepted), the comment stayed listed, with its mark nowhere.
// It goes with the note; one marked elsewhere too stays.
TEST(NoteToolsSaveTest, CommentsAnchoredInANoteGoWithIt) {
  namespace pt = tessaro::packagetest;
  // The full marking of a comment as Word writes it: a range start, the text, a range end and the
  // run with the reference.
  const auto anchored = [](int id) {
    const std::string n = std::to_string(id);
    return "<w:commentRangeStart w:id=\"" + n + "\"/><w:r><w:t>Note</w:t></w:r><w:commentRangeEnd w:id=\"" + n +
           "\"/><w:r><w:commentReference w:id=\"" + n + "\"/></w:r>";
  };
  // A part with a single note, id 5, and no separators. Footnote and endnote use the same id, so a
  // tool that mixed up the kinds would take the wrong comment along.
  const auto notesPart = [&](const std::string& kind, const std::string& inner) {
    return "<w:" + kind + "s" + pt::kWordNamespaces + "><w:" + kind + " w:id=\"5\"><w:p>" + inner + "</w:p></w:" +
           kind + "></w:" + kind + "s>";
  };
  // Comment 1 in the footnote, 2 in the endnote, 3 in the footnote and marked
  // in the body too, 4 in the body alone.
  const auto body = [&](bool trackedDeletion) {
    // The tracked deletion wraps the footnote's reference alone, as revision 90; the endnote's
    // reference stays outside it. The second paragraph carries comment 4 in full and only a
    // reference mark for comment 3.
    const std::string footnote = "<w:r><w:footnoteReference w:id=\"5\"/></w:r>";
    return "<w:p><w:r><w:t>Noted</w:t></w:r>" +
           (trackedDeletion ? R"(<w:del w:id="90" w:author="A" w:date="2024-01-01T00:00:00Z">)" + footnote + "</w:del>"
                            : footnote) +
           "<w:r><w:endnoteReference w:id=\"5\"/></w:r></w:p><w:p>" + anchored(4) +
           "<w:r><w:commentReference w:id=\"3\"/></w:r></w:p>";
  };
  // Comment 1 depends on the footnote and 2 on the endnote, so deleting the footnote leaves "2 3
  // 4". Deleting the paragraph removes both references and leaves "3 4". Rejecting the tracked
  // deletion keeps the footnote, and with it all four.
  const struct {
    const char* name;
    bool trackedDeletion;
    const char* tool;
    const char* args;
    const char* listed;  // the comments' ids afterwards
  } cases[] = {
      {"delete_footnote", false, "delete_footnote", R"("footnote_id":5)", "2 3 4"},
      {"delete_endnote", false, "delete_endnote", R"("endnote_id":5)", "1 3 4"},
      {"update_footnote", false, "update_footnote", R"("footnote_id":5,"text":"New")", "2 3 4"},
      {"update_endnote", false, "update_endnote", R"("endnote_id":5,"text":"New")", "1 3 4"},
      {"delete_paragraph of the references", false, "delete_paragraph", R"("index":0)", "3 4"},
      {"a deletion of the reference accepted", true, "accept_revision", R"("revision_id":90)", "2 3 4"},
      {"every change accepted", true, "accept_all_revisions", "", "2 3 4"},
      {"a deletion of the reference rejected", true, "reject_revision", R"("revision_id":90)", "1 2 3 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the footnotes part set below, comment 3 is cut at its first run, so it has no range start
    // there, only the text, the range end and the reference.
    pt::Package package = pt::Package::minimal(body(c.trackedDeletion));
    std::string comments = std::string("<w:comments") + pt::kWordNamespaces + ">";
    for (const char* id : {"1", "2", "3", "4"}) {
      comments += std::string("<w:comment w:id=\"") + id + "\" w:author=\"A\"><w:p><w:r><w:t>Remark " + id +
                  "</w:t></w:r></w:p></w:comment>";
    }
    package.set("word/comments.xml", comments + "</w:comments>");
    package.set("word/footnotes.xml", notesPart("footnote", anchored(1) + anchored(3).substr(anchored(3).find("<w:r>"))));
    package.set("word/endnotes.xml", notesPart("endnote", anchored(2)));
    testing::SavingHarness h;
    h.open(package);
    // The comma is added only when there are further arguments; accept_all_revisions has none, and
    // a trailing comma would be invalid JSON.
    h.ok(c.tool, std::string(R"({"doc_id":"d")") + (*c.args ? "," : "") + c.args + "}");
    // Reads the ids out of the listing in its order, each from behind the five characters "[ID: "
    // up to the closing bracket, and joins them with spaces to match the table.
    const auto ids = [&](const std::string& doc) {
      const std::string listing = h.ok("list_comments", R"({"doc_id":")" + doc + "\"}");
      std::string out;
      for (std::size_t at = listing.find("[ID: "); at != std::string::npos; at = listing.find("[ID: ", at + 1)) {
        out += (out.empty() ? "" : " ") + listing.substr(at + 5, listing.find(']', at) - at - 5);
      }
      return out;
    };
    EXPECT_EQ(ids("d"), c.listed);
    const std::string saved = h.dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved) + "}");
    const auto entries = ziptest::entriesOfFile(saved);
    // Without a comments part the text is empty, and then no remark counts as saved.
    const std::string savedComments = ziptest::entry(entries, "word/comments.xml").value_or("");
    // A remark must be in the saved part exactly when its id is listed. The plain search works
    // because the ids are single digits; with an id 10, looking for 1 would match it too.
    for (const char* id : {"1", "2", "3", "4"}) {
      EXPECT_EQ(savedComments.find(std::string("Remark ") + id) != std::string::npos,
                std::string_view(c.listed).find(id) != std::string_view::npos)
          << id;
    }
    h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(saved) + "}");
    EXPECT_EQ(ids("r"), c.listed);
  }
}

}  // namespace note_tools_test
}  // namespace velnor::server
