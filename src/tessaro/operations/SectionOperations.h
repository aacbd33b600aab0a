#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/SectionInfo.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The section view and the section-level settings. The document has one
// section: every setter takes a section index and refuses any other than 0
// with WordError::invalidIndex carrying it. A setter marks
// "word/document.xml" when it completes; one that fails changes and marks
// nothing.

// Exactly one entry, for section 0.
std::vector<SectionInfo> getAllSections(const WordDocument& document);

// countBy and start as given; an absent start is stored absent.
void setSectionLineNumbers(WordDocument& document, std::int64_t sectionIndex, std::int64_t countBy,
                           std::optional<std::int64_t> start, LineNumberRestart restart);
void setSectionVerticalAlignment(WordDocument& document, std::int64_t sectionIndex,
                                 SectionVerticalAlignment alignment);
// The format and the start value; an absent start clears one set earlier.
void setSectionPageNumberFormat(WordDocument& document, std::int64_t sectionIndex, std::optional<std::int64_t> start,
                                SectionPageNumberFormat format);
void setSectionBreakType(WordDocument& document, std::int64_t sectionIndex, SectionBreakType type);
void setTitlePageDistinct(WordDocument& document, std::int64_t sectionIndex, bool enabled);

// Each present id replaces its slot; absent ones keep theirs; the single
// header and footer reference fields are not touched. A header slot takes
// only the id of one of the document's headers and a footer slot only a
// footer's: any other id (the empty one too) would leave the section
// pointing at nothing, and is refused with WordError::invalidFormat
// "Header '<id>' not found" (or "Footer ..."), the section unchanged.
struct SectionReferenceIds {
  std::optional<std::string> headerDefault{};
  std::optional<std::string> headerFirst{};
  std::optional<std::string> headerEven{};
  std::optional<std::string> footerDefault{};
  std::optional<std::string> footerFirst{};
  std::optional<std::string> footerEven{};
};
void setSectionHeaderFooterReferences(WordDocument& document, std::int64_t sectionIndex,
                                      const SectionReferenceIds& ids);

}  // namespace tessaro
