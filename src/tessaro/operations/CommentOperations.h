#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/Comment.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Adding, changing, removing and listing the comments of a document. The
// changing operations leave the document unchanged when they throw
// (CommentError).

// Anchors a new comment around the whole content of the top-level paragraph
// `paragraphIndex` and returns its id.
std::int64_t insertComment(WordDocument& document, std::string text, std::string author,
                           std::int64_t paragraphIndex);

// Replaces the text of the first comment with this id.
void updateComment(WordDocument& document, std::int64_t commentId, std::string text);

// Removes the first comment with this id, the replies below it, and every
// anchor of those ids in the body: range markers and reference marks,
// inserted or read.
void deleteComment(WordDocument& document, std::int64_t commentId);

// Appends a reply to the first comment with id `parentId` (itself possibly a
// reply), anchors it in the body beside its parent as Word does, and returns
// the reply's id; empty, with nothing changed, when there is no such comment.
// Throws WordError::invalidParameter when the body holds no mark of the
// parent for the reply to stand beside. Marks the document and both comments
// parts.
std::optional<std::int64_t> replyToComment(WordDocument& document, std::int64_t parentId, std::string author,
                                           std::string text);

// Sets or clears the done flag of the first comment with this id; throws
// CommentError::notFound when there is none.
void resolveComment(WordDocument& document, std::int64_t commentId, bool done);

struct CommentSummary {
  std::int64_t id = 0;
  std::string author;
  std::string text;
  std::int64_t paragraphIndex = -1;
  Comment::Date date{};

  friend bool operator==(const CommentSummary&, const CommentSummary&) = default;
};

// One entry per comment, in list order, replies included.
// Each comment's paragraph is the one the body holds its range markers in
// now, as a reading of the saved document finds it (edits since the read or
// the insertion move them); -1 when the body names it nowhere.
std::vector<CommentSummary> getComments(const WordDocument& document);
// The same with each comment's paragraph found already (one entry per
// comment, none for a comment the body names nowhere), as a change listing
// keeps them.
std::vector<CommentSummary> getComments(const WordDocument& document,
                                        const std::vector<std::optional<std::int64_t>>& places);
const std::vector<Comment>& getCommentsFull(const WordDocument& document);
// The comments whole, each with its paragraph found as getComments finds it.
std::vector<Comment> getCommentsPlaced(const WordDocument& document);
// The whole document-wide revision list, in order.
const RevisionList& getRevisionsFull(const WordDocument& document);

}  // namespace tessaro
