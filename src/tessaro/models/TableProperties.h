#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/OnOff.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Shading.h"
#include "tessaro/models/Shared.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// One byte each: a table holds many cells and rows.
enum class HeightRule : std::uint8_t { auto_, exact, atLeast };
enum class WidthType : std::uint8_t { auto_, dxa, pct, nil_ };
enum class CellVerticalAlignment : std::uint8_t { top, center, bottom };
enum class VerticalMerge : std::uint8_t { restart, continue_ };
enum class BorderStyle : std::uint8_t { single, double_, dotted, dashed, thick, nil_ };
enum class TableLayout : std::uint8_t { fixed, autofit };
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

template <>
struct EnumNames<HeightRule> {
  static constexpr std::array<std::string_view, 3> names{"auto", "exact", "atLeast"};
};
template <>
struct EnumNames<WidthType> {
  static constexpr std::array<std::string_view, 4> names{"auto", "dxa", "pct", "nil"};
};
template <>
struct EnumNames<CellVerticalAlignment> {
  static constexpr std::array<std::string_view, 3> names{"top", "center", "bottom"};
};
template <>
struct EnumNames<VerticalMerge> {
  static constexpr std::array<std::string_view, 2> names{"restart", "continue"};
};
template <>
struct EnumNames<BorderStyle> {
  static constexpr std::array<std::string_view, 6> names{"single", "double", "dotted", "dashed", "thick", "nil"};
};
template <>
struct EnumNames<TableLayout> {
  static constexpr std::array<std::string_view, 2> names{"fixed", "autofit"};
};
template <>
struct EnumNames<TableConditionalStyleType> {
  static constexpr std::array<std::string_view, 10> names{
      "firstRow", "lastRow", "firstCol", "lastCol", "band1Horz", "band1Vert", "neCell", "nwCell", "seCell", "swCell",
  };
};

// One border line of a table or cell.
struct Border {
  BorderStyle style = BorderStyle::single;
  std::int64_t size = 0;  // eighths of a point
  std::string color;      // RRGGBB
  // Other attributes as read (w:space, w:themeColor, ...), written after the typed ones.
  KeptAttributes rawAttributes{};

  Border() = default;
  Border(BorderStyle style, std::int64_t size, std::string color) : style(style), size(size), color(std::move(color)) {}

  // <w:NAME w:val=".." w:sz=".." w:color=".."/>; an empty colour is left out.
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
  // Sides the model does not hold (w:start, w:end), each in its schema place;
  // a typed left or right stands for a kept w:start or w:end.
  std::vector<RawElement> rawChildren{};

  // The border on all six sides.
  static TableBorders all(const Border& border);

  // w:tblBorders, its sides in schema order (top, left, bottom, right, insideH, insideV).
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
  // Sides the model does not hold (w:start, w:end, w:insideH, w:insideV),
  // each in its schema place.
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

  // w:tcBorders, its sides in schema order (top, left, bottom, right, the diagonals last).
  std::string toXML() const;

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
  OnOff bold{};    // written as set: off too, with the spelling read
  OnOff italic{};
  std::optional<std::string> color{};
  std::optional<std::string> backgroundColor{};
  std::optional<std::int64_t> fontSize{};  // half-points

  friend bool operator==(const TableConditionalStyleProperties&, const TableConditionalStyleProperties&) = default;
};

// Formatting of one region of a table. The table properties have no place
// for it; a table writes it just before its w:tblPrChange.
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
  // Behind one pointer each: six borders alone take some 600 bytes.
  Boxed<TableBorders> borders{};
  Boxed<TableCellMargins> cellMargins{};
  // The layout as held in the read table properties.
  std::optional<TableLayout> layout{};
  // Unmodelled children of w:tblPr (w:tblStyle, w:tblLook, w:tblCaption,
  // ...), each written in its schema place; one whose element a typed field
  // writes is not repeated.
  std::vector<RawElement> rawChildren{};

  // The w:tblPr element, always written, its children in schema order.
  std::string toXML() const;

  friend bool operator==(const TableProperties&, const TableProperties&) = default;
};

struct TableRowProperties {
  std::optional<std::int64_t> height{};  // twips
  std::optional<HeightRule> heightRule{};
  OnOff isHeader{};   // repeats on each page
  OnOff cantSplit{};  // never breaks across pages
  // Unmodelled children of w:trPr (w:gridBefore, w:jc, w:ins, ...), each in
  // its place.
  std::vector<RawElement> rawChildren{};

  friend bool operator==(const TableRowProperties&, const TableRowProperties&) = default;
};

struct TableCellProperties {
  std::optional<std::int64_t> width{};
  std::optional<WidthType> widthType{};  // absent writes "dxa"
  std::optional<CellVerticalAlignment> verticalAlignment{};
  std::optional<std::int64_t> gridSpan{};  // below 2 is not written
  std::optional<VerticalMerge> verticalMerge{};
  // Behind one pointer each: most cells have neither, and a table holds many cells.
  Boxed<CellBorders> borders{};
  Boxed<CellShading> shading{};
  // Unmodelled children of w:tcPr (w:noWrap, w:tcMar, w:textDirection, ...),
  // each in its schema place.
  std::vector<RawElement> rawChildren{};

  // The w:tcPr element, always written, its children in schema order; the
  // shading is the one w:shd writer's, so it always carries w:val.
  std::string toXML() const;

  friend bool operator==(const TableCellProperties&, const TableCellProperties&) = default;
};

// What a table writes inside its w:tblPr beyond its TableProperties.
struct TablePropertiesExtras {
  std::optional<std::int64_t> indent{};
  // Set by the table-layout operation; wins over TableProperties::layout.
  std::optional<TableLayout> explicitLayout{};
  const std::vector<TableConditionalStyle>* conditionalStyles = nullptr;
};

// The w:tblPr element with the extras, in schema order; only one
// w:tblLayout is ever written.
std::string tablePropertiesXML(const TableProperties& properties, const TablePropertiesExtras& extras);

// The w:trPr element, its children in the order Word writes them (the
// schema allows any order before the change marks); empty when nothing is set.
std::string tableRowPropertiesXML(const TableRowProperties& properties);

}  // namespace tessaro
