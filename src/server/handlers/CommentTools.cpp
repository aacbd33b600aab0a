// Comment tools: adding, changing, removing, listing, answering and
// resolving comments, and the compact-JSON views of comment threads.
#include <ctime>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/CommentThreads.h"

namespace velnor::server {
namespace {

using tessaro::Comment;
using tessaro::WordDocument;

// "yyyy-MM-dd HH:mm", in UTC like every date this server writes.
std::string listingDate(Comment::Date date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm utc{};
  // gmtime_r returns null when the year does not fit its int field. The fixed text has the same
  // 16-character shape as a real date, so the listing line keeps its form and strftime never sees
  // an unfilled utc.
  if (!gmtime_r(&seconds, &utc)) return "0000-00-00 00:00";
  // The usual result takes 16 characters and a terminator. Even a signed ten-digit year needs only
  // 24 bytes, so strftime does not run out of room, which would leave the contents of the buffer
  // undefined.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}


// The four arguments are read before ctx.edit is entered, so a missing one ends the call before
// any editing starts.
std::string insertComment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  std::string text = ctx.args.requireString("text");
  const std::string author = ctx.args.requireString("author");
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  // The callback moves text out of the enclosing function, so it is good for one run only. The
  // author is passed without a move because the reply still quotes it.
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t id = tessaro::insertComment(document, std::move(text), author, paragraphIndex);
    return "Inserted comment with id " + std::to_string(id) + " by '" + author + "'";
  });
}

std::string updateComment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t commentId = ctx.args.requireInt("comment_id");
  std::string text = ctx.args.requireString("text");
  // The confirmation is built after the library call, so an operation that throws does not produce
  // a success text.
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateComment(document, commentId, std::move(text));
    return "Updated comment " + std::to_string(commentId);
  });
}

std::string deleteComment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t commentId = ctx.args.requireInt("comment_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::deleteComment(document, commentId);
    return "Deleted comment " + std::to_string(commentId);
  });
}

std::string listComments(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const std::vector<tessaro::CommentSummary> comments = tessaro::getComments(*document);
  // An empty list gets its own sentence, not a "Comments (0):" heading with nothing below it.
  if (comments.empty()) return "No comments in document";
  // Author and text go in as they are: the listing is for reading, not parsing.
  std::string reply = "Comments (" + std::to_string(comments.size()) + "):\n";
  for (const tessaro::CommentSummary& c : comments) {
    // Comment 3 by Editor with the text Check on paragraph 2 becomes: - [ID: 3] Editor (yyyy-MM-dd
    // HH:mm): "Check" (para 2).
    reply += "- [ID: " + std::to_string(c.id) + "] " + c.author + " (" + listingDate(c.date) + "): \"" + c.text +
             "\" (para " + std::to_string(c.paragraphIndex) + ")\n";
  }
  return reply;
}

std::string replyToComment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);  // an unknown session is reported before a missing id
  const std::int64_t parentId = ctx.args.requireInt("comment_id");
  std::string text = ctx.args.requireString("reply_text");
  // Unlike insert_comment, a reply may come without an author and is then signed "User".
  const std::string author = ctx.args.string("author").value_or("User");
  return ctx.edit(docId, [&](WordDocument& document) {
    const auto id = tessaro::replyToComment(document, parentId, author, std::move(text));
    // An empty result means the parent id was not found. Throwing from inside the callback makes
    // the edit fail as a whole, and the dereference of id below relies on this check.
    if (!id) {
      throw tessaro::WordError::invalidParameter("comment_id",
                                                 "Comment with ID " + std::to_string(parentId) + " not found");
    }
    return "Added reply to comment " + std::to_string(parentId) + " by " + author + " (reply ID: " +
           std::to_string(*id) + ")";
  });
}

std::string resolveComment(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // Called only for its check, as in replyToComment: an unknown session is reported before a
  // missing comment_id.
  ctx.session(docId);
  const std::int64_t commentId = ctx.args.requireInt("comment_id");
  // Only a boolean false reopens; any other value resolves.
  const bool resolved = ctx.args.boolean("resolved").value_or(true);
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::resolveComment(document, commentId, resolved);
    return "Comment " + std::to_string(commentId) + (resolved ? " resolved" : " reopened");
  });
}

std::string listCommentThreads(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // A reference to the session's own document, read without ctx.edit because nothing changes.
  const WordDocument& document = ctx.session(docId).document;
  std::string reply = "[";
  bool first = true;
  for (const auto& thread : tessaro::listCommentThreads(document)) {
    if (!first) reply += ',';
    first = false;
    // One thread with root 1 and replies 2 and 3 is written as
    // {"root_comment_id":1,"replies":[2,3],"resolved":false,"durable_id":null}. The commas are
    // placed by hand here and below, before each element but the first, so an empty list stays
    // valid JSON.
    reply += "{\"root_comment_id\":" + std::to_string(thread.root->id) + ",\"replies\":[";
    for (std::size_t i = 0; i < thread.replyIds.size(); ++i) {
      if (i > 0) reply += ',';
      reply += std::to_string(thread.replyIds[i]);
    }
    reply += "],\"resolved\":";
    // The resolved state is taken from the root comment alone; the replies have no say in it.
    reply += thread.root->done ? "true" : "false";
    reply += ",\"durable_id\":";
    // The paragraph id is optional. Without one the member is still written, as a bare null and
    // not as a quoted string.
    reply += thread.root->paraId ? jsonQuoted(*thread.root->paraId) : "null";
    reply += '}';
  }
  return reply + "]";
}

std::string getCommentThread(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t rootId = ctx.args.requireInt("root_comment_id");
  const WordDocument& document = ctx.session(docId).document;
  // Any comment id that is found is accepted here; nothing checks that it belongs to the root of a
  // thread.
  const Comment* head = tessaro::findCommentById(document, rootId);
  if (!head) throw ToolFailure("Error: root_comment_id not found: " + std::to_string(rootId));
  // Takes the replies as finished JSON text, so the same helper writes both the head, with its
  // joined replies, and each reply, with an empty list.
  const auto commentObject = [](const Comment& c, const std::string& replies) {
    return "{\"comment_id\":" + std::to_string(c.id) + ",\"author\":" + jsonQuoted(c.author) +
           ",\"text\":" + jsonQuoted(c.text) + ",\"replies\":[" + replies + "]}";
  };
  std::string replies;
  // Goes one level deep: every reply is written with "replies":[], even if other comments answer
  // it.
  for (const Comment* reply : tessaro::directReplies(document, head->id)) {
    if (!replies.empty()) replies += ',';
    replies += commentObject(*reply, "");
  }
  return commentObject(*head, replies);
}

// Reports the comment count; the extended entries are written from the
// comment list at every save, so there is nothing to add or prune.
std::string syncExtendedComments(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const WordDocument& document = ctx.session(docId).document;
  return "{\"added_extended\":0,\"added_ids\":0,\"removed_orphans\":0,\"typed_comment_count\":" +
         std::to_string(document.comments->comments.size()) + "}";
}

}  // namespace

// The strings are the names under which the registry knows the tools. The handlers sit in an
// unnamed namespace, so a renamed handler only has to be changed here, while a renamed string
// changes what callers must ask for.
void registerCommentTools(ToolRegistry& tools) {
  tools.add("insert_comment", insertComment);
  tools.add("update_comment", updateComment);
  tools.add("delete_comment", deleteComment);
  tools.add("list_comments", listComments);
  tools.add("reply_to_comment", replyToComment);
  tools.add("resolve_comment", resolveComment);
  tools.add("list_comment_threads", listCommentThreads);
  tools.add("get_comment_thread", getCommentThread);
  tools.add("sync_extended_comments", syncExtendedComments);
}

}  // namespace velnor::server
