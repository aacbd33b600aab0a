#pragma once

#include <optional>
#include <string>
#include <string_view>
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
// Whether a style has the id (no copy made).
bool hasStyle(const WordDocument& document, std::string_view id);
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
// or appending one). WordError::styleNotFound for an unknown id, then
// WordError::invalidFormat for a name holding a comma (the aliases are
// written as one comma-separated w:aliases).
void addStyleNameAlias(WordDocument& document, const std::string& styleId, std::string lang, std::string name);
// Replaces the latent-style exceptions as a whole.
void setLatentStyles(WordDocument& document, std::vector<LatentStyle> latentStyles);

// --- A table's own table style ---
// Region formatting (w:tblStylePr) has its place in a table style only: a
// table that is given some gets a table style of its own, based on the style
// it used, and refers to that.

// The w:val of the table's kept w:tblStyle; nothing when it has none.
std::optional<std::string> tableStyleId(const TableProperties& properties);
// The table properties referring to `styleId` (a kept w:tblStyle replaced or added).
void setTableStyleId(TableProperties& properties, const std::string& styleId);
// True for an id addOwnTableStyle gives ("TableFormatting" and a number).
bool isOwnTableStyleId(std::string_view id);
// How many tables of the body (nested ones and those in block controls
// included) refer to the style.
std::size_t tablesUsingStyle(const WordDocument& document, const std::string& styleId);
// A new table style, appended, with the first id "TableFormatting<n>" (and
// name "Table Formatting <n>", n from 1) that no style has, based on
// `basedOn` unless a style of that id is not a table style. Returns its id.
std::string addOwnTableStyle(WordDocument& document, const std::optional<std::string>& basedOn);
// The table style's formatting of the region's type becomes the region's:
// a kept w:tblStylePr of that type goes, and the region replaces a modelled
// one of its type or is appended. An unknown id is WordError::invalidFormat;
// a style that is not a table style, WordError::typeMismatch.
void setTableStyleRegion(WordDocument& document, const std::string& styleId, const TableConditionalStyle& region);
// Moves the w:tblStylePr children kept in a table's properties as read
// (where the schema has no place for them) into the table style, as kept
// children there, each in place of a region of its type the style had.
// Those whose markup uses a prefix besides "w" stay (the styles part may not
// declare it); the others leave the properties. An unknown id is
// WordError::invalidFormat; a style that is not a table style,
// WordError::typeMismatch.
void moveTableStyleRegions(WordDocument& document, const std::string& styleId, TableProperties& properties);

}  // namespace tessaro
