#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Formatting of one body paragraph, addressed by its listed index
// (WordDocument::slotOfListedParagraph: paragraphs of block content controls
// count, table cells do not). An index that names no listed paragraph is
// WordError::invalidIndex carrying it, one inside a control locked for
// editing SDTError::lockViolation; nothing changes and nothing is marked.
// Every success marks "word/document.xml", also when the paragraph had
// nothing to change. Only the paragraph's own runs are touched: runs inside
// its hyperlinks, fields, content controls and alternate content keep their
// formatting.

// What a format call asks to take away from every own run: bold and italic
// are switched off (written w:val="0", so that a style's bold goes too), the
// run's own underline goes.
struct FormattingRemoval {
  bool bold = false;
  bool italic = false;
  bool underline = false;
};
// Each own run's properties merged with `properties` (RunProperties::merge),
// then what `removal` names taken away.
void formatParagraph(WordDocument& document, std::int64_t index, const RunProperties& properties,
                     const FormattingRemoval& removal = {});
// The paragraph's properties merged with `properties` (ParagraphProperties::merge).
void setParagraphFormat(WordDocument& document, std::int64_t index, const ParagraphProperties& properties);
// The paragraph's style set to the id, which is not checked.
void applyStyle(WordDocument& document, std::int64_t index, std::string styleId);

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
