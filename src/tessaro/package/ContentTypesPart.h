#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaro/package/ContentTypesOverlay.h"
#include "tessaro/package/PackageContents.h"

namespace tessaro {

// The Overrides the model's parts need, in this order: document, styles,
// settings, font table, core and app properties; numbering when present;
// one per header and per footer ("/word/" + its file name); comments,
// extended comments, footnotes, endnotes when present. Image parts rely on
// Defaults, except an image whose file name has no extension, which gets
// an Override of its own at the end.
std::vector<PartDescriptor> typedPartDescriptors(const PackageContents& contents);

// The part-name prefixes whose Overrides belong to the model.
const std::vector<std::string>& managedContentTypePatterns();

// The Defaults the written package must declare: "rels", "xml", and the
// lower-cased extension of every image (with its content type).
std::map<std::string, std::string> requiredContentTypeDefaults(const PackageContents& contents);

// "[Content_Types].xml" of a package built from scratch: the nine fixed
// Defaults, a Default for any further image extension, the six fixed
// Overrides one a line, then the optional Overrides on the same line.
std::string contentTypesFullXML(const PackageContents& contents);

// "[Content_Types].xml" rewritten over the part as read (`textAsRead`, ""
// when missing or unreadable): the model's Overrides replaced, every other
// entry kept, and the required Defaults added when missing. `stillUsed`
// keeps managed Overrides of parts that stay referenced although the model
// no longer lists them. A part as read with a document type declaration or
// malformed XML is refused (XMLHardeningError / WordError::parseError).
std::string contentTypesOverlayXML(const PackageContents& contents, const std::string& textAsRead,
                                   const std::set<std::string>& stillUsed = {});

// For a document with a preserved package: whether the part as read (empty
// when missing or unreadable) must be rewritten: a header or footer without
// its Override, an image whose part has neither an Override nor a Default
// for its extension, an optional part of the model without its Override, or
// a managed Override for a part the model no longer has. The six fixed parts
// are no reason on their own. A document without a preserved package never
// needs it.
bool hasNewTypedParts(const PackageContents& contents, const std::optional<std::string>& textAsRead,
                      const std::set<std::string>& stillUsed = {});

}  // namespace tessaro
