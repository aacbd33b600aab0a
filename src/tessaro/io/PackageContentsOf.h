#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "tessaro/io/PackageContents.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// What the package parts that tie a document together (content types, the
// main document's relationships) need to know of it, taken from the document
// in this one place.
//
// An optional part (comments, extended comments, footnotes, endnotes) is
// present when the model holds something for it, and also, over a package
// as read, when its file is still in the package folder and no edit touched
// it (its path is not in modifiedParts): a part the model reads as empty
// (a notes part holding only the separators, Word's extended comments with
// nothing but "not done" flags) then travels through as read instead of
// being dropped by a save that did not change it.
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
