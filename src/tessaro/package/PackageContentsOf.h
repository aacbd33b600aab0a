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

}  // namespace tessaro
