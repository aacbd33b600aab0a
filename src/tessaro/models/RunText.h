#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tessaro/text/SourceText.h"

namespace tessaro {

// The text of a run. Most text read from a part stands in it exactly as the
// run holds it (one w:t, nothing escaped): such a text is a view into the
// part's bytes, which the reader holds anyway, and costs no copy. Any other
// text, and a read text once it is changed, is a string of its own.
//
// Reads as a std::string_view; compared by content, never by where it is
// held. A view keeps the part's buffer alive, as a source does, and its
// copies share that buffer (a text is content, not provenance: it follows a
// copy).
class RunText {
 public:
  RunText() = default;
  RunText(std::string text) {  // NOLINT(google-explicit-constructor)
    if (!text.empty()) owned_ = std::make_unique<std::string>(std::move(text));
  }
  explicit RunText(std::string_view text) : RunText(std::string(text)) {}
  explicit RunText(const char* text) : RunText(std::string(text)) {}
  RunText(const RunText& other)
      : view_(other.view_.slice(other.view_.text())),
        owned_(other.owned_ ? std::make_unique<std::string>(*other.owned_) : nullptr) {}
  RunText(RunText&&) noexcept = default;
  RunText& operator=(const RunText& other) {
    if (this != &other) RunText(other).swap(*this);
    return *this;
  }
  RunText& operator=(RunText&&) noexcept = default;
  RunText& operator=(std::string text) {
    RunText(std::move(text)).swap(*this);
    return *this;
  }
  RunText& operator=(std::string_view text) { return *this = std::string(text); }
  RunText& operator=(const char* text) { return *this = std::string(text); }
  ~RunText() = default;

  // A text viewing `bytes` (a source cut from a part's buffer), sharing the
  // buffer; empty when `bytes` holds none.
  static RunText viewing(SourceText bytes) noexcept {
    RunText text;
    if (!bytes.text().empty()) text.view_ = std::move(bytes);
    return text;
  }

  std::string_view view() const noexcept { return owned_ ? std::string_view(*owned_) : view_.text(); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
  std::string str() const { return std::string(view()); }

  bool empty() const noexcept { return view().empty(); }
  std::size_t size() const noexcept { return view().size(); }
  const char* data() const noexcept { return view().data(); }
  char operator[](std::size_t i) const noexcept { return view()[i]; }
  std::string substr(std::size_t pos, std::size_t count = std::string::npos) const {
    return std::string(view().substr(pos, count));
  }
  std::size_t find(std::string_view what, std::size_t pos = 0) const noexcept { return view().find(what, pos); }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return view().find(c, pos); }
  // True when the text is a view into the bytes it was read from.
  bool viewsPart() const noexcept { return !owned_ && static_cast<bool>(view_); }

  // The text as a string of its own, to change in place (copied out of the
  // part first when it is a view).
  std::string& edit() {
    if (!owned_) {
      owned_ = std::make_unique<std::string>(view_.text());
      view_ = {};
    }
    return *owned_;
  }
  RunText& operator+=(std::string_view more) {
    if (!more.empty()) edit() += more;
    return *this;
  }
  void insert(std::size_t pos, std::string_view more) { edit().insert(pos, more); }
  void erase(std::size_t pos = 0, std::size_t count = std::string::npos) { edit().erase(pos, count); }
  void resize(std::size_t count) { edit().resize(count); }
  void clear() noexcept {
    view_ = {};
    owned_.reset();
  }
  void swap(RunText& other) noexcept {
    std::swap(view_, other.view_);
    std::swap(owned_, other.owned_);
  }

  friend bool operator==(const RunText& a, const RunText& b) noexcept { return a.view() == b.view(); }
  // With a string, a view or a literal, without converting either side.
  template <typename S>
    requires(!std::is_same_v<S, RunText> && std::is_convertible_v<const S&, std::string_view>)
  friend bool operator==(const RunText& a, const S& b) noexcept {
    return a.view() == std::string_view(b);
  }
  // Joined as a string would be.
  friend std::string operator+(std::string a, const RunText& b) { return std::move(a.append(b.view())); }
  friend std::string operator+(const char* a, const RunText& b) { return std::string(a) + b; }
  friend std::string operator+(const RunText& a, std::string_view b) { return a.str().append(b); }

 private:
  SourceText view_{};                   // while the text is as read
  std::unique_ptr<std::string> owned_;  // otherwise, when not empty
};

}  // namespace tessaro
