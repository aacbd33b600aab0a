/*
 * Hands out numbered revisions and holds them in a plain vector until they are settled. Accepting
 * and rejecting do the same here: both remove by id and touch no document content. The two filters
 * return copies, so changing their result leaves the list alone.
 */
#include "tessaro/models/RevisionManager.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "tessaro/text/Numbers.h"

namespace tessaro {

Revision RevisionManager::createRevision(RevisionType type, std::optional<std::string> content,
                                         std::optional<RunProperties> previousFormat) {
  // Revisions set from outside may already hold higher ids.
  std::int64_t largest = nextRevisionId_;
  for (const Revision& revision : revisions_) largest = std::max(largest, revision.id);
  // With nextRevisionId_ at 4 and a held id of 9 the new id is 10. A throw here leaves the list
  // and the counter as they were.
  const std::int64_t id = addOrThrow(largest, 1, "Revision id");
  Revision revision = Revision::withContent(id, type, currentAuthor_, std::chrono::system_clock::now(),
                                            std::move(content), std::move(previousFormat));
  revisions_.push_back(revision);
  // Holds the last id handed out, so a removed revision's id is not given again.
  nextRevisionId_ = id;
  return revision;
}

bool RevisionManager::removeRevision(std::int64_t id) {
  // Duplicates brought in by setRevisions all go at once.
  return std::erase_if(revisions_, [id](const Revision& revision) { return revision.id == id; }) > 0;
}

bool RevisionManager::acceptRevision(std::int64_t id) { return removeRevision(id); }

bool RevisionManager::rejectRevision(std::int64_t id) { return removeRevision(id); }

std::vector<Revision> RevisionManager::getRevisions(const std::string& byAuthor) const {
  std::vector<Revision> out;
  std::copy_if(revisions_.begin(), revisions_.end(), std::back_inserter(out),
               [&](const Revision& revision) { return revision.author == byAuthor; });
  return out;
}

std::vector<Revision> RevisionManager::getRevisions(RevisionType byType) const {
  std::vector<Revision> out;
  std::copy_if(revisions_.begin(), revisions_.end(), std::back_inserter(out),
               [&](const Revision& revision) { return revision.type == byType; });
  return out;
}

}  // namespace tessaro
