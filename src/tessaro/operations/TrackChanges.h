#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The track-changes switch and the small shared pieces of tracked edits.

// Turns tracking on with this author (stored as given) and the current time.
void enableTrackChanges(WordDocument& document, std::string author);
// Turns tracking off; author and time stay.
void disableTrackChanges(WordDocument& document);
bool isTrackChangesEnabled(const WordDocument& document);

// One above the largest id of the document-wide revision list, or 1. Only
// that list counts; nothing is reserved. WordError::invalidFormat past the
// 64-bit limit.
std::int64_t allocateRevisionId(const WordDocument& document);

// The given author when not empty, else the setting's, else "Unknown".
std::string resolveAuthor(const WordDocument& document, const std::optional<std::string>& author);

// Position in body.children of the top-level paragraph with this index;
// empty when there is none.
std::optional<std::size_t> bodyIndexForParagraph(const WordDocument& document, std::int64_t paragraphIndex);

// Flat paragraph numbering of one block-child list, by which revision
// records name their paragraph: paragraphs in order; in a table, row by row
// and cell by cell, a cell's own paragraphs first, then its nested tables;
// a block content control's children in turn. Other blocks take no number.

// The flat number of the paragraph standing at `position` of `children`.
std::int64_t flatParagraphIndex(const std::vector<BodyChild>& children, std::size_t position);
// How many flat numbers the block takes.
std::int64_t flatParagraphCount(const BodyChild& child);

// Applies `mutate` to the paragraph with flat number `target` and stores it
// back in place (only the path down to it is edited). False when there is
// no such paragraph; nothing is then changed.
bool editFlatParagraph(std::vector<BodyChild>& children, std::int64_t target,
                       const std::function<void(Paragraph&)>& mutate);
bool editFlatParagraph(BlockList& children, std::int64_t target, const std::function<void(Paragraph&)>& mutate);

// An edit of the paragraphs of a block list by flat number: which numbers it
// wants, what it does to each (given the paragraph's block), whether it ends
// with the first, and, when given, when nothing is left for it to do.
struct FlatParagraphEdit {
  std::function<bool(std::int64_t number)> wants;
  std::function<void(std::int64_t number, BodyChild& paragraph)> edit;
  bool firstOnly = true;
  std::function<bool()> done;
};
// Applies `edit` and stores what it changed back in place, editing only the
// paths down to it. True when any paragraph was edited.
bool editFlatParagraphs(std::vector<BodyChild>& children, const FlatParagraphEdit& edit);
bool editFlatParagraphs(BlockList& children, const FlatParagraphEdit& edit);

struct RevisionSummary {
  std::int64_t id = 0;
  std::string type;
  std::string author;
  std::int64_t paragraphIndex = 0;
  std::optional<std::string> originalText{};
  std::optional<std::string> newText{};

  friend bool operator==(const RevisionSummary&, const RevisionSummary&) = default;
};

// The revisions of the body, in list order; those of headers, footers and
// notes are left out.
std::vector<RevisionSummary> getRevisions(const WordDocument& document);

}  // namespace tessaro
