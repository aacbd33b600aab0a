#pragma once

#include <memory>
#include <string>
#include <string_view>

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
class SourceText {
 public:
  SourceText() = default;
  SourceText(const SourceText&) noexcept {}
  SourceText& operator=(const SourceText& other) noexcept {
    if (this != &other) *this = SourceText();
    return *this;
  }
  SourceText(SourceText&&) noexcept = default;
  SourceText& operator=(SourceText&&) noexcept = default;
  // `text` must lie inside *buffer.
  SourceText(std::shared_ptr<const std::string> buffer, std::string_view text)
      : buffer_(std::move(buffer)), text_(text) {}
  // A source of its own, for elements whose part could not be viewed.
  static SourceText copyOf(std::string_view text) {
    auto buffer = std::make_shared<const std::string>(text);
    return SourceText(buffer, *buffer);
  }

  explicit operator bool() const noexcept { return buffer_ != nullptr; }
  std::string_view text() const noexcept { return text_; }

  // Provenance is not content: a read element and its rebuilt twin are equal.
  friend bool operator==(const SourceText&, const SourceText&) noexcept { return true; }

 private:
  std::shared_ptr<const std::string> buffer_;
  std::string_view text_;
};

}  // namespace tessaro
