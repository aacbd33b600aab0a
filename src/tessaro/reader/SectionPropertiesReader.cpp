/*
 * Reads a w:sectPr into SectionProperties, starting from the model's defaults and overwriting them
 * with what the element states. Each modelled child is claimed, its typed values go to fields and
 * its other attributes to elementAttributes. Children left unclaimed or released are collected
 * into rawChildren at the end, so every claim has to come before that step.
 */
#include "tessaro/reader/SectionPropertiesReader.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/StrictValues.h"
#include "tessaro/xml/Namespaces.h"

namespace tessaro::reader {
namespace {

class SectionPropertiesParser {
 public:
  SectionPropertiesParser(const XMLPart& part, pugi::xml_node sectPr) : part_(part), sectPr_(sectPr), claims_(part, sectPr) {}

  SectionProperties read() {
    SectionProperties s;
    s.rawAttributes = keptAttributes(sectPr_);
    // References are claimed node by node, not by name, because a section may rightly hold several
    // of each kind, one per type.
    for (pugi::xml_node reference : sectPr_.children("w:headerReference")) readReference(reference, s.headerReferences);
    for (pugi::xml_node reference : sectPr_.children("w:footerReference")) readReference(reference, s.footerReferences);
    s.sectionBreakType = claims_.enumValue<SectionBreakType>("w:type", "w:val");
    if (pugi::xml_node size = claims_.claim("w:pgSz")) {
      // Each side falls back by itself: a w:pgSz with only w:w takes that width and keeps the
      // default height.
      s.pageSize.width = StrictValues::twips(part_, size, "w:w").value_or(s.pageSize.width);
      s.pageSize.height = StrictValues::twips(part_, size, "w:h").value_or(s.pageSize.height);
      if (enumAttribute<PageOrientation>(size, "w:orient") == PageOrientation::landscape) {
        s.orientation = PageOrientation::landscape;
      }
      others(s, size, {"w:w", "w:h", "w:orient"});
    }
    if (pugi::xml_node margins = claims_.claim("w:pgMar")) {
      PageMargins& m = s.pageMargins;
      // Pairs each attribute with its field, so that a missing or unreadable margin leaves only
      // its own default standing. The first entry spells out std::pair because the list's element
      // type is deduced from it.
      for (auto [name, field] : {std::pair{"w:top", &m.top},
                                 {"w:right", &m.right},
                                 {"w:bottom", &m.bottom},
                                 {"w:left", &m.left},
                                 {"w:header", &m.header},
                                 {"w:footer", &m.footer},
                                 {"w:gutter", &m.gutter}}) {
        *field = StrictValues::twips(part_, margins, name).value_or(*field);
      }
      others(s, margins, {"w:top", "w:right", "w:bottom", "w:left", "w:header", "w:footer", "w:gutter"});
    }
    if (pugi::xml_node lines = claims_.claim("w:lnNumType")) {
      // The presence of the element is what sets lineNumbers: an empty w:lnNumType still gives a
      // value, counting by 1.
      LineNumbers l;
      l.countBy = intAttribute(lines, "w:countBy").value_or(1);
      l.start = intAttribute(lines, "w:start");
      l.restart = enumAttribute<LineNumberRestart>(lines, "w:restart").value_or(LineNumberRestart::continuous);
      s.lineNumbers = l;
      others(s, lines, {"w:countBy", "w:start", "w:restart"});
    }
    if (pugi::xml_node numbers = claims_.claim("w:pgNumType")) {
      // A format the model cannot name would be lost: the element stays as read.
      const bool formatHeld =
          !numbers.attribute("w:fmt") || enumAttribute<SectionPageNumberFormat>(numbers, "w:fmt").has_value();
      if (formatHeld) {
        s.pageNumberFormat = enumAttribute<SectionPageNumberFormat>(numbers, "w:fmt");
        s.pageNumberStartValue = intAttribute(numbers, "w:start");
        others(s, numbers, {"w:fmt", "w:start"});
      } else {
        // The released element is kept whole, so its start number and other attributes are not
        // also copied into the model.
        claims_.release(numbers);
      }
    }
    if (pugi::xml_node cols = claims_.claim("w:cols")) {
      s.columns = intAttribute(cols, "w:num").value_or(1);
      s.columnSpacing = StrictValues::twips(part_, cols, "w:space");
      others(s, cols, {"w:num", "w:space"});
      // w:cols is claimed and so will not be in rawChildren; its w:col children have to be carried
      // separately, in their order.
      for (pugi::xml_node col : cols.children()) {
        if (col.type() == pugi::node_element) s.columnChildren.push_back(raw(col));
      }
    }
    s.verticalAlignment = claims_.enumValue<SectionVerticalAlignment>("w:vAlign", "w:val");
    s.titlePageDistinct = claims_.onOff("w:titlePg");
    if (pugi::xml_node grid = claims_.claim("w:docGrid")) {
      if (std::optional<std::int64_t> pitch = intAttribute(grid, "w:linePitch")) {
        s.docGrid = DocumentGrid{*pitch, intAttribute(grid, "w:charSpace")};
        others(s, grid, {"w:linePitch", "w:charSpace"});
      } else {
        // Without a usable w:linePitch there is no DocumentGrid to hold w:charSpace, so no
        // attribute is named as typed and those present go to elementAttributes.
        others(s, grid, {});
      }
    }

    // Taken after the last claim or release; a child claimed later than this would be both
    // modelled and kept.
    s.rawChildren = claims_.kept();
    s.source = part_.sourceText(sectPr_);
    return s;
  }

 private:
  RawElement raw(pugi::xml_node element) const { return {std::string(localName(element)), part_.sourceOf(element)}; }

  // The key is the qualified name, such as "w:pgSz", unlike the run properties reader, which files
  // under the local name.
  static void others(SectionProperties& s, pugi::xml_node element, std::initializer_list<std::string_view> typed) {
    KeptAttributes kept = keptAttributes(element, typed);
    if (!kept.empty()) s.elementAttributes[element.name()] = std::move(kept);
  }

  // One reference per type goes into the model; anything else stays as read.
  void readReference(pugi::xml_node reference, HeaderFooterReferences& refs) {
    std::optional<std::string> id = textAttribute(reference, "r:id");
    const std::optional<HeaderFooterType> type = fromRawValue<HeaderFooterType>(reference.attribute("w:type").value());
    // Points into refs, so filling the slot below sets the model directly; null when the type is
    // not a known one.
    std::optional<std::string>* slot = type ? &refs.of(*type) : nullptr;
    // The relationships prefix declared on the reference itself (some writers
    // put it there) says nothing the written part's root does not.
    std::size_t attributes = 0;
    for (pugi::xml_attribute attribute : reference.attributes()) {
      const bool ownPrefix = std::string_view(attribute.name()) == "xmlns:r" &&
                             std::string_view(attribute.value()) == ns::relationships;
      if (!ownPrefix) ++attributes;
    }
    // The two are w:type and r:id, whose presence the next check confirms through slot and id.
    // With an xmlns:r for the usual namespace the count is still 2; one more attribute makes it 3,
    // and the reference stays as read because the model has no place for it.
    const bool onlyTypedAttributes = attributes == 2;
    if (!slot || *slot || !id || id->empty() || !onlyTypedAttributes) return;
    *slot = std::move(id);
    // Claimed only once the id is stored. Every earlier return leaves the reference unclaimed, so
    // a second one of the same type is kept among the raw children.
    claims_.claim(reference);
  }

  // Held by reference, so the part must outlive the parser; parseSectionProperties uses the parser
  // only within one expression.
  const XMLPart& part_;
  pugi::xml_node sectPr_;
  ClaimedChildren claims_;
};

}  // namespace

SectionProperties parseSectionProperties(const XMLPart& part, pugi::xml_node sectPr) {
  return SectionPropertiesParser(part, sectPr).read();
}

}  // namespace tessaro::reader
