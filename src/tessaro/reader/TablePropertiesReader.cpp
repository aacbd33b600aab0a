/*
 * Reads the property elements of a table, a row and a cell into typed fields while keeping
 * whatever those fields cannot hold. Each parser wraps its element in a ClaimedChildren, claims
 * the children it models, and releases a claimed child when its value does not fit. The kept
 * children are stored in rawChildren last, after every claim and release, so a value ends up in a
 * field, in the raw children, or for some partly read elements in both. parseWidth and parseBorder
 * only read a node; deciding what to release is left to their callers.
 */
#include "tessaro/reader/TablePropertiesReader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/StrictValues.h"

namespace tessaro::reader {
namespace {

// A width element (w:w and w:type) into its two fields; given back to be
// kept as read when it has no usable width.
void readWidth(const XMLPart& part, ClaimedChildren& claims, const char* name, std::optional<std::int64_t>& width,
               std::optional<WidthType>& type) {
  pugi::xml_node element = claims.claim(name);
  if (!element) return;
  const Width read = parseWidth(part, element);
  width = read.width;
  type = read.type;
  // Only the number decides: with a known w:type but no readable w:w the element goes back to the
  // kept children, while the type field stays filled.
  if (!width) claims.release(element);
}

}  // namespace

Width parseWidth(const XMLPart& part, pugi::xml_node element) {
  return Width{StrictValues::width(part, element), enumAttribute<WidthType>(element, "w:type")};
}

std::optional<Border> parseBorder(pugi::xml_node element) {
  // The cell reader passes the result of a claim straight in, so an absent side arrives here as an
  // empty node.
  if (!element) return std::nullopt;
  Border border(BorderStyle::single, 4, "000000");
  // A missing w:val leaves the single style set above, but one that is present and unknown gives
  // up the whole border, size and colour included.
  if (pugi::xml_attribute val = element.attribute("w:val")) {
    std::optional<BorderStyle> style = fromRawValue<BorderStyle>(val.value());
    if (!style) return std::nullopt;
    border.style = *style;
  }
  border.size = intAttribute(element, "w:sz").value_or(4);
  border.color = textAttribute(element, "w:color").value_or("000000");
  for (pugi::xml_attribute a : element.attributes()) {
    const std::string_view name = a.name();
    // The three attributes that have fields are left out of rawAttributes, so each value is held
    // in one place; w:space, for one, lands there under its full name.
    if (name == "w:val" || name == "w:sz" || name == "w:color") continue;
    border.rawAttributes[std::string(name)] = keepXMLCharacters(a.value());
  }
  return border;
}

TableProperties parseTableProperties(const XMLPart& part, pugi::xml_node tblPr) {
  TableProperties p;
  ClaimedChildren claims(part, tblPr);
  readWidth(part, claims, "w:tblW", p.width, p.widthType);
  if (pugi::xml_node jc = claims.claim("w:jc")) {
    // A w:jc without w:val is looked up as empty text, since pugixml gives "" for a missing
    // attribute and not a null pointer.
    p.alignment = fromRawValue<Alignment>(StrictValues::alignment(part, jc.attribute("w:val").value()));
    if (!p.alignment) claims.release(jc);
  }
  p.layout = claims.enumValue<TableLayout>("w:tblLayout", "w:type");
  p.rawChildren = claims.kept();
  return p;
}

TableRowProperties parseTableRowProperties(const XMLPart& part, pugi::xml_node trPr) {
  TableRowProperties p;
  ClaimedChildren claims(part, trPr);
  if (pugi::xml_node height = claims.claim("w:trHeight")) {
    p.height = intAttribute(height, "w:val");
    p.heightRule = enumAttribute<HeightRule>(height, "w:hRule");
    // A w:hRule without a usable w:val cannot carry the element alone; heightRule keeps what was
    // read and the element is kept raw as well.
    if (!p.height) claims.release(height);
  }
  p.isHeader = claims.onOff("w:tblHeader");
  p.cantSplit = claims.onOff("w:cantSplit");
  p.rawChildren = claims.kept();
  return p;
}

TableCellProperties parseTableCellProperties(const XMLPart& part, pugi::xml_node tcPr) {
  TableCellProperties p;
  ClaimedChildren claims(part, tcPr);
  readWidth(part, claims, "w:tcW", p.width, p.widthType);
  p.verticalAlignment = claims.enumValue<CellVerticalAlignment>("w:vAlign", "w:val");
  if (pugi::xml_node span = claims.claim("w:gridSpan")) {
    p.gridSpan = intAttribute(span, "w:val");
    // The field keeps the number even when the element is released: w:val="1" leaves gridSpan at 1
    // and w:gridSpan among the raw children.
    if (!p.gridSpan || *p.gridSpan < 2) claims.release(span);  // the writer leaves out a span below 2
  }
  if (pugi::xml_node merge = claims.claim("w:vMerge")) {
    // Three cases: no w:val means continue, a known value is taken, and an unknown one leaves the
    // field empty, so the element is released below.
    p.verticalMerge = merge.attribute("w:val") ? enumAttribute<VerticalMerge>(merge, "w:val")
                                               : std::optional(VerticalMerge::continue_);
    if (!p.verticalMerge) claims.release(merge);
  }
  if (pugi::xml_node borders = claims.claim("w:tcBorders")) {
    // A second set of claims works one level down, on the sides inside w:tcBorders, independently
    // of the claims on the cell's own children.
    ClaimedChildren sides(part, borders);
    std::optional<Border> tl2br = parseBorder(sides.claim("w:tl2br"));
    std::optional<Border> tr2bl = parseBorder(sides.claim("w:tr2bl"));
    // The node went directly into parseBorder, so it is looked up again by name; child() gives the
    // first of that name.
    if (!tl2br) sides.release(borders.child("w:tl2br"));
    if (!tr2bl) sides.release(borders.child("w:tr2bl"));
    // One readable diagonal is enough to build CellBorders; the other, if unreadable, travels in
    // its rawChildren together with the ordinary sides.
    if (tl2br || tr2bl) {
      CellBorders b(std::nullopt, std::nullopt, std::nullopt, std::nullopt, tl2br, tr2bl);
      b.rawChildren = sides.kept();
      p.borders = std::move(b);
    } else {
      // Without a diagonal the inner claims are dropped and the outer element is released whole.
      claims.release(borders);
    }
  }
  if (pugi::xml_node shd = claims.claim("w:shd")) {
    std::optional<std::string> fill = textAttribute(shd, "w:fill");
    std::optional<ShadingPattern> pattern = enumAttribute<ShadingPattern>(shd, "w:val");
    // A pattern the model cannot name, or a theme colour it does not hold,
    // stays as read rather than being dropped.
    const bool patternHeld = pattern || !shd.attribute("w:val");
    const bool attributesHeld = std::all_of(shd.attributes_begin(), shd.attributes_end(), [](pugi::xml_attribute a) {
      const std::string_view name = a.name();
      return name == "w:val" || name == "w:fill" || name == "w:color";
    });
    // Shading is all or nothing: a w:themeFill beside a good w:fill sends the entire element back,
    // because CellShading has no place for it.
    if (fill && patternHeld && attributesHeld) {
      p.shading = CellShading{*fill, textAttribute(shd, "w:color"), pattern};
    } else {
      claims.release(shd);
    }
  }
  p.rawChildren = claims.kept();
  return p;
}

}  // namespace tessaro::reader
