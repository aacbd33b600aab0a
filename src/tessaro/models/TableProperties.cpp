#include "tessaro/models/TableProperties.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

// A border side the model holds; `name` is its schema name ("w:top").
struct Side {
  std::string_view name;
  const std::optional<Border>* border;
};

// The other schema name of a side the model writes: a written w:left stands
// for a kept w:start, a written w:right for a kept w:end.
constexpr std::string_view sameSide(std::string_view name) {
  if (name == "w:left") return "w:start";
  if (name == "w:right") return "w:end";
  return {};
}

// <element> with the present sides and the kept ones, each in its schema
// slot; a kept side a typed side stands for is not repeated.
template <std::size_t N>
std::string bordersXML(std::string_view element, const std::array<std::string_view, N>& order,
                       std::initializer_list<Side> sides, const std::vector<RawElement>& rawChildren) {
  std::vector<ModelledChild> modelled;
  std::vector<std::string_view> written;
  for (const std::string_view name : order) {
    for (const Side& side : sides) {
      if (side.name != name || !*side.border) continue;
      modelled.push_back({side.name, (*side.border)->toXML(side.name.substr(2))});
      written.push_back(side.name);
      if (!sameSide(side.name).empty()) written.push_back(sameSide(side.name));
    }
  }
  std::string out = "<" + std::string(element) + ">";
  out += writeInSchemaOrder(modelled, keptExcept(rawChildren, written), order);
  out += "</" + std::string(element) + ">";
  return out;
}

// <name w:w=".." w:type=".."/>; no type is twips.
std::string widthXML(std::string_view name, std::int64_t width, std::optional<WidthType> type) {
  std::string out;
  XMLElement(out, name).attribute("w:w", width).attribute("w:type", rawValue(type.value_or(WidthType::dxa))).end();
  return out;
}

std::string cellMarginsXML(const TableCellMargins& m) {
  std::vector<ModelledChild> sides;
  for (const auto& [name, value] : {std::pair{"w:top", &m.top}, std::pair{"w:left", &m.left},
                                    std::pair{"w:bottom", &m.bottom}, std::pair{"w:right", &m.right}}) {
    if (*value) sides.push_back({name, widthXML(name, **value, WidthType::dxa)});
  }
  return "<w:tblCellMar>" + writeInSchemaOrder(sides, {}, schema::kTblCellMarOrder) + "</w:tblCellMar>";
}

}  // namespace

std::string tablePropertiesXML(const TableProperties& p, const TablePropertiesExtras& extras) {
  // One w:tblLayout per table: the explicit layout, set by editing, wins.
  const std::optional<TableLayout> layout = extras.explicitLayout ? extras.explicitLayout : p.layout;
  // In schema order; the kept child of a name written here is dropped.
  std::vector<ModelledChild> modelled;
  if (p.width) modelled.push_back({"w:tblW", widthXML("w:tblW", *p.width, p.widthType)});
  if (p.alignment) modelled.push_back({"w:jc", valElement("w:jc", rawValue(*p.alignment))});
  if (extras.indent) modelled.push_back({"w:tblInd", widthXML("w:tblInd", *extras.indent, WidthType::dxa)});
  if (p.borders) modelled.push_back({"w:tblBorders", p.borders->toXML()});
  if (layout) {
    std::string xml;
    XMLElement(xml, "w:tblLayout").attribute("w:type", rawValue(*layout)).end();
    modelled.push_back({"w:tblLayout", std::move(xml)});
  }
  if (p.cellMargins) modelled.push_back({"w:tblCellMar", cellMarginsXML(*p.cellMargins)});
  // The table properties have no place for regional formatting; until it
  // lives in a table style, it goes where unknown children go: just before
  // the change record.
  if (extras.conditionalStyles && !extras.conditionalStyles->empty()) {
    std::string styles;
    for (const auto& style : *extras.conditionalStyles) styles += style.toXML();
    modelled.push_back({"w:tblStylePr", std::move(styles)});
  }
  return "<w:tblPr>" + writeInSchemaOrder(modelled, p.rawChildren, schema::kTblPrOrder, "w:tblPrChange") +
         "</w:tblPr>";
}

std::string Border::toXML(std::string_view name) const {
  const std::string qualified = "w:" + std::string(name);
  std::string out;
  XMLElement element(out, qualified);
  element.attribute("w:val", rawValue(style)).attribute("w:sz", size);
  // An empty colour is not a colour: left out, it means automatic.
  if (!color.empty()) element.attribute("w:color", color);
  appendKeptAttributes(out, rawAttributes, {"w:val", "w:sz", "w:color"});
  element.end();
  return out;
}

TableBorders TableBorders::all(const Border& border) {
  TableBorders b;
  b.top = b.bottom = b.left = b.right = b.insideH = b.insideV = border;
  return b;
}

std::string TableBorders::toXML() const {
  return bordersXML("w:tblBorders", schema::kTblBordersOrder,
                    {{"w:top", &top},
                     {"w:left", &left},
                     {"w:bottom", &bottom},
                     {"w:right", &right},
                     {"w:insideH", &insideH},
                     {"w:insideV", &insideV}},
                    rawChildren);
}

CellBorders CellBorders::all(const Border& border) {
  return CellBorders(border, border, border, border, std::nullopt, std::nullopt);
}

std::string CellBorders::toXML() const {
  return bordersXML("w:tcBorders", schema::kTcBordersOrder,
                    {{"w:top", &top},
                     {"w:left", &left},
                     {"w:bottom", &bottom},
                     {"w:right", &right},
                     {"w:tl2br", &tl2br},
                     {"w:tr2bl", &tr2bl}},
                    rawChildren);
}

TableCellMargins TableCellMargins::all(std::int64_t value) { return TableCellMargins{value, value, value, value}; }

std::string TableConditionalStyle::toXML() const {
  std::string runProperties;
  properties.bold.appendElement(runProperties, "w:b");
  properties.italic.appendElement(runProperties, "w:i");
  if (properties.color) runProperties += valElement("w:color", *properties.color);
  if (properties.fontSize) runProperties += valElement("w:sz", *properties.fontSize);
  std::string children;
  if (!runProperties.empty()) XMLElement(children, "w:rPr").content(runProperties);
  if (properties.backgroundColor) {
    std::string shading;
    XMLElement(shading, "w:shd").attribute("w:val", "clear").attribute("w:fill", *properties.backgroundColor).end();
    XMLElement(children, "w:tcPr").content(shading);
  }
  std::string out = "<w:tblStylePr w:type=\"";
  out += rawValue(type);
  out += "\">" + children + "</w:tblStylePr>";
  return out;
}

std::string TableProperties::toXML() const { return tablePropertiesXML(*this, {}); }

std::string TableCellProperties::toXML() const {
  // In schema order; the kept child of a name written here is dropped.
  std::vector<ModelledChild> modelled;
  if (width) modelled.push_back({"w:tcW", widthXML("w:tcW", *width, widthType)});
  if (gridSpan && *gridSpan >= 2) modelled.push_back({"w:gridSpan", valElement("w:gridSpan", *gridSpan)});
  if (verticalMerge) modelled.push_back({"w:vMerge", valElement("w:vMerge", rawValue(*verticalMerge))});
  if (borders) modelled.push_back({"w:tcBorders", borders->toXML()});
  if (shading) modelled.push_back({"w:shd", shading->toXML()});
  if (verticalAlignment) modelled.push_back({"w:vAlign", valElement("w:vAlign", rawValue(*verticalAlignment))});
  return "<w:tcPr>" + writeInSchemaOrder(modelled, rawChildren, schema::kTcPrOrder, "w:tcPrChange") + "</w:tcPr>";
}

std::string tableRowPropertiesXML(const TableRowProperties& p) {
  if (!(p.height || p.isHeader.isSet() || p.cantSplit.isSet() || !p.rawChildren.empty())) return {};
  // In the order Word writes them; the kept child of a name written here is dropped.
  std::vector<ModelledChild> modelled;
  if (p.cantSplit.isSet()) modelled.push_back({"w:cantSplit", p.cantSplit.element("w:cantSplit")});
  if (p.height) {
    std::string xml;
    XMLElement(xml, "w:trHeight")
        .attribute("w:val", *p.height)
        .attribute("w:hRule", rawValue(p.heightRule.value_or(HeightRule::auto_)))
        .end();
    modelled.push_back({"w:trHeight", std::move(xml)});
  }
  if (p.isHeader.isSet()) modelled.push_back({"w:tblHeader", p.isHeader.element("w:tblHeader")});
  return "<w:trPr>" + writeInSchemaOrder(modelled, p.rawChildren, schema::kTrPrOrder, "w:trPrChange") + "</w:trPr>";
}

}  // namespace tessaro
