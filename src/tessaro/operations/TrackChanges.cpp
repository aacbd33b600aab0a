/*
 * Switches change tracking on and off, picks ids and authors for new revisions, and finds, counts
 * and edits paragraphs by number. Two separate traversals share one numbering: flatCount totals
 * the paragraphs of a block, while FlatWalk hands out numbers one by one and edits those a caller
 * wants. They must agree on which blocks take a number, or an index from flatParagraphIndex would
 * lead editFlatParagraph to another paragraph. The vector and BlockList overloads meet in the same
 * templates, so both number alike.
 */
#include "tessaro/operations/TrackChanges.h"

#include <algorithm>
#include <chrono>

#include "tessaro/models/Table.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

namespace {

constexpr const char* kSettingsPart = "word/settings.xml";

// Declared ahead because the two overloads call each other: a table counts its cells' blocks, and
// a block may be a table.
std::int64_t flatCount(const BodyChild& child);

// A cell holding a paragraph, a nested table with two paragraphs and another paragraph gives 2 in
// the first pass and 2 in the second, 4 in all. A table inside a content control is counted in the
// first pass, with its control.
std::int64_t flatCount(const Table& table) {
  std::int64_t n = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = *table.rows[r];
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const TableCell& cell = *row.cells[c];
      // The cell's own paragraphs, those of its content controls among them.
      for (const BodyChild& child : cell.children) {
        if (!child.asTable()) n += flatCount(child);
      }
      for (const BodyChild& child : cell.children) {
        if (const Table* nested = child.asTable()) n += flatCount(*nested);
      }
    }
  }
  return n;
}

std::int64_t flatCount(const BodyChild& child) {
  if (child.asParagraph()) return 1;
  if (const Table* table = child.asTable()) return flatCount(*table);
  if (const auto* control = child.asContentControl()) {
    std::int64_t n = 0;
    for (const BodyChild& inner : control->children) n += flatCount(inner);
    return n;
  }
  return 0;
}

// One walk over the flat paragraphs of a block list in their numbering (a
// cell's paragraphs, those of its content controls among them, before its
// nested tables); only the paths down to the paragraphs edited are copied.
class FlatWalk {
 public:
  explicit FlatWalk(const FlatParagraphEdit& edit) : edit_(edit) {}

  // Asked before each block, row and cell, so `done` may be called many times in one walk. It is
  // optional, and calling an empty std::function would throw, hence the test before the call.
  bool stopped() const { return (edit_.firstOnly && changed_) || (edit_.done && edit_.done()); }
  bool changed() const { return changed_; }

  // True when anything in the block was edited.
  bool child(BodyChild& block) {
    switch (block.kind()) {
      case BodyChild::Kind::paragraph:
        return paragraph(block);
      case BodyChild::Kind::table:
        return table(block);
      case BodyChild::Kind::contentControl: {
        const auto& inner = block.asContentControl()->children;
        bool edited = false;
        for (std::size_t i = 0; i < inner.size() && !stopped(); ++i) {
          // The child is tried on a copy, and the control's edit accessor is reached only once
          // that copy was edited.
          BodyChild copy = inner[i];
          if (!child(copy)) continue;
          block.editContentControl()->children[i] = std::move(copy);
          edited = true;
        }
        return edited;
      }
      // These leave the counter alone, matching the 0 that flatCount gives them.
      case BodyChild::Kind::bookmarkMarker:
      case BodyChild::Kind::rawBlockElement:
        return false;
    }
    return false;
  }

  template <typename List>
  void list(List& children) {
    for (std::size_t i = 0; i < children.size() && !stopped(); ++i) {
      // as_const picks the const subscript for reading; the mutable one is used only to store an
      // edited block.
      BodyChild copy = std::as_const(children)[i];
      if (child(copy)) children[i] = std::move(copy);
    }
  }

 private:
  bool paragraph(BodyChild& block) {
    // The number is used up before `wants` is asked, so unwanted paragraphs count too and later
    // ones keep their numbers.
    const std::int64_t number = counter_++;
    if (!edit_.wants(number)) return false;
    edit_.edit(number, block);
    // The callback returns nothing, so a wanted paragraph counts as changed even if the callback
    // left it as it was. With firstOnly, that ends the walk.
    changed_ = true;
    return true;
  }

  bool table(BodyChild& block) {
    const Table& table = *block.asTable();
    bool edited = false;
    for (std::size_t r = 0; r < table.rows.size() && !stopped(); ++r) {
      const TableRow& row = *table.rows[r];
      for (std::size_t c = 0; c < row.cells.size() && !stopped(); ++c) {
        const TableCell& cell = *row.cells[c];
        const auto editCell = [&]() -> TableCell& { return block.editTable()->rows[r].edit().cells[c].edit(); };
        // Two passes over the same children: for a cell holding a table of one paragraph and then
        // a paragraph, the latter gets 0 and the table's gets 1. The index i stays the child's
        // real position, so the write-back lands in the right place.
        for (const bool nestedTables : {false, true}) {
          for (std::size_t i = 0; i < cell.children.size() && !stopped(); ++i) {
            if ((cell.children[i].asTable() != nullptr) != nestedTables) continue;
            BodyChild copy = cell.children[i];
            if (!child(copy)) continue;
            editCell().children[i] = std::move(copy);
            edited = true;
          }
        }
      }
    }
    return edited;
  }

  // Held by reference: the edit must outlive the walk.
  const FlatParagraphEdit& edit_;
  std::int64_t counter_ = 0;
  bool changed_ = false;
};

template <typename List>
bool editFlatParagraphsIn(List& children, const FlatParagraphEdit& edit) {
  // A new walk for each call, since the counter starts at 0 and is not reset.
  FlatWalk walk(edit);
  walk.list(children);
  return walk.changed();
}

template <typename List>
bool editFlatParagraphIn(List& children, std::int64_t target, const std::function<void(Paragraph&)>& mutate) {
  // Numbers start at 0, so a negative target would walk the whole list for nothing.
  if (target < 0) return false;
  FlatParagraphEdit edit;
  edit.wants = [target](std::int64_t number) { return number == target; };
  // Only paragraph blocks reach this callback, so editParagraph has one to return.
  // FlatParagraphEdit's default firstOnly stops the walk after it.
  edit.edit = [&mutate](std::int64_t, BodyChild& paragraph) { mutate(*paragraph.editParagraph()); };
  return editFlatParagraphsIn(children, edit);
}

}  // namespace

// Calling it again replaces author and time. An empty author is accepted, and resolveAuthor then
// falls through to "Unknown".
void enableTrackChanges(WordDocument& document, std::string author) {
  auto& settings = document.revisions.settings;
  settings.enabled = true;
  settings.switchAsRead.reset();
  settings.author = std::move(author);
  settings.dateTime = std::chrono::system_clock::now();
  document.markPartDirty(kSettingsPart);
}

void disableTrackChanges(WordDocument& document) {
  document.revisions.settings.enabled = false;
  document.revisions.settings.switchAsRead.reset();
  document.markPartDirty(kSettingsPart);
}

bool isTrackChangesEnabled(const WordDocument& document) { return document.revisions.settings.enabled; }

// Takes the larger of the two sources: a list up to 4 and a mark id of 9 give 10. Two calls with
// no record added between them return the same id.
std::int64_t allocateRevisionId(const WordDocument& document) {
  std::optional<std::int64_t> largest = document.revisions.revisions.largestId();
  // Changes kept as read hold ids in the file that no record lists.
  const std::int64_t asRead = document.revisions.largestMarkIdAsRead;
  if (asRead > 0 && (!largest || *largest < asRead)) largest = asRead;
  if (!largest) return 1;
  return addOrThrow(*largest, 1, "The next revision id");
}

std::string resolveAuthor(const WordDocument& document, const std::optional<std::string>& author) {
  if (author && !author->empty()) return *author;
  if (!document.revisions.settings.author.empty()) return document.revisions.settings.author;
  return "Unknown";
}

// Counts top-level paragraphs only, unlike the flat numbering: in table, paragraph, bookmark,
// paragraph, index 1 gives position 3.
std::optional<std::size_t> bodyIndexForParagraph(const WordDocument& document, std::int64_t paragraphIndex) {
  if (paragraphIndex < 0) return std::nullopt;
  const auto& children = document.body.children.get();
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].asParagraph() && seen++ == paragraphIndex) return i;
  }
  return std::nullopt;
}

std::int64_t flatParagraphCount(const BodyChild& child) { return flatCount(child); }

// Sums the blocks before `position`: a paragraph and a table of three put the block at position 2
// at number 4. A position past the end gives the total.
std::int64_t flatParagraphIndex(const std::vector<BodyChild>& children, std::size_t position) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < position && i < children.size(); ++i) n += flatCount(children[i]);
  return n;
}

bool editFlatParagraph(std::vector<BodyChild>& children, std::int64_t target,
                       const std::function<void(Paragraph&)>& mutate) {
  return editFlatParagraphIn(children, target, mutate);
}

bool editFlatParagraph(BlockList& children, std::int64_t target, const std::function<void(Paragraph&)>& mutate) {
  return editFlatParagraphIn(children, target, mutate);
}

bool editFlatParagraphs(std::vector<BodyChild>& children, const FlatParagraphEdit& edit) {
  return editFlatParagraphsIn(children, edit);
}

bool editFlatParagraphs(BlockList& children, const FlatParagraphEdit& edit) {
  return editFlatParagraphsIn(children, edit);
}

std::vector<RevisionSummary> getRevisions(const WordDocument& document) {
  std::vector<RevisionSummary> out;
  for (const Revision& r : document.revisions.revisions.get()) {
    // Indexes are relative to one block list and a summary has no source field, so a header's
    // paragraph 0 would look like the body's.
    if (r.source.kind != RevisionSource::Kind::body) continue;
    out.push_back(RevisionSummary{r.id, std::string(rawValue(r.type)), r.author, r.paragraphIndex, r.originalText,
                                  r.newText});
  }
  return out;
}

}  // namespace tessaro
