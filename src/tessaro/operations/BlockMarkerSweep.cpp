/*
 * Finds and removes range markers among blocks, with the sweep's callbacks deciding what counts as
 * a marker. The heldBy overloads recurse through tables, rows, cells and block controls and stop
 * at the first match. dropFrom erases at its own level, then asks heldBy before each edit on the
 * way down, so a branch without markers is never opened for editing. `kept` must be set, since it
 * is called without a test.
 */
#include "tessaro/operations/BlockMarkerSweep.h"

#include <algorithm>
#include <string>

#include "tessaro/models/Table.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

template <typename List>
bool keptIn(const List& list, const BlockMarkerSweep& sweep) {
  return std::any_of(list.entries().begin(), list.entries().end(), [&](const auto& entry) {
    const RawElement* kept = List::keptOf(entry);
    return kept && sweep.kept(*kept);
  });
}

}  // namespace

// With family "bookmark", the name "bookmarkStart" leaves "Start" and passes; with family
// "comment", "commentRangeStart" leaves "RangeStart" and gives nothing.
std::optional<std::int64_t> keptRangeMarkerId(const RawElement& raw, std::string_view family) {
  const std::string_view name = raw.name;
  if (!name.starts_with(family)) return std::nullopt;
  const std::string_view rest = name.substr(family.size());
  if (rest != "Start" && rest != "End") return std::nullopt;
  if (!rawAttributeValueOf(raw.xml, "w:" + raw.name, "w:id")) return std::nullopt;
  return largestAttributeNumber(raw.xml, "<w:" + raw.name, "w:id");
}

bool BlockMarkerSweep::heldBy(const std::vector<BodyChild>& children) const {
  return std::any_of(children.begin(), children.end(), [&](const BodyChild& child) { return heldBy(child); });
}

bool BlockMarkerSweep::heldBy(const TableRow& row) const {
  return keptIn(row.cells, *this) ||
         std::any_of(row.cells.begin(), row.cells.end(), [&](const auto& cell) { return heldBy(cell->children); });
}

bool BlockMarkerSweep::heldBy(const BodyChild& child) const {
  if (modelled && modelled(child)) return true;
  if (const RawElement* raw = child.asRawBlockElement()) return kept(*raw);
  if (const auto* paragraph = child.asParagraph()) return inParagraph && inParagraph(*paragraph);
  if (const Table* table = child.asTable()) {
    // Markers between rows are tested before the rows themselves, whose own check covers those
    // between and inside cells.
    return keptIn(table->rows, *this) ||
           std::any_of(table->rows.begin(), table->rows.end(), [&](const auto& row) { return heldBy(*row); });
  }
  if (const auto* control = child.asContentControl()) return heldBy(control->children);
  return false;
}

void BlockMarkerSweep::dropFrom(std::vector<BodyChild>& children) const {
  // Markers standing directly in this list go first, so a child that still answers heldBy below
  // has one deeper inside.
  std::erase_if(children, [&](const BodyChild& child) {
    const RawElement* raw = child.asRawBlockElement();
    return (modelled && modelled(child)) || (raw && kept(*raw));
  });
  for (BodyChild& child : children) {
    if (!heldBy(child)) continue;
    if (child.asParagraph()) {
      // Reached only when `inParagraph` returned true, so a sweep that sets it must set
      // `dropInParagraph` too: calling an empty std::function throws.
      dropInParagraph(*child.editParagraph());
    } else if (child.asTable()) {
      Table& table = *child.editTable();
      table.rows.eraseKeptIf([&](const RawElement& raw) { return kept(raw); });
      for (auto& row : table.rows) {
        // The table may be held because of one row; the others are skipped before edit().
        if (!heldBy(*row)) continue;
        TableRow& cells = row.edit();
        cells.cells.eraseKeptIf([&](const RawElement& raw) { return kept(raw); });
        for (auto& cell : cells.cells) {
          if (heldBy(cell->children)) dropFrom(cell.edit().children);
        }
      }
    } else if (child.asContentControl()) {
      dropFrom(child.editContentControl()->children);
    }
  }
}

}  // namespace tessaro
