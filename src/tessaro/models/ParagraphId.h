#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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

}  // namespace tessaro
