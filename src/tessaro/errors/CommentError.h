#pragma once

#include <cstdint>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Failures of the comment operations. The value is the comment id or the
// paragraph index; 0 for cannotReplyToReply.
struct CommentErrorCases {
  enum class Case { notFound, invalidParagraphIndex, parentCommentNotFound, cannotReplyToReply };

  static CasedError<CommentErrorCases> notFound(std::int64_t id);
  static CasedError<CommentErrorCases> invalidParagraphIndex(std::int64_t index);
  static CasedError<CommentErrorCases> parentCommentNotFound(std::int64_t id);
  static CasedError<CommentErrorCases> cannotReplyToReply();
};
using CommentError = CasedError<CommentErrorCases>;

}  // namespace tessaro
