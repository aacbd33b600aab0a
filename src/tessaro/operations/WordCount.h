#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Words as letters count them: each maximal run of the ASCII letters A-Z
// and a-z is one word, and each CJK unified ideograph (U+4E00 to U+9FFF) is
// one more. Digits, punctuation and other letters (accented ones included)
// count nothing, so "don't" is two words and "café" one.
std::int64_t countLetterWords(std::string_view text);

// The characters (grapheme clusters) of a text that are not Unicode
// White_Space; a cluster counts by its first code point.
std::int64_t countNonWhiteSpaceCharacters(std::string_view text);

// Over the paragraphs getParagraphs() lists (table cells never count).
struct WordCountSummary {
  std::int64_t words = 0;
  std::int64_t characters = 0;  // not white space
  std::int64_t paragraphs = 0;

  friend bool operator==(const WordCountSummary&, const WordCountSummary&) = default;
};
WordCountSummary summarizeWordCount(const WordDocument& document);

// One stretch of listed paragraphs and its letter words. `name` is the
// marker as given; the stretch before the first heading has an empty name
// and no heading.
struct SectionWordCount {
  std::string name;
  bool beforeFirstHeading = false;
  std::int64_t words = 0;
  bool excluded = false;

  friend bool operator==(const SectionWordCount&, const SectionWordCount&) = default;
};

// A paragraph heads a section when its text, trimmed of White_Space and
// lower-cased, equals a lower-cased marker, begins with it followed by ":"
// or a space, ends with a space and it, or holds ". " and it; the first
// marker that matches names the section. The words before the first
// heading, when there are any, come first and are never excluded; a section
// is excluded when its name is in `excluded` exactly. No heading found: no
// sections, and `totalWords` is the whole document's count.
struct SectionWordCounts {
  std::vector<SectionWordCount> sections;
  std::int64_t totalWords = 0;
  std::int64_t excludedWords = 0;

  friend bool operator==(const SectionWordCounts&, const SectionWordCounts&) = default;
};
SectionWordCounts countWordsBySection(const WordDocument& document, const std::vector<std::string>& markers,
                                      const std::set<std::string, std::less<>>& excluded);

}  // namespace tessaro
