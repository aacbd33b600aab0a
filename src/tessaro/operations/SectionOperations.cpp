// The section view and the section-level settings of the one section.
#include "tessaro/operations/SectionOperations.h"

#include <algorithm>
#include <map>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/PartTextPatterns.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

// The ids a section names, by type: default, first, even.
using References = std::array<std::optional<std::string>, 3>;

// The enumerators must keep the values 0, 1 and 2 in the order default, first, even:
// finalReferences fills a References by position, and servedTypes casts a slot number back to a
// type.
std::size_t slotOf(HeaderFooterType type) { return static_cast<std::size_t>(type); }


// The body positions of the paragraphs that end a section, in order.
std::vector<std::size_t> sectionEnds(const WordDocument& document) {
  // A position in this list is a section index: entry 0 closes section 0, and the index one past
  // the last entry stands for the document's own section. Only direct children of the body are
  // looked at, and the positions hold only until body children are added or removed.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    if (endsSection(document.body.children[i])) ends.push_back(i);
  }
  return ends;
}

std::string_view referenceElement(HeaderFooterKind kind) {
  return kind == HeaderFooterKind::header ? "w:headerReference" : "w:footerReference";
}

// A paragraph's section is kept as raw XML, where one kept piece may hold
// several elements: its references are found in the text.
const PartPattern& referencePattern(HeaderFooterKind kind) {
  // Both patterns are built once, on first use. They accept a self-closed tag or an open and close
  // pair with nothing but white space between, so group 0 is always the whole element and can be
  // cut without leaving half a tag behind.
  static const PartPattern header(R"(<w:headerReference\b[^>]*?(?:/>|>\s*</w:headerReference>))");
  static const PartPattern footer(R"(<w:footerReference\b[^>]*?(?:/>|>\s*</w:footerReference>))");
  return kind == HeaderFooterKind::header ? header : footer;
}

struct ReferenceTag {
  HeaderFooterType type;
  std::string id;
};

// The type (default when unnamed) and id of one reference start tag;
// nothing for an unknown type or a missing or empty id.
std::optional<ReferenceTag> readReferenceTag(std::string_view tag) {
  const auto id = extractAttribute(tag, std::nullopt, "r:id");
  const auto typeName = extractAttribute(tag, std::nullopt, "w:type");
  // A missing type reads as "default", while a type that is present but unknown gives no value and
  // drops the tag in the next check.
  const auto type = fromRawValue<HeaderFooterType>(typeName.value_or("default"));
  if (!id || id->empty() || !type) return std::nullopt;
  return ReferenceTag{*type, *id};
}

// Gathers what the paragraph's own section names, without looking at earlier sections; inheritance
// is left to the callers.
References paragraphReferences(const Paragraph& paragraph, HeaderFooterKind kind) {
  References out;
  if (paragraph.properties.extras.none()) return out;
  for (const RawElement& child : paragraph.properties.extras->sectionChildren) {
    for (const auto& match : referencePattern(kind).all(child.xml)) {
      const auto tag = readReferenceTag(match.group(child.xml, 0));
      // The first tag of a type wins: with two default tags naming rId4 and then rId6, the default
      // slot stays rId4.
      if (tag && !out[slotOf(tag->type)]) out[slotOf(tag->type)] = tag->id;
    }
  }
  return out;
}

// The constness of the section carries through to the result, so finalReferences reads and
// setSectionReference writes through the same helper.
template <typename Section>
auto& slotsOf(Section& section, HeaderFooterKind kind) {
  return kind == HeaderFooterKind::header ? section.headerReferences : section.footerReferences;
}
// The single field has no type of its own; the code here treats it as a second place for the
// default reference.
template <typename Section>
auto& singleOf(Section& section, HeaderFooterKind kind) {
  return kind == HeaderFooterKind::header ? section.headerReference : section.footerReference;
}

// As the section is written: the default slot, else the single field; an
// empty id is no reference.
References finalReferences(const SectionProperties& section, HeaderFooterKind kind) {
  const auto present = [](const std::optional<std::string>& id) {
    return id && !id->empty() ? id : std::nullopt;
  };
  const HeaderFooterReferences& slots = slotsOf(section, kind);
  // The order must match slotOf. A default slot "rId7" beside a single field "rId4" gives rId7; an
  // empty default slot beside the same field gives rId4.
  return {present(slots.defaultRef) ? present(slots.defaultRef) : present(singleOf(section, kind)),
          present(slots.firstRef), present(slots.evenRef)};
}

// Section `index` by its own references alone. The index must already be known to lie in 0 to
// ends.size(); the paragraph pointer needs no test, because endsSection accepts only paragraphs.
References ownReferences(const WordDocument& document, const std::vector<std::size_t>& ends, std::size_t index,
                         HeaderFooterKind kind) {
  if (index < ends.size()) return paragraphReferences(*document.body.children[ends[index]].asParagraph(), kind);
  return finalReferences(*document.sectionProperties, kind);
}

// The upper bound is inclusive, since the document's own section follows the last ending
// paragraph: two such paragraphs make 0, 1 and 2 valid.
bool sectionExists(const std::vector<std::size_t>& ends, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) <= ends.size();
}

// Cuts the references of the type out of a paragraph's kept section and
// puts one naming the id first (header and footer references may stand in
// any order, and first they stay ahead of whatever a kept piece holds after
// them); returns the ids cut.
std::vector<std::string> replaceParagraphReference(std::vector<RawElement>& children, HeaderFooterKind kind,
                                                   HeaderFooterType type, const std::string& id) {
  std::vector<std::string> cut;
  for (RawElement& child : children) {
    const auto matches = referencePattern(kind).all(child.xml);
    // The matches hold offsets into child.xml, so they are cut from back to front. Cutting the
    // first one first would shift the offsets of those after it by the length of the erased tag.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
      const auto& whole = match->groups.front();
      const auto tag = readReferenceTag(std::string_view(child.xml).substr(whole.begin, whole.end - whole.begin));
      if (!tag || tag->type != type) continue;
      cut.push_back(tag->id);
      child.xml.erase(whole.begin, whole.end - whole.begin);
    }
  }
  // A piece that held nothing but the cut references is now empty and is dropped, so no blank
  // entry stays among the kept children.
  std::erase_if(children, [](const RawElement& child) { return child.xml.empty(); });
  children.insert(children.begin(), RawElement{"headerReference", "<" + std::string(referenceElement(kind)) +
                                                                       " w:type=\"" + std::string(rawValue(type)) +
                                                                       "\" r:id=\"" + escapeXMLAttribute(id) + "\"/>"});
  return cut;
}

// Here 0 means document.sectionProperties, while shownSectionReference and setSectionReference
// count from the first section of the body. With one section-ending paragraph, the document's own
// section is 0 for these setters and 1 for those two.
void checkSectionIndex(std::int64_t sectionIndex) {
  if (sectionIndex != 0) throw WordError::invalidIndex(sectionIndex);
}

// The section, changed through `change`, after the index check.
template <typename Change>
void editSection(WordDocument& document, std::int64_t sectionIndex, Change change) {
  // The check comes before edit() so that a refused index touches nothing, and the part is marked
  // only after `change` has returned.
  checkSectionIndex(sectionIndex);
  change(document.sectionProperties.edit());
  document.markPartDirty(kDocumentPart);
}

// Only an absent id passes unchecked. A present one, even if empty, must equal the id of a part in
// the list.
template <typename Parts>
void requireId(const Parts& parts, const std::optional<std::string>& id, const char* what) {
  if (!id) return;
  const bool known = std::any_of(parts.begin(), parts.end(), [&](const auto& part) { return part.id == *id; });
  if (!known) throw WordError::invalidFormat(std::string(what) + " '" + *id + "' not found");
}

// An absent id means "keep", so a slot can be replaced this way but not cleared.
void replaceSlot(std::optional<std::string>& slot, const std::optional<std::string>& id) {
  if (id) slot = *id;
}

}  // namespace

// Attributes or children alone are enough, so a section that names no header or footer still
// counts. The extras are tested for presence before they are read. Section numbering throughout
// rests on this test, through sectionEnds.
bool endsSection(const BodyChild& child) {
  const Paragraph* paragraph = child.asParagraph();
  if (paragraph == nullptr) return false;
  const ParagraphProperties& properties = paragraph->properties;
  return properties.sectionBreak.has_value() ||
         (!properties.extras.none() &&
          (!properties.extras->sectionAttributes.empty() || !properties.extras->sectionChildren.empty()));
}

std::vector<SectionInfo> getAllSections(const WordDocument& document) {
  const SectionProperties& section = *document.sectionProperties;
  // Only top-level paragraphs count, not tables or other blocks: a body of four paragraphs and one
  // table gives lastParagraph 3. An empty body gives 0 as well, so 0 does not prove that a
  // paragraph exists.
  const auto paragraphs = std::count_if(document.body.children.begin(), document.body.children.end(),
                                        [](const BodyChild& child) { return child.asParagraph() != nullptr; });
  SectionInfo info;
  info.sectionIndex = 0;
  info.firstParagraph = 0;
  info.lastParagraph = paragraphs > 0 ? static_cast<std::int64_t>(paragraphs) - 1 : 0;
  info.pageSize = section.pageSize;
  info.pageMargins = section.pageMargins;
  info.orientation = section.orientation;
  info.columns = section.columns;
  info.lineNumbers = section.lineNumbers;
  info.verticalAlignment = section.verticalAlignment;
  info.pageNumberFormat = section.pageNumberFormat;
  info.sectionBreakType = section.sectionBreakType;
  info.titlePageDistinct = section.titlePageDistinct.isOn();
  // The slots are copied as stored; unlike in finalReferences, the single reference field does not
  // fill an empty default slot.
  info.headerReferences = section.headerReferences;
  info.footerReferences = section.footerReferences;
  return {info};
}

void setSectionLineNumbers(WordDocument& document, std::int64_t sectionIndex, std::int64_t countBy,
                           std::optional<std::int64_t> start, LineNumberRestart restart) {
  // The whole LineNumbers value is replaced, so nothing of an earlier setting survives, such as a
  // start value left out of this call.
  editSection(document, sectionIndex,
              [&](SectionProperties& s) { s.lineNumbers = LineNumbers{countBy, start, restart}; });
}

void setSectionVerticalAlignment(WordDocument& document, std::int64_t sectionIndex,
                                 SectionVerticalAlignment alignment) {
  editSection(document, sectionIndex, [&](SectionProperties& s) { s.verticalAlignment = alignment; });
}

void setSectionPageNumberFormat(WordDocument& document, std::int64_t sectionIndex, std::optional<std::int64_t> start,
                                SectionPageNumberFormat format) {
  editSection(document, sectionIndex, [&](SectionProperties& s) {
    s.pageNumberFormat = format;
    s.pageNumberStartValue = start;
  });
}

void setSectionBreakType(WordDocument& document, std::int64_t sectionIndex, SectionBreakType type) {
  editSection(document, sectionIndex, [&](SectionProperties& s) { s.sectionBreakType = type; });
}

void setTitlePageDistinct(WordDocument& document, std::int64_t sectionIndex, bool enabled) {
  editSection(document, sectionIndex, [&](SectionProperties& s) { s.titlePageDistinct = OnOff(enabled); });
}

void setSectionHeaderFooterReferences(WordDocument& document, std::int64_t sectionIndex,
                                      const SectionReferenceIds& ids) {
  // The index is checked ahead of the ids, so a wrong index is the error reported when both are
  // wrong. All six ids are then checked before the first slot is written: an unknown footerEven
  // must not leave a new headerDefault behind.
  checkSectionIndex(sectionIndex);
  for (const auto* id : {&ids.headerDefault, &ids.headerFirst, &ids.headerEven}) {
    requireId(document.headers, *id, "Header");
  }
  for (const auto* id : {&ids.footerDefault, &ids.footerFirst, &ids.footerEven}) {
    requireId(document.footers, *id, "Footer");
  }
  editSection(document, sectionIndex, [&](SectionProperties& s) {
    replaceSlot(s.headerReferences.defaultRef, ids.headerDefault);
    replaceSlot(s.headerReferences.firstRef, ids.headerFirst);
    replaceSlot(s.headerReferences.evenRef, ids.headerEven);
    replaceSlot(s.footerReferences.defaultRef, ids.footerDefault);
    replaceSlot(s.footerReferences.firstRef, ids.footerFirst);
    replaceSlot(s.footerReferences.evenRef, ids.footerEven);
  });
}

std::int64_t sectionCount(const WordDocument& document) {
  // The added one is the document's own section, which no paragraph ends, so the count is never
  // below 1.
  return static_cast<std::int64_t>(sectionEnds(document).size()) + 1;
}

std::optional<std::string> shownSectionReference(const WordDocument& document, std::int64_t sectionIndex,
                                                 HeaderFooterKind kind, HeaderFooterType type) {
  const auto ends = sectionEnds(document);
  if (!sectionExists(ends, sectionIndex)) return std::nullopt;
  // The test lowers the index before the body uses it, so the unsigned counter reaches 0 without
  // wrapping: sectionIndex 2 visits 2, 1 and 0. Each type is inherited by itself, so a section
  // naming only a first-page header still takes its default one from an earlier section.
  for (auto index = static_cast<std::size_t>(sectionIndex) + 1; index-- > 0;) {
    if (auto id = ownReferences(document, ends, index, kind)[slotOf(type)]) return id;
  }
  return std::nullopt;
}

std::vector<std::string> setSectionReference(WordDocument& document, std::int64_t sectionIndex, HeaderFooterKind kind,
                                             HeaderFooterType type, const std::string& id) {
  const auto ends = sectionEnds(document);
  if (!sectionExists(ends, sectionIndex)) throw WordError::invalidIndex(sectionIndex);
  const auto index = static_cast<std::size_t>(sectionIndex);
  std::vector<std::string> before;
  // Collects each former id once and skips empty ones, so a slot and a single field naming the
  // same part give one entry.
  const auto note = [&](const std::optional<std::string>& old) {
    if (old && !old->empty() && std::find(before.begin(), before.end(), *old) == before.end()) before.push_back(*old);
  };
  if (index < ends.size()) {
    // The edit leaves the number and order of body children alone, so `ends` stays valid. The
    // paragraph also goes on ending its section, since the new reference is itself a kept child.
    auto& children = document.body.children[ends[index]].editParagraph()->properties.extras.edit().sectionChildren;
    for (const std::string& old : replaceParagraphReference(children, kind, type, id)) note(old);
  } else {
    SectionProperties& section = document.sectionProperties.edit();
    HeaderFooterReferences& slots = slotsOf(section, kind);
    if (type == HeaderFooterType::default_) {
      // The slot wins over the single field when both are set: both
      // name the new part.
      std::optional<std::string>& single = singleOf(section, kind);
      // Both former ids are noted before either is overwritten. With slot rId3, single field rId8
      // and new id rId9, the result is rId3 and rId8, and both places then name rId9. An unset
      // slot stays unset, and the single field alone carries the reference.
      note(slots.defaultRef);
      note(single);
      single = id;
      if (slots.defaultRef) slots.defaultRef = id;
    } else {
      note(slots.of(type));
      slots.of(type) = id;
    }
  }
  document.markPartDirty(kDocumentPart);
  // Naming the id already in place reports nothing as replaced. The ids returned may still be
  // named by another type or section, which sectionsReference can tell for this kind.
  std::erase(before, id);
  return before;
}

bool sectionsReference(const WordDocument& document, HeaderFooterKind kind, const std::string& id) {
  const SectionProperties& section = *document.sectionProperties;
  const HeaderFooterReferences& slots = slotsOf(section, kind);
  // Every field counts, the single one too while a slot hides it: it is
  // written again once the slot is cleared.
  for (const auto* field : {&singleOf(section, kind), &slots.defaultRef, &slots.firstRef, &slots.evenRef}) {
    // An unset field never equals an id, so no separate test for presence is needed.
    if (*field == id) return true;
  }
  for (const std::size_t at : sectionEnds(document)) {
    const References refs = paragraphReferences(*document.body.children[at].asParagraph(), kind);
    if (std::find(refs.begin(), refs.end(), id) != refs.end()) return true;
  }
  return false;
}

std::vector<HeaderFooterType> servedTypes(const WordDocument& document, HeaderFooterKind kind) {
  std::map<std::string, HeaderFooterType> named;
  const auto ends = sectionEnds(document);
  for (std::size_t index = 0; index <= ends.size(); ++index) {
    const References refs = ownReferences(document, ends, index, kind);
    for (std::size_t slot = 0; slot < refs.size(); ++slot) {
      // emplace keeps the entry already there, which makes the first naming win: an id that
      // section 0 names as first and section 1 as default serves first. Inherited references need
      // no lookup, since the section that names them is visited too.
      if (refs[slot]) named.emplace(*refs[slot], static_cast<HeaderFooterType>(slot));
    }
  }
  const auto typesOf = [&](const auto& parts) {
    std::vector<HeaderFooterType> types;
    types.reserve(parts.size());
    for (const auto& part : parts) {
      const auto found = named.find(part.id);
      types.push_back(found == named.end() ? HeaderFooterType::default_ : found->second);
    }
    return types;
  };
  return kind == HeaderFooterKind::header ? typesOf(document.headers) : typesOf(document.footers);
}

std::vector<SectionPartNames> sectionPartNames(const WordDocument& document) {
  const auto ends = sectionEnds(document);
  const auto fileNameOf = [](const auto& parts, const std::optional<std::string>& id) -> std::optional<std::string> {
    if (!id) return std::nullopt;
    for (const auto& part : parts) {
      if (part.id == *id) return part.fileName();
    }
    return std::nullopt;
  };
  std::vector<SectionPartNames> out;
  // These live outside the loop and carry each slot forward from section to section, so one pass
  // gives the inheritance that shownSectionReference finds by walking back.
  References headers;
  References footers;
  for (std::size_t index = 0; index <= ends.size(); ++index) {
    const References ownHeaders = ownReferences(document, ends, index, HeaderFooterKind::header);
    const References ownFooters = ownReferences(document, ends, index, HeaderFooterKind::footer);
    SectionPartNames names;
    for (std::size_t slot = 0; slot < 3; ++slot) {
      // The id is carried, not the file name: an id that no part has still replaces the inherited
      // one, and the section then shows nothing for that slot instead of the earlier section's
      // part.
      if (ownHeaders[slot]) headers[slot] = ownHeaders[slot];
      if (ownFooters[slot]) footers[slot] = ownFooters[slot];
      names.headers[slot] = fileNameOf(document.headers, headers[slot]);
      names.footers[slot] = fileNameOf(document.footers, footers[slot]);
    }
    out.push_back(std::move(names));
  }
  return out;
}

}  // namespace tessaro
