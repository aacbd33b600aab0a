/*
 * Shares each record between list copies and copies it only when one list is about to change it.
 * Equality compares content.
 */
#include "tessaro/models/RevisionRecords.h"

#include <algorithm>
#include <atomic>

namespace tessaro {

RevisionRecords::RevisionRecords(std::vector<Revision> records) {
  nodes_.reserve(records.size());
  for (Revision& record : records) push_back(std::move(record));
}

Revision& RevisionRecords::edit(std::size_t i) {
  Node& node = nodes_.at(i);
  // use_count reads without ordering, so a sole holder needs the fence to see what a holder on
  // another thread did before letting go.
  if (node.use_count() != 1) node = std::make_shared<const Revision>(*node);
  else std::atomic_thread_fence(std::memory_order_acquire);  // see RareFields::edit
  return const_cast<Revision&>(*node);  // held by this list alone
}

bool operator==(const RevisionRecords& a, const RevisionRecords& b) {
  return a.size() == b.size() && std::equal(a.nodes_.begin(), a.nodes_.end(), b.nodes_.begin(),
                                            [](const RevisionRecords::Node& x, const RevisionRecords::Node& y) {
                                              // A shared node equals itself, so records are
                                              // compared only when the pointers differ.
                                              return x == y || *x == *y;
                                            });
}

bool operator==(const RevisionRecords& a, const std::vector<Revision>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace tessaro
