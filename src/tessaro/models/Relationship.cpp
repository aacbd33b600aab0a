#include "tessaro/models/Relationship.h"

#include <array>

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 14> kTypes{
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings",
    "",
};

std::vector<Relationship> ofType(const std::vector<Relationship>& all, RelationshipType type) {
  std::vector<Relationship> out;
  for (const auto& r : all) {
    if (r.type == type) out.push_back(r);
  }
  return out;
}

}  // namespace

std::string_view rawValue(RelationshipType type) noexcept { return kTypes[static_cast<std::size_t>(type)]; }

RelationshipType relationshipTypeFromRawValue(std::string_view raw) noexcept {
  if (raw.empty()) return RelationshipType::unknown;
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i] == raw) return static_cast<RelationshipType>(i);
  }
  return RelationshipType::unknown;
}

Relationship Relationship::make(std::string id, RelationshipType type, std::string target,
                                std::optional<std::string> targetMode, std::optional<std::string> rawType) {
  Relationship r;
  r.id = std::move(id);
  r.type = type;
  r.target = std::move(target);
  r.targetMode = std::move(targetMode);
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
