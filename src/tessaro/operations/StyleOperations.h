#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Operations on the document's style definitions and latent styles. Styles
// are found by id, compared exactly; of several with one id the first in
// list order counts. A refusal changes nothing and marks nothing; every
// change marks "word/styles.xml". References between styles and from the
// body are never checked or followed up.

// Normal, Heading1, Heading2, Heading3, Title, Subtitle: never deleted.
bool isBuiltInStyleId(const std::string& id);

// The first style with the id, or nothing.
std::optional<Style> getStyle(const WordDocument& document, const std::string& id);
// Appended at the end; an id in use is WordError::invalidFormat.
void addStyle(WordDocument& document, Style style);
// Present fields of the update replace the style's; paragraph and run
// properties are merged into the style's (ParagraphProperties::merge,
// RunProperties::merge). An unknown id is WordError::invalidFormat.
void updateStyle(WordDocument& document, const std::string& id, const StyleUpdate& update);
// The first style with the id, to change in place, with the styles part
// marked. An unknown id is WordError::invalidFormat.
Style& editStyle(WordDocument& document, const std::string& id);
// Refuses, with WordError::invalidFormat, an unknown id, then a style marked
// default, then a built-in id.
void deleteStyle(WordDocument& document, const std::string& id);
// The style and its basedOn ancestors, nearest first; a missing ancestor or
// an id seen before ends the chain. Empty for an unknown id.
std::vector<Style> getStyleInheritanceChain(const WordDocument& document, const std::string& styleId);
// Links a paragraph style and a character style to each other.
// WordError::styleNotFound for an unknown id, WordError::typeMismatch for a
// style of the wrong type.
void linkStyles(WordDocument& document, const std::string& paragraphStyleId, const std::string& characterStyleId);
// Sets the style's name for one language (replacing that language's alias
// or appending one). WordError::styleNotFound for an unknown id.
void addStyleNameAlias(WordDocument& document, const std::string& styleId, std::string lang, std::string name);
// Replaces the latent-style exceptions as a whole.
void setLatentStyles(WordDocument& document, std::vector<LatentStyle> latentStyles);

}  // namespace tessaro
