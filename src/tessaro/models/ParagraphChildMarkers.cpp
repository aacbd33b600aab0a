/*
 * Builds the XML of the markers among a paragraph's children, each from its own fields through an
 * XMLElement that appends to a local string; only a bookmark can return kept source text instead.
 */
#include "tessaro/models/ParagraphChildMarkers.h"

#include "tessaro/xml/XMLElement.h"

namespace tessaro {

// A held source wins over the fields, so a changed kind, id or name is written only once source is
// empty.
std::string BookmarkRangeMarker::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string BookmarkRangeMarker::generateXML() const {
  std::string out;
  // A name set on an end is ignored: only the id is written.
  if (kind == RangeMarkerKind::end) {
    XMLElement(out, "w:bookmarkEnd").attribute("w:id", id).end();
  } else {
    XMLElement(out, "w:bookmarkStart").attribute("w:id", id).optionalAttribute("w:name", name).end();
  }
  return out;
}

std::string CommentRangeMarker::toXML() const {
  std::string out;
  XMLElement(out, kind == RangeMarkerKind::start ? "w:commentRangeStart" : "w:commentRangeEnd")
      .attribute("w:id", id)
      .end();
  return out;
}

std::string PermissionRangeMarker::toXML() const {
  std::string out;
  if (kind == RangeMarkerKind::end) {
    // The id goes out as text, so "007" keeps its zeros.
    XMLElement(out, "w:permEnd").attribute("w:id", std::string_view(id)).end();
  } else {
    XMLElement(out, "w:permStart")
        .attribute("w:id", std::string_view(id))
        .optionalAttribute("w:edGrp", editorGroup)
        .optionalAttribute("w:ed", editor)
        .end();
  }
  return out;
}

std::string ProofErrorMarker::toXML() const {
  std::string out;
  XMLElement(out, "w:proofErr").attribute("w:type", rawValue(type)).end();
  return out;
}

}  // namespace tessaro
