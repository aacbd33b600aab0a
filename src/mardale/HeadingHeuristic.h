#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Style.h"

namespace mardale {

// Recognises headings made by direct formatting: the most common font size
// of the top-level paragraphs is the body size, and the larger sizes found on
// short bold paragraphs get levels 1 to 6, the largest first. Sizes are
// half-points.
class HeadingHeuristic {
 public:
  // Paragraphs of this many characters or more are never headings.
  static constexpr std::int64_t kMaximumHeadingCharacters = 200;

  // Builds the style map (first style of an id wins) and the size levels from
  // the body's top-level paragraphs that have no heading-like style.
  void analyze(const std::vector<tessaro::BodyChild>& children, const tessaro::StyleList& styles);

  // The same in steps, for a body read one block at a time: begin with the
  // styles (kept by reference: they must outlive the heuristic), count every
  // top-level block, then finish.
  void begin(const tessaro::StyleList& styles);
  void count(const tessaro::BodyChild& child);
  void finish();
  // Adds what `other` counted (begun with the same styles), as if counted
  // here: for parts of one body counted apart, before finish().
  void add(const HeadingHeuristic& other);

  // The largest run size, else the size the style chain gives.
  std::optional<std::int64_t> effectiveFontSize(const tessaro::Paragraph& paragraph) const;
  // Whether every text run is bold (or, when none is, the style chain is).
  bool effectiveBold(const tessaro::Paragraph& paragraph) const;
  std::optional<std::int64_t> resolvedFontSize(const std::string& styleId) const;
  bool resolvedBold(const std::string& styleId) const;
  // Whether the style id reads as a heading, title or subtitle style.
  static bool isHeadingStyle(std::string_view styleId);

  const std::map<std::int64_t, std::int64_t>& sizeToLevel() const noexcept { return sizeToLevel_; }

 private:
  bool takesPart(const tessaro::Paragraph& paragraph);

  // Per font size of the counted paragraphs: how many, and whether one of
  // them is short and bold (a heading candidate once the body size is known).
  struct SizeTally {
    std::int64_t paragraphs = 0;
    bool headingLike = false;
  };
  std::map<std::int64_t, SizeTally> tallies_{};
  std::map<std::int64_t, std::int64_t> sizeToLevel_{};
  std::unordered_map<std::string, const tessaro::Style*> styleMap_{};
  // isHeadingStyle of each style id met: asked for every paragraph counted.
  std::unordered_map<std::string, bool> headingStyleIds_{};
};

// Whether a run's text is blank: empty once tabs and Unicode space
// separators are removed from both ends (line feeds are not removed).
bool isBlankText(std::string_view text);

}  // namespace mardale
