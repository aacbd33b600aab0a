#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/InsertLocation.h"
#include "tessaro/models/RepeatingSection.h"
#include "tessaro/models/TableOfContents.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Builders whose XML is block-level (a table of contents, a repeating
// section, a display equation) reach the body as a paragraph whose one run
// carries that XML marked Run::paragraphLevel: the paragraph counts among
// the body's paragraphs like any other, and the paragraph writer puts the
// XML between paragraphs, so no w:p ever holds a paragraph or a w:sdt block.

// A paragraph holding `xml` as one run of block content.
Paragraph blockContentParagraph(std::string xml);

// A table of contents (page numbers right-aligned after dot leaders) at the
// body-child index, clamped into the body.
void insertTableOfContents(WordDocument& document, std::int64_t index, std::optional<std::string> title,
                           HeadingLevels headingLevels, bool includePageNumbers, bool useHyperlinks);

// The section with the document's next content-control id, at the
// body-child index, clamped into the body; returns the id. An item that
// holds table rows cannot stand between paragraphs:
// SDTError::contentNotAllowed, and nothing changes.
std::int64_t insertRepeatingSection(WordDocument& document, RepeatingSection section, std::int64_t index);

// LaTeX as plain-text math (MathEquation) in a new paragraph at the
// location: in display mode a centred paragraph of its own, inline an
// equation inside a new paragraph. Inline mode takes only a paragraph index
// (InsertLocationError::inlineModeRequiresParagraphIndex otherwise); an
// unresolved location is its InsertLocationError. Nothing changes on failure.
void insertEquation(WordDocument& document, const InsertLocation& at, std::string latex, bool displayMode);

}  // namespace tessaro
