#include "tessaro/operations/WordCount.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "tessaro/text/Text.h"
#include "tessaro/text/Utf8.h"
#include "tessaro/text/WordScan.h"

namespace tessaro {
namespace {

bool isAscii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The White_Space characters below U+0080: tab to carriage return, space.
bool isAsciiWhiteSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lower-cased with the root locale; ASCII text (most of it) without ICU.
std::string lowered(std::string_view text) {
  if (!isAscii(text)) return text::toLower(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool headsSection(std::string_view text, std::string_view marker) {
  if (text == marker) return true;
  if (text.starts_with(marker) && text.size() > marker.size()) {
    const char next = text[marker.size()];
    if (next == ':' || next == ' ') return true;
  }
  if (text.size() > marker.size() && text.ends_with(marker) && text[text.size() - marker.size() - 1] == ' ') {
    return true;
  }
  return text.find(". " + std::string(marker)) != std::string_view::npos;
}

}  // namespace

std::int64_t countLetterWords(std::string_view text) { return text::countLetterRunWords(text); }

std::int64_t countNonWhiteSpaceCharacters(std::string_view text) {
  if (isAscii(text)) {
    // One byte, one character (a carriage return joins a line feed, but
    // both are white space).
    return static_cast<std::int64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isAsciiWhiteSpace(c); }));
  }
  const std::vector<std::size_t> bounds = text::characterBoundaries(text);
  std::int64_t count = 0;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    std::optional<char32_t> first;
    forEachRepairedCodePoint(text.substr(bounds[i], bounds[i + 1] - bounds[i]), [&](char32_t c, std::string_view) {
      if (!first) first = c;
    });
    if (first && !text::isWhiteSpace(*first)) ++count;
  }
  return count;
}

WordCountSummary summarizeWordCount(const WordDocument& document) {
  WordCountSummary summary;
  std::string text;
  for (const Paragraph* paragraph : document.getParagraphs()) {
    text.clear();
    paragraph->appendText(text);
    summary.words += countLetterWords(text);
    summary.characters += countNonWhiteSpaceCharacters(text);
    ++summary.paragraphs;
  }
  return summary;
}

SectionWordCounts countWordsBySection(const WordDocument& document, const std::vector<std::string>& markers,
                                      const std::set<std::string, std::less<>>& excluded) {
  std::vector<std::string> keys;
  keys.reserve(markers.size());
  for (const std::string& marker : markers) keys.push_back(lowered(marker));

  SectionWordCounts counts;
  SectionWordCount before{"", true, 0, false};
  SectionWordCount* current = &before;
  std::string text;
  for (const Paragraph* paragraph : document.getParagraphs()) {
    text.clear();
    paragraph->appendText(text);
    const std::string key = lowered(text::trimWhiteSpace(text));
    for (std::size_t m = 0; m < keys.size(); ++m) {
      if (!headsSection(key, keys[m])) continue;
      counts.sections.push_back({markers[m], false, 0, excluded.contains(markers[m])});
      current = &counts.sections.back();
      break;
    }
    const std::int64_t words = countLetterWords(text);
    current->words += words;
    counts.totalWords += words;
  }
  if (counts.sections.empty()) return counts;
  if (before.words > 0) counts.sections.insert(counts.sections.begin(), before);
  for (const SectionWordCount& section : counts.sections) {
    if (section.excluded) counts.excludedWords += section.words;
  }
  return counts;
}

}  // namespace tessaro
