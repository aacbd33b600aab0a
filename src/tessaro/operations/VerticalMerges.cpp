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

}  // namespace tessaro
