/*
 * Turns the entries of a relationships part into model relationships, either from bytes in hand or
 * from bytes first read out of a package.
 */
#include "tessaro/reader/RelationshipsReader.h"

#include "tessaro/package/RelationshipsOverlay.h"
#include "tessaro/package/StrictNames.h"

namespace tessaro::reader {

RelationshipsCollection parseRelationshipsBytes(std::string bytes, const std::string& partPath) {
  RelationshipsCollection out;
  for (auto& entry : RelationshipsOverlay::parseRels(bytes, partPath)) {
    // A Strict type is its Transitional twin; the text as read stays in rawType.
    const RelationshipType type = relationshipTypeFromRawValue(transitionalName(entry.type));
    // The type must be worked out before this call, which moves entry.type away along with the
    // other strings.
    out.relationships.push_back(Relationship::make(std::move(entry.id), type, std::move(entry.target),
                                                   std::move(entry.targetMode), std::move(entry.type)));
  }
  return out;
}

RelationshipsCollection parseRelationshipsPart(const PackageArchive& package, const std::string& partPath) {
  std::optional<std::string> bytes = package.read(partPath);
  // An absent part is not an error and never reaches the parser.
  if (!bytes) return {};
  return parseRelationshipsBytes(std::move(*bytes), partPath);
}

}  // namespace tessaro::reader
