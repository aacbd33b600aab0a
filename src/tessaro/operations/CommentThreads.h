#pragma once

#include <cstdint>
#include <vector>

#include "tessaro/models/Comment.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Comment threads one level deep: a root is a comment that answers no other
// comment; a comment's replies are those whose parent id is its id. A reply
// whose parent is gone is neither a root nor anyone's reply.

struct CommentThread {
  const Comment* root = nullptr;
  // The ids of the root's direct replies, in list order.
  std::vector<std::int64_t> replyIds;
};

// One entry per root, in list order. The pointers live as long as the
// document's comment collection is not changed.
std::vector<CommentThread> listCommentThreads(const WordDocument& document);

// The first comment with this id, root or reply; null when there is none.
const Comment* findCommentById(const WordDocument& document, std::int64_t id);

// The comments whose parent id is `id`, in list order.
std::vector<const Comment*> directReplies(const WordDocument& document, std::int64_t id);

}  // namespace tessaro
