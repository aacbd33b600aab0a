#pragma once

#include <cstddef>

#include "tessaro/models/Paragraph.h"
#include "tessaro/text/TextMatcher.h"

namespace tessaro {

// What keeps searched texts apart: anything that stands inside a
// paragraph's shown text between two characters and is not text itself (a
// tab, a break, a symbol, a picture or object, a note or comment reference,
// a complex field's boundaries and code), and, between runs, what holds text
// the search does not read (an inline content control, alternate content, an
// equation, a smart tag kept as read). A match never spans one. Soft and
// non-breaking hyphens, the last rendered page break, bookmarks, comment and
// permission ranges and proofing marks keep nothing apart, nor does a run
// boundary.

// True when a run's kept element keeps the texts on its two sides apart.
bool isSearchBarrier(const RawElement& element) noexcept;

// True when a paragraph child that is neither a run, a hyperlink nor a
// simple field keeps the texts on its two sides apart.
bool standsApart(const ParagraphChild& child) noexcept;

// Appends the run's text as `piece`, with a barrier wherever one of its kept
// elements or its picture stands among it; a run kept whole as XML (an
// equation) stands apart on both sides. `withText` false appends no text
// (a run whose text is not searched), only what keeps the sides apart.
void appendSearchedRun(FlatText& flat, std::size_t piece, const Run& run, bool withText = true);

// The paragraph's shown text as one piece (its runs, its links' and simple
// fields' runs, without those of a tracked deletion or move away), with its
// barriers.
FlatText searchedParagraphText(const Paragraph& paragraph);

}  // namespace tessaro
