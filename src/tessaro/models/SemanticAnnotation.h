/*
 * Describes what a paragraph or run is, and how that was found out, as plain values that can be
 * compared and hashed. SemanticElementType pairs a kind with the payload fields, and
 * SemanticAnnotation adds a confidence and a source to it. The std::hash specializations at the
 * end forward to hashValue(), so both types can serve as keys in unordered containers.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaro {

enum class FormulaType { omml, mathType, latex, imageFormula, unknown };
enum class ImageClassification { regular, photo, diagram, screenshot, formulaImage, icon, decoration, unknown };
// How a classification was obtained.
enum class AnnotationSource { parsed, inferred, classified, pending };

// What a paragraph or run is, independent of its formatting. Only the payload
// of the kind takes part in equality.
struct SemanticElementType {
  // A new kind that carries a payload also needs a branch in operator== and in hashValue();
  // without them, values that differ only in that payload would count as equal.
  enum class Kind {
    heading, paragraph, title, subtitle, bulletListItem, numberedListItem, table, tableHeaderRow,
    tableDataRow, tableCell, formula, image, codeBlock, blockquote, pageBreak, sectionBreak, footnote,
    hyperlink, unknown,
  };

  Kind kind = Kind::paragraph;
  // Stored as given, with no range check. For kinds without a level it may hold any number without
  // affecting equality.
  std::int64_t level = 0;                                    // heading, bulletListItem, numberedListItem
  FormulaType formulaType = FormulaType::unknown;            // formula
  ImageClassification image = ImageClassification::unknown;  // image
  std::optional<std::string> hint{};                           // unknown

  static SemanticElementType of(Kind kind);  // a kind without payload
  static SemanticElementType heading(std::int64_t level);
  static SemanticElementType bulletListItem(std::int64_t level);
  static SemanticElementType numberedListItem(std::int64_t level);
  static SemanticElementType formula(FormulaType type);
  static SemanticElementType imageOf(ImageClassification classification);
  static SemanticElementType unknownWith(std::optional<std::string> hint);

  friend bool operator==(const SemanticElementType& a, const SemanticElementType& b);
};

// The in-memory classification of a read paragraph or run; never written.
struct SemanticAnnotation {
  SemanticElementType type;
  float confidence = 1.0f;
  // Pending marks a classification still to be made and is the only value needsClassification()
  // looks at. The source takes part in equality, so the same type parsed and inferred gives two
  // different annotations.
  AnnotationSource source = AnnotationSource::parsed;

  static SemanticAnnotation paragraph();
  static SemanticAnnotation pageBreak();
  static SemanticAnnotation ommlFormula();
  static SemanticAnnotation unknownImage();
  static SemanticAnnotation regularImage();
  static SemanticAnnotation heading(std::int64_t level);
  static SemanticAnnotation bulletItem(std::int64_t level);
  static SemanticAnnotation numberedItem(std::int64_t level);

  bool isHeading() const noexcept { return type.kind == SemanticElementType::Kind::heading; }
  std::optional<std::int64_t> headingLevel() const noexcept;
  bool isListItem() const noexcept;
  bool isFormula() const noexcept { return type.kind == SemanticElementType::Kind::formula; }
  bool isImage() const noexcept { return type.kind == SemanticElementType::Kind::image; }
  bool needsClassification() const noexcept { return source == AnnotationSource::pending; }

  // A NaN confidence equals nothing, itself included.
  friend bool operator==(const SemanticAnnotation&, const SemanticAnnotation&) = default;
};

// Equal values give equal hashes; the reverse does not hold, so a match still has to be confirmed
// with ==.
std::size_t hashValue(const SemanticElementType& type) noexcept;
std::size_t hashValue(const SemanticAnnotation& annotation) noexcept;

}  // namespace tessaro

template <>
struct std::hash<tessaro::SemanticElementType> {
  std::size_t operator()(const tessaro::SemanticElementType& t) const noexcept { return tessaro::hashValue(t); }
};
// An annotation with a NaN confidence can be inserted as a key but not found again, since it does
// not equal itself.
template <>
struct std::hash<tessaro::SemanticAnnotation> {
  std::size_t operator()(const tessaro::SemanticAnnotation& a) const noexcept { return tessaro::hashValue(a); }
};
