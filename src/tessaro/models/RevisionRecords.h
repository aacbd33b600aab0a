#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "tessaro/models/Revision.h"

namespace tessaro {

// The records of the tracked changes touching one paragraph, read as a
// vector of records. Every edit of a paragraph copies it, and a paragraph
// long under tracked changes holds many records: each record stands in a
// node of its own that the copies share, so a copy of the list copies
// pointers, never records, and changing a record copies that one only.
class RevisionRecords {
 public:
  using Node = std::shared_ptr<const Revision>;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Revision;
    using difference_type = std::ptrdiff_t;
    using pointer = const Revision*;
    using reference = const Revision&;

    const_iterator() = default;
    explicit const_iterator(std::vector<Node>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return at_->get(); }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() { return ++at_, *this; }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() { return --at_, *this; }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    std::vector<Node>::const_iterator base() const { return at_; }

   private:
    std::vector<Node>::const_iterator at_{};
  };

  RevisionRecords() = default;
  RevisionRecords(std::vector<Revision> records);  // NOLINT(google-explicit-constructor)
  RevisionRecords(std::initializer_list<Revision> records) : RevisionRecords(std::vector<Revision>(records)) {}

  std::size_t size() const noexcept { return nodes_.size(); }
  bool empty() const noexcept { return nodes_.empty(); }
  const Revision& operator[](std::size_t i) const { return *nodes_[i]; }
  const Revision& at(std::size_t i) const { return *nodes_.at(i); }
  const Revision& front() const { return *nodes_.front(); }
  const Revision& back() const { return *nodes_.back(); }
  const_iterator begin() const noexcept { return const_iterator(nodes_.begin()); }
  const_iterator end() const noexcept { return const_iterator(nodes_.end()); }

  // The record at i, to change: this list's own copy when another shares it.
  Revision& edit(std::size_t i);

  void push_back(const Revision& record) { nodes_.push_back(std::make_shared<const Revision>(record)); }
  void push_back(Revision&& record) { nodes_.push_back(std::make_shared<const Revision>(std::move(record))); }
  // Adds a record another list may hold too (no copy).
  void push_back(Node record) { nodes_.push_back(std::move(record)); }
  void reserve(std::size_t count) { nodes_.reserve(count); }
  void clear() noexcept { nodes_.clear(); }
  void erase(const_iterator at) { nodes_.erase(at.base()); }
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
