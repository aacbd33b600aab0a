#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "tessaro/models/Shared.h"

namespace tessaro {

// Paragraph ids (w14:paraId) name paragraphs across a package; Word links
// comment threads through them and refuses a value of 0x80000000 or more.
// Valid ids are 1 to 0x7FFFFFFF, written as 8 upper-case hexadecimal digits.

// Exactly 8 hexadecimal digits (either case) naming a valid id; else empty.
std::optional<std::uint32_t> parseParagraphId(std::string_view text) noexcept;
// "%08X".
std::string formatParagraphId(std::uint32_t value);

// Hands out paragraph ids that no paragraph of the package uses yet. It is
// given the ids already in use (as read, or gathered from the document) and
// remembers every id it hands out or is told about.
class ParagraphIdAllocator {
 public:
  // A source of uniformly random 32-bit values.
  using Random = std::function<std::uint32_t()>;

  explicit ParagraphIdAllocator(std::set<std::uint32_t> inUse = {});
  ParagraphIdAllocator(std::set<std::uint32_t> inUse, Random random);

  // A new id, recorded as in use. Throws WordError::invalidFormat when every
  // valid id is taken.
  std::string next();
  // Records `paraId` as in use. False when it is not a valid id or is taken
  // already (the caller then needs a new one).
  bool claim(std::string_view paraId);
  bool isInUse(std::string_view paraId) const;
  const std::set<std::uint32_t>& inUse() const noexcept { return inUse_; }

  // Random values from the system's random source.
  static Random systemRandom();
  // Values drawn from a seed made of `bytes`: the same bytes give the same
  // values, so the ids a read gives what a part lacks are the same on every
  // read of that part (a session and a reopen of a save that kept the part
  // as read agree).
  static Random seededBy(std::string_view bytes);

 private:
  std::set<std::uint32_t> inUse_;
  Random random_;
};

// Adds every valid paragraph id that `xml` (elements as read) carries in a
// paraId attribute of any prefix.
void collectParagraphIds(std::string_view xml, std::set<std::uint32_t>& into);

// A random value for a write-only id such as w14:textId: 1 to 0x7FFFFFFF,
// not checked against anything.
std::string randomParagraphId();

// A paragraph's w14:paraId or w14:textId as read or set, written back exactly
// as given; empty when the attribute is absent. Eight upper-case hexadecimal
// digits (what Word writes on every paragraph) are held as their value, any
// other text as it is, so a paragraph pays no string for either; either way
// the id is one word wide.
class ParagraphIdText {
 public:
  ParagraphIdText() = default;
  ParagraphIdText(std::string_view text);  // NOLINT(google-explicit-constructor)
  ParagraphIdText(const ParagraphIdText& other)
      : word_(other.isText() ? wordOf(new std::string(other.text())) : other.word_) {}
  ParagraphIdText(ParagraphIdText&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  ParagraphIdText& operator=(const ParagraphIdText& other) {
    if (this != &other) ParagraphIdText(other).swap(*this);
    return *this;
  }
  ParagraphIdText& operator=(ParagraphIdText&& other) noexcept {
    ParagraphIdText(std::move(other)).swap(*this);
    return *this;
  }
  ~ParagraphIdText() {
    if (isText()) delete &text();
  }
  ParagraphIdText(const char* text) : ParagraphIdText(std::string_view(text)) {}  // NOLINT
  ParagraphIdText(const std::string& text) : ParagraphIdText(std::string_view(text)) {}  // NOLINT
  ParagraphIdText& operator=(std::nullopt_t) noexcept {
    *this = ParagraphIdText();
    return *this;
  }

  explicit operator bool() const noexcept { return word_ != 0; }
  bool has_value() const noexcept { return word_ != 0; }
  // The text; only when there is one.
  std::string operator*() const;
  std::string value_or(std::string_view fallback) const { return has_value() ? **this : std::string(fallback); }

  friend bool operator==(const ParagraphIdText& a, const ParagraphIdText& b) noexcept {
    return a.isText() && b.isText() ? a.text() == b.text() : a.word_ == b.word_;
  }
  friend bool operator==(const ParagraphIdText& a, const char* b) { return a == ParagraphIdText(b); }
  friend bool operator==(const ParagraphIdText& a, const std::string& b) { return a == ParagraphIdText(b); }
  friend bool operator==(const ParagraphIdText& a, std::nullopt_t) noexcept { return !a; }

 private:
  static_assert(sizeof(std::string*) <= sizeof(std::uint64_t));
  static std::uint64_t wordOf(const std::string* text) noexcept { return reinterpret_cast<std::uintptr_t>(text); }
  bool isText() const noexcept { return word_ != 0 && (word_ & 1) == 0; }
  const std::string& text() const noexcept { return *reinterpret_cast<const std::string*>(word_); }
  void swap(ParagraphIdText& other) noexcept { std::swap(word_, other.word_); }

  // 0 when absent; eight digits as their value above a low bit of 1; any
  // other text as a pointer to a string of its own (never odd).
  std::uint64_t word_ = 0;
};

}  // namespace tessaro
