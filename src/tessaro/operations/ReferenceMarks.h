#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/ReferenceFields.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Fields that point into the document or gather it: cross-references and
// index entries stand at the end of a paragraph; an index or a table of
// figures is a paragraph of its own.

// What a cross-reference points at, and how its target is named: a bookmark
// by its name, a heading by its text, a caption of the label Figure, Table
// or Equation (or 圖, 表, 公式) by its number ("2", or "Figure 2"), a footnote
// or an endnote by the number it shows.
enum class CrossReferenceKind { bookmark, heading, figure, table, equation, footnote, endnote };

// What the reference shows: the whole target (a heading's text, a caption's
// label and number, a note's mark), its number only (a caption's number, a
// numbered heading's or bookmarked paragraph's list number, a note's
// number), the page it stands on, or its text alone (a caption's text after
// the label, number and separator).
enum class CrossReferenceFormat { full, numberOnly, pageNumber, text };

struct CrossReference {
  CrossReferenceKind kind = CrossReferenceKind::bookmark;
  std::string target;
  CrossReferenceFormat format = CrossReferenceFormat::full;
  bool hyperlink = true;
};

// Resolves the target among the body's paragraphs in document order (also
// inside tables and block content controls; the first match wins) and
// appends to the index-th paragraph of getParagraphs() a REF, PAGEREF or
// NOTEREF field (with "\h" when asked) to the bookmark around the target,
// its cached result the text or number the target shows (a page number
// shows 1 until the fields are updated). A heading, caption or note that no
// hidden "_Ref" bookmark spans yet gets one, as Word makes them: around the
// heading's text, the caption's label and number (its number alone, or its
// text alone, for those formats) or the note's reference mark. Answers the
// field written.
//
// WordError::invalidIndex for an index naming no paragraph;
// WordError::invalidParameter "reference_target" for a target the document
// does not hold, "format" for a format the target cannot show (the text of a
// note, the number of an unnumbered heading), "paragraph_index" for a
// paragraph whose end lies inside the result of a field spanning paragraphs.
// On failure nothing changes.
ReferenceField insertCrossReference(WordDocument& document, std::int64_t at, const CrossReference& reference);

// The XE instruction of an index entry: XE "main" or XE "main:sub", then
// \t "see also" when a cross reference is given, \b for a bold and \i for
// an italic page number.
std::string indexEntryInstruction(const std::string& mainEntry, const std::optional<std::string>& subEntry,
                                  const std::optional<std::string>& crossReference, bool bold, bool italic);

// The XE field appended to the index-th paragraph of getParagraphs(); an
// index naming none is WordError::invalidIndex.
void insertIndexEntry(WordDocument& document, std::int64_t at, const std::string& instruction);

// A paragraph of the style holding one field with the instruction, listed
// at `at` by getParagraphs() (WordDocument::insertListedParagraph); `at`
// below 0 or above the number of listed paragraphs is
// WordError::invalidIndex, and nothing changes.
void insertFieldParagraph(WordDocument& document, std::int64_t at, const std::string& style,
                          const std::string& instruction);

}  // namespace tessaro
