#include "tessaro/models/ParagraphChildMarkers.h"

#include <array>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/RawValues.h"

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 2> kKinds{"start", "end"};
constexpr std::array<std::string_view, 4> kProofTypes{"spellStart", "spellEnd", "gramStart", "gramEnd"};
constexpr std::array<std::string_view, 2> kBidi{"dir", "bdo"};

std::string bookmarkEnd(std::int64_t id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; }

}  // namespace

std::string_view rawValue(RangeMarkerKind kind) noexcept { return kKinds[static_cast<std::size_t>(kind)]; }
std::optional<RangeMarkerKind> rangeMarkerKindFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<RangeMarkerKind>(kKinds, raw);
}
std::string_view rawValue(ProofErrorMarker::ErrorType type) noexcept {
  return kProofTypes[static_cast<std::size_t>(type)];
}
std::optional<ProofErrorMarker::ErrorType> proofErrorTypeFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<ProofErrorMarker::ErrorType>(kProofTypes, raw);
}
std::string_view rawValue(BidiOverrideBlock::Element element) noexcept {
  return kBidi[static_cast<std::size_t>(element)];
}
std::optional<BidiOverrideBlock::Element> bidiOverrideElementFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<BidiOverrideBlock::Element>(kBidi, raw);
}

std::string BookmarkRangeMarker::toParagraphXML(std::string_view bookmarkName) const {
  return sourceOr(*this, generateParagraphXML(bookmarkName));
}

std::string BookmarkRangeMarker::toBodyXML() const { return sourceOr(*this, generateBodyXML()); }

std::string BookmarkRangeMarker::generateParagraphXML(std::string_view bookmarkName) const {
  if (kind == RangeMarkerKind::end) return bookmarkEnd(id);
  return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + escapeXMLAttribute(bookmarkName) +
         "\"/>";
}

std::string BookmarkRangeMarker::generateBodyXML() const {
  if (kind == RangeMarkerKind::end) return bookmarkEnd(id);
  std::string out = "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\"";
  if (name) out += " w:name=\"" + escapeXMLAttribute(*name) + "\"";
  return out + "/>";
}

std::string CommentRangeMarker::toXML() const {
  return std::string(kind == RangeMarkerKind::start ? "<w:commentRangeStart" : "<w:commentRangeEnd") +
         " w:id=\"" + std::to_string(id) + "\"/>";
}

std::string PermissionRangeMarker::toXML() const {
  if (kind == RangeMarkerKind::end) return "<w:permEnd w:id=\"" + escapeXMLAttribute(id) + "\"/>";
  std::string out = "<w:permStart w:id=\"" + escapeXMLAttribute(id) + "\"";
  if (editorGroup) out += " w:edGrp=\"" + escapeXMLAttribute(*editorGroup) + "\"";
  if (editor) out += " w:ed=\"" + escapeXMLAttribute(*editor) + "\"";
  return out + "/>";
}

std::string ProofErrorMarker::toXML() const {
  return "<w:proofErr w:type=\"" + std::string(rawValue(type)) + "\"/>";
}

}  // namespace tessaro
