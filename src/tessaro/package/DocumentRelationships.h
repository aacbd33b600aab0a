#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/package/PackageContents.h"
#include "tessaro/package/RelationshipIdAllocator.h"
#include "tessaro/package/RelationshipsOverlay.h"

namespace tessaro {

// "_rels/.rels" of a package built from scratch: the main document, core
// and app properties as rId1, rId2, rId3, one entry a line.
std::string packageRelationshipsXML();

// The relationship types whose entries in the main document's relationships
// belong to the model: styles, settings, font table, numbering, image,
// header, footer, hyperlink, comments, extended comments, footnotes,
// endnotes. Every other type belongs to the package and is carried over.
const std::set<std::string>& typedManagedRelationshipTypes();

// Ids no new relationship may take: rId1, rId2, rId3, rId4 when there is
// numbering, then every header, footer, image and hyperlink id.
std::vector<std::string> reservedRelationshipIds(const PackageContents& contents);

// The main document's relationships the model manages, in this order:
// styles, settings, font table, numbering (when present), one per header,
// footer, image ("media/" + file name) and external hyperlink with the
// model's id, then comments, extended comments, footnotes, endnotes when
// present.
// Without a part as read the first four are rId1 to rId4 (unless a model id
// already holds one). Over a part as read, a relationship of the same type
// and target keeps its id there, so rewriting never renumbers what Word
// wrote (which often puts custom XML at rId1 and web settings at rId3).
// Every other id comes from `allocator`.
std::vector<RelationshipDescriptor> buildTypedRelationships(const PackageContents& contents,
                                                            RelationshipIdAllocator& allocator,
                                                            const RelationshipsOverlay* asRead = nullptr);

// A relationships part from scratch: each entry on its own line after four
// spaces; every value escaped with five entities.
std::string serializeScratchRels(const std::vector<RelationshipDescriptor>& descriptors);

// "word/_rels/document.xml.rels" as the package writer writes it.
struct DocumentRelationshipsPart {
  std::string xml;
  std::vector<RelationshipDescriptor> written;  // in order
  // Entries of the part as read that are gone: the package writer removes
  // their parts when nothing else uses them.
  std::vector<RelationshipDescriptor> dropped;
};

// `textAsRead`: empty without a preserved package, otherwise the part as
// read ("" when it is missing or unreadable, which gives the scratch form).
// A part as read that holds a document type declaration or is not XML is
// refused (XMLHardeningError / WordError::parseError); an id past the 64-bit
// limit is WordError::invalidFormat.
DocumentRelationshipsPart buildDocumentRelationships(const PackageContents& contents,
                                                     const std::optional<std::string>& textAsRead);

// For a document with a preserved package: whether the main document's
// relationships as read (`textAsRead`, empty when missing or unreadable)
// must be rewritten for the model: a header, footer, image or hyperlink id
// missing or pointing elsewhere, a numbering, comments or notes
// relationship missing, or a managed relationship the model no longer has.
// A document without a preserved package never needs it.
bool hasNewTypedRelationships(const PackageContents& contents, const std::optional<std::string>& textAsRead);

// The part names ("/word/header2.xml") of the internal entries of the given
// types, targets taken relative to "word".
std::set<std::string> partNamesOf(const std::vector<RelationshipDescriptor>& entries,
                                  const std::set<std::string>& types);

}  // namespace tessaro
