#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Shading.h"
#include "tessaro/models/SourceXML.h"

namespace tessaro {

enum class HeightRule { auto_, exact, atLeast };
enum class WidthType { auto_, dxa, pct, nil_ };
enum class CellVerticalAlignment { top, center, bottom };
enum class VerticalMerge { restart, continue_ };
enum class BorderStyle { single, double_, dotted, dashed, thick, nil_ };
enum class TableLayout { fixed, autofit };
// bandedRows and bandedCols are "band1Horz" and "band1Vert" in XML.
enum class TableConditionalStyleType {
  firstRow,
  lastRow,
  firstCol,
  lastCol,
  bandedRows,
  bandedCols,
  neCell,
  nwCell,
  seCell,
  swCell,
};

std::string_view rawValue(HeightRule value) noexcept;
std::string_view rawValue(WidthType value) noexcept;
std::string_view rawValue(CellVerticalAlignment value) noexcept;
std::string_view rawValue(VerticalMerge value) noexcept;
std::string_view rawValue(BorderStyle value) noexcept;
std::string_view rawValue(TableLayout value) noexcept;
std::string_view rawValue(TableConditionalStyleType value) noexcept;
// Exact, case-sensitive; any other text is empty.
std::optional<HeightRule> heightRuleFromRawValue(std::string_view raw) noexcept;
std::optional<WidthType> widthTypeFromRawValue(std::string_view raw) noexcept;
std::optional<CellVerticalAlignment> cellVerticalAlignmentFromRawValue(std::string_view raw) noexcept;
std::optional<VerticalMerge> verticalMergeFromRawValue(std::string_view raw) noexcept;
std::optional<BorderStyle> borderStyleFromRawValue(std::string_view raw) noexcept;
std::optional<TableLayout> tableLayoutFromRawValue(std::string_view raw) noexcept;
std::optional<TableConditionalStyleType> tableConditionalStyleTypeFromRawValue(std::string_view raw) noexcept;

// One border line of a table or cell.
struct Border {
  BorderStyle style = BorderStyle::single;
  std::int64_t size = 0;  // eighths of a point
  std::string color;      // RRGGBB
  // Other attributes as read (w:space, w:themeColor, ...), written after the typed ones.
  KeptAttributes rawAttributes{};

  Border() = default;
  Border(BorderStyle style, std::int64_t size, std::string color) : style(style), size(size), color(std::move(color)) {}

  // <w:NAME w:val=".." w:sz=".." w:color=".."/>
  std::string toXML(std::string_view name) const;

  friend bool operator==(const Border&, const Border&) = default;
};

struct TableBorders {
  std::optional<Border> top{};
  std::optional<Border> bottom{};
  std::optional<Border> left{};
  std::optional<Border> right{};
  std::optional<Border> insideH{};  // between rows
  std::optional<Border> insideV{};  // between columns
  // Sides the model does not hold (w:start, w:end), written after the others.
  std::vector<RawElement> rawChildren{};

  // The border on all six sides.
  static TableBorders all(const Border& border);

  std::string toXML() const;

  friend bool operator==(const TableBorders&, const TableBorders&) = default;
};

struct CellBorders {
  std::optional<Border> top{};
  std::optional<Border> bottom{};
  std::optional<Border> left{};
  std::optional<Border> right{};
  std::optional<Border> tl2br{};  // diagonal, top left to bottom right
  std::optional<Border> tr2bl{};  // diagonal, top right to bottom left
  // Sides the model does not hold (w:start, w:end, w:insideH, w:insideV).
  std::vector<RawElement> rawChildren{};

  CellBorders() = default;
  CellBorders(std::optional<Border> top, std::optional<Border> bottom, std::optional<Border> left,
              std::optional<Border> right, std::optional<Border> tl2br, std::optional<Border> tr2bl)
      : top(std::move(top)),
        bottom(std::move(bottom)),
        left(std::move(left)),
        right(std::move(right)),
        tl2br(std::move(tl2br)),
        tr2bl(std::move(tr2bl)) {}

  // The border on top, bottom, left and right; no diagonals.
  static CellBorders all(const Border& border);

  friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

// Default cell margins of a table, twips.
struct TableCellMargins {
  std::optional<std::int64_t> top{};
  std::optional<std::int64_t> bottom{};
  std::optional<std::int64_t> left{};
  std::optional<std::int64_t> right{};

  static TableCellMargins all(std::int64_t value);

  friend bool operator==(const TableCellMargins&, const TableCellMargins&) = default;
};

struct TableConditionalStyleProperties {
  std::optional<bool> bold{};    // only true is written
  std::optional<bool> italic{};  // only true is written
  std::optional<std::string> color{};
  std::optional<std::string> backgroundColor{};
  std::optional<std::int64_t> fontSize{};  // half-points

  friend bool operator==(const TableConditionalStyleProperties&, const TableConditionalStyleProperties&) = default;
};

// Formatting of one region of a table, written inside w:tblPr.
struct TableConditionalStyle {
  TableConditionalStyleType type = TableConditionalStyleType::firstRow;
  TableConditionalStyleProperties properties{};

  std::string toXML() const;

  friend bool operator==(const TableConditionalStyle&, const TableConditionalStyle&) = default;
};

struct TableProperties {
  std::optional<std::int64_t> width{};
  std::optional<WidthType> widthType{};  // absent writes "dxa"
  std::optional<Alignment> alignment{};
  std::optional<TableBorders> borders{};
  std::optional<TableCellMargins> cellMargins{};
  // The layout as held in the read table properties.
  std::optional<TableLayout> layout{};
  // Unmodelled children of w:tblPr (w:tblStyle, w:tblLook, w:tblCaption,
  // ...), each written in its place; one whose element a typed field
  // writes is not repeated.
  std::vector<RawElement> rawChildren{};

  // The w:tblPr element, always written.
  std::string toXML() const;

  friend bool operator==(const TableProperties&, const TableProperties&) = default;
};

struct TableRowProperties {
  std::optional<std::int64_t> height{};  // twips
  std::optional<HeightRule> heightRule{};
  bool isHeader = false;   // repeats on each page
  bool cantSplit = false;  // never breaks across pages
  // Unmodelled children of w:trPr (w:gridBefore, w:jc, w:ins, ...).
  std::vector<RawElement> rawChildren{};

  friend bool operator==(const TableRowProperties&, const TableRowProperties&) = default;
};

struct TableCellProperties {
  std::optional<std::int64_t> width{};
  std::optional<WidthType> widthType{};  // absent writes "dxa"
  std::optional<CellVerticalAlignment> verticalAlignment{};
  std::optional<std::int64_t> gridSpan{};  // below 2 is not written
  std::optional<VerticalMerge> verticalMerge{};
  std::optional<CellBorders> borders{};
  std::optional<CellShading> shading{};
  // Unmodelled children of w:tcPr (w:noWrap, w:tcMar, w:textDirection, ...).
  std::vector<RawElement> rawChildren{};

  // The w:tcPr element, always written.
  std::string toXML() const;

  friend bool operator==(const TableCellProperties&, const TableCellProperties&) = default;
};

struct Table;

struct TableCell {
  std::vector<Paragraph> paragraphs{};
  TableCellProperties properties{};
  // Written after the paragraphs unless they carry a place of their own
  // (Table::cellPosition), followed by an empty paragraph so that the cell
  // ends with one.
  std::vector<Table> nestedTables{};
  // Attributes of the w:tc as read.
  KeptAttributes rawAttributes{};
  // Other block children of the w:tc as read (a block content control, a
  // bookmark marker, ...), each at its place among the cell's content.
  std::vector<PositionedRawElement> rawChildren{};
  // The cell as read, written back while the model still writes the same.
  SourceXML source{};

  // One empty paragraph, default properties.
  TableCell();
  // An empty list becomes one empty paragraph.
  TableCell(std::vector<Paragraph> paragraphs, TableCellProperties properties);
  explicit TableCell(std::string text);

  // The paragraphs' texts joined by line feeds; nested tables add nothing.
  std::string getText() const;

  // The w:tc element. Throws RoundtripError when a paragraph holds alternate
  // content whose fallback was edited: writing it would drop the edit.
  std::string toXML() const;

  friend bool operator==(const TableCell&, const TableCell&);
};

struct TableRow {
  std::vector<TableCell> cells{};
  TableRowProperties properties{};
  // Attributes of the w:tr as read (w:rsidR, w14:paraId, ...).
  KeptAttributes rawAttributes{};
  // The row's w:tblPrEx as read, written before w:trPr.
  std::optional<std::string> propertyExceptionsXML{};
  // Other children of the w:tr as read, each at its place among the cells.
  std::vector<PositionedRawElement> rawChildren{};
  SourceXML source{};

  TableRow() = default;
  TableRow(std::vector<TableCell> cells, TableRowProperties properties)
      : cells(std::move(cells)), properties(std::move(properties)) {}

  // The w:tr element; throws as TableCell::toXML().
  std::string toXML() const;

  friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct Table {
  std::vector<TableRow> rows{};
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
  // For a table nested in a cell: its place among the cell's content
  // children as read (1-based, after w:tcPr); absent when built.
  std::optional<std::int64_t> cellPosition{};
  KeptAttributes rawAttributes{};
  // Other children of the w:tbl as read, each at its place among the rows.
  std::vector<PositionedRawElement> rawChildren{};
  SourceXML source{};

  Table() = default;
  Table(std::vector<TableRow> rows, TableProperties properties)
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
