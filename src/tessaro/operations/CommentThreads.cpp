/*
 * Answers thread questions by scanning the document's flat comment list anew on each call; the
 * comment pointers handed out point into that list.
 */
#include "tessaro/operations/CommentThreads.h"

#include <unordered_map>

namespace tessaro {

std::vector<CommentThread> listCommentThreads(const WordDocument& document) {
  const auto& list = document.comments->comments;
  // One pass to group, one to emit: linear however many replies there are.
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> repliesByParent;
  for (const Comment& c : list) {
    // With comment 2 answering 1 and 3 answering 2, the groups are 1:{2} and 2:{3}; only root 1 is
    // looked up below, so 3 lands in no thread.
    if (c.parentId) repliesByParent[*c.parentId].push_back(c.id);
  }
  std::vector<CommentThread> threads;
  for (const Comment& c : list) {
    if (c.parentId) continue;
    CommentThread thread{&c, {}};
    // Copied, not moved, so that roots sharing an id each get the replies.
    if (auto found = repliesByParent.find(c.id); found != repliesByParent.end()) thread.replyIds = found->second;
    threads.push_back(std::move(thread));
  }
  return threads;
}

const Comment* findCommentById(const WordDocument& document, std::int64_t id) {
  for (const Comment& c : document.comments->comments) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::vector<const Comment*> directReplies(const WordDocument& document, std::int64_t id) {
  std::vector<const Comment*> replies;
  for (const Comment& c : document.comments->comments) {
    // An empty parentId equals no id, so roots are passed over.
    if (c.parentId == id) replies.push_back(&c);
  }
  return replies;
}

}  // namespace tessaro
