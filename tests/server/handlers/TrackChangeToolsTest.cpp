#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/FakePackageIO.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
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

// Tracked edits made among saves and checkpoints (whose copies share the
// revision list with the session) are listed and settled with the changes
// the file holds: every edit is listed and counted, none is left after
// settling all, accepted edits stay once each, and apart from them settling
// all gives what settling the file alone gives.
TEST(TrackChangeToolsCorpusTest, EditsAmongSavesAreListedAndSettledWithTheFilesOwn) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto source = velnor::testing::corpusFolder("public") / "powertools__RA001-Tracked-Revisions-02.docx";
  constexpr int kEdits = 150;  // more than fill one chunk of the list
  const auto marker = [](int i) { return "[e" + std::to_string(i) + "]"; };
  const auto countOf = [](const std::string& listing) {
    const auto open = listing.find('(');
    return listing.starts_with("Revisions in document (") ? std::stoi(listing.substr(open + 1)) : 0;
  };
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    const std::string tool = accept ? "accept_all_revisions" : "reject_all_revisions";
    const std::string verb = accept ? "Accepted " : "Rejected ";
    testing::TempDir plainDir, editedDir;
    WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
    const auto call = [&](const std::string& name, const std::string& json) {
      const auto r = server.handleToolCall(name, Json::parse(json));
      EXPECT_FALSE(r.isError) << name << ": " << r.text;
      return r.text;
    };
    const auto settledText = [&](const std::string& doc, const std::string& path) {
      EXPECT_EQ(call("get_revisions", R"({"doc_id":")" + doc + R"("})"), "No revisions in document");
      call("save_document", R"({"doc_id":")" + doc + R"(","path":)" + testing::quoted(path) + "}");
      return call("get_text", R"({"source_path":)" + testing::quoted(path) + "}");
    };

    call("open_document", R"({"doc_id":"plain","path":)" +
                              testing::quoted(velnor::testing::corpusCopy(source, plainDir.path)) + "}");
    const int own = countOf(call("get_revisions", R"({"doc_id":"plain"})"));
    ASSERT_GT(own, 100);
    call(tool, R"({"doc_id":"plain"})");
    const std::string expected = settledText("plain", plainDir.file("settled.docx"));

    const std::string edited = velnor::testing::corpusCopy(source, editedDir.path);
    std::filesystem::permissions(edited, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    call("open_document", R"({"doc_id":"e","path":)" + testing::quoted(edited) + "}");
    call("enable_track_changes", R"({"doc_id":"e","author":"Ed"})");
    for (int i = 0; i < kEdits; ++i) {
      call("insert_text_as_revision", R"({"doc_id":"e","paragraph_index":)" + std::to_string((i * 7) % 120) +
                                          R"(,"position":0,"text":")" + marker(i) + R"("})");
      if (i % 50 == 49) call("save_document", R"({"doc_id":"e"})");
    }
    const std::string listing = call("get_revisions", R"({"doc_id":"e"})");
    // New changes are numbered above every change the file holds, so none
    // of the file's own is hidden behind a new one.
    EXPECT_EQ(countOf(listing), own + kEdits);
    for (int i = 0; i < kEdits; ++i) EXPECT_NE(listing.find("New: " + marker(i) + "\n"), std::string::npos) << i;

    const std::string reply = call(tool, R"({"doc_id":"e"})");
    EXPECT_EQ(reply, verb + std::to_string(countOf(listing)) + " revision(s)");
    std::string text = settledText("e", editedDir.file("settled.docx"));
    for (int i = 0; i < kEdits; ++i) {
      const auto at = text.find(marker(i));
      EXPECT_EQ(at != std::string::npos, accept) << marker(i);
      if (at != std::string::npos) text.erase(at, marker(i).size());
      EXPECT_EQ(text.find(marker(i)), std::string::npos) << marker(i);
    }
    // The text read back is trimmed: a marker in a leading empty paragraph
    // kept the empty paragraphs before it.
    text.erase(0, text.find_first_not_of(" \n\t"));
    EXPECT_EQ(text, expected);
  }
}

}  // namespace track_change_tools_test
}  // namespace velnor::server
