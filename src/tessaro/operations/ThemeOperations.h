#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The theme part, which the model does not hold: read and edited as text.
// Patterns run on the raw text; entities are never decoded.

inline constexpr const char* kThemePart = "word/theme/theme1.xml";

// The theme part: the one the main part's theme relationship names when the
// package holds it (WordDocument::themePartPath, found by the read), else
// kThemePart.
std::string themePart(const WordDocument& document);

// The theme text as this document last set it, else as its package holds
// it; nothing for a document without package or without theme part.
std::optional<std::string> themeXML(const WordDocument& document);

// Stores the text as the theme part, written at the next save (where none
// was, the part is added without a relationship). A document made in memory
// has no package to hold it: WordError::parseError.
void setThemeXML(WordDocument& document, std::string text);

// The typeface of the first a:<slot> ("latin", "ea", "cs") of the first
// a:majorFont (major) or a:minorFont block; nothing when absent or empty.
std::optional<std::string> extractFontSlot(std::string_view theme, bool major, std::string_view slot);
// The first non-empty typeface of an a:<slot> start tag in the fragment.
std::optional<std::string> extractFontTypeface(std::string_view fragment, std::string_view slot);
// Every a:<slot> of that block gets the typeface, escaped for XML; a missing
// block or slot changes nothing.
std::string replaceFontSlot(std::string_view theme, bool major, std::string_view slot, std::string_view typeface);

// The val of the a:srgbClr inside the first element named `element`
// ("a:accent1", "a:hlink"); nothing when it holds another colour form.
std::optional<std::string> themeColor(std::string_view theme, std::string_view element);
// In every element named `element`, the RGB colour becomes `hex`; one that
// held another colour form (a system colour) holds the RGB colour instead.
// Nothing outside those elements changes.
std::string replaceThemeColor(std::string_view theme, std::string_view element, std::string_view hex);

}  // namespace tessaro
