#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace tessaro {

// The text counts of one block (its text and line feed, as the document's
// text strings blocks together): characters (grapheme clusters), words, and
// whether it is white space only.
struct BlockTextCounts {
  std::uint32_t characters = 0;
  std::uint32_t words = 0;
  bool whiteSpaceOnly = true;

  friend bool operator==(const BlockTextCounts&, const BlockTextCounts&) = default;
};

// A paragraph's or table's counts, kept once worked out, so counting a large
// document again costs only the blocks changed since. Held by the node and
// trusted only while the node holds its source as read: an edit drops the
// source, and with it what was counted. Like a source it is never copied, and
// it is no part of the node's value. Written and read on the request thread
// alone (the checkpoint writer never looks at it).
class TextCountsMemo {
 public:
  TextCountsMemo() = default;
  TextCountsMemo(const TextCountsMemo&) noexcept {}
  TextCountsMemo& operator=(const TextCountsMemo&) noexcept {
    known_ = false;
    return *this;
  }

  std::optional<BlockTextCounts> get() const noexcept {
    if (!known_) return std::nullopt;
    return counts_;
  }
  void set(const BlockTextCounts& counts) const noexcept {
    counts_ = counts;
    known_ = true;
  }

  friend bool operator==(const TextCountsMemo&, const TextCountsMemo&) noexcept { return true; }

 private:
  mutable BlockTextCounts counts_{};
  mutable bool known_ = false;
};

// Anything else worked out from a node and kept with it on the same terms as
// the counts: trusted only while the node holds its source as read, never
// copied, no part of the node's value, request thread only. Held by pointer,
// so the node need not know the kept type's definition, and one word wide
// while nothing is kept (the kept value's own holder sits behind it).
template <typename T>
class NodeMemo {
 public:
  NodeMemo() = default;
  NodeMemo(const NodeMemo&) noexcept {}
  NodeMemo& operator=(const NodeMemo&) noexcept {
    value_.reset();
    return *this;
  }

  const T* get() const noexcept { return value_ ? value_->get() : nullptr; }
  // The kept value itself, to be held beside the node; null when none is kept.
  std::shared_ptr<const T> shared() const noexcept { return value_ ? *value_ : nullptr; }
  const T& set(std::shared_ptr<const T> value) const { return set(box(std::move(value))); }

  // A value in the holder the memo keeps it in, made beside the request
  // thread (which alone may set it), so that setting it there later costs
  // no allocation.
  using Boxed = std::unique_ptr<std::shared_ptr<const T>>;
  static Boxed box(std::shared_ptr<const T> value) {
    return std::make_unique<std::shared_ptr<const T>>(std::move(value));
  }
  const T& set(Boxed boxed) const {
    value_ = std::move(boxed);
    return **value_;
  }
  void reset() const noexcept { value_.reset(); }

  friend bool operator==(const NodeMemo&, const NodeMemo&) noexcept { return true; }

 private:
  mutable std::unique_ptr<std::shared_ptr<const T>> value_;
};

}  // namespace tessaro
