// Headings recognised by font size and boldness.
#include "mardale/HeadingHeuristic.h"

#include <algorithm>
#include <cstdint>

#include <unicode/utf8.h>

#include "tessaro/text/Text.h"

namespace mardale {

using tessaro::Paragraph;

// Blank means tabs and Unicode space separators only; empty text is blank, but a line feed is not.
// ASCII is settled without decoding.
bool isBlankText(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    if (bytes[i] < 0x80) {
      if (bytes[i] != '\t' && bytes[i] != ' ') return false;
      ++i;
      continue;
    }
    UChar32 c = 0;
    // Moves i past the character and makes c negative for malformed UTF-8, which then counts as
    // text.
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !tessaro::text::isSpaceSeparator(static_cast<char32_t>(c))) return false;
  }
  return true;
}

// The word may stand anywhere in the id, in any letter case: "Heading1" and "MyTitlePage" both
// match.
bool HeadingHeuristic::isHeadingStyle(std::string_view styleId) {
  const std::string lower = tessaro::text::toLower(styleId);
  for (std::string_view word : {"heading", "標題", "title", "subtitle"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// Paragraphs in a heading style are left out of the tallies. The answer is remembered per style
// id, so the search through the words runs once for each.
bool HeadingHeuristic::takesPart(const Paragraph& paragraph) {
  if (!paragraph.properties.style) return true;
  const std::string& style = *paragraph.properties.style;
  auto found = headingStyleIds_.find(style);
  if (found == headingStyleIds_.end()) found = headingStyleIds_.emplace(style, isHeadingStyle(style)).first;
  return !found->second;
}

void HeadingHeuristic::analyze(const std::vector<tessaro::BodyChild>& children, const tessaro::StyleList& styles) {
  begin(styles);
  for (const auto& child : children) count(child);
  finish();
}

// Keeps pointers to the styles, not copies, so they must outlive the counting and any later size
// or boldness lookup. The first of two styles with one id wins.
void HeadingHeuristic::begin(const tessaro::StyleList& styles) {
  styleMap_.clear();
  tallies_.clear();
  for (const auto& style : styles) styleMap_.try_emplace(style->id, &style.get());
}

void HeadingHeuristic::count(const tessaro::BodyChild& child) {
  const Paragraph* paragraph = child.asParagraph();
  if (!paragraph || !takesPart(*paragraph)) return;
  const auto size = effectiveFontSize(*paragraph);
  if (!size) return;
  SizeTally& tally = tallies_[*size];
  ++tally.paragraphs;
  // One short, wholly bold paragraph marks the size for good, so later ones of that size skip the
  // costlier checks.
  if (!tally.headingLike && effectiveBold(*paragraph) &&
      tessaro::text::characterCount(paragraph->getText()) < kMaximumHeadingCharacters) {
    tally.headingLike = true;
  }
}

void HeadingHeuristic::finish() {
  if (tallies_.empty()) return;
  // Ties go to the smallest size (the map is ordered).
  std::int64_t bodySize = tallies_.begin()->first;
  std::int64_t bodyCount = 0;
  for (const auto& [size, tally] : tallies_) {
    // Strictly greater, so an equal count does not displace the smaller size already chosen.
    if (tally.paragraphs > bodyCount) {
      bodySize = size;
      bodyCount = tally.paragraphs;
    }
  }
  // The larger sizes, the largest first.
  std::int64_t level = 1;
  // With 40 paragraphs at size 24, and fewer at 28, 32 and 36, the body size is 24. If 28 and 36
  // are heading-like, 36 gets level 1 and 28 level 2; 32 is passed over without using up a level.
  // Levels stop at 6.
  for (auto it = tallies_.rbegin(); it != tallies_.rend() && it->first > bodySize; ++it) {
    if (!it->second.headingLike) continue;
    if (level > 6) break;
    sizeToLevel_[it->first] = level++;
  }
  tallies_.clear();
}

// Merges tallies counted apart. Sums and "or" give the same result in any order, but both sides
// must still be unfinished, since finish clears the tallies.
void HeadingHeuristic::add(const HeadingHeuristic& other) {
  for (const auto& [size, counted] : other.tallies_) {
    SizeTally& tally = tallies_[size];
    tally.paragraphs += counted.paragraphs;
    tally.headingLike = tally.headingLike || counted.headingLike;
  }
}

// The largest size set on a run speaks for the whole paragraph: one run at 36 among runs at 24
// gives 36. The style is asked only when no run sets a size.
std::optional<std::int64_t> HeadingHeuristic::effectiveFontSize(const Paragraph& paragraph) const {
  std::optional<std::int64_t> largest;
  for (const auto& child : paragraph.children) {
    const auto* run = child.asRun();
    if (!run || !run->properties.fontSize) continue;
    if (!largest || *run->properties.fontSize > *largest) largest = run->properties.fontSize;
  }
  if (largest) return largest;
  if (paragraph.properties.style) return resolvedFontSize(*paragraph.properties.style);
  return std::nullopt;
}

// Blank runs have no say. Once one run is bold, all the others with text must be too; with none
// bold, the style decides.
bool HeadingHeuristic::effectiveBold(const Paragraph& paragraph) const {
  bool anyText = false;
  bool anyBold = false;
  bool allBold = true;
  for (const auto& child : paragraph.children) {
    const auto* run = child.asRun();
    if (!run || isBlankText(run->text)) continue;
    anyText = true;
    if (run->properties.bold.isOn()) {
      anyBold = true;
    } else {
      allBold = false;
    }
  }
  if (!anyText) return false;
  if (anyBold) return allBold;
  return paragraph.properties.style && resolvedBold(*paragraph.properties.style);
}

// A basedOn chain that visits more styles than there are has come back to
// one: it ends there, as meeting an id twice would end it. Counting steps
// spares a set of the ids per paragraph.
std::optional<std::int64_t> HeadingHeuristic::resolvedFontSize(const std::string& styleId) const {
  const std::string* current = &styleId;
  // With two styles based on each other, the loop makes three visits and ends without a size. A
  // basedOn naming an unknown style ends it sooner.
  for (std::size_t steps = 0; steps <= styleMap_.size(); ++steps) {
    const auto found = styleMap_.find(*current);
    if (found == styleMap_.end()) return std::nullopt;
    const tessaro::Style& style = *found->second;
    if (style.runProperties && style.runProperties->fontSize) return style.runProperties->fontSize;
    if (!style.basedOn) return std::nullopt;
    current = &*style.basedOn;
  }
  return std::nullopt;
}

bool HeadingHeuristic::resolvedBold(const std::string& styleId) const {
  const std::string* current = &styleId;
  for (std::size_t steps = 0; steps <= styleMap_.size(); ++steps) {
    const auto found = styleMap_.find(*current);
    if (found == styleMap_.end()) return false;
    const tessaro::Style& style = *found->second;
    // The nearest style with run properties settles the answer; basedOn is followed only past
    // styles that have none.
    if (style.runProperties) return style.runProperties->bold.isOn();
    if (!style.basedOn) return false;
    current = &*style.basedOn;
  }
  return false;
}

}  // namespace mardale
