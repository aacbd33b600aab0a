#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace tessaro {

// Characters [start, end) of a paragraph's text.
struct CharacterSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const CharacterSpan&, const CharacterSpan&) = default;
};

// What a replacement that keeps clear of equations did.
struct ReplaceResult {
  // A match that was not replaced because it reaches into an equation: the
  // match and every equation span it overlaps, in the paragraph's text made
  // of its runs and equations (the paragraph is not named; occurrences come
  // in document order).
  struct Occurrence {
    CharacterSpan matchSpan;
    std::vector<CharacterSpan> ommlSpans;

    friend bool operator==(const Occurrence&, const Occurrence&) = default;
  };

  // No match was refused; `count` were replaced (possibly none).
  struct Replaced {
    std::int64_t count = 0;
    friend bool operator==(const Replaced&, const Replaced&) = default;
  };
  // Nothing was replaced and at least one match was refused.
  struct RefusedDueToOMMLBoundary {
    std::vector<Occurrence> occurrences;
    friend bool operator==(const RefusedDueToOMMLBoundary&, const RefusedDueToOMMLBoundary&) = default;
  };
  // Some were replaced and some refused.
  struct Mixed {
    std::int64_t replacedCount = 0;
    std::vector<Occurrence> refusedOccurrences;
    friend bool operator==(const Mixed&, const Mixed&) = default;
  };

  std::variant<Replaced, RefusedDueToOMMLBoundary, Mixed> value;

  static ReplaceResult replaced(std::int64_t count) { return {Replaced{count}}; }
  static ReplaceResult refusedDueToOMMLBoundary(std::vector<Occurrence> occurrences) {
    return {RefusedDueToOMMLBoundary{std::move(occurrences)}};
  }
  static ReplaceResult mixed(std::int64_t replacedCount, std::vector<Occurrence> refusedOccurrences) {
    return {Mixed{replacedCount, std::move(refusedOccurrences)}};
  }

  friend bool operator==(const ReplaceResult&, const ReplaceResult&) = default;
};

}  // namespace tessaro
