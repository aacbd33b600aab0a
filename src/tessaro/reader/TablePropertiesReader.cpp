#include "tessaro/reader/TablePropertiesReader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "tessaro/reader/ReaderSupport.h"

namespace tessaro::reader {
namespace {

// Collects the children of a properties element that typed fields stand
// for; every other child is kept as read.
class Held {
 public:
  explicit Held(pugi::xml_node parent) : parent_(parent) {}

  // The first child of the name, to be read.
  pugi::xml_node child(const char* name) const { return parent_.child(name); }

  // The child is written from the typed field; its source copy is not kept.
  void take(pugi::xml_node element) {
    if (element) taken_.push_back(element);
  }

  std::vector<RawElement> rest(const XMLPart& part) const {
    std::vector<RawElement> kept;
    for (pugi::xml_node c : parent_.children()) {
      if (c.type() != pugi::node_element) continue;
      if (std::find(taken_.begin(), taken_.end(), c) != taken_.end()) continue;
      kept.push_back({std::string(localName(c)), part.sourceOf(c)});
    }
    return kept;
  }

 private:
  pugi::xml_node parent_;
  std::vector<pugi::xml_node> taken_;
};

template <typename E>
std::optional<E> enumAttribute(pugi::xml_node element, const char* name,
                               std::optional<E> (*fromRaw)(std::string_view) noexcept) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return fromRaw(a.value());
}

// An on/off child; a value Word does not know stays as read.
OnOff flag(Held& held, pugi::xml_node parent, const char* name) {
  pugi::xml_node e = parent.child(name);
  const std::optional<OnOff> value = e ? onOffValue(e) : std::nullopt;
  if (!value) return {};
  held.take(e);
  return *value;
}

}  // namespace

std::optional<Border> parseBorder(pugi::xml_node element) {
  if (!element) return std::nullopt;
  Border border(BorderStyle::single, 4, "000000");
  if (pugi::xml_attribute val = element.attribute("w:val")) {
    std::optional<BorderStyle> style = fromRawValue<BorderStyle>(val.value());
    if (!style) return std::nullopt;
    border.style = *style;
  }
  border.size = intAttribute(element, "w:sz").value_or(4);
  border.color = textAttribute(element, "w:color").value_or("000000");
  for (pugi::xml_attribute a : element.attributes()) {
    const std::string_view name = a.name();
    if (name == "w:val" || name == "w:sz" || name == "w:color") continue;
    border.rawAttributes[std::string(name)] = keepXMLCharacters(a.value());
  }
  return border;
}

TableProperties parseTableProperties(const XMLPart& part, pugi::xml_node tblPr) {
  TableProperties p;
  Held held(tblPr);
  if (pugi::xml_node w = held.child("w:tblW")) {
    p.width = intAttribute(w, "w:w");
    p.widthType = enumAttribute(w, "w:type", fromRawValue<WidthType>);
    if (p.width) held.take(w);
  }
  if (pugi::xml_node jc = held.child("w:jc")) {
    p.alignment = enumAttribute(jc, "w:val", alignmentFromRawValue);
    if (p.alignment) held.take(jc);
  }
  if (pugi::xml_node layout = held.child("w:tblLayout")) {
    p.layout = enumAttribute(layout, "w:type", fromRawValue<TableLayout>);
    if (p.layout) held.take(layout);
  }
  p.rawChildren = held.rest(part);
  return p;
}

TableRowProperties parseTableRowProperties(const XMLPart& part, pugi::xml_node trPr) {
  TableRowProperties p;
  Held held(trPr);
  if (pugi::xml_node height = held.child("w:trHeight")) {
    p.height = intAttribute(height, "w:val");
    p.heightRule = enumAttribute(height, "w:hRule", fromRawValue<HeightRule>);
    if (p.height) held.take(height);
  }
  p.isHeader = flag(held, trPr, "w:tblHeader");
  p.cantSplit = flag(held, trPr, "w:cantSplit");
  p.rawChildren = held.rest(part);
  return p;
}

TableCellProperties parseTableCellProperties(const XMLPart& part, pugi::xml_node tcPr) {
  TableCellProperties p;
  Held held(tcPr);
  if (pugi::xml_node w = held.child("w:tcW")) {
    p.width = intAttribute(w, "w:w");
    p.widthType = enumAttribute(w, "w:type", fromRawValue<WidthType>);
    if (p.width) held.take(w);
  }
  if (pugi::xml_node vAlign = held.child("w:vAlign")) {
    p.verticalAlignment = enumAttribute(vAlign, "w:val", fromRawValue<CellVerticalAlignment>);
    if (p.verticalAlignment) held.take(vAlign);
  }
  if (pugi::xml_node span = held.child("w:gridSpan")) {
    p.gridSpan = intAttribute(span, "w:val");
    if (p.gridSpan && *p.gridSpan >= 2) held.take(span);  // the writer leaves out a span below 2
  }
  if (pugi::xml_node merge = held.child("w:vMerge")) {
    p.verticalMerge = merge.attribute("w:val") ? enumAttribute(merge, "w:val", fromRawValue<VerticalMerge>)
                                               : std::optional(VerticalMerge::continue_);
    if (p.verticalMerge) held.take(merge);
  }
  if (pugi::xml_node borders = held.child("w:tcBorders")) {
    std::optional<Border> tl2br = parseBorder(borders.child("w:tl2br"));
    std::optional<Border> tr2bl = parseBorder(borders.child("w:tr2bl"));
    if (tl2br || tr2bl) {
      CellBorders b(std::nullopt, std::nullopt, std::nullopt, std::nullopt, tl2br, tr2bl);
      Held sides(borders);
      if (tl2br) sides.take(borders.child("w:tl2br"));
      if (tr2bl) sides.take(borders.child("w:tr2bl"));
      b.rawChildren = sides.rest(part);
      p.borders = std::move(b);
      held.take(borders);
    }
  }
  if (pugi::xml_node shd = held.child("w:shd")) {
    std::optional<std::string> fill = textAttribute(shd, "w:fill");
    std::optional<ShadingPattern> pattern = enumAttribute(shd, "w:val", shadingPatternFromRawValue);
    // A pattern the model cannot name stays as read rather than being dropped.
    const bool patternHeld = pattern || !shd.attribute("w:val");
    if (fill && patternHeld) {
      p.shading = CellShading{*fill, textAttribute(shd, "w:color"), pattern};
      held.take(shd);
    }
  }
  p.rawChildren = held.rest(part);
  return p;
}

}  // namespace tessaro::reader
