#pragma once

#include <optional>
#include <pugixml.hpp>

#include "tessaro/models/Table.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The property readers of a table. Each reads a small set of children into
// typed fields (the first child of each name) and keeps every other child as
// read, in its schema place: table style, borders, cell margins, look,
// caption, shading, row and cell revision marks, ... A modelled child whose
// value the model cannot hold (a flag value Word does not know, a value outside the
// modelled set, a width or height without a usable number) is kept too, so a
// rewritten table loses nothing. Never fail.

// w:tblPr: width and width type (w:tblW), alignment (w:jc), layout
// (w:tblLayout). w:tblInd and w:tblStylePr are left to the table reader.
TableProperties parseTableProperties(const XMLPart& part, pugi::xml_node tblPr);

// w:trPr: height and rule (w:trHeight), header row (w:tblHeader), no split
// (w:cantSplit); flags read on, off or not set.
TableRowProperties parseTableRowProperties(const XMLPart& part, pugi::xml_node trPr);

// w:tcPr: width (w:tcW), vertical alignment, grid span, vertical merge (no
// value is continue), shading (with a fill, a pattern the model knows when
// one is given, and no attribute beyond pattern, fill and colour), and the
// diagonal borders of w:tcBorders; the sides of
// w:tcBorders are kept with the diagonals, or the whole element as read when
// it has no diagonal the model can hold.
TableCellProperties parseTableCellProperties(const XMLPart& part, pugi::xml_node tcPr);

// A width element (w:tblW, w:tcW, w:tblInd, the sides of w:tblCellMar,
// ...): w:w when an integer (in a Strict part also a percentage or a
// universal measure, StrictValues::width), w:type when a type the model knows.
struct Width {
  std::optional<std::int64_t> width;
  std::optional<WidthType> type;
};
Width parseWidth(const XMLPart& part, pugi::xml_node element);

// One border element: style from w:val (single when missing), size from w:sz
// (4 when missing or not an integer), colour from w:color ("000000" when
// missing), other attributes kept. Empty when there is no element, and when
// w:val names a style outside the modelled set ("none", "triple", "wave",
// ...): such a border is kept as written by the caller, never turned into a
// visible line.
std::optional<Border> parseBorder(pugi::xml_node border);

}  // namespace tessaro::reader
