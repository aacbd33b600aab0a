#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Parts the model does not cover (people, web settings), read and replaced
// as text inside the document's package. A replaced part becomes part of the
// document's package as read, so a save copies it; the part is also marked
// modified. Copies made before the write keep the package they had.

// How a part created by a write is made known to a consumer: its
// relationship from the main document part and its content-type Override.
struct PartRegistration {
  std::string relationshipType;
  std::string contentType;
};

// The part's text; nothing when the document has no package, the path is
// not a safe relative part name, the package lacks the part, or its bytes
// are not UTF-8 (a damaged entry also gives nothing).
std::optional<std::string> readArchivePart(const WordDocument& document, std::string_view partPath);

// Replaces (or creates) the part with `content`, unparsed. When the package
// lacks the part and `registration` is given, the main part's relationships
// get one of that type to it (unless one already points there) and the
// content types an Override for it, in the same step. Nothing changes on
// failure: a document made in memory is WordError::parseError ("文件無
// preserved archive (initializer-built doc)"), an unsafe part name
// WordError::invalidFormat, unreadable relationships or content types their
// parse errors, a package that cannot be rebuilt WordError::zipError.
void writeArchivePart(WordDocument& document, const std::string& partPath, std::string_view content,
                      const std::optional<PartRegistration>& registration = std::nullopt);

}  // namespace tessaro
