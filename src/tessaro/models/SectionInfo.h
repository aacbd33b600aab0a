#pragma once

#include <cstdint>
#include <optional>

#include "tessaro/models/Section.h"

namespace tessaro {

// The view of the document's one section reported to clients. It does not
// show the document grid, the page-number start value, nor the single
// default header and footer reference fields.
struct SectionInfo {
  std::int64_t sectionIndex = 0;
  // Closed range of top-level paragraph indexes: 0 ... count - 1, and 0 ... 0
  // for a body without paragraphs.
  std::int64_t firstParagraph = 0;
  std::int64_t lastParagraph = 0;
  PageSize pageSize{};
  PageMargins pageMargins{};
  PageOrientation orientation = PageOrientation::portrait;
  std::int64_t columns = 1;
  std::optional<LineNumbers> lineNumbers{};
  std::optional<SectionVerticalAlignment> verticalAlignment{};
  std::optional<SectionPageNumberFormat> pageNumberFormat{};
  std::optional<SectionBreakType> sectionBreakType{};
  bool titlePageDistinct = false;
  HeaderFooterReferences headerReferences{};
  HeaderFooterReferences footerReferences{};

  friend bool operator==(const SectionInfo&, const SectionInfo&) = default;
};

}  // namespace tessaro
