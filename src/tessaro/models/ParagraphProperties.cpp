/*
 * Converts paragraph formatting between units, overlays one set on another and writes it as the
 * children of w:pPr. The public writers share write(), which first builds the parts that may turn
 * out empty, then lists the elements the typed fields produce, and last emits typed and kept
 * elements together in schema order. That sequence matters: a kept child is dropped only when its
 * typed counterpart really yields XML. Section and change markup arrive as finished text and are
 * placed in their slots.
 */
#include "tessaro/models/ParagraphProperties.h"

#include <array>
#include <cmath>
#include <limits>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/SchemaOrder.h"

namespace tessaro {
namespace {

using schema::kPPrOrder;
using schema::slotOf;

// Positions in kPPrOrder, resolved at compile time so that they can serve as case labels in
// write() and as indexes back into the table for the element names.
constexpr std::size_t kPStyle = slotOf(kPPrOrder, "w:pStyle");
constexpr std::size_t kKeepNext = slotOf(kPPrOrder, "w:keepNext");
constexpr std::size_t kKeepLines = slotOf(kPPrOrder, "w:keepLines");
constexpr std::size_t kPageBreakBefore = slotOf(kPPrOrder, "w:pageBreakBefore");
constexpr std::size_t kNumPr = slotOf(kPPrOrder, "w:numPr");
constexpr std::size_t kPBdr = slotOf(kPPrOrder, "w:pBdr");
constexpr std::size_t kShd = slotOf(kPPrOrder, "w:shd");
constexpr std::size_t kSpacing = slotOf(kPPrOrder, "w:spacing");
constexpr std::size_t kInd = slotOf(kPPrOrder, "w:ind");
constexpr std::size_t kJc = slotOf(kPPrOrder, "w:jc");
constexpr std::size_t kRPr = slotOf(kPPrOrder, "w:rPr");
constexpr std::size_t kSectPr = slotOf(kPPrOrder, "w:sectPr");
constexpr std::size_t kPPrChange = slotOf(kPPrOrder, "w:pPrChange");
// write() indexes the table with this slot, so it must lie inside it.
static_assert(kPPrChange < kPPrOrder.size());
// These two index kNumPrOrder, a different table, and must not be compared with the slots above.
constexpr std::size_t kIlvl = slotOf(schema::kNumPrOrder, "w:ilvl");
constexpr std::size_t kNumId = slotOf(schema::kNumPrOrder, "w:numId");

// What a previous state inside w:pPrChange may not hold.
constexpr std::array<std::string_view, 3> kNotInPrevious{"w:rPr", "w:sectPr", "w:pPrChange"};

// A product of a double that fits an integer, else absent.
std::optional<std::int64_t> truncatedProduct(std::optional<double> value, double factor) {
  if (!value) return std::nullopt;
  const double product = *value * factor;
  // Converting NaN, an infinity or an out-of-range double to an integer is undefined, so these are
  // turned away before the cast.
  if (!std::isfinite(product)) return std::nullopt;
  // Both bounds are exact doubles; the upper one is excluded since 2^63 does not fit.
  constexpr double kLow = -9223372036854775808.0;
  constexpr double kHigh = 9223372036854775808.0;
  if (product < kLow || product >= kHigh) return std::nullopt;
  // The cast drops the fraction toward zero: 1.26 points times 20 is 25.2 and gives 25, and -1.26
  // gives -25.
  return static_cast<std::int64_t>(product);
}

std::optional<std::int64_t> times240(std::optional<std::int64_t> value) {
  if (!value) return std::nullopt;
  // An overflowing product must not wrap into a plausible indent, hence the checked
  // multiplication.
  return checkedMultiply(*value, 240);
}

}  // namespace

Spacing Spacing::points(std::optional<double> before, std::optional<double> after, std::optional<double> lineSpacing) {
  Spacing s;
  // Twentieths of a point: 6 points give 120.
  s.before = truncatedProduct(before, 20.0);
  s.after = truncatedProduct(after, 20.0);
  // Without a line spacing both line and rule stay absent. With 1.5 the line is 360 and the rule
  // exact.
  if (lineSpacing) {
    s.line = truncatedProduct(lineSpacing, 240.0);
    s.lineRule = LineRule::exact;
  }
  return s;
}

Indentation Indentation::characters(std::optional<std::int64_t> left, std::optional<std::int64_t> right,
                                    std::optional<std::int64_t> firstLine) {
  // Two characters give 480 twips; zero is a present value and stays 0, unlike an absent one.
  return Indentation{times240(left), times240(right), times240(firstLine), std::nullopt};
}

void ParagraphProperties::merge(const ParagraphProperties& other) {
  // A present value replaces the whole field. If the other spacing sets just before, an after held
  // here is lost rather than combined with it.
  if (other.alignment) alignment = other.alignment;
  if (other.spacing) spacing = other.spacing;
  if (other.indentation) indentation = other.indentation;
  if (other.style) style = other.style;
  if (other.numbering) numbering = other.numbering;
  keepNext.overlay(other.keepNext);
  keepLines.overlay(other.keepLines);
  pageBreakBefore.overlay(other.pageBreakBefore);
  if (other.sectionBreak) sectionBreak = other.sectionBreak;
  const ParagraphPropertiesExtras& theirs = *other.extras;
  // Leaves before extras.edit() when there is nothing to overlay, so extras shared with other
  // copies are not opened for change needlessly.
  if (!(theirs.border || theirs.shading || theirs.markRunProperties)) return;
  ParagraphPropertiesExtras& mine = extras.edit();
  // The three extras are replaced independently; the kept children and attributes are deliberately
  // not among them.
  if (theirs.border) mine.border = theirs.border;
  if (theirs.shading) mine.shading = theirs.shading;
  if (theirs.markRunProperties) mine.markRunProperties = theirs.markRunProperties;
}

std::string ParagraphProperties::write(std::string_view sectionXML, std::string_view changeXML, bool previous) const {
  const ParagraphPropertiesExtras& more = *extras;
  // A previous state may not carry the mark's formatting, so it is left empty here and the w:rPr
  // slot writes nothing.
  const std::string markXML =
      more.markRunProperties && !previous ? more.markRunProperties->toXML() : std::string();

  auto keptOf = [&more](std::string_view element) -> const KeptAttributes* {
    auto it = more.elementAttributes.find(std::string(element));
    // A missing entry and an empty one both come back as null, so callers need a single test.
    return it == more.elementAttributes.end() || it->second.empty() ? nullptr : &it->second;
  };

  // An element of attributes: the typed ones, then the kept ones of the
  // element as read; nothing when it has none.
  const auto attributesElement = [&](std::string_view qualified, std::initializer_list<std::string_view> typed,
                                     const auto& fill) {
    std::string xml;
    XMLElement element(xml, qualified);
    fill(element);
    // Kept attributes go in after the typed ones and before end(), while the start tag is still
    // open. The typed names are passed along so that a kept attribute does not repeat one of them.
    if (const auto* kept = keptOf(qualified)) appendKeptAttributes(xml, *kept, typed);
    element.end();
    // An element without attributes is its name plus the three characters of "<" and "/>":
    // "w:spacing" has 9, "<w:spacing/>" 12. That length means nothing was filled in, and the
    // element is dropped.
    return xml.size() == qualified.size() + 3 ? std::string() : xml;
  };
  const std::string spacingXML =
      !spacing ? std::string()
               : attributesElement("w:spacing", {"w:before", "w:after", "w:line", "w:lineRule"}, [&](XMLElement& e) {
                   e.optionalAttribute("w:before", spacing->before)
                       .optionalAttribute("w:after", spacing->after)
                       .optionalAttribute("w:line", spacing->line);
                   if (spacing->lineRule) e.attribute("w:lineRule", rawValue(*spacing->lineRule));
                 });
  const std::string indentXML =
      !indentation ? std::string()
                   : attributesElement("w:ind", {"w:left", "w:right", "w:firstLine", "w:hanging"}, [&](XMLElement& e) {
                       e.optionalAttribute("w:left", indentation->left)
                           .optionalAttribute("w:right", indentation->right)
                           .optionalAttribute("w:firstLine", indentation->firstLine)
                           .optionalAttribute("w:hanging", indentation->hanging);
                     });

  // Kept children of an element a typed field writes are not repeated.
  std::vector<std::string_view> written;
  if (style) written.push_back(kPPrOrder[kPStyle]);
  if (numbering) written.push_back(kPPrOrder[kNumPr]);
  if (alignment) written.push_back(kPPrOrder[kJc]);
  // Tests the built text, not the field: a spacing with no member set and no kept attributes
  // writes nothing, so a kept w:spacing child must survive. The indent below follows the same
  // rule.
  if (!spacingXML.empty()) written.push_back(kPPrOrder[kSpacing]);
  if (!indentXML.empty()) written.push_back(kPPrOrder[kInd]);
  // A flag explicitly set to off counts as set too, and so displaces the kept element.
  if (keepNext.isSet()) written.push_back(kPPrOrder[kKeepNext]);
  if (keepLines.isSet()) written.push_back(kPPrOrder[kKeepLines]);
  if (pageBreakBefore.isSet()) written.push_back(kPPrOrder[kPageBreakBefore]);
  if (more.border) written.push_back(kPPrOrder[kPBdr]);
  if (more.shading) written.push_back(kPPrOrder[kShd]);
  // Mark formatting that yields no XML does not displace a kept w:rPr.
  if (!markXML.empty()) written.push_back(kPPrOrder[kRPr]);
  if (!sectionXML.empty()) written.push_back(kPPrOrder[kSectPr]);
  if (!changeXML.empty()) written.push_back(kPPrOrder[kPPrChange]);
  // Listing these names as written filters them out of the kept children, so none reaches the
  // previous state that way.
  if (previous) written.insert(written.end(), kNotInPrevious.begin(), kNotInPrevious.end());
  const std::vector<RawElement> kept = keptExcept(more.rawChildren, written);

  std::string out;
  // Called with a slot number; each case adds just its own element, so the order of the cases has
  // no effect on the output.
  writeInSchemaOrder(out, kPPrOrder, kept, [&](std::size_t slot) {
    switch (slot) {
      case kPStyle:
        if (style)
          out += attributesElement("w:pStyle", {"w:val"}, [&](XMLElement& e) { e.attribute("w:val", *style); });
        break;
      case kNumPr:
        if (numbering) {
          std::string inner;
          // The same ordered writing one level down: level and instance id take their slots, and
          // the tracked numbering changes are passed as the kept children.
          writeInSchemaOrder(inner, schema::kNumPrOrder, more.numberingChanges, [&](std::size_t numSlot) {
            if (numSlot == kIlvl) inner += valElement("w:ilvl", numbering->level);
            if (numSlot == kNumId) inner += valElement("w:numId", numbering->numId);
          });
          XMLElement(out, "w:numPr").content(inner);
        }
        break;
      case kJc:
        if (alignment) {
          out +=
              attributesElement("w:jc", {"w:val"}, [&](XMLElement& e) { e.attribute("w:val", rawValue(*alignment)); });
        }
        break;
      case kSpacing:
        // Already built above, and empty when there is nothing to write, so no test is needed; the
        // same holds for the indent.
        out += spacingXML;
        break;
      case kInd:
        out += indentXML;
        break;
      case kKeepNext:
        keepNext.appendElement(out, "w:keepNext");
        break;
      case kKeepLines:
        keepLines.appendElement(out, "w:keepLines");
        break;
      case kPageBreakBefore:
        pageBreakBefore.appendElement(out, "w:pageBreakBefore");
        break;
      case kPBdr:
        if (more.border) out += more.border->toXML();
        break;
      case kShd:
        if (more.shading) out += more.shading->toXML();
        break;
      case kRPr:
        // The wrapper is added here because markXML holds just the children, and it is left out
        // when there are none.
        if (!markXML.empty()) XMLElement(out, "w:rPr").content(markXML);
        break;
      case kSectPr:
        // The caller passes a whole element or an empty text, which adds nothing; the change
        // record below works alike.
        out += sectionXML;
        break;
      case kPPrChange:
        out += changeXML;
        break;
      default:
        break;
    }
  }, "w:pPrChange");
  return out;
}

std::string ParagraphProperties::toXML() const { return write({}, {}, false); }

std::string ParagraphProperties::toXML(std::string_view sectionXML, std::string_view changeXML) const {
  return write(sectionXML, changeXML, false);
}

// The wrapper is written even when no property is set, giving "<w:pPr></w:pPr>", so the result is
// a whole element in every case.
std::string ParagraphProperties::toChangeXML() const { return "<w:pPr>" + write({}, {}, true) + "</w:pPr>"; }


// The result is meant to be passed to toXML() as its sectionXML argument, since write() does not
// look at sectionBreak itself.
std::string ParagraphProperties::sectionXML() const {
  return paragraphSectionXML(sectionBreak, extras->sectionAttributes, extras->sectionChildren);
}

}  // namespace tessaro
