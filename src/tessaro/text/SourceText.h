#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tessaro {

// An element's bytes exactly as they stand in the part it was read from: a
// view into the part's buffer, which every element read from that part
// shares, so nested elements hold their sources without copying them.
//
// A node read from a package carries one; a node built in memory or changed
// since (Shared::edit clears it) carries none and is written from the model.
//
// A source moves with its element but is never copied: a value copied out of
// the document tree is no longer the element as read, so whatever is done to
// the copy and wherever it is put back, it is written from the model. Only
// the reader, which builds a node and moves it into place, hands sources on.
//
// Every read node holds one, so it is kept to two words: a counted anchor
// that the sources cut from one buffer share (see slice()), and the place of
// the text in the buffer as two 32-bit numbers. A text that lies beyond
// 4 GiB into its buffer is not held (the element is written from the model).
class SourceText {
 public:
  SourceText() = default;
  SourceText(const SourceText&) noexcept {}
  SourceText& operator=(const SourceText& other) noexcept {
    if (this != &other) *this = SourceText();
    return *this;
  }
  SourceText(SourceText&& other) noexcept
      : anchor_(std::exchange(other.anchor_, nullptr)), offset_(other.offset_), length_(other.length_) {}
  SourceText& operator=(SourceText&& other) noexcept {
    if (this != &other) {
      release();
      anchor_ = std::exchange(other.anchor_, nullptr);
      offset_ = other.offset_;
      length_ = other.length_;
    }
    return *this;
  }
  ~SourceText() { release(); }

  // `text` must lie inside *buffer.
  SourceText(std::shared_ptr<const std::string> buffer, std::string_view text) {
    if (!buffer) return;
    auto* anchor = new Anchor{{1}, std::move(buffer)};
    hold(anchor, text);
    release(anchor);
  }
  // A source of its own, for elements whose part could not be viewed.
  static SourceText copyOf(std::string_view text) {
    auto buffer = std::make_shared<const std::string>(text);
    return SourceText(buffer, *buffer);
  }

  // A source for `text`, which must lie inside this source's buffer, sharing
  // the buffer's anchor (no allocation); empty when this one is.
  SourceText slice(std::string_view text) const noexcept {
    SourceText piece;
    if (anchor_) piece.hold(anchor_, text);
    return piece;
  }

  explicit operator bool() const noexcept { return anchor_ != nullptr; }
  std::string_view text() const noexcept {
    return anchor_ ? std::string_view(anchor_->buffer->data() + offset_, length_) : std::string_view();
  }

  // Provenance is not content: a read element and its rebuilt twin are equal.
  friend bool operator==(const SourceText&, const SourceText&) noexcept { return true; }

 private:
  struct Anchor {
    std::atomic<std::size_t> holders;
    std::shared_ptr<const std::string> buffer;
  };

  // Takes a hold on `anchor` for `text` unless the place does not fit.
  void hold(Anchor* anchor, std::string_view text) noexcept {
    const auto offset = static_cast<std::size_t>(text.data() - anchor->buffer->data());
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    if (offset > most || text.size() > most) return;
    anchor->holders.fetch_add(1, std::memory_order_relaxed);
    anchor_ = anchor;
    offset_ = static_cast<std::uint32_t>(offset);
    length_ = static_cast<std::uint32_t>(text.size());
  }
  static void release(Anchor* anchor) noexcept {
    if (anchor && anchor->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete anchor;
  }
  void release() noexcept { release(std::exchange(anchor_, nullptr)); }

  Anchor* anchor_ = nullptr;
  std::uint32_t offset_ = 0;
  std::uint32_t length_ = 0;
};

}  // namespace tessaro
