/*
 * Maps page presets to and from their names and writes a section's settings as a w:sectPr element.
 * from() and name() search the same two constant tables, one by key and the other by value.
 * toXML() returns the text a section was read from while it still has it, and otherwise calls
 * generateXML(), which builds the element from the fields and the kept XML. generateXML() and
 * paragraphSectionXML() both hand a callback to writeInSchemaOrder(), so the two share one child
 * order, and the callback appends what the model holds for the slot it is given.
 */
#include "tessaro/models/Section.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/models/SchemaPlace.h"

namespace tessaro {
namespace {

struct NamedPageSize {
  const PageSize* size;
  std::string_view name;
  std::string_view key;
};

// Each row points at the constant itself, so the table cannot drift from the sizes in the header.
// Keys must be lower case, because from() compares them with lower-cased input. The array count
// must match the rows: a larger one would leave null pointers for name() to dereference.
const std::array<NamedPageSize, 7> kPageSizes{{
    {&PageSize::letter, "Letter", "letter"},
    {&PageSize::a4, "A4", "a4"},
    {&PageSize::legal, "Legal", "legal"},
    {&PageSize::a3, "A3", "a3"},
    {&PageSize::a5, "A5", "a5"},
    {&PageSize::b5, "B5", "b5"},
    {&PageSize::executive, "Executive", "executive"},
}};

struct NamedMargins {
  const PageMargins* margins;
  std::string_view name;
  std::string_view key;
};

const std::array<NamedMargins, 4> kMargins{{
    {&PageMargins::normal, "Normal", "normal"},
    {&PageMargins::narrow, "Narrow", "narrow"},
    {&PageMargins::moderate, "Moderate", "moderate"},
    {&PageMargins::wide, "Wide", "wide"},
}};

// The keys are ASCII, and no non-ASCII character lower-cases to an ASCII
// letter they use, so ASCII lower-casing decides the same as a full one.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Children of w:sectPr in schema order; Word refuses a section whose
// children are out of order.
constexpr std::array<std::string_view, 22> kSectPrOrder{
    "w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr",   "w:type",
    "w:pgSz",            "w:pgMar",           "w:paperSrc",   "w:pgBorders",   "w:lnNumType",
    "w:pgNumType",       "w:cols",            "w:formProt",   "w:vAlign",      "w:noEndnote",
    "w:titlePg",         "w:textDirection",   "w:bidi",       "w:rtlGutter",   "w:docGrid",
    "w:printerSettings", "w:sectPrChange",
};

// Indexes into kSectPrOrder for the children the model can write; each value must equal the
// position of its element there, so inserting a name in the order shifts the values after it.
// w:pgSz, for example, is the sixth entry and so has slot 5. The enum is unscoped so that its
// values compare directly with the slot number in the callbacks.
enum Slot : std::size_t {
  kHeaderReference = 0,
  kFooterReference = 1,
  kType = 4,
  kPgSz = 5,
  kPgMar = 6,
  kLnNumType = 9,
  kPgNumType = 10,
  kCols = 11,
  kVAlign = 13,
  kTitlePg = 15,
  kDocGrid = 19,
};

}  // namespace

// Only case is forgiven: "LEGAL" finds the legal size, while "Legal " with a trailing space finds
// nothing and gives nullopt.
std::optional<PageSize> PageSize::from(std::string_view name) {
  const std::string key = asciiLower(name);
  for (const auto& preset : kPageSizes) {
    if (preset.key == key) return *preset.size;
  }
  return std::nullopt;
}

// A preset matches only when both width and height are equal. Letter paper with its sides swapped,
// 15840 by 12240, is therefore reported as custom, in inches.
std::string PageSize::name() const {
  for (const auto& preset : kPageSizes) {
    if (*preset.size == *this) return std::string(preset.name);
  }
  return "Custom (" + formatDouble(widthInInches(), true) + "\" x " + formatDouble(heightInInches(), true) + "\")";
}

std::optional<PageMargins> PageMargins::from(std::string_view name) {
  const std::string key = asciiLower(name);
  for (const auto& preset : kMargins) {
    if (preset.key == key) return *preset.margins;
  }
  return std::nullopt;
}

// All seven margins must match, so a page with the normal text margins but a header distance other
// than 720 is "Custom". Unlike a custom page size, the text carries no measurements, and from()
// does not accept it back.
std::string PageMargins::name() const {
  for (const auto& preset : kMargins) {
    if (*preset.margins == *this) return std::string(preset.name);
  }
  return "Custom";
}

// Sets just the seven fields it is given; the others keep the defaults of the header. The by-value
// strings and grid are moved in, so they must not be read from the parameters afterwards.
SectionProperties::SectionProperties(PageSize pageSize, PageMargins pageMargins, PageOrientation orientation,
                                     std::optional<std::string> headerReference,
                                     std::optional<std::string> footerReference, std::int64_t columns,
                                     std::optional<DocumentGrid> docGrid)
    : pageSize(pageSize),
      pageMargins(pageMargins),
      orientation(orientation),
      headerReference(std::move(headerReference)),
      footerReference(std::move(footerReference)),
      columns(columns),
      docGrid(std::move(docGrid)) {}

std::string SectionProperties::toXML() const {
  // Field values are not consulted while the source is present, so a change to a field shows in
  // the output only once the source has been dropped.
  if (source) return std::string(source.text());
  return generateXML();
}

std::string SectionProperties::generateXML() const {
  std::string out = "<w:sectPr";
  appendKeptAttributes(out, rawAttributes);
  out += '>';

  // Gives null both for an element without an entry and for one whose entry is empty, so that an
  // empty entry alone does not cause a w:pgNumType to be written.
  auto keptOf = [this](std::string_view element) -> const KeptAttributes* {
    auto it = elementAttributes.find(std::string(element));
    return it == elementAttributes.end() || it->second.empty() ? nullptr : &it->second;
  };
  auto appendKept = [&](std::string_view element, std::initializer_list<std::string_view> typed) {
    if (const auto* kept = keptOf(element)) appendKeptAttributes(out, *kept, typed);
  };
  // An empty relationship id would point nowhere; it counts as no reference.
  auto reference = [&](std::string_view element, std::string_view type, const std::optional<std::string>& id) {
    if (!id || id->empty()) return;
    XMLElement(out, element).attribute("w:type", type).attribute("r:id", *id).end();
  };
  auto references = [&](std::string_view element, const HeaderFooterReferences& refs,
                        const std::optional<std::string>& single) {
    // The single reference stands in for the default type only. With no default id in refs and a
    // single reference of "rId7", rId7 is written as the default, while missing first and even ids
    // write nothing.
    for (const HeaderFooterType type : {HeaderFooterType::default_, HeaderFooterType::first, HeaderFooterType::even}) {
      const std::optional<std::string>& id = refs.of(type);
      const bool fallBack = type == HeaderFooterType::default_ && (!id || id->empty());
      reference(element, rawValue(type), fallBack ? single : id);
    }
  };

  // A child kept as read because the model could not name its value (a
  // break type such as nextColumn, a page number format such as
  // decimalZero) gives way to the value an edit has set since: the section
  // never holds the element twice.
  const bool writesPageNumbers = pageNumberFormat || pageNumberStartValue || keptOf("w:pgNumType");
  // Tells whether a kept child is replaced by a typed value. The name is compared without its w:
  // prefix, so both spellings match. A kept type of nextColumn stays while sectionBreakType is
  // empty, and is left out once that field holds, say, continuous.
  const auto setSince = [&](const RawElement& child) {
    const std::string_view name = std::string_view(child.name).starts_with("w:")
                                      ? std::string_view(child.name).substr(2)
                                      : std::string_view(child.name);
    return (name == "type" && sectionBreakType) || (name == "pgNumType" && writesPageNumbers) ||
           (name == "vAlign" && verticalAlignment);
  };
  std::vector<RawElement> stillKept;
  const bool anySetSince = std::any_of(rawChildren.begin(), rawChildren.end(), setSince);
  // The filtered copy is made only when a child has to go; otherwise rawChildren is passed on as
  // it is. The section itself is not changed, so clearing the typed value later brings the kept
  // child back.
  if (anySetSince) {
    std::copy_if(rawChildren.begin(), rawChildren.end(), std::back_inserter(stillKept),
                 [&](const RawElement& child) { return !setSince(child); });
  }
  writeInSchemaOrder(out, kSectPrOrder, anySetSince ? stillKept : rawChildren, [&](std::size_t slot) {
    switch (slot) {
      case kHeaderReference:
        references("w:headerReference", headerReferences, headerReference);
        break;
      case kFooterReference:
        references("w:footerReference", footerReferences, footerReference);
        break;
      case kType:
        if (sectionBreakType) {
          XMLElement type(out, "w:type");
          type.attribute("w:val", rawValue(*sectionBreakType));
          appendKept("w:type", {"w:val"});
          type.end();
        }
        break;
      case kPgSz: {
        XMLElement size(out, "w:pgSz");
        size.attribute("w:w", pageSize.width).attribute("w:h", pageSize.height);
        // Portrait is expressed by leaving w:orient out. The name still stands in the typed list
        // below, so that a kept landscape value cannot return after the page was set to portrait.
        if (orientation == PageOrientation::landscape) size.attribute("w:orient", rawValue(orientation));
        appendKept("w:pgSz", {"w:w", "w:h", "w:orient"});
        size.end();
        break;
      }
      case kPgMar: {
        XMLElement margins(out, "w:pgMar");
        margins.attribute("w:top", pageMargins.top)
            .attribute("w:right", pageMargins.right)
            .attribute("w:bottom", pageMargins.bottom)
            .attribute("w:left", pageMargins.left)
            .attribute("w:header", pageMargins.header)
            .attribute("w:footer", pageMargins.footer)
            .attribute("w:gutter", pageMargins.gutter);
        appendKept("w:pgMar", {"w:top", "w:right", "w:bottom", "w:left", "w:header", "w:footer", "w:gutter"});
        margins.end();
        break;
      }
      case kLnNumType:
        if (lineNumbers) {
          XMLElement lines(out, "w:lnNumType");
          lines.attribute("w:countBy", lineNumbers->countBy)
              .optionalAttribute("w:start", lineNumbers->start)
              .attribute("w:restart", rawValue(lineNumbers->restart));
          appendKept("w:lnNumType", {"w:countBy", "w:start", "w:restart"});
          lines.end();
        }
        break;
      case kPgNumType:
        // A restart value alone is still a restart: it is written without a
        // format rather than dropped.
        if (pageNumberFormat || pageNumberStartValue || keptOf("w:pgNumType")) {
          XMLElement numbers(out, "w:pgNumType");
          numbers.optionalAttribute("w:start", pageNumberStartValue);
          if (pageNumberFormat) numbers.attribute("w:fmt", rawValue(*pageNumberFormat));
          appendKept("w:pgNumType", {"w:start", "w:fmt"});
          numbers.end();
        }
        break;
      case kCols: {
        XMLElement cols(out, "w:cols");
        cols.attribute("w:space", columnSpacing.value_or(720)).attribute("w:num", columns);
        appendKept("w:cols", {"w:space", "w:num"});
        // The w:col children are joined first because they go in as one piece of content. An empty
        // list gives columns without individual widths.
        std::string children;
        for (const auto& col : columnChildren) children += col.xml;
        cols.content(children);
        break;
      }
      case kVAlign:
        if (verticalAlignment) out += valElement("w:vAlign", rawValue(*verticalAlignment));
        break;
      case kTitlePg:
        titlePageDistinct.appendElement(out, "w:titlePg");
        break;
      case kDocGrid: {
        XMLElement grid(out, "w:docGrid");
        // The grid element is written even when docGrid is empty, then with a line pitch of 360
        // and no w:charSpace. Kept attributes such as w:type are added in either case.
        grid.attribute("w:linePitch", docGrid ? docGrid->linePitch : 360);
        if (docGrid) grid.optionalAttribute("w:charSpace", docGrid->charSpace);
        appendKept("w:docGrid", {"w:linePitch", "w:charSpace"});
        grid.end();
        break;
      }
      // Slots without a typed field, such as w:footnotePr, add nothing here; their content can
      // come only from the kept children.
      default:
        break;
    }
  });
  out += "</w:sectPr>";
  return out;
}

std::string paragraphSectionXML(std::optional<SectionBreakType> type, const KeptAttributes& attributes,
                                const std::vector<RawElement>& children) {
  if (!type && attributes.empty() && children.empty()) return {};
  std::vector<RawElement> kept;
  kept.reserve(children.size());
  for (const auto& child : children) {
    // Dropping the kept break type here leaves room for the typed one written below, so the
    // element does not appear twice. Without a typed break the kept one stays, which preserves
    // values that SectionBreakType cannot name.
    if (type && (child.name == "type" || child.name == "w:type")) continue;
    kept.push_back(child);
  }
  std::string out = "<w:sectPr";
  appendKeptAttributes(out, attributes);
  out += '>';
  writeInSchemaOrder(out, kSectPrOrder, kept, [&](std::size_t slot) {
    if (slot == kType && type) out += valElement("w:type", rawValue(*type));
  });
  out += "</w:sectPr>";
  return out;
}

}  // namespace tessaro
