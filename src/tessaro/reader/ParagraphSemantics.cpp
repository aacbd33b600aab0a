/*
 * Classifies a paragraph as a heading, title, list item, page break, formula, image or plain text.
 * The style is asked first, by walking its based-on chain for a heading level and then looking for
 * title words in its identifier; only when it decides nothing do numbering, the page-break setting
 * and the runs count, in that order. The free functions work this out afresh on each call.
 * SemanticsOfRead applies the same rules during a read, but remembers each style's outcome and
 * stores equal annotations once.
 */
#include "tessaro/reader/ParagraphSemantics.h"

#include <algorithm>

#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/text/AsciiCase.h"

namespace tessaro::reader {

// Matches the display name exactly, case included, but returns the identifier; the first match
// wins.
std::optional<std::string> placeholderTextStyle(const std::vector<StyleInfo>& styles) {
  for (const StyleInfo& style : styles) {
    if (style.name == "Placeholder Text") return style.id;
  }
  return std::nullopt;
}

// Keeps only the three fields the lookups here use, in list order, so that first-match searches
// give the same answer as on the full list.
std::vector<StyleInfo> styleInfos(const StyleList& styles) {
  std::vector<StyleInfo> infos;
  infos.reserve(styles.size());
  for (const auto& style : styles) infos.push_back({style->id, style->name, style->basedOn});
  return infos;
}
namespace {

constexpr std::string_view kHeading = "heading";

// Accepts 1 to 9 only, so the "10" of "Heading10" gives no level.
std::optional<std::int64_t> levelIn(std::string_view text) {
  const std::optional<std::int64_t> level = parseInt64(text);
  if (level && *level >= 1 && *level <= 9) return level;
  return std::nullopt;
}

// Lets a style name such as "heading 2" work: what follows the prefix is " 2", which trims to "2".
// Blank text gives an empty view.
std::string_view trimSpacesAndTabs(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Lower-cased with the root locale; ASCII (nearly every style identifier and
// name) without a round trip through ICU.
std::string lowered(std::string_view text) {
  // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative there
  // and pass as ASCII.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return text::toLower(text);
  }
  std::string out = text::asciiLowered(std::string(text));
  return out;
}

}  // namespace

// Tries the identifier, then the style's name, then moves to the based-on style. With "Body2"
// named "Large" and based on "Heading2", the first pass finds nothing and the second reads level 2
// from the identifier. The identifier is tested before any lookup, so "Heading1" gives 1 even when
// `styles` is empty.
std::optional<std::int64_t> detectHeadingLevel(std::string_view styleId, const std::vector<StyleInfo>& styles) {
  // The identifiers already left behind; they live in `styles` (or are
  // `styleId`) for the whole walk.
  std::vector<std::string_view> visited;
  std::string_view current = styleId;
  while (true) {
    const std::string lower = lowered(current);
    if (lower.starts_with(kHeading) && lower.size() > kHeading.size()) {
      if (auto level = levelIn(std::string_view(lower).substr(kHeading.size()))) return level;
    }
    // A based-on chain that loops has no heading level.
    if (std::find(visited.begin(), visited.end(), current) != visited.end()) return std::nullopt;
    // Points into `styles`, and `current` becomes a view of the same string, so the list must not
    // change during the walk.
    const std::string* next = nullptr;
    for (const auto& style : styles) {
      if (style.id != current) continue;
      const std::string name = lowered(style.name);
      if (name.starts_with(kHeading)) {
        if (auto level = levelIn(trimSpacesAndTabs(std::string_view(name).substr(kHeading.size())))) return level;
      }
      // The search stops only at an entry that has a parent; one without lets a later entry with
      // the same identifier be tried.
      if (style.basedOn) {
        next = &*style.basedOn;
        break;
      }
    }
    if (!next) return std::nullopt;
    visited.push_back(current);
    current = *next;
  }
}

// Goes from the list instance to its abstract definition and judges by that definition's first
// stored level, not by the level the paragraph is on. An unknown id, a missing definition or one
// without levels gives false, which the caller turns into a numbered item.
bool isBulletList(std::int64_t numId, const Numbering& numbering) {
  const Num* num = nullptr;
  for (const auto& n : numbering.nums) {
    if (n->numId == numId) {
      num = &*n;
      break;
    }
  }
  if (!num) return false;
  for (const auto& abstract : numbering.abstractNums) {
    if (abstract->abstractNumId != num->abstractNumId) continue;
    if (abstract->levels.empty()) return false;
    const Level& level = *abstract->levels.front();
    if (level.numFmt == NumberFormat::bullet) return true;
    static constexpr std::string_view kGlyphs[] = {
        "\u2022", "\u25CB", "\u25A0", "\u25A1", "\u25C6", "\u25C7",
        "\u25AA", "\u25AB", "\u25CF", "\u25CB", "\uF0B7", "\uF0A7",
    };
    // A level whose format is not bullet still counts as one when its text contains any of these
    // glyphs, at any position.
    for (std::string_view glyph : kGlyphs) {
      if (level.lvlText.find(glyph) != std::string::npos) return true;
    }
    return false;
  }
  return false;
}

namespace {

// These two overloads let the templates below loop over either plain run pointers or a paragraph's
// children; a child that is not a run comes back null and is skipped.
const Run* runOf(const Run* run) { return run; }
const Run* runOf(const ParagraphChild& child) { return child.asRun(); }

// What the paragraph style alone makes of a paragraph: a heading, a subtitle
// or a title; empty when the style decides nothing.
std::optional<SemanticAnnotation> styleSemanticOf(std::string_view styleId, const std::vector<StyleInfo>& styles) {
  if (auto level = detectHeadingLevel(styleId, styles)) return SemanticAnnotation::heading(*level);
  const std::string lower = lowered(styleId);
  auto parsed = [](SemanticElementType::Kind kind) {
    return SemanticAnnotation{SemanticElementType::of(kind), 1.0f, AnnotationSource::parsed};
  };
  // Has to be tested before "title", which "subtitle" contains. Only the paragraph's own style
  // identifier is searched here, not the style's name or its parents.
  if (lower.find("subtitle") != std::string::npos) return parsed(SemanticElementType::Kind::subtitle);
  if (lower.find("title") != std::string::npos) return parsed(SemanticElementType::Kind::title);
  return std::nullopt;
}

// The rules after the style's: numbering, a page break, the first run with
// an equation or a picture.
template <typename Runs>
SemanticAnnotation unstyledSemanticOf(const ParagraphProperties& properties, const Runs& runs,
                                      const Numbering& numbering) {
  // Being first, numbering wins over everything below: a list item that holds a picture is still a
  // list item.
  if (properties.numbering) {
    const auto& n = *properties.numbering;
    return isBulletList(n.numId, numbering) ? SemanticAnnotation::bulletItem(n.level)
                                            : SemanticAnnotation::numberedItem(n.level);
  }
  if (properties.pageBreakBefore) return SemanticAnnotation::pageBreak();
  for (const auto& item : runs) {
    const Run* run = runOf(item);
    if (run == nullptr) continue;
    // The equation test comes first within one run, but the earliest run with either decides: a
    // picture in run one and an equation in run two make the paragraph an image.
    if (run->rawXML && run->rawXML->find("oMath") != std::string::npos) return SemanticAnnotation::ommlFormula();
    if (run->drawing) return SemanticAnnotation::unknownImage();
  }
  return SemanticAnnotation::paragraph();
}

template <typename Runs>
SemanticAnnotation semanticOf(const ParagraphProperties& properties, const Runs& runs,
                              const std::vector<StyleInfo>& styles, const Numbering& numbering) {
  if (properties.style) {
    if (auto styled = styleSemanticOf(*properties.style, styles)) return std::move(*styled);
  }
  return unstyledSemanticOf(properties, runs, numbering);
}

}  // namespace

SemanticAnnotation detectParagraphSemantic(const ParagraphProperties& properties, const std::vector<const Run*>& runs,
                                           const std::vector<StyleInfo>& styles, const Numbering& numbering) {
  return semanticOf(properties, runs, styles, numbering);
}

SemanticAnnotation detectParagraphSemantic(const Paragraph& paragraph, const std::vector<StyleInfo>& styles,
                                           const Numbering& numbering) {
  return semanticOf(paragraph.properties, paragraph.children, styles, numbering);
}

Boxed<SemanticAnnotation> SemanticsOfRead::of(const Paragraph& paragraph, const std::vector<StyleInfo>& styles,
                                              const Numbering& numbering) {
  if (const auto& style = paragraph.properties.style) {
    // The outcome is remembered by style identifier alone, including the outcome that the style
    // decides nothing, so one object must be used with one style list throughout.
    auto it = byStyle_.find(*style);
    if (it == byStyle_.end()) it = byStyle_.emplace(*style, styleSemanticOf(*style, styles)).first;
    if (it->second) return held(*it->second);
  }
  // Not remembered by style, since it depends on this paragraph's numbering and runs.
  return held(unstyledSemanticOf(paragraph.properties, paragraph.children, numbering));
}

// Returns the stored box for an equal annotation, or stores a new one. The search is linear, but
// held_ grows only with distinct annotations, not with paragraphs.
Boxed<SemanticAnnotation> SemanticsOfRead::held(SemanticAnnotation annotation) {
  for (const auto& boxed : held_) {
    if (*boxed == annotation) return boxed;
  }
  held_.emplace_back(std::move(annotation));
  return held_.back();
}

}  // namespace tessaro::reader
