#include <gtest/gtest.h>

#include <string>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"

namespace velnor::server {
namespace track_change_tools_test {

using testing::Harness;
using namespace tessaro;

// "Hello world" with tracking on and Bob's insertion of "big " (revision 1).
WordDocument helloWithInsertion() {
  WordDocument d;
  d.appendParagraph(Paragraph("Hello world"));
  tessaro::enableTrackChanges(d, "Bob");
  insertTextAsRevision(d, "big ", 0, 6, "Bob");
  d.modifiedParts.clear();
  return d;
}

Revision record(std::int64_t id, RevisionType type, std::int64_t paragraph, std::optional<std::string> original,
                std::optional<std::string> added) {
  return Revision::make(id, type, "Ann", paragraph, std::move(original), std::move(added), {});
}

struct TrackChangeToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { reset(helloWithInsertion()); }
  void reset(WordDocument document, bool enforced = false) {
    if (h.server.sessions().contains("d")) h.server.sessions().removeSession("d");
    Session s;
    s.document = std::move(document);
    s.trackChangesEnforced = enforced;
    h.server.sessions().insert("d", std::move(s));
  }
  const Session& session() { return *h.server.sessions().find("d"); }
  std::string text() { return session().document.body.children.get()[0].asParagraph()->getText(); }
};

TEST_F(TrackChangeToolsTest, ListingThenAcceptingOrRejectingOneRevision) {
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"),
            "Revisions in document (1):\n[1] INS by Bob at paragraph 0\n    New: big \n");
  EXPECT_FALSE(session().dirty);
  EXPECT_EQ(h.ok("accept_revision", R"({"doc_id":"d","revision_id":1})"), "Accepted revision 1");
  EXPECT_EQ(text(), "Hello big world");
  EXPECT_TRUE(session().dirty);
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"), "No revisions in document");

  reset(helloWithInsertion());
  EXPECT_EQ(h.ok("reject_revision", R"({"doc_id":"d","revision_id":1})"), "Rejected revision 1");
  EXPECT_EQ(text(), "Hello world");
  EXPECT_TRUE(session().document.revisions.revisions.empty());
}

TEST_F(TrackChangeToolsTest, AllRevisionFormsReportTheRevisionsThatStay) {
  // 4 and 9 name changes held nowhere: they cannot be resolved.
  const auto withUnreachable = [] {
    WordDocument d = helloWithInsertion();
    d.revisions.revisions.push_back(record(4, RevisionType::insertion, 7, std::nullopt, "gone"));
    d.revisions.revisions.push_back(record(9, RevisionType::deletion, 8, "lost", std::nullopt));
    return d;
  };
  const std::string partial = "; Partial revision failure: 2 revision(s) failed (ids: [9, 4])";
  const struct {
    std::string tool, args, reply, text;
  } cases[] = {
      {"accept_revision", R"("all":true,"revision_id":77)", "Accepted all revisions" + partial, "Hello big world"},
      {"reject_revision", R"("all":true)", "Rejected all revisions" + partial, "Hello world"},
      {"accept_all_revisions", "", "Accepted 3 revision(s)" + partial, "Hello big world"},
      {"reject_all_revisions", "", "Rejected 3 revision(s)" + partial, "Hello world"},
  };
  for (const auto& c : cases) {
    reset(withUnreachable());
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d")" + (c.args.empty() ? "" : "," + c.args) + "}"), c.reply) << c.tool;
    EXPECT_EQ(text(), c.text) << c.tool;
    EXPECT_TRUE(session().dirty) << c.tool;
    ASSERT_EQ(session().document.revisions.revisions.size(), 2u) << c.tool;
    EXPECT_EQ(session().document.revisions.revisions[0].id, 4) << c.tool;
  }
  // Without failures the reply is the plain one.
  reset(helloWithInsertion());
  EXPECT_EQ(h.ok("accept_all_revisions", R"({"doc_id":"d"})"), "Accepted 1 revision(s)");
  EXPECT_EQ(h.ok("reject_all_revisions", R"({"doc_id":"d"})"), "Rejected 0 revision(s)");
  EXPECT_EQ(h.ok("accept_revision", R"({"doc_id":"d","all":true})"), "Accepted all revisions");
}

TEST_F(TrackChangeToolsTest, RevisionsOutsideTheBodyAreNeitherListedNorCounted) {
  WordDocument d;
  d.appendParagraph(Paragraph("body"));
  Revision inHeader = record(5, RevisionType::insertion, 0, std::nullopt, "head");
  inHeader.source = RevisionSource::header("missing");
  d.revisions.revisions.push_back(inHeader);
  reset(std::move(d));
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"), "No revisions in document");
  EXPECT_EQ(h.ok("accept_all_revisions", R"({"doc_id":"d"})"),
            "Accepted 0 revision(s); Partial revision failure: 1 revision(s) failed (ids: [5])");
  EXPECT_EQ(h.error("accept_revision", R"({"doc_id":"d","revision_id":5})"), "Error: Revision with id 5 not found");
}

TEST_F(TrackChangeToolsTest, ListingShowsEveryTypeAndElidesOnlyWhenAsked) {
  // Decomposed "é": two scalars, one character, so the cut counts characters.
  std::string e5000, e5001;
  for (int i = 0; i < 5000; ++i) e5000 += "e\xCC\x81";
  e5001 = e5000 + "x";
  WordDocument d;
  d.appendParagraph(Paragraph("p"));
  auto& list = d.revisions.revisions;
  list.push_back(record(1, RevisionType::deletion, 0, e5001, std::nullopt));
  list.push_back(record(2, RevisionType::moveFrom, 0, e5000, "line\nbreak"));
  list.push_back(record(3, RevisionType::moveTo, 1, std::nullopt, std::nullopt));
  list.push_back(record(4, RevisionType::formatChange, 2, std::nullopt, std::nullopt));
  list.push_back(record(5, RevisionType::formatting, 3, std::nullopt, std::nullopt));
  list.push_back(record(6, RevisionType::paragraphChange, 4, std::nullopt, std::nullopt));
  reset(std::move(d));
  std::string e30;
  for (int i = 0; i < 30; ++i) e30 += "e\xCC\x81";
  const std::string tail = "[3] MOVETO by Ann at paragraph 1\n[4] RPRCHANGE by Ann at paragraph 2\n"
                           "[5] RPRCHANGE2 by Ann at paragraph 3\n[6] PPRCHANGE by Ann at paragraph 4\n";
  const std::string head = "Revisions in document (6):\n[1] DEL by Ann at paragraph 0\n    Original: ";
  const std::string second = "\n[2] MOVEFROM by Ann at paragraph 0\n    Original: " + e5000 + "\n    New: line\nbreak\n";
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("summarize":true)", head + e30 + " [...] " + e30.substr(3) + "x" + second + tail},
      {R"("summarize":false)", head + e5001 + second + tail},
      {R"("summarize":"true")", head + e5001 + second + tail},
      {"", head + e5001 + second + tail},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d")" + (c.args.empty() ? "" : "," + c.args) + "}"), c.reply)
        << c.args;
  }
}

TEST_F(TrackChangeToolsTest, RetiredFullTextIsRefusedBeforeAnythingElse) {
  const std::string refusal =
      "Error: Invalid parameter 'full_text': removed in this release; use 'summarize' (inverted default \xE2\x80\x94 "
      "pass summarize: true to enable elision; omit for complete text)";
  for (const char* args : {R"({"doc_id":"nope","full_text":false})", R"({"full_text":null})",
                           R"({"source_path":"/no/such.docx","full_text":true,"summarize":true})",
                           R"({"doc_id":"d","full_text":"yes"})"}) {
    EXPECT_EQ(h.error("get_revisions", args), refusal) << args;
  }
}

TEST_F(TrackChangeToolsTest, RefusalsLeaveTheSessionAsItWas) {
  const struct {
    std::string tool, args, error;
  } cases[] = {
      {"accept_revision", R"({"doc_id":"d","revision_id":7})", "Error: Revision with id 7 not found"},
      {"reject_revision", R"({"doc_id":"d","revision_id":7,"all":false})", "Error: Revision with id 7 not found"},
      {"accept_revision", R"({"doc_id":"d","revision_id":"1"})", "Error: Missing required parameter: revision_id"},
      {"accept_revision", R"({"doc_id":"d","revision_id":1.0})", "Error: Missing required parameter: revision_id"},
      {"accept_revision", R"({"doc_id":"d","revision_id":18446744073709551617})",
       "Error: Missing required parameter: revision_id"},
      {"reject_revision", R"({"doc_id":"d","revision_id":9223372036854775807})",
       "Error: Revision with id 9223372036854775807 not found"},
      {"accept_all_revisions", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"enable_track_changes", R"({"author":"A"})", "Error: Missing required parameter: doc_id"},
      {"disable_track_changes", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"get_revisions", R"({})", "Error: Missing required parameter: source_path or doc_id"},
  };
  const WordDocument before = session().document;
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, c.args), c.error) << c.tool << c.args;
    EXPECT_TRUE(session().document == before) << c.tool << c.args;
    EXPECT_FALSE(session().dirty) << c.tool << c.args;
    EXPECT_TRUE(session().document.modifiedParts.empty()) << c.tool << c.args;
    EXPECT_EQ(session().trackChangesEnforced, false) << c.tool << c.args;
  }
  // A string "true" is no boolean: the revision id is used.
  EXPECT_EQ(h.ok("accept_revision", R"({"doc_id":"d","revision_id":1,"all":"true"})"), "Accepted revision 1");
}

TEST_F(TrackChangeToolsTest, DisablingKeepsLaterEditsUntracked) {
  WordDocument d;
  d.appendParagraph(Paragraph("p"));
  tessaro::enableTrackChanges(d, "VelnorWordMCP");
  reset(std::move(d), true);
  const struct {
    std::string args, reply, author;
  } authors[] = {
      {"", "Track changes enabled for 'Unknown'", "Unknown"},
      {R"(,"author":5)", "Track changes enabled for 'Unknown'", "Unknown"},
      {R"(,"author":"")", "Track changes enabled for ''", ""},
      {R"(,"author":"Bob")", "Track changes enabled for 'Bob'", "Bob"},
  };
  for (const auto& c : authors) {
    EXPECT_EQ(h.ok("enable_track_changes", R"({"doc_id":"d")" + c.args + "}"), c.reply);
    EXPECT_EQ(session().document.revisions.settings.author, c.author);
    EXPECT_TRUE(session().document.revisions.settings.enabled);
  }
  EXPECT_EQ(h.ok("disable_track_changes", R"({"doc_id":"d"})"), "Track changes disabled");
  EXPECT_FALSE(session().document.revisions.settings.enabled);
  EXPECT_EQ(session().trackChangesEnforced, false);
  EXPECT_TRUE(session().document.modifiedParts.contains("word/settings.xml"));
  // Later edits store the document without switching tracking back on.
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"more"})");
  h.ok("accept_all_revisions", R"({"doc_id":"d"})");
  EXPECT_FALSE(session().document.revisions.settings.enabled);
  h.ok("enable_track_changes", R"({"doc_id":"d"})");
  EXPECT_TRUE(session().document.revisions.settings.enabled);
}

TEST_F(TrackChangeToolsTest, EnforcedSessionsTurnTrackingBackOnAfterAReview) {
  WordDocument d = helloWithInsertion();
  d.revisions.settings.enabled = false;
  reset(std::move(d), true);
  h.ok("accept_all_revisions", R"({"doc_id":"d"})");
  EXPECT_TRUE(session().document.revisions.settings.enabled);
  EXPECT_EQ(session().document.revisions.settings.author, "VelnorWordMCP");
}

}  // namespace track_change_tools_test
}  // namespace velnor::server
