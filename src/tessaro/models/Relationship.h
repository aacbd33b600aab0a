#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// The relationship types the library knows by name.
enum class RelationshipType {
  image, hyperlink, styles, numbering, settings, header, footer, footnotes, endnotes, comments, theme,
  fontTable, webSettings, unknown,
};

// The full ECMA-376 type text; empty for unknown.
std::string_view rawValue(RelationshipType type) noexcept;
// Exact, case-sensitive; any other text (the empty one included) is unknown.
RelationshipType relationshipTypeFromRawValue(std::string_view raw) noexcept;

// One entry of a .rels part.
struct Relationship {
  std::string id;
  RelationshipType type = RelationshipType::unknown;
  std::string target;
  std::optional<std::string> targetMode{};  // "External" for addresses
  // The Type text as read, so that an unknown type survives a round trip.
  std::string rawType;

  // rawType defaults to the text of `type`.
  static Relationship make(std::string id, RelationshipType type, std::string target,
                           std::optional<std::string> targetMode = std::nullopt,
                           std::optional<std::string> rawType = std::nullopt);

  friend bool operator==(const Relationship&, const Relationship&) = default;
};

// The relationships of one part, in .rels order.
struct RelationshipsCollection {
  std::vector<Relationship> relationships{};

  std::vector<Relationship> imageRelationships() const;
  std::vector<Relationship> hyperlinkRelationships() const;
  // The first with exactly this id.
  std::optional<Relationship> get(std::string_view id) const;

  friend bool operator==(const RelationshipsCollection&, const RelationshipsCollection&) = default;
};

}  // namespace tessaro
