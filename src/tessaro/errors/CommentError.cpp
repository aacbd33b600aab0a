/*
 * Builds the errors of comment operations, putting an id or index, where there is one, into both
 * message and numbers.
 */
#include "tessaro/errors/CommentError.h"

#include <string>

namespace tessaro {

CommentError CommentErrorCases::notFound(std::int64_t id) {
  // The empty braces are the texts, so the id lands in the numbers and value() returns it.
  return {Case::notFound, "Comment with id " + std::to_string(id) + " not found", {}, {id}};
}
CommentError CommentErrorCases::invalidParagraphIndex(std::int64_t index) {
  return {Case::invalidParagraphIndex, "Invalid paragraph index: " + std::to_string(index), {}, {index}};
}
CommentError CommentErrorCases::parentCommentNotFound(std::int64_t id) {
  return {Case::parentCommentNotFound, "Parent comment with id " + std::to_string(id) + " not found", {}, {id}};
}
CommentError CommentErrorCases::cannotReplyToReply() {
  return {Case::cannotReplyToReply, "Cannot reply to a reply (nested replies not supported)"};
}

}  // namespace tessaro
