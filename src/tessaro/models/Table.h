#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/SourceText.h"
#include "tessaro/models/TableProperties.h"

namespace tessaro {

struct BodyChild;
struct Table;

// A w:tc: its properties and its block content in order (paragraphs, nested
// tables, kept elements). A cell always ends with a paragraph when written.
struct TableCell {
  TableCellProperties properties{};
  std::vector<BodyChild> children{};
  // Attributes of the w:tc as read.
  KeptAttributes rawAttributes{};
  // The cell as read, written back while the model still writes the same.
  SourceText source{};

  // One empty paragraph, default properties.
  TableCell();
  // An empty list becomes one empty paragraph.
  TableCell(std::vector<Paragraph> paragraphs, TableCellProperties properties);
  explicit TableCell(std::string text);

  // The cell's own paragraphs (not those of nested tables), in order.
  std::vector<const Paragraph*> paragraphs() const;
  // The paragraphs' texts joined by line feeds; nested tables add nothing.
  std::string getText() const;

  // The w:tc element: the children in order, then an empty paragraph when
  // the last is a table. Throws RoundtripError when a paragraph holds
  // alternate content whose fallback was edited: writing it would drop the edit.
  std::string toXML() const;

  friend bool operator==(const TableCell&, const TableCell&);
};

struct TableRow {
  // Shared nodes: a change goes through edit(), which drops the cell's source.
  std::vector<Shared<TableCell>> cells{};
  TableRowProperties properties{};
  // Attributes of the w:tr as read (w:rsidR, w14:paraId, ...).
  KeptAttributes rawAttributes{};
  // The row's w:tblPrEx as read, written before w:trPr.
  std::optional<std::string> propertyExceptionsXML{};
  // Other children of the w:tr as read, each at its place among the cells.
  std::vector<PositionedRawElement> rawChildren{};
  SourceText source{};

  TableRow() = default;
  TableRow(std::vector<Shared<TableCell>> cells, TableRowProperties properties)
      : cells(std::move(cells)), properties(std::move(properties)) {}

  // The w:tr element; throws as TableCell::toXML().
  std::string toXML() const;

  friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct Table {
  // Shared nodes: a change goes through edit(), which drops the row's source.
  std::vector<Shared<TableRow>> rows{};
  TableProperties properties{};
  // Written inside the table properties, after everything else.
  std::vector<TableConditionalStyle> conditionalStyles{};
  std::optional<std::int64_t> tableIndent{};  // twips
  // The layout the table-layout operation set; it wins over properties.layout.
  std::optional<TableLayout> explicitLayout{};
  // The w:gridCol widths as read. Written while they still describe the
  // table (as many columns as the first row spans); otherwise the grid is
  // rebuilt from the first row.
  std::vector<std::int64_t> gridColumns{};
  KeptAttributes rawAttributes{};
  // Other children of the w:tbl as read, each at its place among the rows.
  std::vector<PositionedRawElement> rawChildren{};
  SourceText source{};

  Table() = default;
  Table(std::vector<Shared<TableRow>> rows, TableProperties properties)
      : rows(std::move(rows)), properties(std::move(properties)) {}
  // rowCount rows of columnCount empty cells. A count of 0 or below gives
  // no rows (or no cells); a cell count beyond int64_t is refused with
  // WordError::invalidFormat.
  Table(std::int64_t rowCount, std::int64_t columnCount, TableProperties properties);

  // Row texts joined by line feeds, each row's cell texts joined by tabs.
  std::string getText() const;

  // The w:tbl element; throws RoundtripError as TableCell::toXML().
  std::string toXML() const;
  // The w:tblPr element with the indent, the explicit layout and the
  // conditional styles at its end. Only one w:tblLayout is ever written.
  std::string extendedTablePropertiesXML() const;

  friend bool operator==(const Table&, const Table&) = default;
};

}  // namespace tessaro

// A cell's children are block children; the complete type follows.
#include "tessaro/models/BodyChild.h"  // IWYU pragma: export
