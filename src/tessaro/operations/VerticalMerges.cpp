#include "tessaro/operations/VerticalMerges.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

namespace tessaro {
namespace {

std::int64_t spanOf(const TableCell& cell) { return std::max<std::int64_t>(1, cell.properties.gridSpan.value_or(1)); }

// The position of the cell of `row` that starts at grid column `column`.
std::optional<std::size_t> cellAt(const TableRow& row, std::int64_t column) {
  std::int64_t at = gridColumnsBefore(row);
  for (std::size_t c = 0; c < row.cells.size() && at <= column; ++c) {
    if (at == column) return c;
    at += spanOf(*row.cells[c]);
  }
  return std::nullopt;
}

std::optional<VerticalMerge> mergeOf(const TableRow& row, std::int64_t column) {
  const auto c = cellAt(row, column);
  return c ? row.cells[*c]->properties.verticalMerge : std::nullopt;
}

std::optional<VerticalMerge> mergeAt(const Table& table, std::size_t r, std::int64_t column) {
  return r < table.rows.size() ? mergeOf(*table.rows[r], column) : std::nullopt;
}

void setMerge(Table& table, std::size_t r, std::int64_t column, std::optional<VerticalMerge> merge) {
  const std::size_t c = *cellAt(*table.rows[r], column);
  table.rows[r].edit().cells[c].edit().properties.verticalMerge = merge;
}

bool holdsText(const TableCell& cell) {
  return std::any_of(cell.children.begin(), cell.children.end(), [](const BodyChild& child) {
    const Paragraph* paragraph = child.asParagraph();
    if (!paragraph) return true;
    return std::any_of(paragraph->children.begin(), paragraph->children.end(), [](const auto& inline_) {
      const Run* run = inline_.asRun();
      return !run || !run->text.empty() || run->drawing || run->rawXML || run->rawElements;
    });
  });
}

}  // namespace

void mendMergesAfterRemoval(Table& table, std::size_t at, const std::vector<const TableRow*>& removed) {
  if (removed.empty()) return;
  std::set<std::int64_t> columns;  // where a removed cell took part in a merge
  for (const TableRow* row : removed) {
    std::int64_t column = gridColumnsBefore(*row);
    for (const auto& cell : row->cells) {
      if (cell->properties.verticalMerge) columns.insert(column);
      column += spanOf(*cell);
    }
  }
  for (const std::int64_t column : columns) {
    const std::optional<VerticalMerge> above = at > 0 ? mergeAt(table, at - 1, column) : std::nullopt;
    // The merge the row below continues lost its start when a removed row
    // between started it (or stood outside any merge).
    bool startGone = !above;
    for (auto row = removed.rbegin(); !startGone && row != removed.rend(); ++row) {
      startGone = mergeOf(**row, column) != VerticalMerge::continue_;
    }
    bool belowContinues = mergeAt(table, at, column) == VerticalMerge::continue_;
    if (belowContinues && startGone) {
      const bool continued = mergeAt(table, at + 1, column) == VerticalMerge::continue_;
      setMerge(table, at, column, continued ? std::optional(VerticalMerge::restart) : std::nullopt);
      belowContinues = false;
    }
    if (above == VerticalMerge::restart && !belowContinues &&
        mergeOf(*removed.front(), column) == VerticalMerge::continue_) {
      setMerge(table, at - 1, column, std::nullopt);
    }
  }
}

void continueMergesInto(Table& table, std::size_t at) {
  if (at == 0 || at + 1 >= table.rows.size()) return;
  struct Change {
    std::size_t row;
    std::int64_t column;
    std::optional<VerticalMerge> merge;
  };
  std::vector<Change> changes;  // made once the rows are no longer looked at
  const TableRow& row = *table.rows[at];
  const TableRow& over = *table.rows[at - 1];
  const TableRow& under = *table.rows[at + 1];
  std::int64_t column = gridColumnsBefore(row);
  for (const auto& cell : row.cells) {
    const std::int64_t span = spanOf(*cell);
    const auto above = cellAt(over, column);
    const auto below = cellAt(under, column);
    if (above && below && over.cells[*above]->properties.verticalMerge &&
        under.cells[*below]->properties.verticalMerge == VerticalMerge::continue_ &&
        spanOf(*over.cells[*above]) == span && spanOf(*under.cells[*below]) == span) {
      if (!holdsText(*cell)) {
        changes.push_back({at, column, VerticalMerge::continue_});
      } else {
        changes.push_back({at, column, VerticalMerge::restart});
        if (over.cells[*above]->properties.verticalMerge == VerticalMerge::restart) {
          changes.push_back({at - 1, column, std::nullopt});
        }
      }
    }
    column += span;
  }
  // A merge the new row has a cell of another span for is cut in two there:
  // the part below starts again, each part one row tall is none. A merge in
  // a grid column the row has no cell in runs on past it, as Word and
  // LibreOffice read a short row.
  std::int64_t next = gridColumnsBefore(under);
  for (const auto& cell : under.cells) {
    const std::int64_t start = next;
    next += spanOf(*cell);
    if (cell->properties.verticalMerge != VerticalMerge::continue_ || !mergeOf(over, start) || !cellAt(row, start)) {
      continue;
    }
    if (std::any_of(changes.begin(), changes.end(),
                    [&](const Change& change) { return change.row == at && change.column == start; })) {
      continue;
    }
    const bool continued = mergeAt(table, at + 2, start) == VerticalMerge::continue_;
    changes.push_back({at + 1, start, continued ? std::optional(VerticalMerge::restart) : std::nullopt});
    if (mergeOf(over, start) == VerticalMerge::restart) changes.push_back({at - 1, start, std::nullopt});
  }
  for (const Change& change : changes) setMerge(table, change.row, change.column, change.merge);
}

}  // namespace tessaro
