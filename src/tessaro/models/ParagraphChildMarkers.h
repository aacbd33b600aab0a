#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/SourceXML.h"

namespace tessaro {

// Paragraph children kept from a read document so that the paragraph writer
// can put them back where they stood. `position` is the 1-based ordinal among
// the element children of the source w:p, counting w:pPr; absent when built.

enum class RangeMarkerKind { start, end };
std::string_view rawValue(RangeMarkerKind kind) noexcept;
std::optional<RangeMarkerKind> rangeMarkerKindFromRawValue(std::string_view raw) noexcept;

// w:bookmarkStart / w:bookmarkEnd. In a paragraph the name comes from the
// paragraph's bookmark list; only a body-level marker fills its own name.
struct BookmarkRangeMarker {
  RangeMarkerKind kind = RangeMarkerKind::start;
  std::int64_t id = 0;
  std::optional<std::int64_t> position{};
  std::optional<std::string> name{};
  // The element as read (with attributes the model does not hold, such as
  // the columns of a table bookmark); written back while unchanged.
  SourceXML source{};

  // In a paragraph: a start always carries w:name (the given name, possibly
  // empty); an end never does.
  std::string toParagraphXML(std::string_view bookmarkName) const;
  // In the body: a start carries w:name only when `name` is present.
  std::string toBodyXML() const;
  // Both from the model alone, ignoring the source as read.
  std::string generateParagraphXML(std::string_view bookmarkName) const;
  std::string generateBodyXML() const;

  friend bool operator==(const BookmarkRangeMarker&, const BookmarkRangeMarker&) = default;
};

// w:commentRangeStart / w:commentRangeEnd.
struct CommentRangeMarker {
  RangeMarkerKind kind = RangeMarkerKind::start;
  std::int64_t id = 0;
  std::optional<std::int64_t> position{};

  std::string toXML() const;

  friend bool operator==(const CommentRangeMarker&, const CommentRangeMarker&) = default;
};

// w:permStart / w:permEnd; the id is kept as text exactly as read.
struct PermissionRangeMarker {
  RangeMarkerKind kind = RangeMarkerKind::start;
  std::string id;
  std::optional<std::string> editorGroup{};  // w:edGrp
  std::optional<std::string> editor{};       // w:ed
  std::optional<std::int64_t> position{};

  // The editor fields are written on a start only.
  std::string toXML() const;

  friend bool operator==(const PermissionRangeMarker&, const PermissionRangeMarker&) = default;
};

// w:proofErr.
struct ProofErrorMarker {
  enum class ErrorType { spellStart, spellEnd, gramStart, gramEnd };

  ErrorType type = ErrorType::spellStart;
  std::optional<std::int64_t> position{};

  std::string toXML() const;

  friend bool operator==(const ProofErrorMarker&, const ProofErrorMarker&) = default;
};
std::string_view rawValue(ProofErrorMarker::ErrorType type) noexcept;
std::optional<ProofErrorMarker::ErrorType> proofErrorTypeFromRawValue(std::string_view raw) noexcept;

// A whole w:smartTag, written back unchanged.
struct SmartTagBlock {
  std::string rawXML;
  std::optional<std::int64_t> position{};

  friend bool operator==(const SmartTagBlock&, const SmartTagBlock&) = default;
};

// A whole run-level w:customXml, written back unchanged.
struct CustomXmlBlock {
  std::string rawXML;
  std::optional<std::int64_t> position{};

  friend bool operator==(const CustomXmlBlock&, const CustomXmlBlock&) = default;
};

// A whole w:dir or w:bdo, written back unchanged.
struct BidiOverrideBlock {
  enum class Element { dir, bdo };

  Element element = Element::dir;
  std::string rawXML;
  std::optional<std::int64_t> position{};

  friend bool operator==(const BidiOverrideBlock&, const BidiOverrideBlock&) = default;
};
std::string_view rawValue(BidiOverrideBlock::Element element) noexcept;
std::optional<BidiOverrideBlock::Element> bidiOverrideElementFromRawValue(std::string_view raw) noexcept;

// Any other paragraph child, by local name, written back unchanged.
struct UnrecognizedChild {
  std::string name;
  std::string rawXML;
  std::optional<std::int64_t> position{};

  friend bool operator==(const UnrecognizedChild&, const UnrecognizedChild&) = default;
};

}  // namespace tessaro
