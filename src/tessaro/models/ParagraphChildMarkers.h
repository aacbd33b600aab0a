#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/text/SourceText.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The markers that stand among a paragraph's (or a body's) children.

enum class RangeMarkerKind { start, end };
template <>
struct EnumNames<RangeMarkerKind> {
  static constexpr std::array<std::string_view, 2> names{"start", "end"};
};

// w:bookmarkStart / w:bookmarkEnd, in a paragraph or between blocks. A start
// carries its name (w:name is written when present); an end never does.
struct BookmarkRangeMarker {
  RangeMarkerKind kind = RangeMarkerKind::start;
  std::int64_t id = 0;
  std::optional<std::string> name{};
  // The element as read (with attributes the model does not hold, such as
  // the columns of a table bookmark); written back while unchanged.
  SourceText source{};

  static BookmarkRangeMarker start(std::int64_t id, std::string name) {
    return {RangeMarkerKind::start, id, std::move(name), {}};
  }
  static BookmarkRangeMarker end(std::int64_t id) { return {RangeMarkerKind::end, id, std::nullopt, {}}; }

  // The element as read when unchanged, else generateXML().
  std::string toXML() const;
  std::string generateXML() const;

  friend bool operator==(const BookmarkRangeMarker&, const BookmarkRangeMarker&) = default;
};

// w:commentRangeStart / w:commentRangeEnd.
struct CommentRangeMarker {
  RangeMarkerKind kind = RangeMarkerKind::start;
  std::int64_t id = 0;

  std::string toXML() const;

  friend bool operator==(const CommentRangeMarker&, const CommentRangeMarker&) = default;
};

// w:permStart / w:permEnd; the id is kept as text exactly as read.
struct PermissionRangeMarker {
  RangeMarkerKind kind = RangeMarkerKind::start;
  std::string id;
  std::optional<std::string> editorGroup{};  // w:edGrp
  std::optional<std::string> editor{};       // w:ed

  // The editor fields are written on a start only.
  std::string toXML() const;

  friend bool operator==(const PermissionRangeMarker&, const PermissionRangeMarker&) = default;
};

// w:proofErr.
struct ProofErrorMarker {
  enum class ErrorType { spellStart, spellEnd, gramStart, gramEnd };

  ErrorType type = ErrorType::spellStart;

  std::string toXML() const;

  friend bool operator==(const ProofErrorMarker&, const ProofErrorMarker&) = default;
};
template <>
struct EnumNames<ProofErrorMarker::ErrorType> {
  static constexpr std::array<std::string_view, 4> names{"spellStart", "spellEnd", "gramStart", "gramEnd"};
};

}  // namespace tessaro
