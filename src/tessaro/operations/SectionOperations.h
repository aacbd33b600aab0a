#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/SectionInfo.h"
#include "tessaro/models/StoryPart.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The section view and the section-level settings. The view and the
// setters know the document's own section alone (the last of the sections
// counted below): every setter takes a section index and refuses any other
// than 0 with WordError::invalidIndex carrying it. A setter marks
// "word/document.xml" when it completes; one that fails changes and marks
// nothing.

// Whether the child is a paragraph whose mark ends a section (a section
// break type, or section properties of its own).
bool endsSection(const BodyChild& child);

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

// The sections as the pages have them, which is where the headers and
// footers hang: one for every top-level paragraph of the body that ends a
// section (its own w:sectPr), in body order, then the document's own
// section, last. The settings above act on that last one.
std::int64_t sectionCount(const WordDocument& document);

// The relationship id of the header (footer) of the type that the section
// shows: the one it names itself, else the one the nearest section before
// it names (a section without a reference of a type goes on with the
// previous section's); nothing when none does or the index is outside the
// sections.
std::optional<std::string> shownSectionReference(const WordDocument& document, std::int64_t sectionIndex,
                                                 HeaderFooterKind kind, HeaderFooterType type);

// The section names the id for its header (footer) of the type, in place of
// what it named; marks the main document. Returns the ids it named for
// that type before (none, one, or the single field and the slot of the
// document's section when they differed). An index outside the sections:
// WordError::invalidIndex, nothing changed.
std::vector<std::string> setSectionReference(WordDocument& document, std::int64_t sectionIndex, HeaderFooterKind kind,
                                             HeaderFooterType type, const std::string& id);

// Whether any section names the id as a header (footer).
bool sectionsReference(const WordDocument& document, HeaderFooterKind kind, const std::string& id);

// The type each header (footer) of the document's list serves, in list
// order: that of the first section reference naming it, the sections in
// order and each by type (default, first, even), as a reading of the saved
// document gives it; default where none names it.
std::vector<HeaderFooterType> servedTypes(const WordDocument& document, HeaderFooterKind kind);

// For each section in order, the file names of the header and footer parts
// it shows, by type (default, first, even); nothing where it shows none or
// names an id no part has.
struct SectionPartNames {
  std::array<std::optional<std::string>, 3> headers{};
  std::array<std::optional<std::string>, 3> footers{};

  friend bool operator==(const SectionPartNames&, const SectionPartNames&) = default;
};
std::vector<SectionPartNames> sectionPartNames(const WordDocument& document);

}  // namespace tessaro
