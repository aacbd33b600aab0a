#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/xml/EnumNames.h"
#include "tessaro/xml/Namespaces.h"

namespace tessaro {

// The relationship types the library knows by name.
enum class RelationshipType {
  image, hyperlink, styles, numbering, settings, header, footer, footnotes, endnotes, comments, theme,
  fontTable, webSettings, unknown,
};

// The full type texts; empty for unknown.
template <>
struct EnumNames<RelationshipType> {
  static constexpr std::array<std::string_view, 14> names{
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
};

// Every relationship has a type: exact, case-sensitive, and any other text
// (the empty one included) is unknown.
constexpr RelationshipType relationshipTypeFromRawValue(std::string_view raw) noexcept {
  return fromRawValue<RelationshipType>(raw).value_or(RelationshipType::unknown);
}

// Types the package writes that the enumeration does not name (a read part
// keeps them as unknown with their text in rawType).
namespace relationship_type_uri {
inline constexpr std::string_view officeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view coreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr std::string_view extendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
// Word's extension for the threaded-comments part.
inline constexpr std::string_view commentsExtended =
    "http://schemas.microsoft.com/office/2011/relationships/commentsExtended";
// Word's durable comment ids, and the comments' UTC dates by those ids.
inline constexpr std::string_view commentsIds = "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds";
inline constexpr std::string_view commentsExtensible =
    "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible";
}  // namespace relationship_type_uri

// The default namespace of every .rels part.
inline constexpr std::string_view kPackageRelationshipsNamespace = ns::packageRelationships;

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
