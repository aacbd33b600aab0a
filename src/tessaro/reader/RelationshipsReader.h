#pragma once

#include <string>

#include "tessaro/models/Relationship.h"
#include "tessaro/zip/PackageArchive.h"

namespace tessaro::reader {

// The relationships of one .rels part: every element with the local name
// "Relationship", in document order, that has Id, Type and Target (others
// are skipped); TargetMode when present; the type as read in rawType.
// `partPath` is the part's package path, named by the errors: a document
// type declaration is XMLHardeningError::dtdNotAllowed, malformed XML
// WordError::parseError.
RelationshipsCollection parseRelationshipsBytes(std::string bytes, const std::string& partPath);

// The same for the relationships part `partPath` of a package; a package
// without that part gives an empty collection.
RelationshipsCollection parseRelationshipsPart(const PackageArchive& package, const std::string& partPath);

}  // namespace tessaro::reader
