#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace comment_tools_test {

using testing::Harness;
using testing::quoted;
using namespace tessaro;

constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();

// Body: [0] "Alpha", [1] a table, [2] "Beta".
WordDocument alphaBeta() {
  WordDocument d;
  d.appendParagraph(Paragraph("Alpha"));
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("in table"))};
  table.rows.push_back(TableRow({cell}, {}));
  d.body.children.push_back(BodyChild::table(table));
  d.appendParagraph(Paragraph("Beta"));
  d.modifiedParts.clear();
  return d;
}

Comment storedComment(std::int64_t id, std::string author, std::string text, std::optional<std::int64_t> parent) {
  Comment c;
  c.id = id;
  c.author = std::move(author);
  c.text = std::move(text);
  c.parentId = parent;
  c.paragraphIndex = parent ? -1 : 0;
  return c;
}

struct CommentToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { reset(alphaBeta()); }
  void reset(WordDocument document) {
    if (h.server.sessions().contains("d")) h.server.sessions().removeSession("d");
    Session s;
    s.document = std::move(document);
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  const Session& session() { return *h.server.sessions().find("d"); }
  const std::vector<Comment>& comments() { return session().document.comments->comments; }
};

TEST_F(CommentToolsTest, CommentReplyResolveAndThreadReplies) {
  EXPECT_EQ(h.ok("insert_comment", R"({"doc_id":"d","text":"Fix \"this\"","author":"Ann","paragraph_index":1})"),
            "Inserted comment with id 1 by 'Ann'");
  // paragraph_index counts paragraphs only: 1 is "Beta", past the table.
  EXPECT_EQ(comments().at(0).paragraphIndex, 1);
  EXPECT_NE(session().document.body.children.get()[2].asParagraph()->toXML().find("commentRangeStart"),
            std::string::npos);
  EXPECT_EQ(h.ok("reply_to_comment", R"({"doc_id":"d","comment_id":1,"reply_text":"Done"})"),
            "Added reply to comment 1 by User (reply ID: 2)");
  EXPECT_EQ(h.ok("resolve_comment", R"({"doc_id":"d","comment_id":1})"), "Comment 1 resolved");
  EXPECT_EQ(h.ok("get_comment_thread", R"({"doc_id":"d","root_comment_id":1})"),
            R"({"comment_id":1,"author":"Ann","text":"Fix \"this\"","replies":[{"comment_id":2,"author":"User","text":"Done","replies":[]}]})");
  const std::string threads = h.ok("list_comment_threads", R"({"doc_id":"d"})");
  EXPECT_TRUE(std::regex_match(threads, std::regex(R"(\[\{"root_comment_id":1,"replies":\[2\],"resolved":true,"durable_id":"[0-9A-F]{8}"\}\])")))
      << threads;
  EXPECT_EQ(h.ok("sync_extended_comments", R"({"doc_id":"d"})"),
            R"({"added_extended":0,"added_ids":0,"removed_orphans":0,"typed_comment_count":2})");
  EXPECT_EQ(session().document.modifiedParts,
            (std::set<std::string>{"word/comments.xml", "word/commentsExtended.xml", "word/document.xml"}));
}

TEST_F(CommentToolsTest, UpdateKeepsRepliesAndDeleteTakesThemAlong) {
  h.ok("insert_comment", R"({"doc_id":"d","text":"one","author":"Ann","paragraph_index":0})");
  h.ok("reply_to_comment", R"({"doc_id":"d","comment_id":1,"reply_text":"r","author":"Bob"})");
  h.ok("reply_to_comment", R"({"doc_id":"d","comment_id":2,"reply_text":"rr","author":"Cy"})");
  h.ok("insert_comment", R"({"doc_id":"d","text":"two","author":"Dee","paragraph_index":0})");
  h.ok("reply_to_comment", R"({"doc_id":"d","comment_id":4,"reply_text":"r4"})");
  EXPECT_EQ(h.ok("update_comment", R"({"doc_id":"d","comment_id":1,"text":"changed"})"), "Updated comment 1");
  EXPECT_EQ(comments().at(0).text, "changed");
  EXPECT_EQ(comments().at(0).author, "Ann");
  EXPECT_EQ(comments().size(), 5u);
  const auto paragraph = [&] { return session().document.body.children.get()[0].asParagraph()->toXML(); };
  // Deleting a reply takes its own reply along and leaves its parent.
  EXPECT_EQ(h.ok("delete_comment", R"({"doc_id":"d","comment_id":2})"), "Deleted comment 2");
  ASSERT_EQ(comments().size(), 3u);
  EXPECT_EQ(h.ok("list_comment_threads", R"({"doc_id":"d"})").find(R"("replies":[2)"), std::string::npos);
  // Deleting a root removes the whole thread, anchors and all; the other
  // thread stays anchored.
  EXPECT_EQ(h.ok("delete_comment", R"({"doc_id":"d","comment_id":1})"), "Deleted comment 1");
  ASSERT_EQ(comments().size(), 2u);
  EXPECT_EQ(comments()[0].id, 4);
  EXPECT_EQ(comments()[1].parentId, 4);
  for (const std::string id : {"1", "2", "3"}) {
    EXPECT_EQ(paragraph().find("w:id=\"" + id + "\""), std::string::npos) << id << paragraph();
  }
  for (const std::string id : {"4", "5"}) {
    EXPECT_NE(paragraph().find("<w:commentReference w:id=\"" + id + "\"/>"), std::string::npos) << id << paragraph();
  }
  EXPECT_EQ(h.error("get_comment_thread", R"({"doc_id":"d","root_comment_id":1})"),
            "Error: root_comment_id not found: 1");
  const std::string listing = h.ok("list_comments", R"({"doc_id":"d"})");
  EXPECT_TRUE(listing.starts_with("Comments (2):\n- [ID: 4] Dee (")) << listing;
  // The reply stands beside its parent's marks, so it is listed at its
  // parent's paragraph, as a reading of the saved file finds it.
  EXPECT_TRUE(listing.ends_with("): \"r4\" (para 0)\n")) << listing;
}

// A reply read from a file whose parent is gone is no root and no one's reply.
TEST_F(CommentToolsTest, AnOrphanedReplyIsInNoThread) {
  WordDocument document = alphaBeta();
  document.comments.edit().comments.push_back(storedComment(2, "Bob", "r", 1));
  reset(std::move(document));
  EXPECT_EQ(h.ok("list_comment_threads", R"({"doc_id":"d"})"), "[]");
  EXPECT_EQ(h.error("get_comment_thread", R"({"doc_id":"d","root_comment_id":1})"),
            "Error: root_comment_id not found: 1");
}

TEST_F(CommentToolsTest, ListingShowsDatesInUtcAndTextsUnescaped) {
  EXPECT_EQ(h.ok("list_comments", R"({"doc_id":"d"})"), "No comments in document");
  WordDocument document = alphaBeta();
  Comment c = storedComment(41, "A \"q\"", "line\nbreak", std::nullopt);
  c.date = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3} + std::chrono::minutes{4} +
           std::chrono::seconds{59};
  document.comments.edit().comments.push_back(c);
  reset(std::move(document));
  // No mark in the body names it: no paragraph, as a reading of the saved
  // file finds it.
  EXPECT_EQ(h.ok("list_comments", R"({"doc_id":"d"})"),
            "Comments (1):\n- [ID: 41] A \"q\" (2026-01-02 03:04): \"line\nbreak\" (para -1)\n");
  EXPECT_FALSE(session().dirty);
  // The next id follows the largest.
  EXPECT_EQ(h.ok("insert_comment", R"({"doc_id":"d","text":"t","author":"","paragraph_index":0})"),
            "Inserted comment with id 42 by ''");
}

TEST_F(CommentToolsTest, ReplyKeysWorkUnderBothSpellings) {
  h.ok("insert_comment", R"({"doc_id":"d","text":"root","author":"Ann","paragraph_index":0})");
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("comment_id":1,"reply_text":"a")", "Added reply to comment 1 by User (reply ID: 2)"},
      {R"("parent_comment_id":1,"text":"b")", "Added reply to comment 1 by User (reply ID: 3)"},
      {R"("parent_comment_id":3,"reply_text":"c","author":"Cy")", "Added reply to comment 3 by Cy (reply ID: 4)"},
      {R"("comment_id":1,"text":"d","author":7)", "Added reply to comment 1 by User (reply ID: 5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("reply_to_comment", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
  }
  EXPECT_EQ(comments().back().text, "d");
  EXPECT_EQ(comments()[3].parentId, 3);
  // One level below the comment asked for: reply 4 hangs under 3, not 1.
  EXPECT_TRUE(h.ok("list_comment_threads", R"({"doc_id":"d"})").starts_with(R"([{"root_comment_id":1,"replies":[2,3,5],)"));
  EXPECT_EQ(h.ok("get_comment_thread", R"({"doc_id":"d","root_comment_id":3})"),
            R"({"comment_id":3,"author":"User","text":"b","replies":[{"comment_id":4,"author":"Cy","text":"c","replies":[]}]})");
}

TEST_F(CommentToolsTest, ResolveFollowsTheRequestedFlag) {
  h.ok("insert_comment", R"({"doc_id":"d","text":"root","author":"Ann","paragraph_index":0})");
  h.ok("reply_to_comment", R"({"doc_id":"d","comment_id":1,"reply_text":"r"})");
  const struct {
    std::string args, reply;
    bool rootDone, replyDone;
  } cases[] = {
      {R"("comment_id":1)", "Comment 1 resolved", true, false},
      {R"("comment_id":1)", "Comment 1 resolved", true, false},
      {R"("comment_id":1,"resolved":false)", "Comment 1 reopened", false, false},
      {R"("comment_id":1,"resolved":"false")", "Comment 1 resolved", true, false},
      {R"("comment_id":2,"resolved":true)", "Comment 2 resolved", true, true},
      {R"("comment_id":1,"resolved":false)", "Comment 1 reopened", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("resolve_comment", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(comments()[0].done, c.rootDone) << c.args;
    EXPECT_EQ(comments()[1].done, c.replyDone) << c.args;
  }
  // A resolved reply leaves its thread open.
  EXPECT_NE(h.ok("list_comment_threads", R"({"doc_id":"d"})").find(R"("resolved":false)"), std::string::npos);
}

TEST_F(CommentToolsTest, ThreadJsonStaysValidWithControlCharacters) {
  WordDocument document = alphaBeta();
  auto& list = document.comments.edit().comments;
  list.push_back(storedComment(1, "Tab\there", "q\" b\\ n\n r\r c\x01 e\x1F \xC3\xA9", std::nullopt));
  list.push_back(storedComment(2, "B", "\x02", 1));
  reset(std::move(document));
  const std::string thread = h.ok("get_comment_thread", R"({"doc_id":"d","root_comment_id":1})");
  EXPECT_EQ(thread,
            "{\"comment_id\":1,\"author\":\"Tab\\there\",\"text\":\"q\\\" b\\\\ n\\n r\\r c\\u0001 e\\u001f \xC3\xA9\","
            "\"replies\":[{\"comment_id\":2,\"author\":\"B\",\"text\":\"\\u0002\",\"replies\":[]}]}");
  const Json parsed = Json::parse(thread);
  EXPECT_EQ(parsed["text"], "q\" b\\ n\n r\r c\x01 e\x1F \xC3\xA9");
  // A comment read without a paragraph id has a null durable id.
  EXPECT_EQ(h.ok("list_comment_threads", R"({"doc_id":"d"})"),
            R"([{"root_comment_id":1,"replies":[2],"resolved":false,"durable_id":null}])");
}

TEST_F(CommentToolsTest, RefusalsLeaveTheSessionAsItWas) {
  WordDocument document = alphaBeta();
  document.comments.edit().comments.push_back(storedComment(kMaxId, "Max", "at the limit", std::nullopt));
  reset(std::move(document));
  const struct {
    std::string tool, args, error;
  } cases[] = {
      // Argument checks before the lookup, and after it for reply and resolve.
      {"insert_comment", R"({"doc_id":"x","text":"t","author":"a"})", "Error: Missing required parameter: paragraph_index"},
      {"insert_comment", R"({"doc_id":"d","text":"t","paragraph_index":0})", "Error: Missing required parameter: author"},
      {"insert_comment", R"({"doc_id":"d","text":"t","author":"a","paragraph_index":1.0})",
       "Error: Missing required parameter: paragraph_index"},
      {"update_comment", R"({"doc_id":"x","text":"t"})", "Error: Missing required parameter: comment_id"},
      {"delete_comment", R"({"doc_id":"x"})", "Error: Missing required parameter: comment_id"},
      {"reply_to_comment", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"resolve_comment", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"reply_to_comment", R"({"doc_id":"d","reply_text":"t"})", "Error: Missing required parameter: parent_comment_id"},
      {"resolve_comment", R"({"doc_id":"d","comment_id":"1"})", "Error: Missing required parameter: comment_id"},
      {"insert_comment", R"({"doc_id":"d","text":"t","author":"a","paragraph_index":2})",
       "Error: Invalid paragraph index: 2"},
      {"insert_comment", R"({"doc_id":"d","text":"t","author":"a","paragraph_index":-1})",
       "Error: Invalid paragraph index: -1"},
      {"update_comment", R"({"doc_id":"d","comment_id":5,"text":"t"})", "Error: Comment with id 5 not found"},
      {"delete_comment", R"({"doc_id":"d","comment_id":5})", "Error: Comment with id 5 not found"},
      {"resolve_comment", R"({"doc_id":"d","comment_id":5})", "Error: Comment with id 5 not found"},
      {"reply_to_comment", R"({"doc_id":"d","comment_id":5,"reply_text":"t"})",
       "Error: Invalid parameter 'comment_id': Comment with ID 5 not found"},
      // No id past the 64-bit limit: neither a wrapped new one nor a wrapped argument.
      {"insert_comment", R"({"doc_id":"d","text":"t","author":"a","paragraph_index":0})",
       "Error: Invalid format: The next comment id is out of range"},
      {"reply_to_comment", R"({"doc_id":"d","comment_id":9223372036854775807,"reply_text":"t"})",
       "Error: Invalid format: The next comment id is out of range"},
      {"update_comment", R"({"doc_id":"d","comment_id":18446744073709551615,"text":"t"})",
       "Error: Missing required parameter: comment_id"},
      {"get_comment_thread", R"({"doc_id":"d","root_comment_id":1.0})",
       "Error: Missing required parameter: root_comment_id"},
      {"get_comment_thread", R"({"doc_id":"d","root_comment_id":-9223372036854775808})",
       "Error: root_comment_id not found: -9223372036854775808"},
      {"list_comment_threads", R"({})", "Error: Missing required parameter: doc_id"},
  };
  const std::vector<Comment> before = comments();
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, c.args), c.error) << c.tool << c.args;
    EXPECT_EQ(comments(), before) << c.tool << c.args;
    EXPECT_FALSE(session().dirty) << c.tool << c.args;
    EXPECT_TRUE(session().document.modifiedParts.empty()) << c.tool << c.args;
  }
}

TEST_F(CommentToolsTest, ThreadToolsOnADocumentWithoutComments) {
  reset(WordDocument());
  EXPECT_EQ(h.ok("list_comment_threads", R"({"doc_id":"d"})"), "[]");
  EXPECT_EQ(h.ok("sync_extended_comments", R"({"doc_id":"d"})"),
            R"({"added_extended":0,"added_ids":0,"removed_orphans":0,"typed_comment_count":0})");
  EXPECT_EQ(h.error("get_comment_thread", R"({"doc_id":"d","root_comment_id":3})"),
            "Error: root_comment_id not found: 3");
  EXPECT_EQ(h.error("insert_comment", R"({"doc_id":"d","text":"t","author":"a","paragraph_index":0})"),
            "Error: Invalid paragraph index: 0");
  EXPECT_FALSE(session().dirty);
}

// A reply with nothing in the document to anchor it is refused, not stored
// to be dropped by Word.
TEST_F(CommentToolsTest, AReplyToAnUnanchoredCommentIsRefused) {
  WordDocument document = alphaBeta();
  document.comments.edit().comments.push_back(storedComment(1, "Ann", "nowhere", std::nullopt));
  reset(std::move(document));
  const std::vector<Comment> before = comments();
  EXPECT_EQ(h.error("reply_to_comment", R"({"doc_id":"d","comment_id":1,"reply_text":"r"})"),
            "Error: Invalid parameter 'comment_id': Comment with ID 1 has no mark in the document body for a reply "
            "to stand beside");
  EXPECT_EQ(comments(), before);
  EXPECT_FALSE(session().dirty);
}

// The comment marks of a saved main part, in order, as "S<id>" (range
// start), "E<id>" (range end) and "R<id>" (reference), joined by spaces.
std::string commentMarks(const std::string& documentXML) {
  static const std::regex mark(R"re(<w:comment(RangeStart|RangeEnd|Reference) w:id="(\d+)"/>)re");
  std::string out;
  for (std::sregex_iterator it(documentXML.begin(), documentXML.end(), mark), end; it != end; ++it) {
    const std::string kind = (*it)[1];
    out += (out.empty() ? "" : " ") + std::string(kind == "RangeStart" ? "S" : kind == "RangeEnd" ? "E" : "R") +
           (*it)[2].str();
  }
  return " " + out + " ";
}

// Every comment of the comments part is referred to from the main part, and
// nothing else is: Word drops a comment nothing refers to.
void expectEveryCommentAnchored(const ziptest::Entries& saved) {
  static const std::regex comment(R"re(<w:comment [^>]*w:id="(\d+)")re");
  static const std::regex reference(R"re(<w:commentReference w:id="(\d+)"/>)re");
  const auto ids = [](const std::string& xml, const std::regex& pattern) {
    std::multiset<std::string> found;
    for (std::sregex_iterator it(xml.begin(), xml.end(), pattern), end; it != end; ++it) found.insert((*it)[1]);
    return found;
  };
  EXPECT_EQ(ids(ziptest::entry(saved, "word/comments.xml").value_or(""), comment),
            ids(ziptest::entry(saved, "word/document.xml").value_or(""), reference));
}

// On real files: a reply is anchored beside its parent as Word anchors one,
// the thread link reaches the extended part (made when the file had none),
// resolving still works, the thread reads back after a save, and deleting
// the parent takes the replies and all their anchors along.
TEST(CommentToolsCorpusTest, RepliesAreAnchoredBesideTheirParentsAndLeaveWithThem) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    std::string file;
    int parent;
    std::string replies;  // list_comment_threads' replies of the parent after two new ones
    std::string starts, ends;  // the marks around the parent after the replies
  } cases[] = {
      // No extended part yet; one comment per paragraph.
      {"openxmlsdk__2_Comments.docx", 0, "2,3", " S0 S2 S3 ", " E0 R0 E2 R2 E3 R3 "},
      // Word's threads: the new replies follow the two it made.
      {"docx2python__comments.docx", 1, "2,3,9,10", " S1 S2 S3 S9 S10 S4 ", " E1 R1 E2 R2 E3 R3 E9 R9 E10 R10 E4 "},
      // In a table, from one paragraph to another.
      {"openxmlsdk__Comment035.docx", 9, "23,24", " S9 S23 S24 E0 ", " E9 R9 E23 R23 E24 R24 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testing::TempDir dir;
    WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
    const auto call = [&](const std::string& tool, const std::string& json) {
      const auto r = server.handleToolCall(tool, Json::parse(json));
      EXPECT_FALSE(r.isError) << tool << ": " << r.text;
      return r.text;
    };
    const std::string parent = std::to_string(c.parent);
    const std::string source = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    call("open_document", R"({"doc_id":"a","path":)" + quoted(source) + "}");
    call("reply_to_comment", R"({"doc_id":"a","comment_id":)" + parent + R"(,"reply_text":"first","author":"Zed"})");
    call("reply_to_comment", R"({"doc_id":"a","comment_id":)" + parent + R"(,"reply_text":"second"})");
    EXPECT_EQ(call("resolve_comment", R"({"doc_id":"a","comment_id":)" + parent + "}"),
              "Comment " + parent + " resolved");
    const std::string path = dir.file("out.docx");
    call("save_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");

    const auto saved = ziptest::entriesOfFile(path);
    const std::string marks = commentMarks(ziptest::entry(saved, "word/document.xml").value_or(""));
    EXPECT_NE(marks.find(c.starts), std::string::npos) << marks;
    EXPECT_NE(marks.find(c.ends), std::string::npos) << marks;
    expectEveryCommentAnchored(saved);
    const std::string rels = ziptest::entry(saved, "word/_rels/document.xml.rels").value_or("");
    EXPECT_NE(rels.find("Target=\"commentsExtended.xml\""), std::string::npos);
    EXPECT_NE(ziptest::entry(saved, "[Content_Types].xml").value_or("").find("/word/commentsExtended.xml"),
              std::string::npos);

    call("open_document", R"({"doc_id":"b","path":)" + quoted(path) + "}");
    const std::string threads = call("list_comment_threads", R"({"doc_id":"b"})");
    EXPECT_NE(threads.find(R"({"root_comment_id":)" + parent + R"(,"replies":[)" + c.replies + R"(],"resolved":true,)"),
              std::string::npos)
        << threads;

    call("delete_comment", R"({"doc_id":"b","comment_id":)" + parent + "}");
    const std::string again = dir.file("again.docx");
    call("save_document", R"({"doc_id":"b","path":)" + quoted(again) + "}");
    const auto resaved = ziptest::entriesOfFile(again);
    const std::string left = commentMarks(ziptest::entry(resaved, "word/document.xml").value_or(""));
    for (std::size_t from = 0, comma = 0; from <= c.replies.size(); from = comma + 1) {
      comma = std::min(c.replies.find(',', from), c.replies.size());
      const std::string id = c.replies.substr(from, comma - from);
      for (const std::string mark : {"S", "E", "R"}) {
        EXPECT_EQ(left.find(" " + mark + id + " "), std::string::npos) << id << left;
        EXPECT_EQ(left.find(" " + mark + parent + " "), std::string::npos) << left;
      }
    }
    expectEveryCommentAnchored(resaved);
    const Json lookup = Json::parse(R"({"doc_id":"b","root_comment_id":)" + parent + "}");
    EXPECT_EQ(server.handleToolCall("get_comment_thread", lookup).text, "Error: root_comment_id not found: " + parent);
  }
}

// A comment whose reference mark stood alone in a tracked deletion takes
// that deletion with it: the session lists no change its save no longer
// holds.
TEST(CommentToolsCorpusTest, DeletingACommentTakesADeletionOfItsReferenceAlone) {
  VELNOR_REQUIRE_CORPUS("public");
  testing::TempDir dir;
  WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
  const auto call = [&](const std::string& tool, const std::string& json) {
    const auto r = server.handleToolCall(tool, Json::parse(json));
    EXPECT_FALSE(r.isError) << tool << ": " << r.text;
    return r.text;
  };
  const std::string source = velnor::testing::corpusCopy(
      velnor::testing::corpusFolder("public") / "docx-rs__comment_in_delete_in_insert.docx", dir.path);
  call("open_document", R"({"doc_id":"a","path":)" + quoted(source) + "}");
  call("delete_comment", R"({"doc_id":"a","comment_id":0})");
  const std::string listed = call("get_revisions", R"({"doc_id":"a"})");
  EXPECT_EQ(listed.find("Revisions in document (2):\n"), 0u) << listed;
  const std::string path = dir.file("out.docx");
  call("save_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
  call("open_document", R"({"doc_id":"b","path":)" + quoted(path) + "}");
  EXPECT_EQ(call("get_revisions", R"({"doc_id":"b"})"), listed);
}

// Through the real package format: the thread and its durable id come back
// from the saved file.
TEST(CommentToolsPackageTest, ThreadsSurviveSaveAndReopen) {
  packagetest::TemporaryRoot root;
  WordMCPServer server;
  auto ok = [&](const std::string& tool, const std::string& json) {
    auto r = server.handleToolCall(tool, Json::parse(json));
    EXPECT_FALSE(r.isError) << tool << ": " << r.text;
    return r.text;
  };
  const std::string path = root.input("threads.docx").string();
  ok("create_document", R"({"doc_id":"a"})");
  ok("insert_paragraph", R"({"doc_id":"a","text":"Alpha"})");
  ok("insert_paragraph", R"({"doc_id":"a","text":"Beta"})");
  ok("insert_comment", R"({"doc_id":"a","text":"Fix","author":"Ann","paragraph_index":1})");
  ok("reply_to_comment", R"({"doc_id":"a","comment_id":1,"reply_text":"Done"})");
  ok("resolve_comment", R"({"doc_id":"a","comment_id":1})");
  const std::string threads = ok("list_comment_threads", R"({"doc_id":"a"})");
  const std::string thread = ok("get_comment_thread", R"({"doc_id":"a","root_comment_id":1})");
  ok("save_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
  ok("close_document", R"({"doc_id":"a"})");
  std::string extended;
  for (const auto& [name, bytes] : ziptest::entriesOfFile(path)) {
    if (name == "word/commentsExtended.xml") extended = bytes;
  }
  EXPECT_NE(extended.find("w15:done=\"1\""), std::string::npos) << extended;
  ok("open_document", R"({"doc_id":"b","path":)" + quoted(path) + "}");
  EXPECT_EQ(ok("list_comment_threads", R"({"doc_id":"b"})"), threads);
  EXPECT_EQ(ok("get_comment_thread", R"({"doc_id":"b","root_comment_id":1})"), thread);
}

// Where a comment is listed follows the edits since it was read or made,
// and the session lists it where a reading of the saved file does.
TEST(CommentToolsPackageTest, ListedParagraphsFollowEditsAsASavedFileShowsThem) {
  const struct {
    const char* name;
    const char* tool;  // the edit after the comment on paragraph 1 and its reply
    const char* args;
    const char* listedAt;  // the root's "(para N)" afterwards; empty when it went with its paragraph
  } cases[] = {
      {"a paragraph before", "insert_paragraph", R"({"doc_id":"a","text":"New","index":0})", "2"},
      {"a paragraph before it deleted", "delete_paragraph", R"({"doc_id":"a","index":0})", "0"},
      {"a table before", "insert_table", R"({"doc_id":"a","rows":2,"cols":2,"index":0})", "1"},
      {"a list before", "insert_bullet_list", R"({"doc_id":"a","items":["x","y"],"index":0})", "3"},
      {"its paragraph deleted", "delete_paragraph", R"({"doc_id":"a","index":1})", ""},
      {"its paragraph replaced", "update_paragraph", R"({"doc_id":"a","index":1,"text":"Other"})", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    testing::LibraryHarness h;
    const auto ok = [&h](const std::string& tool, const std::string& json) { return h.ok(tool, json); };
    ok("create_document", R"({"doc_id":"a"})");
    for (const char* text : {"Alpha", "Beta", "Gamma"}) {
      ok("insert_paragraph", R"({"doc_id":"a","text":")" + std::string(text) + R"("})");
    }
    ok("insert_comment", R"({"doc_id":"a","text":"Fix","author":"Ann","paragraph_index":1})");
    ok("reply_to_comment", R"({"doc_id":"a","comment_id":1,"reply_text":"Done"})");
    ok(c.tool, c.args);
    const std::string listing = ok("list_comments", R"({"doc_id":"a"})");
    if (*c.listedAt == '\0') {
      EXPECT_EQ(listing, "No comments in document");
    } else {
      EXPECT_NE(listing.find("\"Fix\" (para " + std::string(c.listedAt) + ")"), std::string::npos) << listing;
    }
    const std::string summary = ok("export_revision_summary_markdown", R"({"doc_id":"a"})");
    const std::string path = root.input("comments.docx").string();
    ok("save_document", R"({"doc_id":"a","path":)" + quoted(path) + "}");
    ok("open_document", R"({"doc_id":"b","path":)" + quoted(path) + "}");
    EXPECT_EQ(ok("list_comments", R"({"doc_id":"b"})"), listing);
    std::string reread = ok("export_revision_summary_markdown", R"({"doc_id":"b"})");
    ASSERT_TRUE(reread.starts_with("# b ")) << reread;
    EXPECT_EQ(reread.replace(2, 1, "a"), summary);
  }
}

// An edit that takes away the last reference mark of a comment or a note
// (the paragraph, table, row, column, cell or control content holding it)
// takes the comment or the note with it, as Word does: left behind, it hung
// on nothing, listed at "para -1" and shown nowhere. A mark that stays
// elsewhere and a comment reference that update_paragraph keeps keep theirs;
// a comment whose range stays (its other half outside, or kept around a
// cell's new text) stays with a mark after its range end.
TEST(CommentToolsPackageTest, AnEditTakingTheLastReferenceTakesItsCommentOrNote) {
  enum Kind { comment, footnote, endnote };
  const auto anchor = [](Kind kind) -> std::string {
    const std::string text = "<w:r><w:t>Noted</w:t></w:r>";
    if (kind == comment) {
      return "<w:commentRangeStart w:id=\"5\"/>" + text +
             "<w:commentRangeEnd w:id=\"5\"/><w:r><w:commentReference w:id=\"5\"/></w:r>";
    }
    return text + "<w:r><w:" + std::string(kind == footnote ? "footnote" : "endnote") + "Reference w:id=\"5\"/></w:r>";
  };
  const auto p = [](const std::string& inner) { return "<w:p>" + inner + "</w:p>"; };
  const auto cell = [&](const std::string& inner) { return "<w:tc>" + p(inner) + "</w:tc>"; };
  const auto paragraphs = [&](const std::string& a) {
    return p("<w:r><w:t>Before</w:t></w:r>") + p(a) + p("<w:r><w:t>After</w:t></w:r>");
  };
  const auto table = [&](const std::string& a) {
    return p("<w:r><w:t>Before</w:t></w:r>") +
           "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
           cell(a) + cell("<w:r><w:t>B</w:t></w:r>") + "</w:tr><w:tr>" + cell("<w:r><w:t>C</w:t></w:r>") +
           cell("<w:r><w:t>D</w:t></w:r>") + "</w:tr></w:tbl>" + p("<w:r><w:t>After</w:t></w:r>");
  };
  const auto blockControl = [&](const std::string& a) {
    return p("<w:r><w:t>Before</w:t></w:r>") + "<w:sdt><w:sdtPr><w:id w:val=\"77\"/></w:sdtPr><w:sdtContent>" + p(a) +
           "</w:sdtContent></w:sdt>" + p("<w:r><w:t>After</w:t></w:r>");
  };
  const auto inlineControl = [&](const std::string& a) {
    return p("<w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:sdt><w:sdtPr><w:id w:val=\"78\"/></w:sdtPr>"
             "<w:sdtContent>" + a + "</w:sdtContent></w:sdt><w:r><w:t>.</w:t></w:r>");
  };
  // Its range starts in the paragraph before the one that holds its end and its mark.
  const auto halfBefore = [&](const std::string& a) {
    const std::string start = "<w:commentRangeStart w:id=\"5\"/>";
    const std::size_t at = a.find(start);
    const std::string rest = at == std::string::npos ? a : a.substr(start.size());
    return p("<w:r><w:t>One</w:t></w:r>" + (at == std::string::npos ? "" : start)) + p(rest) +
           p("<w:r><w:t>Two</w:t></w:r>");
  };
  // Its range ends between the paragraph before and the one that holds its mark alone.
  const auto endBetween = [&](const std::string& a) {
    const std::size_t mark = a.rfind("<w:r>");
    std::string before = a.substr(0, mark);
    const std::string end = "<w:commentRangeEnd w:id=\"5\"/>";
    const std::size_t at = before.find(end);
    if (at != std::string::npos) before.erase(at, end.size());
    return p(before) + (at == std::string::npos ? "" : end) + p(a.substr(mark)) + p("<w:r><w:t>After</w:t></w:r>");
  };
  // Its range ends between a table and the paragraph that holds its mark,
  // with or without a paragraph after that one.
  const auto endAfterTable = [&](const std::string& a, bool last) {
    std::string rest = a;
    std::string start, end;
    for (std::string* marker : {&start, &end}) {
      const std::string tag = marker == &start ? "<w:commentRangeStart w:id=\"5\"/>" : "<w:commentRangeEnd w:id=\"5\"/>";
      if (const std::size_t at = rest.find(tag); at != std::string::npos) {
        rest.erase(at, tag.size());
        *marker = tag;
      }
    }
    return p("<w:r><w:t>Before</w:t></w:r>" + start) +
           "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
           cell("<w:r><w:t>T</w:t></w:r>") + "</w:tr></w:tbl>" + end + p(rest) +
           (last ? "" : p("<w:r><w:t>After</w:t></w:r>"));
  };
  const auto endAfterTableThenParagraph = [&](const std::string& a) { return endAfterTable(a, false); };
  const auto endAfterTableLast = [&](const std::string& a) { return endAfterTable(a, true); };
  // Its range ends between blocks inside a table's cell or a block control
  // (right after the paragraph it covers), its mark in the paragraph after
  // that block.
  const auto endInside = [&](const std::string& a, const std::function<std::string(const std::string&)>& wrap) {
    const std::size_t mark = a.rfind("<w:r>");
    std::string covered = a.substr(0, mark);
    const std::string end = "<w:commentRangeEnd w:id=\"5\"/>";
    const std::size_t at = covered.find(end);
    if (at != std::string::npos) covered.erase(at, end.size());
    return p("<w:r><w:t>Before</w:t></w:r>") + wrap(p(covered) + (at == std::string::npos ? "" : end)) +
           p(a.substr(mark)) + p("<w:r><w:t>After</w:t></w:r>");
  };
  const auto oneCell = [](const std::string& content) {
    return "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + content +
           "</w:tc></w:tr></w:tbl>";
  };
  const auto control = [](const std::string& content) {
    return "<w:sdt><w:sdtPr><w:id w:val=\"79\"/></w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
  };
  const auto endInCell = [&](const std::string& a) { return endInside(a, oneCell); };
  const auto endInControl = [&](const std::string& a) { return endInside(a, control); };
  const auto endInCellInControl = [&](const std::string& a) {
    return endInside(a, [&](const std::string& content) { return control(oneCell(content)); });
  };
  // Inside one cell: its range ends between the cell's first paragraph and
  // the one that holds its mark, which update_cell takes away.
  const auto endBetweenCellParagraphs = [&](const std::string& a) {
    const std::size_t mark = a.rfind("<w:r>");
    std::string covered = a.substr(0, mark);
    const std::string end = "<w:commentRangeEnd w:id=\"5\"/>";
    const std::size_t at = covered.find(end);
    if (at != std::string::npos) covered.erase(at, end.size());
    return p("<w:r><w:t>Before</w:t></w:r>") +
           oneCell(p(covered) + (at == std::string::npos ? "" : end) + p(a.substr(mark))) +
           p("<w:r><w:t>After</w:t></w:r>");
  };
  // Its range ends between two cells of a row, or between two rows, its mark
  // in the cell after, which update_cell gives new text.
  const auto endBetweenCells = [&](const std::string& a, bool rows) {
    const std::size_t mark = a.rfind("<w:r>");
    std::string covered = a.substr(0, mark);
    const std::string end = "<w:commentRangeEnd w:id=\"5\"/>";
    const std::size_t at = covered.find(end);
    if (at != std::string::npos) covered.erase(at, end.size());
    const std::string between = (rows ? "</w:tr>" : "") + (at == std::string::npos ? "" : end) + (rows ? "<w:tr>" : "");
    return p("<w:r><w:t>Before</w:t></w:r>") + "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/>" +
           (rows ? "" : "<w:gridCol w:w=\"2000\"/>") + "</w:tblGrid><w:tr>" + cell(covered) + between +
           cell(a.substr(mark)) + "</w:tr></w:tbl>" + p("<w:r><w:t>After</w:t></w:r>");
  };
  const auto endBetweenTwoCells = [&](const std::string& a) { return endBetweenCells(a, false); };
  const auto endBetweenTwoRows = [&](const std::string& a) { return endBetweenCells(a, true); };
  // Its range starts between blocks right before a block control whose
  // content holds the rest (the end and the mark), which goes with it: the
  // range is left holding nothing, and the comment goes as in Word.
  const auto startBeforeControl = [&](const std::string& a) {
    const std::string start = "<w:commentRangeStart w:id=\"5\"/>";
    const std::size_t at = a.find(start);
    const std::string rest = at == std::string::npos ? a : a.substr(start.size());
    return p("<w:r><w:t>Before</w:t></w:r>") + (at == std::string::npos ? "" : start) + control(p(rest)) +
           p("<w:r><w:t>After</w:t></w:r>");
  };
  // The same mark again in the paragraph after.
  const auto twice = [&](const std::string& a) {
    const std::size_t mark = a.rfind("<w:r>");
    return p("<w:r><w:t>Before</w:t></w:r>") + p(a) + p("<w:r><w:t>Again</w:t></w:r>" + a.substr(mark));
  };
  using Body = std::function<std::string(const std::string&)>;
  const struct {
    const char* name;
    Body body;
    const char* tool;
    const char* args;
    const char* stays;  // the kinds that keep their comment or note: C, F, E
  } cases[] = {
      {"delete_paragraph", paragraphs, "delete_paragraph", R"("index":1)", ""},
      {"update_paragraph", paragraphs, "update_paragraph", R"("index":1,"text":"New")", "C"},
      {"delete_table", table, "delete_table", R"("table_index":0)", ""},
      {"delete_row_from_table", table, "delete_row_from_table", R"("table_index":0,"row_index":0)", ""},
      {"delete_column_from_table", table, "delete_column_from_table", R"("table_index":0,"col_index":0)", ""},
      // The cell's first paragraph keeps its range marks, around the new text.
      {"update_cell", table, "update_cell", R"("table_index":0,"row":0,"col":0,"text":"New")", "C"},
      {"update_cell of another cell", table, "update_cell", R"("table_index":0,"row":1,"col":1,"text":"New")", "CFE"},
      {"delete_content_control with its content", blockControl, "delete_content_control",
       R"("id":77,"keep_content":false)", ""},
      {"delete_content_control keeping its content", blockControl, "delete_content_control", R"("id":77)", "CFE"},
      {"update_content_control_text", blockControl, "update_content_control_text", R"("id":77,"text":"New")", ""},
      {"replace_content_control_content", blockControl, "replace_content_control_content",
       R"("id":77,"content_xml":"<w:p><w:r><w:t>New</w:t></w:r></w:p>")", ""},
      {"delete_content_control inline", inlineControl, "delete_content_control", R"("id":78,"keep_content":false)",
       ""},
      {"update_content_control_text inline", inlineControl, "update_content_control_text", R"("id":78,"text":"New")",
       ""},
      {"replace_content_control_content inline", inlineControl, "replace_content_control_content",
       R"("id":78,"content_xml":"<w:r><w:t>New</w:t></w:r>")", ""},
      {"a range whose start stays", halfBefore, "delete_paragraph", R"("index":1)", "C"},
      {"a range that ends before the paragraph", endBetween, "delete_paragraph", R"("index":1)", "C"},
      {"a range that ends after a table, a paragraph after", endAfterTableThenParagraph, "delete_paragraph",
       R"("index":1)", "C"},
      {"a range that ends after a table, last", endAfterTableLast, "delete_paragraph", R"("index":1)", "C"},
      {"a range that ends in a cell", endInCell, "delete_paragraph", R"("index":1)", "C"},
      // delete_paragraph counts the paragraphs of block controls.
      {"a range that ends in a block control", endInControl, "delete_paragraph", R"("index":2)", "C"},
      {"a range that ends in a cell of a control", endInCellInControl, "delete_paragraph", R"("index":1)", "C"},
      {"a range that ends between a cell's paragraphs", endBetweenCellParagraphs, "update_cell",
       R"("table_index":0,"row":0,"col":0,"text":"New")", "C"},
      {"a range that ends between cells", endBetweenTwoCells, "update_cell",
       R"("table_index":0,"row":0,"col":1,"text":"New")", "C"},
      {"a range that ends between rows", endBetweenTwoRows, "update_cell",
       R"("table_index":0,"row":1,"col":0,"text":"New")", "C"},
      {"a range that starts before a control that goes", startBeforeControl, "delete_content_control",
       R"("id":79,"keep_content":false)", ""},
      {"a mark that stays elsewhere", twice, "delete_paragraph", R"("index":1)", "CFE"},
  };
  const std::string ns = packagetest::kWordNamespaces;
  for (const auto& c : cases) {
    for (const Kind kind : {comment, footnote, endnote}) {
      const char letter = "CFE"[kind];
      SCOPED_TRACE(std::string(c.name) + " " + letter);
      packagetest::TemporaryRoot root;
      packagetest::Package package = packagetest::Package::minimal(c.body(anchor(kind)));
      package.set("word/comments.xml", "<w:comments" + ns +
                                           "><w:comment w:id=\"5\" w:author=\"A\"><w:p><w:r><w:t>Remark</w:t></w:r>"
                                           "</w:p></w:comment></w:comments>");
      for (const std::string note : {"footnote", "endnote"}) {
        package.set("word/" + note + "s.xml", "<w:" + note + "s" + ns + "><w:" + note +
                                                  " w:id=\"5\"><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:" + note +
                                                  "></w:" + note + "s>");
      }
      testing::LibraryHarness h;
      const std::string source = package.writeTo(root.input("in.docx"));
      h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(source) + "}");
      h.ok(c.tool, R"({"doc_id":"d",)" + std::string(c.args) + "}");
      const bool stays = std::string_view(c.stays).find(letter) != std::string_view::npos;
      const WordDocument& document = h.doc();
      const auto notes = kind == footnote ? getFootnotes(document) : getEndnotes(document);
      const bool held = kind == comment ? !getCommentsFull(document).empty()
                                        : std::any_of(notes.begin(), notes.end(),
                                                      [](const NoteInfo& n) { return n.id == 5; });
      EXPECT_EQ(held, stays);
      // The other kinds were never named: theirs stay.
      if (kind != comment) {
        EXPECT_EQ(getCommentsFull(document).size(), 1u);
      }
      const std::string path = root.input("out.docx").string();
      h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
      const auto saved = ziptest::entriesOfFile(path);
      const std::string xml = ziptest::entry(saved, "word/document.xml").value_or("");
      if (kind == comment) {
        // One that stays keeps a mark: the one it had, or one put back after its range end.
        EXPECT_EQ(xml.find("<w:commentReference w:id=\"5\"/>") != std::string::npos, stays) << xml;
        if (!stays) {
          EXPECT_EQ(xml.find("commentRange"), std::string::npos) << xml;
        }
        EXPECT_EQ(ziptest::entry(saved, "word/comments.xml").value_or("").find("Remark") != std::string::npos, stays);
      }
    }
  }
}

}  // namespace comment_tools_test
}  // namespace velnor::server
