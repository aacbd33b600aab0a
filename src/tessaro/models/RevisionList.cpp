/*
 * Keeps revision records as shared constant nodes, grouped in chunks under one index that also
 * carries the size, the largest id and the number of format changes. Appending first makes the
 * index this list's own, then the last chunk if it has room, so other holders of either do not see
 * the change. The push_back overloads go through chunkForNext, while assign builds a new index
 * that can reuse leading chunks.
 */
#include "tessaro/models/RevisionList.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace tessaro {

RevisionList::RevisionList(std::vector<Revision> records) { *this = std::move(records); }

RevisionList& RevisionList::operator=(std::vector<Revision> records) {
  std::vector<RevisionRecords::Node> nodes;
  nodes.reserve(records.size());
  for (Revision& record : records) nodes.push_back(std::make_shared<const Revision>(std::move(record)));
  assign(std::move(nodes));
  return *this;
}

void RevisionList::assign(std::vector<RevisionRecords::Node> records, std::size_t keptChunks) {
  // Taken out first: the kept chunks are read from it, and the early return below leaves the list
  // empty with no index.
  std::shared_ptr<const Index> before = std::move(index_);
  if (records.empty() && keptChunks == 0) return;
  auto index = std::make_shared<Index>();
  // Counts each kept chunk as full, so a caller may keep only full leading chunks of the current
  // index.
  index->size = keptChunks * kChunk + records.size();
  index->chunks.reserve(keptChunks + (records.size() + kChunk - 1) / kChunk);
  for (std::size_t k = 0; k < keptChunks; ++k) {
    const std::shared_ptr<const Chunk>& chunk = before->chunks[k];
    // The totals are counted again because the old ones may include records that are being
    // dropped.
    for (const RevisionRecords::Node& record : *chunk) {
      if (!index->largest || record->id > *index->largest) index->largest = record->id;
      if (isFormatChange(*record)) ++index->formatChanges;
    }
    index->chunks.push_back(chunk);
  }
  for (std::size_t from = 0; from < records.size(); from += kChunk) {
    const std::size_t to = std::min(records.size(), from + kChunk);
    auto chunk = std::make_shared<Chunk>();
    chunk->reserve(kChunk);
    for (std::size_t i = from; i < to; ++i) {
      if (!index->largest || records[i]->id > *index->largest) index->largest = records[i]->id;
      if (isFormatChange(*records[i])) ++index->formatChanges;
      chunk->push_back(std::move(records[i]));
    }
    index->chunks.push_back(std::move(chunk));
  }
  index_ = std::move(index);
}

const Revision& RevisionList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("RevisionList::at");
  return (*this)[i];
}

std::optional<std::int64_t> RevisionList::largestId() const noexcept {
  return index_ ? index_->largest : std::nullopt;
}

// Copying the index copies chunk pointers, not chunks, so the last chunk is then shared and still
// needs ownLastChunk before a write.
RevisionList::Index& RevisionList::ownIndex() {
  if (!index_) index_ = std::make_shared<Index>();
  else if (index_.use_count() != 1) index_ = std::make_shared<Index>(*index_);
  else std::atomic_thread_fence(std::memory_order_acquire);  // see RareFields::edit
  return const_cast<Index&>(*index_);  // held by this list alone
}

// Does the bookkeeping for one record and returns the chunk to put it in; the caller must then add
// exactly that record, or size and contents part ways.
RevisionList::Chunk& RevisionList::chunkForNext(const Revision& record) {
  Index& index = ownIndex();
  const std::int64_t id = record.id;
  if (!index.largest || id > *index.largest) index.largest = id;
  if (isFormatChange(record)) ++index.formatChanges;
  // A full last chunk stays shared, as nothing is added to it; only a partly filled one may have
  // to be copied.
  if (index.chunks.empty() || index.chunks.back()->size() == kChunk) {
    auto chunk = std::make_shared<Chunk>();
    chunk->reserve(kChunk);
    index.chunks.push_back(std::move(chunk));
  } else {
    ownLastChunk(index);
  }
  ++index.size;
  return const_cast<Chunk&>(*index.chunks.back());  // the last chunk is this list's own
}

void RevisionList::ownLastChunk(Index& index) {
  if (index.chunks.empty()) return;
  if (index.chunks.back().use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);  // see RareFields::edit
    return;
  }
  auto chunk = std::make_shared<Chunk>(*index.chunks.back());
  // A copied vector need not keep spare capacity, so room for a whole chunk is reserved again.
  chunk->reserve(kChunk);
  index.chunks.back() = std::move(chunk);
}

void RevisionList::push_back(const Revision& record) {
  chunkForNext(record).push_back(std::make_shared<const Revision>(record));
}

void RevisionList::push_back(Revision&& record) {
  // Comes before the move because it reads the record.
  Chunk& chunk = chunkForNext(record);
  chunk.push_back(std::make_shared<const Revision>(std::move(record)));
}

void RevisionList::push_back(RevisionRecords::Node record) {
  Chunk& chunk = chunkForNext(*record);
  chunk.push_back(std::move(record));
}

void RevisionList::append(RevisionList&& other) {
  if (!other.index_) return;
  const std::shared_ptr<const Index> from = std::move(other.index_);
  for (const std::shared_ptr<const Chunk>& chunk : from->chunks) {
    // Added one by one, since joining whole chunks could leave a partly filled one in the middle.
    // The nodes are shared, not moved out, as other lists may still hold this index.
    for (const RevisionRecords::Node& record : *chunk) push_back(record);
  }
}

void RevisionList::erase(std::size_t at) {
  keepOnly([at](std::size_t i) { return i != at; });
}

bool operator==(const RevisionList& a, const RevisionList& b) {
  // Lists sharing an index are equal without a look at the records. Otherwise sizes are compared
  // first, since std::equal here reads b as far as a goes.
  if (a.index_ == b.index_) return true;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const RevisionList& a, const std::vector<Revision>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const RevisionList& a, const RevisionRecords& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace tessaro
