#include "tessaro/reader/RelationshipsReader.h"

#include <system_error>

#include "tessaro/files/FileBytes.h"
#include "tessaro/package/RelationshipsOverlay.h"

namespace tessaro::reader {

RelationshipsCollection parseRelationshipsBytes(std::string bytes, const std::string& partPath) {
  RelationshipsCollection out;
  for (auto& entry : RelationshipsOverlay::parseRels(bytes, partPath)) {
    const RelationshipType type = relationshipTypeFromRawValue(entry.type);
    out.relationships.push_back(Relationship::make(std::move(entry.id), type, std::move(entry.target),
                                                   std::move(entry.targetMode), std::move(entry.type)));
  }
  return out;
}

RelationshipsCollection parseRelationshipsFile(const std::filesystem::path& file,
                                               const std::optional<std::string>& partPath) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    if (error) throw std::filesystem::filesystem_error("cannot read file", file, error);
    return {};
  }
  const auto data = readFileBytes(file.string());
  return parseRelationshipsBytes(std::string(data.begin(), data.end()),
                                partPath ? *partPath : "word/_rels/" + file.filename().string());
}

}  // namespace tessaro::reader
