#include "tessaro/models/TableProperties.h"

#include <array>

#include "tessaro/xml/XMLEscape.h"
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
        if (p.width) {
          out += "<w:tblW w:w=\"" + std::to_string(*p.width) + "\" w:type=\"";
          out += rawValue(p.widthType.value_or(WidthType::dxa));
          out += "\"/>";
        }
        break;
      case kTblJc:
        if (p.alignment) {
          out += "<w:jc w:val=\"";
          out += rawValue(*p.alignment);
          out += "\"/>";
        }
        break;
      case kTblLayout:
        if (writePropertiesLayout) {
          out += "<w:tblLayout w:type=\"";
          out += rawValue(*p.layout);
          out += "\"/>";
        }
        break;
      case kTblBorders:
        if (p.borders) out += p.borders->toXML();
        break;
      case kTblCellMar:
        if (p.cellMargins) {
          const auto& m = *p.cellMargins;
          out += "<w:tblCellMar>";
          if (m.top) out += "<w:top w:w=\"" + std::to_string(*m.top) + "\" w:type=\"dxa\"/>";
          if (m.bottom) out += "<w:bottom w:w=\"" + std::to_string(*m.bottom) + "\" w:type=\"dxa\"/>";
          if (m.left) out += "<w:left w:w=\"" + std::to_string(*m.left) + "\" w:type=\"dxa\"/>";
          if (m.right) out += "<w:right w:w=\"" + std::to_string(*m.right) + "\" w:type=\"dxa\"/>";
          out += "</w:tblCellMar>";
        }
        break;
      case kTblInd:
        if (indent) out += "<w:tblInd w:w=\"" + std::to_string(*indent) + "\" w:type=\"dxa\"/>";
        break;
      case kExplicitLayout:
        if (explicitLayout) {
          out += "<w:tblLayout w:type=\"";
          out += rawValue(*explicitLayout);
          out += "\"/>";
        }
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
  std::string out = "<w:";
  out += name;
  out += " w:val=\"";
  out += rawValue(style);
  out += "\" w:sz=\"" + std::to_string(size) + "\" w:color=\"" + escapeXMLAttribute(color) + "\"";
  appendKeptAttributes(out, rawAttributes, {"w:val", "w:sz", "w:color"});
  out += "/>";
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
  std::string out = "<w:tblStylePr w:type=\"";
  out += rawValue(type);
  out += "\">";
  std::string runProperties;
  if (properties.bold.value_or(false)) runProperties += "<w:b/>";
  if (properties.italic.value_or(false)) runProperties += "<w:i/>";
  if (properties.color) runProperties += "<w:color w:val=\"" + escapeXMLAttribute(*properties.color) + "\"/>";
  if (properties.fontSize) runProperties += "<w:sz w:val=\"" + std::to_string(*properties.fontSize) + "\"/>";
  if (!runProperties.empty()) out += "<w:rPr>" + runProperties + "</w:rPr>";
  if (properties.backgroundColor) {
    out +=
        "<w:tcPr><w:shd w:val=\"clear\" w:fill=\"" + escapeXMLAttribute(*properties.backgroundColor) + "\"/></w:tcPr>";
  }
  out += "</w:tblStylePr>";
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
        if (width) {
          out += "<w:tcW w:w=\"" + std::to_string(*width) + "\" w:type=\"";
          out += rawValue(widthType.value_or(WidthType::dxa));
          out += "\"/>";
        }
        break;
      case kGridSpan:
        if (writeSpan) out += "<w:gridSpan w:val=\"" + std::to_string(*gridSpan) + "\"/>";
        break;
      case kVMerge:
        if (verticalMerge) {
          out += "<w:vMerge w:val=\"";
          out += rawValue(*verticalMerge);
          out += "\"/>";
        }
        break;
      case kVAlign:
        if (verticalAlignment) {
          out += "<w:vAlign w:val=\"";
          out += rawValue(*verticalAlignment);
          out += "\"/>";
        }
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
          out += "<w:shd w:fill=\"" + escapeXMLAttribute(shading->fill) + "\"";
          if (shading->color) out += " w:color=\"" + escapeXMLAttribute(*shading->color) + "\"";
          if (shading->pattern) {
            out += " w:val=\"";
            out += rawValue(*shading->pattern);
            out += '"';
          }
          out += "/>";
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
      out += "<w:trHeight w:val=\"" + std::to_string(*p.height) + "\" w:hRule=\"";
      out += rawValue(p.heightRule.value_or(HeightRule::auto_));
      out += "\"/>";
    }
    if (slot == kTblHeader) p.isHeader.appendElement(out, "w:tblHeader");
    if (slot == kCantSplit) p.cantSplit.appendElement(out, "w:cantSplit");
  });
  out += "</w:trPr>";
  return out;
}

}  // namespace tessaro
