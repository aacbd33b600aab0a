#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/math/MathList.h"
#include "tessaro/models/InsertLocation.h"
#include "tessaro/models/TableOfContents.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Block-level XML a builder makes (a table of contents) reaches the body as
// the blocks the reader reads it as (BuiltMarkupReading.h). XML the reader
// refuses stays a paragraph whose one run carries it marked
// RunExtras::paragraphLevel: the paragraph writer puts that XML between
// paragraphs, so no w:p ever holds a paragraph or a w:sdt block.

// A paragraph holding `xml` as one run of block content.
Paragraph blockContentParagraph(std::string xml);

// A table of contents (page numbers right-aligned after dot leaders) at the
// body-child index, clamped into the body.
void insertTableOfContents(WordDocument& document, std::int64_t index, std::optional<std::string> title,
                           HeadingLevels headingLevels, bool includePageNumbers, bool useHyperlinks);

// Equations: one run whose own XML is an Office Math element declaring the
// math namespace, m:oMathPara around m:oMath for a display equation, m:oMath
// alone for an inline one; the math of `body` is OMML as the components
// write it.
std::string displayEquationXML(std::string_view body);
std::string inlineEquationXML(std::string_view body);

// Display mode: a centred paragraph of its own holding the display form, at
// the location (its InsertLocationError otherwise). Inline: the inline form
// appended to the at-th paragraph among the body's own children; only a
// paragraph index is taken (InsertLocationError::inlineModeRequiresParagraphIndex),
// and one naming no such paragraph is InsertLocationError::invalidParagraphIndex.
// An equation that would nest deeper where it lands than the reader reads
// is refused (requireReadableNesting's WordError::invalidFormat).
// Nothing changes on failure; success marks the body part.
void insertEquation(WordDocument& document, const InsertLocation& at, const MathList& math, bool displayMode);

// An equation as the equation tools see it, in a paragraph among the body's
// own children: a run whose XML holds "<m:oMath" (as insert_equation makes
// them), or an m:oMath or m:oMathPara element read from a file, which the
// reader keeps among the paragraph's children as read.
struct EquationEntry {
  std::int64_t paragraphIndex = 0;  // position among the body's children
  std::int64_t runIndex = 0;        // among the paragraph's runs, read equations counting as runs
  bool displayMode = false;         // the XML holds an m:oMathPara start tag (is an m:oMathPara)
  const std::string* rawXML = nullptr;  // the document's own: valid until it changes

  friend bool operator==(const EquationEntry&, const EquationEntry&) = default;
};

// The equations in body order (tables and block controls not entered).
std::vector<EquationEntry> listEquations(const WordDocument& document);

// The equation's XML as the save writes it into `document`'s package: in a
// Strict package, with the Strict spelling (an equation made by a tool is
// held under the Transitional math namespace until then).
std::string equationXMLAsSaved(const WordDocument& document, const EquationEntry& equation);

// The equation's XML becomes `xml`, in its place (a read equation becomes
// an equation run); a display equation keeps its m:oMathParaPr.
// WordError::invalidIndex when no equation has the index,
// WordError::invalidParameter naming "index" when the equation holds more
// than math (OMMLEquation::keptContent: tracked changes, bookmarks, several
// equations of one math paragraph, other content of its run), which the new
// XML would drop; requireReadableNesting's WordError::invalidFormat when the
// XML would nest deeper than the reader reads. Nothing changes on failure.
void updateEquation(WordDocument& document, std::int64_t index, std::string xml);

// Removes the equation; its paragraph goes too when nothing else of
// substance is left in it (only runs without text, XML or picture).
// WordError::invalidIndex when no equation has the index;
// WordError::invalidParameter naming "index" when the equation shares its
// run with other content, which would go with it.
void deleteEquation(WordDocument& document, std::int64_t index);

}  // namespace tessaro
