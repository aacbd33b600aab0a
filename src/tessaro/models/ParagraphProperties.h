#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/OnOff.h"
#include "tessaro/models/ParagraphBorder.h"
#include "tessaro/models/RareFields.h"
#include "tessaro/models/RunProperties.h"
#include "tessaro/models/Section.h"
#include "tessaro/models/Shading.h"
#include "tessaro/models/Shared.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// Horizontal alignment of paragraphs, tables and page-number footers (w:jc).
enum class Alignment : std::uint8_t { left, center, right, both, distribute };
// Line-spacing rule (w:lineRule).
enum class LineRule : std::uint8_t { auto_, exact, atLeast };

template <>
struct EnumNames<Alignment> {
  static constexpr std::array<std::string_view, 5> names{"left", "center", "right", "both", "distribute"};
};
template <>
struct EnumNames<LineRule> {
  static constexpr std::array<std::string_view, 3> names{"auto", "exact", "atLeast"};
};

// Space before and after in twips; line in 240ths of a line under the auto
// rule (or without a rule), in twips under exact and at-least.
struct Spacing {
  std::optional<std::int64_t> before{};
  std::optional<std::int64_t> after{};
  std::optional<std::int64_t> line{};
  std::optional<LineRule> lineRule{};

  // From points: before and after times 20, truncated; a given line spacing
  // gives line = lineSpacing times 240, truncated, with the rule exact. A
  // value that is not finite or whose product does not fit an integer gives
  // an absent field.
  static Spacing points(std::optional<double> before, std::optional<double> after, std::optional<double> lineSpacing);

  friend bool operator==(const Spacing&, const Spacing&) = default;
};

// Indents in twips.
struct Indentation {
  std::optional<std::int64_t> left{};
  std::optional<std::int64_t> right{};
  std::optional<std::int64_t> firstLine{};
  std::optional<std::int64_t> hanging{};

  // From characters: each value times 240 twips; a product that does not fit
  // an integer gives an absent field. No hanging indent.
  static Indentation characters(std::optional<std::int64_t> left, std::optional<std::int64_t> right,
                                std::optional<std::int64_t> firstLine);

  friend bool operator==(const Indentation&, const Indentation&) = default;
};

// List membership: the numbering instance and the 0-based level (w:ilvl).
struct NumberingInfo {
  std::int64_t numId = 0;
  std::int64_t level = 0;

  friend bool operator==(const NumberingInfo&, const NumberingInfo&) = default;
};

// The paragraph formatting few paragraphs set, and what read properties
// hold beyond the modelled fields, held apart from the common fields.
struct ParagraphPropertiesExtras {
  std::optional<ParagraphBorder> border{};
  std::optional<CellShading> shading{};
  // Formatting of the paragraph mark.
  std::optional<RunProperties> markRunProperties{};
  // The tracked-change records inside w:numPr (w:ins: the numbering was
  // added as a change; w:numberingChange), written after the numbering.
  std::vector<RawElement> numberingChanges{};
  // Unmodelled children of w:pPr (w:widowControl, w:tabs, w:outlineLvl, ...,
  // or a modelled element whose value the model cannot hold), each written
  // in its place. One whose element a typed field writes is not repeated.
  std::vector<RawElement> rawChildren{};
  // Unmodelled attributes of the written elements, by element name
  // ("w:spacing" -> {"w:beforeAutospacing": "1"}); a typed field wins.
  std::map<std::string, KeptAttributes> elementAttributes{};
  // The attributes and unmodelled children of the paragraph's own w:sectPr
  // (header references, page size, columns of a section that ends here);
  // the break type comes from sectionBreak.
  KeptAttributes sectionAttributes{};
  std::vector<RawElement> sectionChildren{};

  friend bool operator==(const ParagraphPropertiesExtras&, const ParagraphPropertiesExtras&) = default;
};

// Paragraph formatting (w:pPr), of a paragraph or of a style. The fields
// most paragraphs set are held here, the rest behind one shared pointer
// (`extras`): read through `extras->`, changed through `extras.edit()`.
struct ParagraphProperties {
  std::optional<Alignment> alignment{};
  OnOff keepNext{};
  OnOff keepLines{};
  OnOff pageBreakBefore{};
  // The paragraph ends a section of this break type; the paragraph writer
  // writes it as the w:sectPr of w:pPr.
  std::optional<SectionBreakType> sectionBreak{};
  // Behind one pointer each, shared by the copies of a set: many paragraphs
  // set neither and take their spacing and indents from their style.
  Boxed<Spacing> spacing{};
  Boxed<Indentation> indentation{};
  // Behind one pointer each too: the paragraphs of one style or one list
  // repeat the same values, which read copies then hold once.
  Boxed<std::string> style{};
  Boxed<NumberingInfo> numbering{};
  RareFields<ParagraphPropertiesExtras> extras{};

  // Overlays another set: a set flag (on or off) and a present optional
  // replace the whole field (spacing, indentation and mark
  // formatting are not merged member by member); an absent one leaves it
  // alone. The receiver's kept XML stays as it is.
  void merge(const ParagraphProperties& other);

  // The children of w:pPr, without w:pPr itself, without the section break
  // and without the tracked-change record; empty when nothing is set.
  std::string toXML() const;

  // The children of a paragraph's w:pPr: those of toXML(), the paragraph's
  // w:sectPr (`sectionXML`) and its w:pPrChange (`changeXML`), each of them
  // and every kept child in its schema slot.
  std::string toXML(std::string_view sectionXML, std::string_view changeXML) const;

  // The previous state inside a w:pPrChange, as a whole w:pPr: the
  // paragraph's own properties without what the schema leaves out there
  // (the mark's formatting, a section end, a change record).
  std::string toChangeXML() const;

  // The paragraph's w:sectPr, or empty when the paragraph ends no section.
  std::string sectionXML() const;

  friend bool operator==(const ParagraphProperties&, const ParagraphProperties&) = default;

 private:
  std::string write(std::string_view sectionXML, std::string_view changeXML, bool previous) const;
};

}  // namespace tessaro
