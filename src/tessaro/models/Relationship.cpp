/*
 * Builds relationship entries and looks them up in a part's list by type or by id; the lookups
 * scan in list order and hand back copies, so changing a result leaves the collection as it was.
 */
#include "tessaro/models/Relationship.h"

namespace tessaro {
namespace {

std::vector<Relationship> ofType(const std::vector<Relationship>& all, RelationshipType type) {
  std::vector<Relationship> out;
  for (const auto& r : all) {
    if (r.type == type) out.push_back(r);
  }
  return out;
}

}  // namespace

Relationship Relationship::make(std::string id, RelationshipType type, std::string target,
                                std::optional<std::string> targetMode, std::optional<std::string> rawType) {
  Relationship r;
  r.id = std::move(id);
  r.type = type;
  r.target = std::move(target);
  r.targetMode = std::move(targetMode);
  // A given rawType wins even when it disagrees with type, which is how an entry of type unknown
  // keeps its own text.
  r.rawType = rawType ? std::move(*rawType) : std::string(rawValue(type));
  return r;
}

std::vector<Relationship> RelationshipsCollection::imageRelationships() const {
  return ofType(relationships, RelationshipType::image);
}

std::vector<Relationship> RelationshipsCollection::hyperlinkRelationships() const {
  return ofType(relationships, RelationshipType::hyperlink);
}

std::optional<Relationship> RelationshipsCollection::get(std::string_view id) const {
  for (const auto& r : relationships) {
    if (r.id == id) return r;
  }
  return std::nullopt;
}

}  // namespace tessaro
