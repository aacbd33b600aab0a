#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "tessaro/models/Revision.h"
#include "tessaro/models/RevisionIterator.h"
#include "tessaro/models/RevisionRecords.h"

namespace tessaro {

// The document-wide list of revision records, shared by the copies of a
// document (every edit works on a copy; checkpoints and saves hold theirs).
// The records are held in chunks of a fixed size that the copies share, so
// that adding a record to one copy copies the chunk index and the last chunk
// only, never the records before it: a tracked edit costs the same whether
// the list holds ten records or twenty thousand. A chunk holds the records'
// nodes (RevisionRecords::Node), which a paragraph's list may share: a
// chunk copied copies pointers. Reading is by position, as a vector's;
// removing a record rebuilds the list once.
class RevisionList {
 public:
  static constexpr std::size_t kChunk = 64;
  // appendMade copies in at most so many stretches, of at least so many chunks.
  static constexpr std::size_t kMadeStretches = 8;
  static constexpr std::size_t kMadeChunksPerStretch = 8;

  using const_iterator = RevisionIterator<RevisionList>;

  RevisionList() = default;
  RevisionList(std::vector<Revision> records);  // NOLINT(google-explicit-constructor)
  RevisionList& operator=(std::vector<Revision> records);

  // The list itself: kept so that callers read it as they read a list.
  const RevisionList& get() const noexcept { return *this; }
  RevisionList& edit() noexcept { return *this; }

  std::size_t size() const noexcept { return index_ ? index_->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  const Revision& operator[](std::size_t i) const { return *node(i); }
  const Revision& at(std::size_t i) const;
  const Revision& front() const { return (*this)[0]; }
  const Revision& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size()}; }

  // True when both hold the very same records (neither changed the list since
  // one was copied from the other).
  bool sameList(const RevisionList& other) const noexcept { return index_ == other.index_; }

  // The largest id held; nothing when the list is empty.
  std::optional<std::int64_t> largestId() const noexcept;
  // Whether any record held is a format change (of either name): counted as
  // records come, so a tracked edit beside thousands of records asks without
  // reading them.
  bool holdsFormatChanges() const noexcept { return index_ && index_->formatChanges > 0; }

  void push_back(const Revision& record);
  void push_back(Revision&& record);
  // Adds a record another list may hold too (no copy).
  void push_back(RevisionRecords::Node record);
  // Adds the records of `other` after these, in its order; a record `other`
  // shares with another list is copied, any other moved.
  void append(RevisionList&& other);
  void reserve(std::size_t) noexcept {}  // chunks grow as they fill
  // Adds `count` records after these, the i-th (from 0) the one in node
  // made(i): shared when made gives the node const, taken over (moved) when
  // it gives it to change. They are added in stretches of whole chunks,
  // which run(n, work) runs as work(0) to work(n - 1), side by side if it
  // will: so made must be safe to call from several threads at once.
  template <typename Made, typename Run>
  void appendMade(std::size_t count, Made made, Run run) {
    if (count == 0) return;
    const std::size_t from = size();
    Index& index = ownIndex();
    ownLastChunk(index);  // which takes the first of them when it has room
    const std::size_t to = from + count;
    const std::size_t chunks = (to + kChunk - 1) / kChunk;
    while (index.chunks.size() < chunks) {
      auto chunk = std::make_shared<Chunk>();
      chunk->reserve(kChunk);
      index.chunks.push_back(std::move(chunk));
    }
    // Stretch k fills chunks [first + k * per, ...): each chunk by one stretch.
    const std::size_t first = from / kChunk;
    const std::size_t per =
        std::max<std::size_t>(kMadeChunksPerStretch, (chunks - first + kMadeStretches - 1) / kMadeStretches);
    const std::size_t stretches = (chunks - first + per - 1) / per;
    std::vector<std::optional<std::int64_t>> largest(stretches);
    std::vector<std::size_t> formatChanges(stretches, 0);
    run(stretches, [&](std::size_t k) {
      const std::size_t lo = std::max(from, (first + k * per) * kChunk);
      const std::size_t hi = std::min(to, (first + (k + 1) * per) * kChunk);
      for (std::size_t at = lo; at < hi; ++at) {
        auto&& record = made(at - from);
        if (!largest[k] || record->id > *largest[k]) largest[k] = record->id;
        if (isFormatChange(*record)) ++formatChanges[k];
        auto& chunk = const_cast<Chunk&>(*index.chunks[at / kChunk]);  // new or made this list's own above
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(record)>>) {
          chunk.push_back(record);
        } else {
          chunk.push_back(std::move(record));
        }
      }
    });
    for (const std::optional<std::int64_t>& id : largest) {
      if (id && (!index.largest || *id > *index.largest)) index.largest = id;
    }
    for (const std::size_t count : formatChanges) index.formatChanges += count;
    index.size = to;
  }
  // These rebuild the list.
  void erase(std::size_t at);
  // The chunks wholly before the first record dropped are kept as they are
  // (shared with the lists that hold them): a list that drops what the
  // last edits added rebuilds only the chunks after the first such record.
  template <typename Keep>
  void keepOnly(Keep keep) {
    const std::size_t n = size();
    std::vector<bool> keeps(n);
    std::size_t count = 0;
    // Each record is a node of its own, asked for a few places ahead so that
    // the cache misses overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(node(i + kAhead).get());
      count += (keeps[i] = keep(i)) ? 1 : 0;
    }
    if (count == n) return;
    std::size_t firstDropped = 0;
    while (keeps[firstDropped]) ++firstDropped;
    const std::size_t shared = firstDropped / kChunk;
    std::vector<RevisionRecords::Node> kept;
    kept.reserve(count - shared * kChunk);
    for (std::size_t i = shared * kChunk; i < n; ++i) {
      if (keeps[i]) kept.push_back(node(i));
    }
    assign(std::move(kept), shared);
  }

  // Puts the record `replace(i)` points to (when it points to one) in place
  // of record i; the list is rebuilt when any is replaced.
  template <typename Replace>
  void replaceWhere(Replace replace) {
    std::vector<RevisionRecords::Node> records;
    for (std::size_t i = 0; i < size(); ++i) {
      const RevisionRecords::Node* replacement = replace(i);
      if (replacement && records.empty()) {
        records.reserve(size());
        for (std::size_t j = 0; j < i; ++j) records.push_back(node(j));
      }
      if (replacement) records.push_back(*replacement);
      else if (!records.empty()) records.push_back(node(i));
    }
    if (!records.empty()) assign(std::move(records));
  }

  std::vector<Revision> toVector() const { return {begin(), end()}; }

  friend bool operator==(const RevisionList& a, const RevisionList& b);
  friend bool operator==(const RevisionList& a, const std::vector<Revision>& b);
  friend bool operator==(const RevisionList& a, const RevisionRecords& b);

 private:
  using Chunk = std::vector<RevisionRecords::Node>;
  // Every chunk but the last is full.
  struct Index {
    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::size_t size = 0;
    std::optional<std::int64_t> largest;
    std::size_t formatChanges = 0;
  };
  static bool isFormatChange(const Revision& record) noexcept {
    return record.type == RevisionType::formatChange || record.type == RevisionType::formatting;
  }
  const RevisionRecords::Node& node(std::size_t i) const { return (*index_->chunks[i / kChunk])[i % kChunk]; }
  // The list made of its first `keptChunks` chunks as they are, then `records`.
  void assign(std::vector<RevisionRecords::Node> records, std::size_t keptChunks = 0);
  // This holder's own index, copied first when another shares it.
  Index& ownIndex();
  // The last chunk, this list's own and with room for one more record
  // (`record`), which the caller then adds.
  Chunk& chunkForNext(const Revision& record);
  // Makes a last chunk shared with another list this list's own (room for a full chunk kept).
  static void ownLastChunk(Index& index);

  std::shared_ptr<const Index> index_;
};

struct RevisionsCollection {
  RevisionList revisions{};
  TrackChangesSettings settings{};
  // The largest id of a change mark in the parts as read, records or not,
  // or written since into markup kept as read: a new change is numbered
  // above it.
  std::int64_t largestMarkIdAsRead = 0;

  friend bool operator==(const RevisionsCollection&, const RevisionsCollection&) = default;
};

}  // namespace tessaro
