/*
 * Exercises the server tools that insert, delete and move text as tracked revisions, checking both
 * the reply and the state the call leaves behind. The fixture stores a small document under the id
 * "d"; a test calls a tool by name with JSON arguments, then reads the session back for its runs,
 * revision list, XML or dirty flag. Replies are compared whole, so their wording and the ids in
 * them are part of what is checked. Tests that loop over a table of cases call open() for each
 * one, since an earlier edit would shift the offsets and use up ids.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"

namespace velnor::server {
namespace tracked_edit_tools_test {

using testing::Harness;
using namespace tessaro;

// Body: [0] "Hello " + bold "world", table, [1] "e\u0301👍🏽x".
WordDocument sampleDocument(bool tracking, const std::string& trackingAuthor) {
  WordDocument d;
  RunProperties bold;
  bold.bold = true;
  d.appendParagraph(Paragraph({Run("Hello ", {}), Run("world", bold)}, {}));
  // The table sits between the paragraphs so that paragraph indices differ from body positions:
  // the last paragraph is the third body child but paragraph 1. The paragraph inside the cell is
  // not counted either, which is why index 2 is refused in the tests below.
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("cell"))};
  table.rows.push_back(TableRow({cell}, {}));
  d.body.children.push_back(BodyChild::table(table));
  // Twelve bytes and five code points, but three characters: e with its accent, the thumb with its
  // skin tone, and x. Position 3 is therefore the end of the paragraph and 4 is out of range. The
  // final x is no hex digit, so it ends the \xBD escape; a letter from a to f there would be read
  // as part of it.
  d.appendParagraph(Paragraph("e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx"));
  d.revisions.settings.enabled = tracking;
  d.revisions.settings.author = trackingAuthor;
  // Starting with an empty set means that finding word/document.xml in it later is the work of the
  // tool call, not of building the sample.
  d.modifiedParts.clear();
  return d;
}

struct TrackedEditToolsTest : ::testing::Test {
  Harness h;
  // Replaces the session "d" with a fresh one, so references obtained from session(), paragraph()
  // or lastRevision() must not be kept across a call.
  void open(bool tracking = true, const std::string& trackingAuthor = "") {
    h.server.sessions().removeSession("d");
    Session s;
    s.document = sampleDocument(tracking, trackingAuthor);
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  void SetUp() override { open(); }
  const Session& session() { return *h.server.sessions().find("d"); }
  const Paragraph& paragraph(std::size_t i) { return *session().document.getParagraphs().at(i); }
  // Needs at least one recorded revision, and the sample starts with none, so call it only after
  // an edit has succeeded.
  const Revision& lastRevision() { return session().document.revisions.revisions.get().back(); }
  // The runs' texts, each marked with its revision id when it has one.
  std::string runs(std::size_t i) {
    std::string out;
    for (const tessaro::Run* run : paragraph(i).runs()) {
      out += "[" + run->text + (run->revisionId ? "#" + std::to_string(*run->revisionId) : "") + "]";
    }
    return out;
  }
};

TEST_F(TrackedEditToolsTest, InsertionsSplitRunsAtCharacterOffsets) {
  const struct {
    // The args are the inside of a JSON object without a leading comma, as the doc_id prefix
    // already ends in one. An empty runs0 or runs1 means that paragraph is not compared.
    std::string args, reply, runs0, runs1;
  } cases[] = {
      {R"("paragraph_index":0,"position":11,"text":"!")", "Inserted text as revision id 1",
       "[Hello ][world][!#1]", ""},
      {R"("paragraph_index":0,"position":0,"text":">")", "Inserted text as revision id 1",
       "[>#1][Hello ][world]", ""},
      {R"("paragraph_index":0,"position":8,"text":"-")", "Inserted text as revision id 1",
       "[Hello ][wo][-#1][rld]", ""},
      // Index 1 is the paragraph after the table; offsets count whole characters.
      {R"("paragraph_index":1,"position":2,"text":"+")", "Inserted text as revision id 1", "",
       "[e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD][+#1][x]"},
  };
  for (const auto& c : cases) {
    open();
    EXPECT_EQ(h.ok("insert_text_as_revision", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    if (!c.runs0.empty()) {
      EXPECT_EQ(runs(0), c.runs0) << c.args;
    }
    if (!c.runs1.empty()) {
      EXPECT_EQ(runs(1), c.runs1) << c.args;
    }
    EXPECT_EQ(lastRevision().type, RevisionType::insertion);
    EXPECT_TRUE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.count("word/document.xml"));
  }
  // Relies on the session left by the last case, the one that inserts into paragraph 1; a case for
  // paragraph 0 added after it would break this check.
  EXPECT_NE(paragraph(1).toXML().find("<w:ins "), std::string::npos);
}

TEST_F(TrackedEditToolsTest, DeletionAndMoveMarkTheirRangesAndWriteTheirWrappers) {
  EXPECT_EQ(h.ok("delete_text_as_revision", R"({"doc_id":"d","paragraph_index":0,"start":3,"end":8})"),
            "Deleted text as revision id 1");
  // Characters 3 to 8 cover "lo " and "wo", which lie in a plain and a bold run. The range stays
  // two runs so that the formatting survives, and both carry the one revision id.
  EXPECT_EQ(runs(0), "[Hel][lo #1][wo#1][rld]");
  EXPECT_NE(paragraph(0).toXML().find("<w:delText"), std::string::npos);

  // Offsets count the text shown: "Helrld" after the deletion, so "ld" is 4 to 6.
  EXPECT_EQ(h.ok("move_text_as_revision", R"({"doc_id":"d","from_paragraph_index":0,"from_start":4,"from_end":6,
                                              "to_paragraph_index":1,"to_position":3})"),
            "Moved text as revisions: from_id=2 to_id=3");
  EXPECT_EQ(runs(0), "[Hel][lo #1][wo#1][r][ld#2]");
  // Position 3 is the end of this paragraph, so the moved text follows the existing run without
  // splitting it.
  EXPECT_EQ(runs(1), "[e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx][ld#3]");
  EXPECT_NE(paragraph(0).toXML().find("<w:moveFrom "), std::string::npos);
  EXPECT_NE(paragraph(1).toXML().find("<w:moveTo "), std::string::npos);
  const auto& revisions = session().document.revisions.revisions.get();
  // Stops the test here on a mismatch, because the lines below index into the list. One deletion
  // and the two halves of the move make three.
  ASSERT_EQ(revisions.size(), 3u);
  EXPECT_EQ(revisions[1].type, RevisionType::moveFrom);
  EXPECT_EQ(revisions[2].type, RevisionType::moveTo);
}

// Covers calls made with tracking off, indices out of range and arguments that are absent or of
// the wrong kind. A position given as a string, a fraction or 18446744073709551615, which exceeds
// a signed 64-bit integer, gets the same reply as one left out. For a bad delete range the reply
// names the end: start 5 with end 2 reports 2.
TEST_F(TrackedEditToolsTest, RefusalsLeaveTheSessionAsItWas) {
  const struct {
    bool tracking;
    std::string tool, args, reply;
  } cases[] = {
      {false, "insert_text_as_revision", R"("paragraph_index":0,"position":0,"text":"x")",
       "Error: track_changes_not_enabled \u2014 call enable_track_changes first"},
      {false, "delete_text_as_revision", R"("paragraph_index":0,"start":0,"end":1)",
       "Error: track_changes_not_enabled \u2014 call enable_track_changes first"},
      {false, "move_text_as_revision",
       R"("from_paragraph_index":0,"from_start":0,"from_end":1,"to_paragraph_index":1,"to_position":0)",
       "Error: track_changes_not_enabled \u2014 call enable_track_changes first"},
      {true, "insert_text_as_revision", R"("paragraph_index":0,"position":12,"text":"x")", "Error: Invalid index: 12"},
      {true, "insert_text_as_revision", R"("paragraph_index":1,"position":4,"text":"x")", "Error: Invalid index: 4"},
      {true, "insert_text_as_revision", R"("paragraph_index":2,"position":0,"text":"x")", "Error: Invalid index: 2"},
      {true, "insert_text_as_revision", R"("paragraph_index":0,"position":"2","text":"x")",
       "Error: Missing required parameter: position"},
      {true, "insert_text_as_revision", R"("paragraph_index":0,"position":2.5,"text":"x")",
       "Error: Missing required parameter: position"},
      {true, "insert_text_as_revision", R"("paragraph_index":0,"position":18446744073709551615,"text":"x")",
       "Error: Missing required parameter: position"},
      {true, "insert_text_as_revision", R"("paragraph_index":0,"position":1)",
       "Error: Missing required parameter: text"},
      {true, "delete_text_as_revision", R"("paragraph_index":0,"start":5,"end":2)", "Error: Invalid index: 2"},
      {true, "delete_text_as_revision", R"("paragraph_index":0,"start":-1,"end":2)", "Error: Invalid index: 2"},
      {true, "delete_text_as_revision", R"("paragraph_index":0,"start":0)", "Error: Missing required parameter: end"},
      // The same paragraph twice is refused before the indices are looked at.
      {true, "move_text_as_revision",
       R"("from_paragraph_index":9,"from_start":0,"from_end":1,"to_paragraph_index":9,"to_position":0)",
       "Error: Invalid parameter 'toParagraph': single-paragraph move is out of scope; use delete + insert instead"},
      {true, "move_text_as_revision",
       R"("from_paragraph_index":0,"from_start":0,"from_end":1,"to_paragraph_index":5,"to_position":0)",
       "Error: Invalid index: 5"},
      {true, "move_text_as_revision",
       R"("from_paragraph_index":0,"from_start":0,"from_end":1,"to_paragraph_index":1,"to_position":4)",
       "Error: Invalid index: 4"},
      {true, "move_text_as_revision", R"("from_paragraph_index":0,"from_start":0,"from_end":1,"to_position":0)",
       "Error: Missing required parameter: to_paragraph_index"},
  };
  for (const auto& c : cases) {
    open(c.tracking);
    // A full copy, not a reference, so that the comparison after the call would reveal a partly
    // applied edit.
    const WordDocument before = session().document;
    EXPECT_EQ(h.error(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.tool << " " << c.args;
    EXPECT_FALSE(session().dirty) << c.args;
    EXPECT_EQ(session().document, before) << c.args;
  }
  EXPECT_EQ(h.error("delete_text_as_revision", R"({"doc_id":"nope","paragraph_index":0,"start":0,"end":1})"),
            "Error: Document not found: nope");
  // The arguments are built as a JSON value rather than parsed from text, which lets the byte
  // 0xFF, never valid in UTF-8, reach the tool. The session from the last case has tracking on, so
  // the refusal comes from the text alone.
  auto bad = h.server.handleToolCall(
      "insert_text_as_revision", Json{{"doc_id", "d"}, {"paragraph_index", 0}, {"position", 0}, {"text", "\xFF"}});
  EXPECT_TRUE(bad.isError);
  EXPECT_EQ(bad.text, "Error: Invalid parameter 'text': not valid UTF-8 text");
  EXPECT_FALSE(session().dirty);
}

// An author that is empty or not a string falls back to the tracking author, and to "Unknown" when
// that is empty too. A date without a time, or with fractional seconds, is replaced by the current
// time.
TEST_F(TrackedEditToolsTest, AuthorAndDateOfTheRevision) {
  using namespace std::chrono;
  // In UTC, so 11:30 at offset +01:00 in the last case is this same instant.
  const auto given = sys_days{year{2024} / 1 / 15} + hours{10} + minutes{30};
  const struct {
    // Unlike the args in the other tables, extra is appended after the last member and so starts
    // with its own comma.
    std::string trackingAuthor, extra, author;
    bool dateAsGiven;
  } cases[] = {
      {"Tracker", R"(,"author":"Ann","date":"2024-01-15T10:30:00Z")", "Ann", true},
      {"Tracker", R"(,"author":"","date":"2024-01-15")", "Tracker", false},
      {"", R"(,"date":"2024-01-15T10:30:00.250Z")", "Unknown", false},
      {"", R"(,"author":7,"date":"2024-01-15T11:30:00+01:00")", "Unknown", true},
  };
  for (const auto& c : cases) {
    open(true, c.trackingAuthor);
    const auto before = system_clock::now();
    h.ok("insert_text_as_revision", R"({"doc_id":"d","paragraph_index":0,"position":0,"text":"x")" + c.extra + "}");
    EXPECT_EQ(lastRevision().author, c.author) << c.extra;
    if (c.dateAsGiven) {
      EXPECT_EQ(lastRevision().date, given) << c.extra;
    } else {
      // The second of slack allows for a date cut to whole seconds. The dates in the arguments lie
      // in January 2024, far below this bound, so one that was used after all would fail here.
      EXPECT_GE(lastRevision().date, before - seconds{1}) << c.extra;
    }
  }
}

TEST_F(TrackedEditToolsTest, NewIdsFollowTheLargestExistingOne) {
  WordDocument document = sampleDocument(true, "");
  // The list holds a single revision with id 7 and no run in the body refers to it. A next id
  // taken from the number of revisions would be 2, and one taken from the runs would be 1; the
  // expected 8 shows that the largest listed id counts.
  document.revisions.revisions.push_back(
      Revision::make(7, RevisionType::insertion, "old", 0, std::nullopt, "x", std::chrono::system_clock::now()));
  h.server.sessions().removeSession("d");
  Session s;
  s.document = document;
  s.trackChangesEnforced = false;
  h.server.sessions().insert("d", std::move(s));
  EXPECT_EQ(h.ok("insert_text_as_revision", R"({"doc_id":"d","paragraph_index":1,"position":0,"text":"a"})"),
            "Inserted text as revision id 8");
  EXPECT_EQ(h.ok("move_text_as_revision", R"({"doc_id":"d","from_paragraph_index":1,"from_start":0,"from_end":1,
                                              "to_paragraph_index":0,"to_position":0})"),
            "Moved text as revisions: from_id=9 to_id=10");
}

}  // namespace tracked_edit_tools_test
}  // namespace velnor::server
