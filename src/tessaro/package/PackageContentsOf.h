#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "tessaro/package/PackageContents.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// What the package parts that tie a document together (content types, the
// main document's relationships) need to know of it, taken from the document
// in this one place.
//
// The model alone decides: a package as read may hold parts the model reads
// as empty, which the package writer weighs against the package itself.
//
// `mainDocumentXML` is the text of word/document.xml as it will be packed;
// the relationship ids it refers to (any attribute in the "r:" namespace
// prefix) keep their relationships. When not given, no id is recorded.
PackageContents packageContentsOf(const WordDocument& document,
                                  std::optional<std::string_view> mainDocumentXML = std::nullopt);

// The values of every "r:"-prefixed attribute of the text ("r:id", "r:embed",
// "r:link", ...): the relationship ids a part refers to.
std::set<std::string> relationshipIdsReferencedBy(std::string_view xml);

// The same for one stretch of a part, added to `ids`; true when the stretch
// stands alone: no reference the scan met in it may reach past either end.
// The ids of a text cut into stretches that each stand alone are those of its
// stretches together, so a writer that keeps them per stretch rescans only
// the stretches it writes anew.
bool relationshipIdsOfStretch(std::string_view xml, std::set<std::string>& ids);

// packageContentsOf with the main part's referenced ids already known.
PackageContents packageContentsOf(const WordDocument& document, std::set<std::string> referencedRelationshipIds);

}  // namespace tessaro
