#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/OnOff.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

enum class PageOrientation { portrait, landscape };
enum class SectionBreakType : std::uint8_t { nextPage, continuous, evenPage, oddPage };
enum class SectionVerticalAlignment { top, center, bottom, both };
enum class SectionPageNumberFormat { decimal, lowerRoman, upperRoman, lowerLetter, upperLetter };
enum class LineNumberRestart { continuous, newSection, newPage };

template <>
struct EnumNames<PageOrientation> {
  static constexpr std::array<std::string_view, 2> names{"portrait", "landscape"};
};
template <>
struct EnumNames<SectionBreakType> {
  static constexpr std::array<std::string_view, 4> names{"nextPage", "continuous", "evenPage", "oddPage"};
};
template <>
struct EnumNames<SectionVerticalAlignment> {
  static constexpr std::array<std::string_view, 4> names{"top", "center", "bottom", "both"};
};
template <>
struct EnumNames<SectionPageNumberFormat> {
  static constexpr std::array<std::string_view, 5> names{"decimal", "lowerRoman", "upperRoman", "lowerLetter",
                                                         "upperLetter"};
};
template <>
struct EnumNames<LineNumberRestart> {
  static constexpr std::array<std::string_view, 3> names{"continuous", "newSection", "newPage"};
};

// Paper size in twips.
struct PageSize {
  std::int64_t width = 0;
  std::int64_t height = 0;

  static const PageSize letter;
  static const PageSize a4;
  static const PageSize legal;
  static const PageSize a3;
  static const PageSize a5;
  static const PageSize b5;
  static const PageSize executive;

  // The preset whose key equals the lower-cased name ("A4" and "a4" alike).
  static std::optional<PageSize> from(std::string_view name);
  // "Letter", "A4", ... for a preset; otherwise `Custom (8.5" x 11.0")`.
  std::string name() const;
  double widthInInches() const noexcept { return static_cast<double>(width) / 1440.0; }
  double heightInInches() const noexcept { return static_cast<double>(height) / 1440.0; }

  friend bool operator==(const PageSize&, const PageSize&) = default;
};

inline constexpr PageSize PageSize::letter{12240, 15840};
inline constexpr PageSize PageSize::a4{11906, 16838};
inline constexpr PageSize PageSize::legal{12240, 20160};
inline constexpr PageSize PageSize::a3{16838, 23811};
inline constexpr PageSize PageSize::a5{8391, 11906};
inline constexpr PageSize PageSize::b5{10319, 14570};
inline constexpr PageSize PageSize::executive{10800, 14400};

// The seven page margins in twips; header and footer are the distances of
// the header and footer from the page edge.
struct PageMargins {
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
  std::int64_t left = 0;
  std::int64_t header = 0;
  std::int64_t footer = 0;
  std::int64_t gutter = 0;

  static const PageMargins normal;
  static const PageMargins narrow;
  static const PageMargins moderate;
  static const PageMargins wide;

  static std::optional<PageMargins> from(std::string_view name);
  // "Normal", "Narrow", "Moderate", "Wide" or "Custom".
  std::string name() const;

  friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

inline constexpr PageMargins PageMargins::normal{1440, 1440, 1440, 1440, 720, 720, 0};
inline constexpr PageMargins PageMargins::narrow{720, 720, 720, 720, 720, 720, 0};
inline constexpr PageMargins PageMargins::moderate{1440, 1080, 1440, 1080, 720, 720, 0};
inline constexpr PageMargins PageMargins::wide{1440, 2880, 1440, 2880, 720, 720, 0};

// Relationship ids of the default, first-page and even-page header or footer.
struct HeaderFooterReferences {
  std::optional<std::string> defaultRef;
  std::optional<std::string> firstRef;
  std::optional<std::string> evenRef;

  // The reference serving the pages of a type: the reader and the section
  // writer both go by type, so the three names live in one place.
  std::optional<std::string>& of(HeaderFooterType type) {
    return type == HeaderFooterType::first ? firstRef : type == HeaderFooterType::even ? evenRef : defaultRef;
  }
  const std::optional<std::string>& of(HeaderFooterType type) const {
    return const_cast<HeaderFooterReferences*>(this)->of(type);
  }

  friend bool operator==(const HeaderFooterReferences&, const HeaderFooterReferences&) = default;
};

struct DocumentGrid {
  std::int64_t linePitch = 0;
  std::optional<std::int64_t> charSpace;

  friend bool operator==(const DocumentGrid&, const DocumentGrid&) = default;
};

struct LineNumbers {
  std::int64_t countBy = 1;
  std::optional<std::int64_t> start;
  LineNumberRestart restart = LineNumberRestart::continuous;

  friend bool operator==(const LineNumbers&, const LineNumbers&) = default;
};

struct PageBreak {
  friend bool operator==(const PageBreak&, const PageBreak&) = default;
};

// The page setup of the document's one section, written as the last child of
// w:body.
struct SectionProperties {
  PageSize pageSize = PageSize::letter;
  PageMargins pageMargins = PageMargins::normal;
  // Only marks the page; width and height are never swapped.
  PageOrientation orientation = PageOrientation::portrait;
  // Single-reference form of the default header and footer; the matching
  // defaultRef of headerReferences / footerReferences wins when both are set.
  std::optional<std::string> headerReference;
  std::optional<std::string> footerReference;
  std::int64_t columns = 1;
  std::optional<DocumentGrid> docGrid;
  HeaderFooterReferences headerReferences;
  HeaderFooterReferences footerReferences;
  std::optional<LineNumbers> lineNumbers;
  std::optional<SectionVerticalAlignment> verticalAlignment;
  std::optional<SectionPageNumberFormat> pageNumberFormat;
  std::optional<std::int64_t> pageNumberStartValue;
  OnOff titlePageDistinct{};
  std::optional<SectionBreakType> sectionBreakType;

  // What a read section holds beyond the fields above, written back so that
  // a regenerated w:sectPr loses nothing.
  // Gap between text columns; absent writes 720.
  std::optional<std::int64_t> columnSpacing;
  // Attributes of w:sectPr itself (revision-session ids and the like).
  KeptAttributes rawAttributes;
  // Unmodelled attributes of the written elements, by element name
  // ("w:docGrid" -> {"w:type": "lines"}, "w:pgSz" -> {"w:code": "9"}).
  // An attribute that a typed field stands for is never repeated.
  std::map<std::string, KeptAttributes> elementAttributes;
  // The w:col children of w:cols (columns of unequal width).
  std::vector<RawElement> columnChildren;
  // Unmodelled children of w:sectPr (w:footnotePr, w:pgBorders,
  // w:textDirection, w:sectPrChange, ...), each written in its schema place.
  std::vector<RawElement> rawChildren;
  // The w:sectPr as read; a document holds its section as a Shared node, so
  // the only way to change it (edit()) drops this and the model is written.
  SourceText source;

  SectionProperties() = default;
  SectionProperties(PageSize pageSize, PageMargins pageMargins, PageOrientation orientation,
                    std::optional<std::string> headerReference, std::optional<std::string> footerReference,
                    std::int64_t columns, std::optional<DocumentGrid> docGrid);

  // The w:sectPr element (as read while it carries its source); never fails.
  std::string toXML() const;
  // The w:sectPr from the model alone.
  std::string generateXML() const;

  friend bool operator==(const SectionProperties&, const SectionProperties&) = default;
};

// The w:sectPr inside a paragraph's w:pPr: the break type, then the kept
// attributes and children of a read element (each child in its schema place;
// a kept w:type gives way to a typed break). Empty when all three are empty.
std::string paragraphSectionXML(std::optional<SectionBreakType> type, const KeptAttributes& attributes,
                                const std::vector<RawElement>& children);

}  // namespace tessaro
