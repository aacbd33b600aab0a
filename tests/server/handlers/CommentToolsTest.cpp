#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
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

TEST_F(CommentToolsTest, UpdateAndDeleteKeepRepliesAndMarkTheRightParts) {
  h.ok("insert_comment", R"({"doc_id":"d","text":"one","author":"Ann","paragraph_index":0})");
  h.ok("reply_to_comment", R"({"doc_id":"d","comment_id":1,"reply_text":"r","author":"Bob"})");
  EXPECT_EQ(h.ok("update_comment", R"({"doc_id":"d","comment_id":1,"text":"changed"})"), "Updated comment 1");
  EXPECT_EQ(comments().at(0).text, "changed");
  EXPECT_EQ(comments().at(0).author, "Ann");
  EXPECT_EQ(h.ok("delete_comment", R"({"doc_id":"d","comment_id":1})"), "Deleted comment 1");
  ASSERT_EQ(comments().size(), 1u);
  EXPECT_EQ(comments()[0].parentId, 1);
  EXPECT_EQ(session().document.body.children.get()[0].asParagraph()->toXML().find("commentRange"), std::string::npos);
  // The orphaned reply is no root, and its lost parent is not found.
  EXPECT_EQ(h.ok("list_comment_threads", R"({"doc_id":"d"})"), "[]");
  EXPECT_EQ(h.error("get_comment_thread", R"({"doc_id":"d","root_comment_id":1})"),
            "Error: root_comment_id not found: 1");
  const std::string listing = h.ok("list_comments", R"({"doc_id":"d"})");
  EXPECT_TRUE(listing.starts_with("Comments (1):\n- [ID: 2] Bob (")) << listing;
  EXPECT_TRUE(listing.ends_with("): \"r\" (para -1)\n")) << listing;
}

TEST_F(CommentToolsTest, ListingShowsDatesInUtcAndTextsUnescaped) {
  EXPECT_EQ(h.ok("list_comments", R"({"doc_id":"d"})"), "No comments in document");
  WordDocument document = alphaBeta();
  Comment c = storedComment(41, "A \"q\"", "line\nbreak", std::nullopt);
  c.date = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3} + std::chrono::minutes{4} +
           std::chrono::seconds{59};
  document.comments.edit().comments.push_back(c);
  reset(std::move(document));
  EXPECT_EQ(h.ok("list_comments", R"({"doc_id":"d"})"),
            "Comments (1):\n- [ID: 41] A \"q\" (2026-01-02 03:04): \"line\nbreak\" (para 0)\n");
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

}  // namespace comment_tools_test
}  // namespace velnor::server
