#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Layout settings of the section and of single paragraphs. Paragraph indexes
// follow getParagraphs() (block content controls entered, tables not); an
// index that names no such paragraph is WordError::invalidIndex carrying it,
// and nothing changes. Each element the model writes here replaces every
// copy of it kept from the file, so a paragraph or section never holds two.
// Each call marks "word/document.xml".

// Runs `change` on the index-th paragraph of getParagraphs(), copying only
// the nodes on the path down to it; marks "word/document.xml".
void editListedParagraph(WordDocument& document, std::int64_t index, const std::function<void(Paragraph&)>& change);

// Line numbering of the section (w:lnNumType) with its distance from the
// text in twips, or none at all.
void setLineNumbering(WordDocument& document, std::int64_t countBy, std::int64_t start, LineNumberRestart restart,
                      std::int64_t distance);
void removeLineNumbering(WordDocument& document);

// Page borders of the section (w:pgBorders). Only the sides set get an
// element; an offset other than "page" measures from the text. A negative
// size is left out rather than written where Word refuses it.
struct PageBorders {
  std::string style;
  std::string color;
  std::int64_t size = 4;
  std::string offsetFrom;
  bool top = true, bottom = true, left = true, right = true;
};
void setPageBorders(WordDocument& document, const PageBorders& borders);
void removePageBorders(WordDocument& document);

// w:textDirection of one paragraph, or of the section.
void setParagraphTextDirection(WordDocument& document, std::int64_t index, std::string_view direction);
void setSectionTextDirection(WordDocument& document, std::string_view direction);

// The language (w:lang w:val) of the paragraph's own runs, or of every run
// of the body (tables and content controls included); with `noProofing`
// also w:noProof on.
void setParagraphLanguage(WordDocument& document, std::int64_t index, const std::string& language, bool noProofing);
void setDocumentLanguage(WordDocument& document, const std::string& language, bool noProofing);

// One more tab stop in the paragraph's w:tabs, all sorted by position; a
// stop at the same position is replaced. The stops the paragraph had as
// read stay as they were written.
struct TabStop {
  std::int64_t position = 0;
  std::string alignment;  // left, center, right, decimal
  std::string leader;     // none, dot, hyphen, underscore, ...
};
void addTabStop(WordDocument& document, std::int64_t index, const TabStop& stop);
void clearTabStops(WordDocument& document, std::int64_t index);

// Outline level 0 (body text) to 9: written as w:outlineLvl with the
// schema's value (level - 1; body text 9).
void setOutlineLevel(WordDocument& document, std::int64_t index, std::int64_t level);

}  // namespace tessaro
