#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Paragraph.h"

namespace tessaro {

// The runs of a paragraph as tracked changes leave them: a run in a tracked
// deletion (w:del) or a move away (w:moveFrom) no longer shows its text, so
// edits neither count it, match it, nor write into it.

// True when the run stands in a deletion or a move away recorded among
// `revisions` (the paragraph's own records).
bool isRemovedRun(const Run& run, const RevisionRecords& revisions);

// The id of the wrapper a run is written in: the addition holding a
// deletion of its text, else the run's own.
std::optional<std::int64_t> wrapperRevisionId(const Run& run);

// The number the w:id of an element's own start tag gives (a change's mark
// or wrapper kept as read); none without one.
std::optional<std::int64_t> ownMarkId(const RawElement& element);

// The id of the removal (w:del or w:moveFrom) a link, a simple field, a
// kept smart tag (after its properties) or an equation (each equation of a
// display equation) holds as its whole content, kept as read: a tracked
// deletion running across the link is written so, one change in three
// wrappers of one id, as a w:del may not hold a link. None for any other
// child.
std::optional<std::int64_t> removalHeldWhole(const ParagraphChild& child);

// The same for a move's arrival too (w:moveTo): a tracked move running
// across a link carries a copy of the link, holding the moved link text.
std::optional<std::int64_t> changeHeldWhole(const ParagraphChild& child);

// A marker that a change's wrapper may hold among its runs (a marker read
// without what it needs is kept under its own name).
bool standsInChangeWrapper(const ParagraphChild& child);

// Where an edit put other content among the runs of one change (an
// insertion, a deletion or either end of a move), or marked runs with other
// content between them, the saved paragraph holds two changes: each stretch
// after the first gets an id of its own (from `nextId` on, counted up) and a
// record like the change's (kind, author, date) with its text; the first
// keeps the id with the text left, as a reading of the saved file gives
// them. The paragraph's records change; the document's list takes
// `reworded` in place of the records of the same ids and `added` after
// them. False (nothing changed) when no change is parted.
struct PartedChanges {
  std::vector<RevisionRecords::Node> reworded;
  std::vector<RevisionRecords::Node> added;
};
bool partsAChange(const Paragraph& paragraph);
bool partChanges(Paragraph& paragraph, std::int64_t& nextId, PartedChanges& out);

// A run's format change is written in the run's own properties: where an
// edit split a run that carried one (text put in it, or taken out of it),
// each piece writes it. Every run after the first that carries one id gets
// an id of its own (from `nextId` on) and a copy of the change's record, as
// a reading of the saved file gives them; the copies are added to the
// paragraph's records and to `added`. False (nothing changed) when no two
// runs carry one format change.
bool splitsAFormatChange(const Paragraph& paragraph);
bool partFormatChanges(Paragraph& paragraph, std::int64_t& nextId, std::vector<RevisionRecords::Node>& added);
// The same for every paragraph of a block (in tables and block controls
// too); only the paragraphs that need it are edited.
bool partFormatChanges(BodyChild& block, std::int64_t& nextId, std::vector<RevisionRecords::Node>& added);

// The same for many runs of one paragraph: the records are read once, so a
// paragraph holding many tracked changes is not read again for every run.
// The records' ids are kept in one table (no allocation per id), as a
// paragraph may hold tens of thousands and every edit walks them again: ids
// close together, as one request numbers them, by their distance from the
// lowest; others in an open table.
class RemovedRunIds {
 public:
  RemovedRunIds() = default;  // no record
  explicit RemovedRunIds(const RevisionRecords& revisions) { read(revisions); }
  // Takes another paragraph's records instead, in the room the tables
  // already hold: a walk of many paragraphs reads them all in one.
  void read(const RevisionRecords& revisions);
  bool holds(const Run& run) const { return run.revisionId && holdsId(*run.revisionId); }

 private:
  // 0 no record, 1 an id that shows its runs, 2 one that removes them.
  static constexpr std::uint8_t kShows = 1;
  static constexpr std::uint8_t kRemoves = 2;
  struct Slot {
    std::int64_t id = 0;
    std::uint8_t state = 0;
  };
  bool holdsId(std::int64_t id) const;
  std::size_t slotOf(std::int64_t id) const noexcept;
  std::int64_t lowest_ = 0;
  std::vector<std::uint8_t> byDistance_;  // the state of id lowest_ + i at i; empty when the ids lie far apart
  std::vector<Slot> slots_;  // a power of two in size, at most half full; empty when no id removes
};

// Which runs of one paragraph are removed, for a walk over its runs: its
// records are looked through for each run while they are few, and read once
// into a RemovedRunIds table when they are many, so that a paragraph holding
// thousands of tracked changes costs its runs plus its records, not their
// product.
class RemovedRuns {
 public:
  explicit RemovedRuns(const RevisionRecords& revisions);
  RemovedRuns(RevisionRecords&&) = delete;  // held by address
  bool holds(const Run& run) const {
    if (!run.revisionId) return false;
    return table_ ? table_->holds(run) : isRemovedRun(run, *revisions_);
  }

 private:
  const RevisionRecords* revisions_;
  std::optional<RemovedRunIds> table_;
};

// Appends the text a run under a change nested in an addition took away:
// its own, or as read, that of the w:delText it keeps.
void appendTextRemovedInAddition(const Run& run, std::string& out);

// Whether kept XML (a link's child, a field as read) holds a tracked
// insertion or move here: text it shows that its runs do not hold.
bool keptMarkupAddsText(std::string_view xml);
// The same for a tracked deletion or move away.
bool keptMarkupRemovesText(std::string_view xml);

// Whether kept XML opens with a tracked insertion or a move here.
bool opensAnAddition(std::string_view xml);

// Walks what the visible text reads of a paragraph, in order: run(const
// Run&) for each run no change removed (its own, a link's, a field's),
// keptXML(std::string_view) for an insertion kept as read in a link or a
// field (its XML: a link's child, or the field's whole source), and
// other(const ParagraphChild&) for every other child.
template <typename RunVisit, typename KeptVisit, typename OtherVisit>
void walkVisibleText(const Paragraph& paragraph, RunVisit run, KeptVisit keptXML, OtherVisit other) {
  const RemovedRuns removed(paragraph.extras->revisions);
  const auto shown = [&](const Run& each) {
    if (!removed.holds(each)) run(each);
  };
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* own = child.asRun()) {
      shown(*own);
    } else if (const auto* link = child.as<Hyperlink>()) {
      if (!link->childrenHoldRuns()) {
        for (const Run& each : link->runs) shown(each);
        continue;
      }
      // A change kept as read inside the link (an insertion) shows its text where it stands.
      for (const HyperlinkChild& inner : link->children) {
        if (const Run* each = std::get_if<Run>(&inner)) {
          shown(*each);
        } else if (const std::string& xml = std::get<std::string>(inner); opensAnAddition(xml)) {
          keptXML(std::string_view(xml));
        }
      }
    } else if (const auto* field = child.as<FieldSimple>()) {
      // A field keeps such changes in its source, read for its text.
      if (field->source && keptMarkupAddsText(field->source.text())) {
        keptXML(field->source.text());
        continue;
      }
      for (const Run& each : field->runs) shown(each);
    } else {
      other(child);
    }
  }
}

// The paragraph's shown text: Paragraph::appendText without the removed
// runs, with the text of insertions kept as read in a link or a field.
void appendVisibleText(const Paragraph& paragraph, std::string& out);
std::string visibleText(const Paragraph& paragraph);

// Characters shown by the paragraph's own runs (hyperlinks, fields and
// removed runs add none).
std::int64_t visibleRunLength(const Paragraph& paragraph);

// Where a character position among the own runs' shown text lies.
struct RunGap {
  // Children index before which something placed at the position goes.
  std::size_t at = 0;
  // The position falls strictly inside this run (a children index): it has
  // to be cut there first. `offset` counts its characters before the cut.
  std::optional<std::size_t> inside{};
  std::int64_t offset = 0;
};

// The gap at `position` (clamped into the shown text): the start puts it
// before the first run, the end after the last one, so a leading deletion
// stays after it and a trailing one before it; between characters it is
// in front of the shown run that starts there (after any removed run before
// it). With no shown text at all, `atEnd` picks the end. Never inside a
// removed run.
RunGap runGapAt(const Paragraph& paragraph, std::int64_t position, bool atEnd);

// Puts `added` at the gap, cutting the run it falls into in two (both halves
// keep its formatting and marks; what it holds besides text stays with the
// second). Returns the children index of `added`.
std::size_t placeRunAtGap(Paragraph& paragraph, const RunGap& gap, Run added);

}  // namespace tessaro
