#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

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

// True when a run's kept element, by its local name, keeps the texts on its
// two sides apart.
bool isSearchBarrier(std::string_view elementName) noexcept;

// True when a paragraph's kept child keeps the texts on its two sides apart
// (a smart tag, an equation: not a range mark).
bool keptChildStandsApart(const RawElement& child) noexcept;

// True when a paragraph child that is neither a run, a hyperlink nor a
// simple field keeps the texts on its two sides apart.
inline bool standsApart(const ParagraphChild& child) noexcept {
  switch (child.kind()) {
    case ParagraphChild::Kind::contentControl:
    case ParagraphChild::Kind::alternateContent:
      return true;
    case ParagraphChild::Kind::kept:
      return keptChildStandsApart(*child.as<RawElement>());
    default:
      return false;
  }
}

// True when the run holds its text and nothing that may keep texts apart.
inline bool holdsTextAlone(const Run& run) noexcept { return !run.rawXML && !run.rawElements && !run.drawing; }

// appendSearchedRun for a run holding more than text.
void appendSearchedRunAndContent(FlatText& flat, std::size_t piece, const Run& run, bool withText);

// Appends the run's text as `piece`, with a barrier wherever one of its kept
// elements or its picture stands among it; a run kept whole as XML (an
// equation) stands apart on both sides. `withText` false appends no text
// (a run whose text is not searched), only what keeps the sides apart.
inline void appendSearchedRun(FlatText& flat, std::size_t piece, const Run& run, bool withText = true) {
  // Most runs hold text alone.
  if (withText && holdsTextAlone(run)) {
    flat.append(piece, run.text.view());
    return;
  }
  appendSearchedRunAndContent(flat, piece, run, withText);
}

// True when something keeps apart the text elements `from` and `to` (a
// later one) of content XML: one of the barriers above in a run between
// them, a content control or an equation between them, or the end of a
// paragraph.
bool barrierBetween(pugi::xml_node from, pugi::xml_node to);

// The paragraph's shown text as one piece (its runs, its links' and simple
// fields' runs, without those of a tracked deletion or move away), with its
// barriers.
FlatText searchedParagraphText(const Paragraph& paragraph);
// The same text appended to `text`, its barriers (byte offsets in `text`) to
// `barriers`.
void gatherSearchedText(const Paragraph& paragraph, std::string& text, std::vector<std::size_t>& barriers);

}  // namespace tessaro
