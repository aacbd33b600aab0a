#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

struct PackageContents;

// Hands out relationship ids "rId" + number that reuse no number of the
// relationships part as read nor of a reserved id, increasing from call to
// call. Share one allocator by reference among everyone taking ids for the
// same part.
class RelationshipIdAllocator {
 public:
  // Observes the number of every Id attribute of the text whose value is
  // "rId" + digits, however the attribute is quoted or spaced (a number too
  // large for 64 bits is skipped: no id this allocator makes can equal it),
  // and of every reserved id "rId" + an integer; other ids are ignored.
  // The next number is the largest observed plus one, 1 when none.
  explicit RelationshipIdAllocator(std::string_view originalRelsXML = {},
                                   const std::vector<std::string>& additionalReservedIds = {});

  // The allocator of the main document's relationships: the numbers of its
  // relationships part as read (`relsTextAsRead`, empty without one) and the
  // ids the model reserves (reservedRelationshipIds) are taken.
  static RelationshipIdAllocator forMainDocument(const PackageContents& contents, std::string_view relsTextAsRead);

  // A fresh id. When the largest number already is the 64-bit limit there
  // is no next one: WordError::invalidFormat, never a wrapped number.
  std::string allocate();

  // Takes one more id out of circulation (same rule as the reserved ids).
  void reserve(std::string_view id);

  // The number the next allocate() tries; empty once past the 64-bit limit.
  std::optional<std::int64_t> nextId() const noexcept { return next_; }
  const std::set<std::int64_t>& observed() const noexcept { return observed_; }

  // The number of "rId" + integer (optional sign, ASCII digits, in range).
  static std::optional<std::int64_t> numberOf(std::string_view id) noexcept;

 private:
  void observe(std::int64_t number);

  std::set<std::int64_t> observed_;
  std::optional<std::int64_t> next_ = 1;
};

// A fresh id for a new header, footer, image or hyperlink relationship of
// the main document: "rId" + (the largest number among the relationships
// part as read, rId1 to rId3, rId4 with numbering, and the model's header,
// footer, image and hyperlink ids, plus one). `relsTextAsRead` is the
// preserved "word/_rels/document.xml.rels" (empty without one, or when it is
// missing or unreadable). Numbers left free below the largest are never
// handed out again. At the 64-bit limit: WordError::invalidFormat.
std::string nextRelationshipId(const PackageContents& contents, const std::optional<std::string>& relsTextAsRead);

}  // namespace tessaro
