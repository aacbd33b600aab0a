/*
 * Turns one w:pPr element into a ParagraphProperties value, and separately into a one-line text
 * summary. The parser claims each child the model covers, reads its typed values, and files the
 * attributes it has no field for under the element's name in the extras. A claimed child whose
 * value cannot be held is released again, so it joins the unclaimed children that are collected at
 * the end as raw source. That collection has to come last, after repeats and the change record
 * have been dropped. The summary reads the same element directly, without claims or extras.
 */
#include "tessaro/reader/ParagraphPropertiesReader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RecentlyRead.h"
#include "tessaro/reader/RunPropertiesReader.h"
#include "tessaro/reader/StrictValues.h"

namespace tessaro::reader {
namespace {

// Serves a single read: claims_ changes as children are taken, and part_ is a reference, so the
// part has to outlive the parser.
class ParagraphPropertiesParser {
 public:
  ParagraphPropertiesParser(const XMLPart& part, pugi::xml_node pPr) : part_(part), pPr_(pPr), claims_(part, pPr) {}

  ParagraphProperties read() {
    ParagraphProperties p;
    if (pugi::xml_node jc = claims_.claim("w:jc")) {
      if (pugi::xml_attribute val = jc.attribute("w:val")) {
        p.alignment = fromRawValue<Alignment>(StrictValues::alignment(part_, val.value()));
      }
      if (p.alignment) {
        attributes(p, jc, {"w:val"});
      } else {
        claims_.release(jc);  // "start", "end" (Transitional) and the like stay as written
      }
    }
    // Unlike the alignment, spacing is not released when its values are unusable: p.spacing is set
    // whenever the element is there, and its attributes alone decide which fields are filled.
    if (pugi::xml_node spacing = claims_.claim("w:spacing")) {
      Spacing s;
      s.before = StrictValues::twips(part_, spacing, "w:before");
      s.after = StrictValues::twips(part_, spacing, "w:after");
      s.line = StrictValues::twips(part_, spacing, "w:line");
      if (pugi::xml_attribute rule = spacing.attribute("w:lineRule")) s.lineRule = fromRawValue<LineRule>(rule.value());
      p.spacing = s;
      attributes(p, spacing, {"w:before", "w:after", "w:line", "w:lineRule"});
    }
    if (pugi::xml_node ind = claims_.claim("w:ind")) {
      Indentation i;
      i.left = StrictValues::indent(part_, ind, "w:left");
      i.right = StrictValues::indent(part_, ind, "w:right");
      i.firstLine = StrictValues::indent(part_, ind, "w:firstLine");
      i.hanging = StrictValues::indent(part_, ind, "w:hanging");
      p.indentation = i;
      // Indents go through StrictValues for their leftovers too, because a Strict part names the
      // sides w:start and w:end; the plain attributes() helper compares only the names it is
      // given.
      KeptAttributes kept =
          StrictValues::keptIndentAttributes(part_, ind, {"w:left", "w:right", "w:firstLine", "w:hanging"});
      if (!kept.empty()) p.extras.edit().elementAttributes[ind.name()] = std::move(kept);
    }
    if (pugi::xml_node style = claims_.claim("w:pStyle")) {
      p.style = textAttribute(style, "w:val");
      if (p.style) {
        attributes(p, style, {"w:val"});
      } else {
        claims_.release(style);
      }
    }
    if (pugi::xml_node numPr = claims_.claim("w:numPr")) {
      // The list id decides whether the element is modelled at all, while a missing or unreadable
      // level counts as 0: a w:numPr holding only a w:numId of 3 becomes {3, 0}.
      if (std::optional<std::int64_t> numId = intAttribute(numPr.child("w:numId"), "w:val")) {
        p.numbering = NumberingInfo{*numId, intAttribute(numPr.child("w:ilvl"), "w:val").value_or(0)};
        // Needed only on this branch: a released w:numPr is kept whole, with these records still
        // inside it.
        for (pugi::xml_node change : numPr.children()) {
          if (hasLocalName(change, {"ins", "numberingChange"})) p.extras.edit().numberingChanges.push_back(raw(change));
        }
      } else {
        claims_.release(numPr);
      }
    }
    p.keepNext = claims_.onOff("w:keepNext");
    p.keepLines = claims_.onOff("w:keepLines");
    p.pageBreakBefore = claims_.onOff("w:pageBreakBefore");
    if (pugi::xml_node rPr = claims_.claim("w:rPr")) {
      RunProperties mark = parseRunProperties(part_, rPr);
      // The mark's formatting change is not a revision of the model; it stays as read.
      if (pugi::xml_node change = rPr.child("w:rPrChange")) {
        // rawChildren may be unset, so it is created before the change is added; whatever
        // parseRunProperties already kept stays in front of it.
        auto& kept = mark.extras.edit().rawChildren;
        if (!kept) kept = std::vector<RawElement>{};
        kept->push_back({"rPrChange", part_.sourceOf(change)});
      }
      p.extras.edit().markRunProperties = std::move(mark);
    }
    if (pugi::xml_node sectPr = claims_.claim("w:sectPr")) {
      // Without a w:type, pugixml yields a null attribute and the break type stays unset. A type
      // that fromRawValue does not know still survives as text among the section children below.
      if (pugi::xml_attribute type = sectPr.child("w:type").attribute("w:val")) {
        p.sectionBreak = fromRawValue<SectionBreakType>(type.value());
      }
      // The empty list means that no attribute of w:sectPr counts as modelled.
      p.extras.edit().sectionAttributes = keptAttributes(sectPr, {});
      // All children, w:type included: the writer puts a typed break in its place.
      for (pugi::xml_node child : sectPr.children()) {
        if (child.type() == pugi::node_element) p.extras.edit().sectionChildren.push_back(raw(child));
      }
    }

    // Only the first of a modelled name counts; the change record is the
    // paragraph reader's.
    claims_.dropRepeats({"w:jc", "w:spacing", "w:ind", "w:pStyle", "w:numPr", "w:keepNext", "w:keepLines",
                         "w:pageBreakBefore", "w:rPr", "w:sectPr"});
    // Must run before kept() below, or the change record would be stored among the raw children as
    // well as being turned into a revision.
    for (pugi::xml_node change : pPr_.children("w:pPrChange")) claims_.drop(change);
    // The extras are edited only when something is left over, so a w:pPr the model covers fully
    // does not touch them here.
    if (std::vector<RawElement> kept = claims_.kept(); !kept.empty()) p.extras.edit().rawChildren = std::move(kept);
    return p;
  }

 private:
  RawElement raw(pugi::xml_node element) const { return {std::string(localName(element)), part_.sourceOf(element)}; }

  // Files what `typed` does not name under the element's qualified name, such as "w:spacing";
  // nothing is stored when no attribute is left.
  void attributes(ParagraphProperties& p, pugi::xml_node element, std::initializer_list<std::string_view> typed) {
    KeptAttributes kept = keptAttributes(element, typed);
    if (!kept.empty()) p.extras.edit().elementAttributes[element.name()] = std::move(kept);
  }

  const XMLPart& part_;
  pugi::xml_node pPr_;
  ClaimedChildren claims_;
};

}  // namespace

ParagraphProperties parseParagraphProperties(const XMLPart& part, pugi::xml_node pPr) {
  // One cache per thread, so threads reading at the same time share no entries and need no lock.
  // The parse is handed over as a callable that the cache may choose not to run, so the result
  // must depend on nothing but the part and the element.
  thread_local RecentlyRead<ParagraphProperties> recent;
  return recent.get(part, pPr, [&] { return ParagraphPropertiesParser(part, pPr).read(); });
}

std::string summarizeParagraphPropertiesXML(const XMLPart& part, pugi::xml_node pPr) {
  constexpr std::string_view kNothing = "no prior formatting";
  if (!pPr) return std::string(kNothing);
  std::vector<std::string> items;
  // Adds nothing for an absent value; the order of the calls below is therefore the order of the
  // items in the text.
  auto item = [&](const char* label, std::optional<std::string> value) {
    if (value) items.push_back(label + *value);
  };
  // A Strict length in units reads as its twips; anything else as written.
  auto length = [&](pugi::xml_node element, const char* attribute) -> std::optional<std::string> {
    std::optional<std::string> written = textAttribute(element, attribute);
    if (!written || !part.strict()) return written;
    // In a Strict part "36pt" becomes "720", at 20 twips to the point; a value that cannot be
    // converted falls back to its written text.
    const std::optional<std::int64_t> twips = StrictValues::twips(part, element, attribute);
    return twips ? std::to_string(*twips) : written;
  };
  const pugi::xml_node jc = pPr.child("w:jc");
  std::optional<std::string> alignment = textAttribute(jc, "w:val");
  if (alignment) alignment = std::string(StrictValues::alignment(part, *alignment));
  item("alignment: ", std::move(alignment));
  item("spacing-before: ", length(pPr.child("w:spacing"), "w:before"));
  item("spacing-after: ", length(pPr.child("w:spacing"), "w:after"));
  const pugi::xml_node ind = pPr.child("w:ind");
  // The attribute name is looked up because it depends on the part, but the label stays
  // "indent-left" either way.
  item("indent-left: ", length(ind, StrictValues::indentName(part, ind, "w:left")));
  item("style: ", textAttribute(pPr.child("w:pStyle"), "w:val"));
  return joinedSummary(items, kNothing);
}

}  // namespace tessaro::reader
