// The section view and the section-level settings of the one section.
#include "tessaro/operations/SectionOperations.h"

#include <algorithm>

#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {


void checkSectionIndex(std::int64_t sectionIndex) {
  if (sectionIndex != 0) throw WordError::invalidIndex(sectionIndex);
}

// The section, changed through `change`, after the index check.
template <typename Change>
void editSection(WordDocument& document, std::int64_t sectionIndex, Change change) {
  checkSectionIndex(sectionIndex);
  change(document.sectionProperties.edit());
  document.markPartDirty(kDocumentPart);
}

template <typename Parts>
void requireId(const Parts& parts, const std::optional<std::string>& id, const char* what) {
  if (!id) return;
  const bool known = std::any_of(parts.begin(), parts.end(), [&](const auto& part) { return part.id == *id; });
  if (!known) throw WordError::invalidFormat(std::string(what) + " '" + *id + "' not found");
}

void replaceSlot(std::optional<std::string>& slot, const std::optional<std::string>& id) {
  if (id) slot = *id;
}

}  // namespace

std::vector<SectionInfo> getAllSections(const WordDocument& document) {
  const SectionProperties& section = *document.sectionProperties;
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
  info.headerReferences = section.headerReferences;
  info.footerReferences = section.footerReferences;
  return {info};
}

void setSectionLineNumbers(WordDocument& document, std::int64_t sectionIndex, std::int64_t countBy,
                           std::optional<std::int64_t> start, LineNumberRestart restart) {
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

}  // namespace tessaro
