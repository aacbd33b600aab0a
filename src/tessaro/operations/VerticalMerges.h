#pragma once

#include <cstddef>
#include <vector>

#include "tessaro/models/Table.h"

namespace tessaro {

// A vertical merge is a cell marked restart with cells below it, in the
// same grid column, marked continue. Taking rows out of a table or putting
// one into it keeps each merge whole, as Word does: the merge stays where
// its start stays, the row after a start that went starts what is left of
// the merge, and a merge left one row tall is no merge at all. Cells are
// matched by the grid column they start at (after the row's w:gridBefore).
// Only cells where a merge was cut change; everything else stays as read.

// After the rows `removed` (top to bottom, as they stood) went from before
// row `at` of `table`.
void mendMergesAfterRemoval(Table& table, std::size_t at, const std::vector<const TableRow*>& removed);

// After row `at` was put into `table`: its cells standing between two cells
// of one merge continue it; a cell of them that holds text starts a merge of
// its own, the rest of the merge below, so that its text shows. A merge the
// row has a cell of another span for is cut in two there; one in a grid
// column the row has no cell in runs on past it.
void continueMergesInto(Table& table, std::size_t at);

}  // namespace tessaro
