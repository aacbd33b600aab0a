#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Operations on the body's tables. A table index is the position among the
// body children that are tables (tables inside content controls or cells
// do not count); rows and cells are positions in the model's lists. An index
// out of range is WordError::invalidIndex carrying the offending value
// unless said otherwise. Every check comes before any change: a refused
// call changes nothing and marks nothing. Every change marks
// "word/document.xml".

// Adds the table as the last body child.
void appendTable(WordDocument& document, Table table);
// At the body-child index clamped into [0, children]; never fails.
void insertTable(WordDocument& document, Table table, std::int64_t index);
// The body's table children, in body order.
std::vector<Table> getTables(const WordDocument& document);
// Their body-child positions; table index n is the child at entry n.
std::vector<std::int64_t> getTableIndices(const WordDocument& document);
// A comment or note whose last reference mark the table held goes too
// (UnreferencedContent.h); so too in updateCell, deleteTableRow and
// deleteTableColumn.
void deleteTable(WordDocument& document, std::int64_t tableIndex);

// The text of one cell. `col` is a position in the row's cells, not a grid
// column; out of range it is WordError::invalidFormat describing the row.
// The cell keeps its first paragraph with that paragraph's first run (its
// formatting and the paragraph's other content stay) holding just the new
// text: kept XML, a picture and kept run children of that run go, so the
// text shows. Further runs and further paragraphs of the cell go. A cell
// without a run gets one new plain paragraph.
void updateCell(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                std::string text);
// The same for a cell of the document already made its own (edited).
void setCellText(WordDocument& document, TableCell& cell, std::string text);
// Merges cells startCol..endCol of one row into the first: its span becomes
// the sum of their spans, so the row still covers the same grid columns, and
// the content of the removed cells (unless a cell holds only empty
// paragraphs) is appended to it.
void mergeCellsHorizontal(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t startCol,
                          std::int64_t endCol);
// Cell `col` of row startRow restarts a vertical merge that rows up to
// endRow continue; rows without such a cell are skipped. A negative col is
// WordError::invalidIndex carrying it.
void mergeCellsVertical(WordDocument& document, std::int64_t tableIndex, std::int64_t col, std::int64_t startRow,
                        std::int64_t endRow);
void setTableBorders(WordDocument& document, std::int64_t tableIndex, const TableBorders& borders);
void setCellShading(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                    const CellShading& shading);

// The formatting of one region of the table, set in the table's own table
// style (w:tblStylePr has its place only in a table style): the style the
// table refers to when it is its own (see isOwnTableStyleId) and no other
// body table shares it, else a new one based on the table's style, which the
// table then refers to (w:tblStyle). The region replaces one of its type.
// Regions read inside the table's properties move into the style with it.
// Marks the body and the styles part.
void setTableConditionalStyle(WordDocument& document, std::int64_t tableIndex, TableConditionalStyleType type,
                              const TableConditionalStyleProperties& properties);
void setTableLayout(WordDocument& document, std::int64_t tableIndex, TableLayout layout);
// Switches the row's header flag on.
void setHeaderRow(WordDocument& document, std::int64_t tableIndex, std::int64_t rowIndex);
void setTableIndent(WordDocument& document, std::int64_t tableIndex, std::int64_t twips);

// The deepest level of tables nested below the cell: 0 without nested
// tables, each nested table counting one level more than its deepest cell.
std::int64_t computeMaxNestDepth(const TableCell& cell);

inline constexpr std::int64_t kMaxNestedTableDepth = 5;
// Word's own limits on a table's size.
inline constexpr std::int64_t kMaxTableRows = 32767;
inline constexpr std::int64_t kMaxTableColumns = 63;

// WordError::invalidParameter(name, "Must be between <minimum> and
// <maximum>") unless minimum <= count <= maximum.
void checkTableCount(std::int64_t count, std::int64_t minimum, std::int64_t maximum, const char* name);

// A table of rows x cols empty cells for the body, cell (i, j) holding
// texts[i][j] when there is one (absent entries stay empty). Word opens no
// table without a row or a row without a cell, and the counts stay within
// its limits: anything else is refused by checkTableCount ("rows" first).
Table newTable(std::int64_t rows, std::int64_t cols,
               const std::vector<std::vector<std::optional<std::string>>>& texts = {});

// Appends a table of rows x cols empty cells to the cell's content.
// WordError::nestedTooDeep when it would stand deeper than
// kMaxNestedTableDepth below the cell; a count below 1 (Word opens no table
// without a row or a row without a cell) or beyond Word's limits is
// WordError::invalidParameter ("rows" or "cols").
void insertNestedTable(WordDocument& document, std::int64_t parentTableIndex, std::int64_t rowIndex,
                       std::int64_t colIndex, std::int64_t rows, std::int64_t cols);

// Where a new row or column goes: before the first, directly after the one
// named (when it names none, at the end), or at the end.
enum class TablePlacement { start, after, end };

// A new row of as many cells as the first row has (one when that is none),
// cell k holding texts[k] or nothing.
void addTableRow(WordDocument& document, std::int64_t tableIndex, TablePlacement placement,
                 std::optional<std::int64_t> afterRow, const std::vector<std::string>& texts);
// A new cell in every row, the cell of row i holding texts[i] or nothing;
// "after" is decided row by row, against that row's cells.
void addTableColumn(WordDocument& document, std::int64_t tableIndex, TablePlacement placement,
                    std::optional<std::int64_t> afterCol, const std::vector<std::string>& texts);
// Word opens no table without a row: deleting the only row is
// TableShapeError::lastRow (checked after the row index).
void deleteTableRow(WordDocument& document, std::int64_t tableIndex, std::int64_t rowIndex);
// Removes cell `colIndex` from every row; WordError::invalidIndex(colIndex)
// when any row lacks it. A table without rows stays as it is. Word opens no
// row without a cell: when every row has that one cell alone it is
// TableShapeError::lastColumn, when some row has, lastCellOfRow naming the
// first such row.
void deleteTableColumn(WordDocument& document, std::int64_t tableIndex, std::int64_t colIndex);

// Size and alignment of one cell, row or table; WordError::invalidIndex
// with the table, row or column value out of range.
void setCellWidth(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                  std::int64_t width, WidthType type);
void setRowHeight(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t height,
                  HeightRule rule);
void setTableAlignment(WordDocument& document, std::int64_t tableIndex, Alignment alignment);
void setCellVerticalAlignment(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                              CellVerticalAlignment alignment);

}  // namespace tessaro
