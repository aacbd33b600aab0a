/*
 * Random-access iterator that holds a list pointer and an index and asks the list for the record
 * at each dereference. Moving changes only the index and reads nothing from the list, which must
 * outlive the iterator.
 */
#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

#include "tessaro/models/Revision.h"

namespace tessaro {

// Reads the records of a list of revision records by position, as a
// vector's iterator does: `List` answers list[i] with a const Revision&.
template <typename List>
class RevisionIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Revision;
  using difference_type = std::ptrdiff_t;
  using pointer = const Revision*;
  using reference = const Revision&;

  RevisionIterator() = default;
  RevisionIterator(const List* list, std::size_t at) : list_(list), at_(at) {}
  reference operator*() const { return (*list_)[at_]; }
  pointer operator->() const { return &(*list_)[at_]; }
  reference operator[](difference_type n) const { return (*list_)[at_ + static_cast<std::size_t>(n)]; }
  RevisionIterator& operator++() { return ++at_, *this; }
  RevisionIterator operator++(int) { return {list_, at_++}; }
  RevisionIterator& operator--() { return --at_, *this; }
  RevisionIterator operator--(int) { return {list_, at_--}; }
  // A negative n wraps as an unsigned value and the sum wraps back: from position 5, n = -2 ends
  // at 3.
  RevisionIterator& operator+=(difference_type n) { return at_ += static_cast<std::size_t>(n), *this; }
  RevisionIterator& operator-=(difference_type n) { return at_ -= static_cast<std::size_t>(n), *this; }
  friend RevisionIterator operator+(RevisionIterator it, difference_type n) { return it += n; }
  friend RevisionIterator operator+(difference_type n, RevisionIterator it) { return it += n; }
  friend RevisionIterator operator-(RevisionIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const RevisionIterator& a, const RevisionIterator& b) {
    // Both positions turn signed before subtracting, so 2 - 5 gives -3.
    return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
  }
  // Compares positions only, so both iterators must belong to the same list; position 3 of two
  // different lists would compare equal.
  friend bool operator==(const RevisionIterator& a, const RevisionIterator& b) { return a.at_ == b.at_; }
  friend auto operator<=>(const RevisionIterator& a, const RevisionIterator& b) { return a.at_ <=> b.at_; }

  // The position in the list.
  std::size_t position() const noexcept { return at_; }

 private:
  // Not owned; null in a default-constructed iterator, which must not be dereferenced.
  const List* list_ = nullptr;
  std::size_t at_ = 0;
};

}  // namespace tessaro
