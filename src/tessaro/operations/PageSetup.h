#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tessaro/models/Section.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The page of the document's one section, and the two breaks that live in
// the body. Every operation marks "word/document.xml" when it completes, also
// when nothing changed; one that fails changes and marks nothing.

// Width and height in twips; the orientation is kept. A negative side is
// refused (WordError::invalidParameter "pageSize"): the schema has no
// negative page.
void setPageSize(WordDocument& document, PageSize size);
// A preset by name, compared lower-cased ("A4", "a4"); any other name is
// WordError::invalidParameter "pageSize" naming the valid ones.
void setPageSize(WordDocument& document, std::string_view name);

// All seven margins. Top and bottom may be negative (text may overlap the
// header or footer); a negative left, right, header, footer or gutter is
// refused with WordError::invalidParameter "margins".
void setPageMargins(WordDocument& document, PageMargins margins);
// A preset by name (it sets all seven); any other name is
// WordError::invalidParameter "margins" naming the valid ones.
void setPageMargins(WordDocument& document, std::string_view name);
// Each present side replaces that side; header, footer and gutter stay. A
// negative left or right is refused as above.
void setPageMargins(WordDocument& document, std::optional<std::int64_t> top, std::optional<std::int64_t> right,
                    std::optional<std::int64_t> bottom, std::optional<std::int64_t> left);

// Stores the orientation and swaps width and height when they disagree with
// it (equal sides never swap).
void setPageOrientation(WordDocument& document, PageOrientation orientation);

// A paragraph holding only a page break, at a body-child index clamped into
// the body, or appended when absent.
void insertPageBreak(WordDocument& document, std::optional<std::int64_t> at);

// A paragraph that ends a section of `type` here. Its w:sectPr is a copy of
// the document's section as it stands (page size, margins, header and
// footer references, columns, ...), so the section it closes keeps the
// page it had; the document's own section is not changed.
void insertSectionBreak(WordDocument& document, SectionBreakType type, std::optional<std::int64_t> at);

// The section's columns: the count, the gap between them in twips and the
// separator line. The one w:cols written holds exactly these: widths and
// attributes kept from the file for the earlier columns no longer apply.
void setColumns(WordDocument& document, std::int64_t count, std::int64_t space, bool separator);

// The listed paragraph (WordDocument::getParagraphs() numbering) ends a
// section of `type`; whatever its own w:sectPr kept from the file stays, only
// the type changes. WordError::invalidIndex when out of range; one inside a
// block content control is refused (a section cannot end inside it).
void setParagraphSectionBreak(WordDocument& document, std::int64_t paragraphIndex, SectionBreakType type);

// A paragraph whose one run holds only a column break, placed right after
// the listed paragraph `paragraphIndex` in the list that holds it (inside its
// block content control when it stands in one), so that it is listed next.
// Out of range is WordError::invalidIndex; a locked control refuses.
void insertColumnBreak(WordDocument& document, std::int64_t paragraphIndex);

}  // namespace tessaro
