#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/ParagraphBorder.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Layout of single body paragraphs, addressed by their listed index
// (WordDocument::getParagraphs(): paragraphs of block content controls
// count, table cells do not). An index out of range is
// WordError::invalidIndex, a paragraph of a locked control
// SDTError::lockViolation; either changes nothing. Every call that completes
// marks "word/document.xml".

// A run holding the one character (default formatting, in `font` when given)
// as the paragraph's first run, or appended. A character that XML 1.0 does
// not allow in text (or a surrogate, or past U+10FFFF) could only break the
// saved part: WordError::invalidParameter "char".
void insertSymbol(WordDocument& document, std::int64_t paragraphIndex, char32_t character,
                  const std::optional<std::string>& font, bool atStart);

// True for the characters that XML 1.0 allows in text.
bool isXMLCharacter(char32_t character) noexcept;

enum class DropCapKind { drop, margin };

struct DropCap {
  DropCapKind kind = DropCapKind::drop;
  std::int64_t lines = 3;
  std::int64_t distance = 0;  // twips from the text
  std::optional<std::string> font{};
};

// A drop cap as Word makes one: the paragraph's first letter (one
// grapheme) moves into a paragraph of its own put before it, framed as a
// drop cap (w:framePr dropCap "drop" or "margin", the line count, the
// distance as hSpace, wrapped around, anchored to the text, or to the page
// for "margin"), its run enlarged over the lines and lowered onto the last
// one's baseline, in `font` when given; the paragraph keeps the rest of its
// text, its style and its numbering. The index may name either paragraph of
// a drop cap. A drop cap the paragraph had is joined back first (the letter
// in the formatting of the text it came from); without `dropCap` that is
// all (a paragraph framed whole as a drop cap loses the frame; one without
// a drop cap stays as it is). A paragraph that does not begin with a letter
// in a run of text, or one inside a block content control (the letter's
// paragraph would split it), is WordError::invalidParameter
// "paragraph_index", and nothing changes.
void setDropCap(WordDocument& document, std::int64_t paragraphIndex, const std::optional<DropCap>& dropCap);

// The paragraph's borders become one bottom line (space 1); the other sides
// go.
void setBottomLine(WordDocument& document, std::int64_t paragraphIndex, ParagraphBorderType type, std::string color,
                   std::int64_t size);

// The pagination flags; on sets the flag, off clears it (nothing written).
enum class PaginationFlag { keepNext, keepLines, pageBreakBefore };
void setPaginationFlag(WordDocument& document, std::int64_t paragraphIndex, PaginationFlag flag, bool on);
// The same on every top-level paragraph; a body without one is no error.
void setPaginationFlagEverywhere(WordDocument& document, PaginationFlag flag, bool on);

// Widow and orphan control (w:widowControl) of the paragraph, written on or
// off in its own properties, over what its style says.
void setWidowControl(WordDocument& document, std::int64_t paragraphIndex, bool on);
// The same on every top-level paragraph; a body without one is no error.
void setWidowControlEverywhere(WordDocument& document, bool on);

}  // namespace tessaro
