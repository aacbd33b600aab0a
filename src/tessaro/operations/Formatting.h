#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Formatting of one body paragraph, addressed by its top-level paragraph
// index (WordDocument::bodyPositionOfParagraph). An index that names no
// top-level paragraph is WordError::invalidIndex carrying it; nothing
// changes and nothing is marked. Every success marks "word/document.xml",
// also when the paragraph had nothing to change. Only the paragraph's own
// runs are touched: runs inside its hyperlinks, fields, content controls
// and alternate content keep their formatting.

// Each own run's properties merged with `properties` (RunProperties::merge).
void formatParagraph(WordDocument& document, std::int64_t index, const RunProperties& properties);
// The paragraph's properties merged with `properties` (ParagraphProperties::merge).
void setParagraphFormat(WordDocument& document, std::int64_t index, const ParagraphProperties& properties);
// The paragraph's style set to the id, which is not checked.
void applyStyle(WordDocument& document, std::int64_t index, std::string styleId);

// These are also refused when the index is not below the number of
// paragraphs getParagraphs() lists; an index within the listing that names
// no top-level paragraph (one inside a block content control) is refused
// all the same rather than silently doing nothing.

// The paragraph's border replaced as a whole.
void setParagraphBorder(WordDocument& document, std::int64_t index, const ParagraphBorder& border);
// The paragraph's shading replaced by the fill and pattern, without a colour.
void setParagraphShading(WordDocument& document, std::int64_t index, std::string fill,
                         std::optional<ShadingPattern> pattern);
// Every own run gets exactly this character spacing record (absent values
// stay absent; the record is present even when all three are).
void setCharacterSpacing(WordDocument& document, std::int64_t index, std::optional<std::int64_t> spacing,
                         std::optional<std::int64_t> position, std::optional<std::int64_t> kern);
// Every own run's text effect set, `none` included.
void setTextEffect(WordDocument& document, std::int64_t index, TextEffect effect);

}  // namespace tessaro
