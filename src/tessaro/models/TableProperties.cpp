#include "tessaro/models/TableProperties.h"

#include <array>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/models/SchemaPlace.h"

namespace tessaro {
namespace {

// The children of each properties element in the order this writer uses:
// the modelled ones in the library's fixed order, the unmodelled ones of the
// schema placed near their schema neighbours so that kept children have a
// place. Names starting with "#" are slots of the writer only.
constexpr std::array<std::string_view, 20> kTblPrOrder{
    "w:tblStyle",
    "w:tblpPr",
    "w:tblOverlap",
    "w:bidiVisual",
    "w:tblStyleRowBandSize",
    "w:tblStyleColBandSize",
    "w:tblW",
    "w:jc",
    "w:tblCellSpacing",
    "w:tblLayout",
    "w:tblBorders",
    "w:shd",
    "w:tblCellMar",
    "w:tblInd",
    "#explicitLayout",
    "w:tblLook",
    "w:tblCaption",
    "w:tblDescription",
    "w:tblStylePr",
    "w:tblPrChange",
};
enum TblPrSlot : std::size_t {
  kTblW = 6,
  kTblJc = 7,
  kTblLayout = 9,
  kTblBorders = 10,
  kTblCellMar = 12,
  kTblInd = 13,
  kExplicitLayout = 14,
  kTblStylePr = 18,
};

constexpr std::array<std::string_view, 15> kTrPrOrder{
    "w:cnfStyle", "w:divId",    "w:gridBefore", "w:gridAfter", "w:wBefore",
    "w:wAfter",   "w:trHeight", "w:tblHeader",  "w:cantSplit", "w:tblCellSpacing",
    "w:jc",       "w:hidden",   "w:ins",        "w:del",       "w:trPrChange",
};
enum TrPrSlot : std::size_t { kTrHeight = 6, kTblHeader = 7, kCantSplit = 8 };

constexpr std::array<std::string_view, 18> kTcPrOrder{
    "w:cnfStyle",  "w:tcW",     "w:gridSpan", "w:hMerge",  "w:vMerge",        "w:vAlign",
    "w:tcBorders", "w:shd",     "w:noWrap",   "w:tcMar",   "w:textDirection", "w:tcFitText",
    "w:hideMark",  "w:headers", "w:cellIns",  "w:cellDel", "w:cellMerge",     "w:tcPrChange",
};
enum TcPrSlot : std::size_t { kTcW = 1, kGridSpan = 2, kVMerge = 4, kVAlign = 5, kTcBorders = 6, kTcShd = 7 };

constexpr std::array<std::string_view, 8> kTableBorderOrder{
    "w:top", "w:bottom", "w:left", "w:start", "w:right", "w:end", "w:insideH", "w:insideV",
};
constexpr std::array<std::string_view, 10> kCellBorderOrder{
    "w:top", "w:bottom", "w:left", "w:start", "w:right", "w:end", "w:insideH", "w:insideV", "w:tl2br", "w:tr2bl",
};

struct Side {
  std::string_view name;  // also the slot name, with "w:"
  const std::optional<Border>* border;
};

// Writes the present sides in `sides` order, with kept sides in their
// places; a kept side whose typed side is written is not repeated (w:left
// and w:start, w:right and w:end are one side).
template <std::size_t N>
void writeBorders(std::string& out, std::string_view element, const std::array<std::string_view, N>& order,
                  const std::vector<Side>& sides, const std::vector<RawElement>& rawChildren) {
  std::vector<std::string_view> written;
  for (const auto& side : sides) {
    if (!*side.border) continue;
    written.push_back(side.name);
    if (side.name == "w:left") written.push_back("w:start");
    if (side.name == "w:right") written.push_back("w:end");
  }
  const auto kept = keptExcept(rawChildren, written);
  out += '<';
  out += element;
  out += '>';
  writeInSchemaOrder(out, order, kept, [&](std::size_t slot) {
    for (const auto& side : sides) {
      if (side.name == order[slot] && *side.border) out += (*side.border)->toXML(side.name.substr(2));
    }
  });
  out += "</";
  out += element;
  out += '>';
}

// <name w:w=".." w:type=".."/>; no type is twips.
void writeWidth(std::string& out, std::string_view name, std::int64_t width, std::optional<WidthType> type) {
  XMLElement(out, name).attribute("w:w", width).attribute("w:type", rawValue(type.value_or(WidthType::dxa))).end();
}

}  // namespace

std::string tablePropertiesXML(const TableProperties& p, const TablePropertiesExtras& extras) {
  const std::optional<std::int64_t>& indent = extras.indent;
  const std::optional<TableLayout>& explicitLayout = extras.explicitLayout;
  const bool hasConditionalStyles = extras.conditionalStyles && !extras.conditionalStyles->empty();
  // One w:tblLayout per table: the explicit layout, set by editing, wins.
  const bool writePropertiesLayout = p.layout && !explicitLayout;

  std::vector<std::string_view> written;
  if (p.width) written.push_back(kTblPrOrder[kTblW]);
  if (p.alignment) written.push_back(kTblPrOrder[kTblJc]);
  if (writePropertiesLayout || explicitLayout) written.push_back(kTblPrOrder[kTblLayout]);
  if (p.borders) written.push_back(kTblPrOrder[kTblBorders]);
  if (p.cellMargins) written.push_back(kTblPrOrder[kTblCellMar]);
  if (indent) written.push_back(kTblPrOrder[kTblInd]);
  if (hasConditionalStyles) written.push_back(kTblPrOrder[kTblStylePr]);
  const auto kept = keptExcept(p.rawChildren, written);

  std::string out = "<w:tblPr>";
  writeInSchemaOrder(out, kTblPrOrder, kept, [&](std::size_t slot) {
    switch (slot) {
      case kTblW:
        if (p.width) writeWidth(out, "w:tblW", *p.width, p.widthType);
        break;
      case kTblJc:
        if (p.alignment) out += valElement("w:jc", rawValue(*p.alignment));
        break;
      case kTblLayout:
        if (writePropertiesLayout) XMLElement(out, "w:tblLayout").attribute("w:type", rawValue(*p.layout)).end();
        break;
      case kTblBorders:
        if (p.borders) out += p.borders->toXML();
        break;
      case kTblCellMar:
        if (p.cellMargins) {
          const auto& m = *p.cellMargins;
          std::string sides;
          if (m.top) writeWidth(sides, "w:top", *m.top, WidthType::dxa);
          if (m.bottom) writeWidth(sides, "w:bottom", *m.bottom, WidthType::dxa);
          if (m.left) writeWidth(sides, "w:left", *m.left, WidthType::dxa);
          if (m.right) writeWidth(sides, "w:right", *m.right, WidthType::dxa);
          out += "<w:tblCellMar>" + sides + "</w:tblCellMar>";
        }
        break;
      case kTblInd:
        if (indent) writeWidth(out, "w:tblInd", *indent, WidthType::dxa);
        break;
      case kExplicitLayout:
        if (explicitLayout) XMLElement(out, "w:tblLayout").attribute("w:type", rawValue(*explicitLayout)).end();
        break;
      case kTblStylePr:
        if (hasConditionalStyles) {
          for (const auto& style : *extras.conditionalStyles) out += style.toXML();
        }
        break;
      default:
        break;
    }
  });
  out += "</w:tblPr>";
  return out;
}


std::string Border::toXML(std::string_view name) const {
  const std::string qualified = "w:" + std::string(name);
  std::string out;
  XMLElement element(out, qualified);
  element.attribute("w:val", rawValue(style)).attribute("w:sz", size).attribute("w:color", color);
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
  std::string out;
  writeBorders(out, "w:tblBorders", kTableBorderOrder,
               {{"w:top", &top},
                {"w:bottom", &bottom},
                {"w:left", &left},
                {"w:right", &right},
                {"w:insideH", &insideH},
                {"w:insideV", &insideV}},
               rawChildren);
  return out;
}

CellBorders CellBorders::all(const Border& border) {
  return CellBorders(border, border, border, border, std::nullopt, std::nullopt);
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
  const bool writeSpan = gridSpan && *gridSpan >= 2;
  std::vector<std::string_view> written;
  if (width) written.push_back(kTcPrOrder[kTcW]);
  if (writeSpan) written.push_back(kTcPrOrder[kGridSpan]);
  if (verticalMerge) written.push_back(kTcPrOrder[kVMerge]);
  if (verticalAlignment) written.push_back(kTcPrOrder[kVAlign]);
  if (borders) written.push_back(kTcPrOrder[kTcBorders]);
  if (shading) written.push_back(kTcPrOrder[kTcShd]);
  const auto kept = keptExcept(rawChildren, written);

  std::string out = "<w:tcPr>";
  writeInSchemaOrder(out, kTcPrOrder, kept, [&](std::size_t slot) {
    switch (slot) {
      case kTcW:
        if (width) writeWidth(out, "w:tcW", *width, widthType);
        break;
      case kGridSpan:
        if (writeSpan) out += valElement("w:gridSpan", *gridSpan);
        break;
      case kVMerge:
        if (verticalMerge) out += valElement("w:vMerge", rawValue(*verticalMerge));
        break;
      case kVAlign:
        if (verticalAlignment) out += valElement("w:vAlign", rawValue(*verticalAlignment));
        break;
      case kTcBorders:
        if (borders) {
          writeBorders(out, "w:tcBorders", kCellBorderOrder,
                       {{"w:top", &borders->top},
                        {"w:bottom", &borders->bottom},
                        {"w:left", &borders->left},
                        {"w:right", &borders->right},
                        {"w:tl2br", &borders->tl2br},
                        {"w:tr2bl", &borders->tr2bl}},
                       borders->rawChildren);
        }
        break;
      case kTcShd:
        if (shading) {
          // The cell form: fill first, the pattern last and only when set.
          XMLElement shd(out, "w:shd");
          shd.attribute("w:fill", shading->fill).optionalAttribute("w:color", shading->color);
          if (shading->pattern) shd.attribute("w:val", rawValue(*shading->pattern));
          shd.end();
        }
        break;
      default:
        break;
    }
  });
  out += "</w:tcPr>";
  return out;
}

std::string tableRowPropertiesXML(const TableRowProperties& p) {
  std::string out;
  if (!(p.height || p.isHeader.isSet() || p.cantSplit.isSet() || !p.rawChildren.empty())) return out;
  std::vector<std::string_view> written;
  if (p.height) written.push_back(kTrPrOrder[kTrHeight]);
  if (p.isHeader.isSet()) written.push_back(kTrPrOrder[kTblHeader]);
  if (p.cantSplit.isSet()) written.push_back(kTrPrOrder[kCantSplit]);
  const auto kept = keptExcept(p.rawChildren, written);
  out += "<w:trPr>";
  writeInSchemaOrder(out, kTrPrOrder, kept, [&](std::size_t slot) {
    if (slot == kTrHeight && p.height) {
      XMLElement(out, "w:trHeight")
          .attribute("w:val", *p.height)
          .attribute("w:hRule", rawValue(p.heightRule.value_or(HeightRule::auto_)))
          .end();
    }
    if (slot == kTblHeader) p.isHeader.appendElement(out, "w:tblHeader");
    if (slot == kCantSplit) p.cantSplit.appendElement(out, "w:cantSplit");
  });
  out += "</w:trPr>";
  return out;
}

}  // namespace tessaro
