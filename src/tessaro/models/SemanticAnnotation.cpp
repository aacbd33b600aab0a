/*
 * Builds the element types and annotations, compares element types and hashes both. The annotation
 * factories go through the type factories, which start from of() and fill in the one payload their
 * kind uses. Equality and hashing read that payload alone, and they must choose it by the same
 * rules so that equal values hash alike.
 */
#include "tessaro/models/SemanticAnnotation.h"

#include <functional>
#include <string_view>

namespace tessaro {
namespace {

using Kind = SemanticElementType::Kind;

// Shared by equality and hashing, so a new kind with a level needs to be added only here for both
// to respect it.
bool hasLevel(Kind k) { return k == Kind::heading || k == Kind::bulletListItem || k == Kind::numberedListItem; }

// The seed is shifted and the value is not, so the order of the calls matters: the same parts
// combined in another order generally give another hash. Unsigned arithmetic wraps on overflow,
// which is harmless here.
std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Gives full confidence whatever the source, so a pending annotation also carries 1.0; use
// needsClassification() and not the confidence to find unfinished ones.
SemanticAnnotation annotation(SemanticElementType type, AnnotationSource source) {
  return SemanticAnnotation{std::move(type), 1.0f, source};
}

}  // namespace

// Leaves the payload fields at their defaults, so a heading made this way has level 0.
SemanticElementType SemanticElementType::of(Kind kind) {
  SemanticElementType t;
  t.kind = kind;
  return t;
}
SemanticElementType SemanticElementType::heading(std::int64_t level) {
  SemanticElementType t = of(Kind::heading);
  t.level = level;
  return t;
}
SemanticElementType SemanticElementType::bulletListItem(std::int64_t level) {
  SemanticElementType t = of(Kind::bulletListItem);
  t.level = level;
  return t;
}
SemanticElementType SemanticElementType::numberedListItem(std::int64_t level) {
  SemanticElementType t = of(Kind::numberedListItem);
  t.level = level;
  return t;
}
SemanticElementType SemanticElementType::formula(FormulaType type) {
  SemanticElementType t = of(Kind::formula);
  t.formulaType = type;
  return t;
}
SemanticElementType SemanticElementType::imageOf(ImageClassification classification) {
  SemanticElementType t = of(Kind::image);
  t.image = classification;
  return t;
}
SemanticElementType SemanticElementType::unknownWith(std::optional<std::string> hint) {
  SemanticElementType t = of(Kind::unknown);
  t.hint = std::move(hint);
  return t;
}

// Payload fields foreign to the kind are ignored: two paragraphs with levels 0 and 3 are equal,
// two headings with those levels are not. For unknown, an absent hint differs from an empty one.
bool operator==(const SemanticElementType& a, const SemanticElementType& b) {
  if (a.kind != b.kind) return false;
  if (hasLevel(a.kind)) return a.level == b.level;
  if (a.kind == Kind::formula) return a.formulaType == b.formulaType;
  if (a.kind == Kind::image) return a.image == b.image;
  if (a.kind == Kind::unknown) return a.hint == b.hint;
  return true;
}

SemanticAnnotation SemanticAnnotation::paragraph() {
  return annotation(SemanticElementType::of(Kind::paragraph), AnnotationSource::parsed);
}
SemanticAnnotation SemanticAnnotation::pageBreak() {
  return annotation(SemanticElementType::of(Kind::pageBreak), AnnotationSource::parsed);
}
SemanticAnnotation SemanticAnnotation::ommlFormula() {
  return annotation(SemanticElementType::formula(FormulaType::omml), AnnotationSource::inferred);
}
// The pending source is what makes needsClassification() true for this image; regularImage() is
// the settled counterpart.
SemanticAnnotation SemanticAnnotation::unknownImage() {
  return annotation(SemanticElementType::imageOf(ImageClassification::unknown), AnnotationSource::pending);
}
SemanticAnnotation SemanticAnnotation::regularImage() {
  return annotation(SemanticElementType::imageOf(ImageClassification::regular), AnnotationSource::parsed);
}
SemanticAnnotation SemanticAnnotation::heading(std::int64_t level) {
  return annotation(SemanticElementType::heading(level), AnnotationSource::parsed);
}
SemanticAnnotation SemanticAnnotation::bulletItem(std::int64_t level) {
  return annotation(SemanticElementType::bulletListItem(level), AnnotationSource::parsed);
}
SemanticAnnotation SemanticAnnotation::numberedItem(std::int64_t level) {
  return annotation(SemanticElementType::numberedListItem(level), AnnotationSource::parsed);
}

// Checks the kind first because list items also use level; a bullet item at level 2 gives nullopt
// here.
std::optional<std::int64_t> SemanticAnnotation::headingLevel() const noexcept {
  if (!isHeading()) return std::nullopt;
  return type.level;
}

bool SemanticAnnotation::isListItem() const noexcept {
  return type.kind == Kind::bulletListItem || type.kind == Kind::numberedListItem;
}

// Mixes in only what operator== compares. Adding a field that equality ignores would give equal
// values different hashes and break lookups in hashed containers.
std::size_t hashValue(const SemanticElementType& t) noexcept {
  std::size_t h = std::hash<int>{}(static_cast<int>(t.kind));
  if (hasLevel(t.kind)) h = combine(h, std::hash<std::int64_t>{}(t.level));
  if (t.kind == Kind::formula) h = combine(h, static_cast<std::size_t>(t.formulaType));
  if (t.kind == Kind::image) h = combine(h, static_cast<std::size_t>(t.image));
  if (t.kind == Kind::unknown && t.hint) h = combine(h, std::hash<std::string_view>{}(*t.hint));
  return h;
}

std::size_t hashValue(const SemanticAnnotation& a) noexcept {
  std::size_t h = hashValue(a.type);
  // +0.0f and -0.0f are equal and must hash alike.
  const float c = a.confidence == 0.0f ? 0.0f : a.confidence;
  h = combine(h, std::hash<float>{}(c));
  return combine(h, static_cast<std::size_t>(a.source));
}

}  // namespace tessaro
