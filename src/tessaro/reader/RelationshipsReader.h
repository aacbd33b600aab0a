#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tessaro/models/Relationship.h"

namespace tessaro::reader {

// The relationships of one .rels part: every element with the local name
// "Relationship", in document order, that has Id, Type and Target (others
// are skipped); TargetMode when present; the type as read in rawType.
// `partPath` is the part's package path, named by the errors: a document
// type declaration is XMLHardeningError::dtdNotAllowed, malformed XML
// WordError::parseError.
// (Named apart from the file form: a path converts to a string.)
RelationshipsCollection parseRelationshipsBytes(std::string bytes, const std::string& partPath);

// The same from a file of an unpacked package. No file there: an empty
// collection. A read failure throws std::filesystem::filesystem_error.
// Without `partPath` the errors name "word/_rels/" + the file's name.
RelationshipsCollection parseRelationshipsFile(const std::filesystem::path& file,
                                               const std::optional<std::string>& partPath = std::nullopt);

}  // namespace tessaro::reader
