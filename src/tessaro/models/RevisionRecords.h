#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "tessaro/models/Revision.h"
#include "tessaro/models/RevisionIterator.h"

namespace tessaro {

// The records of the tracked changes touching one paragraph, read as a
// vector of records. Every edit of a paragraph copies it, and a paragraph
// long under tracked changes holds many records: each record stands in a
// node of its own that the copies share, so a copy of the list copies
// pointers, never records, and changing a record copies that one only.
class RevisionRecords {
 public:
  using Node = std::shared_ptr<const Revision>;

  using const_iterator = RevisionIterator<RevisionRecords>;

  RevisionRecords() = default;
  RevisionRecords(std::vector<Revision> records);  // NOLINT(google-explicit-constructor)
  RevisionRecords(std::initializer_list<Revision> records) : RevisionRecords(std::vector<Revision>(records)) {}

  std::size_t size() const noexcept { return nodes_.size(); }
  bool empty() const noexcept { return nodes_.empty(); }
  const Revision& operator[](std::size_t i) const { return *nodes_[i]; }
  const Revision& at(std::size_t i) const { return *nodes_.at(i); }
  const Revision& front() const { return *nodes_.front(); }
  const Revision& back() const { return *nodes_.back(); }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size()}; }

  // The record at i, to change: this list's own copy when another shares it.
  Revision& edit(std::size_t i);

  void push_back(const Revision& record) { nodes_.push_back(std::make_shared<const Revision>(record)); }
  void push_back(Revision&& record) { nodes_.push_back(std::make_shared<const Revision>(std::move(record))); }
  // Adds a record another list may hold too (no copy).
  void push_back(Node record) { nodes_.push_back(std::move(record)); }
  void reserve(std::size_t count) { nodes_.reserve(count); }
  void clear() noexcept { nodes_.clear(); }
  void erase(const_iterator at) { nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(at.position())); }
  // Removes the records that `remove` (const Revision&) picks; how many it removed.
  template <typename Remove>
  std::size_t eraseIf(Remove remove) {
    return std::erase_if(nodes_, [&remove](const Node& node) { return remove(*node); });
  }

  // The node that holds record i, to share.
  const Node& node(std::size_t i) const { return nodes_[i]; }

  std::vector<Revision> toVector() const { return {begin(), end()}; }

  // By content, whoever holds it.
  friend bool operator==(const RevisionRecords& a, const RevisionRecords& b);
  friend bool operator==(const RevisionRecords& a, const std::vector<Revision>& b);

 private:
  std::vector<Node> nodes_;
};

}  // namespace tessaro
