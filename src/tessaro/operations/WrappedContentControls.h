#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Content controls around whole rows of a table or whole cells of a row,
// held as the two halves of Table.h with what they wrap read as nodes
// between them. Found where the control listing meets tables: tables among
// the body's blocks, inside block controls, and the cells' own blocks.

// The control opened at entry `opening` of the rows (cells): its properties
// as read, and as content the XML of everything between its halves as it is
// written (rows or cells, nested halves, markers). None when the opening
// does not read as one or has no closing.
std::optional<ContentControl> wrappedControlAt(const NodeList<TableRow>& rows, std::size_t opening);
std::optional<ContentControl> wrappedControlAt(const NodeList<TableCell>& cells, std::size_t opening);

// Where a control around rows or cells stands.
struct WrappedControlPlace {
  // From the body's blocks to the list holding the table: a block's
  // position, then for a table the row and cell whose blocks are entered,
  // for a block control its own blocks.
  struct Step {
    std::size_t block = 0;
    std::optional<std::pair<std::size_t, std::size_t>> cell{};
  };
  std::vector<Step> path;
  std::size_t table = 0;           // the table's position in that list
  std::optional<std::size_t> row;  // around cells: the row (among the rows) whose cells it wraps
  std::size_t opening = 0;         // entries of its halves in the rows (cells)
  std::size_t closing = 0;
  ContentControl control;          // as wrappedControlAt() gives it
};

// A control around rows or cells with the id: a table's before its rows'.
std::optional<WrappedControlPlace> findWrappedControl(const WordDocument& document, std::int64_t id);

// "content control N wraps whole table rows" (or cells), for refusals.
std::string wrappedControlName(const WrappedControlPlace& place);

// The text of a control around exactly one cell becomes that cell's text
// (as update_cell sets it) and is no placeholder any more. Refused with
// WordError::invalidParameter ("id") for one around rows or several cells:
// which cell takes the text is not the control's to say.
void setWrappedControlText(WordDocument& document, const WrappedControlPlace& place, std::string text);

// Removes the control's two halves, keeping what it wraps; without
// keepContent the rows it wraps go with it (the table too when no row is
// left). Cells are not removed without their content (keep_content false
// is WordError::invalidParameter): the row would lose grid columns.
void deleteWrappedControl(WordDocument& document, const WrappedControlPlace& place, bool keepContent);

}  // namespace tessaro
