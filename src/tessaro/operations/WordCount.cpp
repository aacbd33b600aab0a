#include "tessaro/operations/WordCount.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <algorithm>

#include "tessaro/text/Text.h"
#include "tessaro/text/WordScan.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/unicode/Utf8.h"

namespace tessaro {
namespace {

bool isAscii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lower-cased with the root locale; ASCII text without ICU, other
// well-formed text straight from UTF-8 to UTF-8 (a paragraph's text through
// UTF-16 and back costs more than the mapping). Ill-formed text goes the
// general road, which reads each bad sequence as U+FFFD.
std::string lowered(std::string_view text) {
  std::string out;
  if (isAscii(text)) {
    out.assign(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  if (!isValidUtf8(text)) return text::toLower(text);
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  return U_SUCCESS(status) ? out : text::toLower(text);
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

std::int64_t countNonWhiteSpaceCharacters(std::string_view text) { return text::countNonWhiteSpaceCharacters(text); }

namespace {

// Paragraphs per stretch when a long document's paragraphs are counted side
// by side: each paragraph's counts stand alone.
constexpr std::size_t kStretchParagraphs = 1024;

}  // namespace

WordCountSummary summarizeWordCount(const WordDocument& document) {
  const std::vector<const Paragraph*> paragraphs = document.getParagraphs();
  std::vector<WordCountSummary> stretches(stretchCount(paragraphs.size(), kStretchParagraphs));
  runInStretches(paragraphs.size(), stretches.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
      text.clear();
      paragraphs[i]->appendText(text);
      stretches[k].words += countLetterWords(text);
      stretches[k].characters += countNonWhiteSpaceCharacters(text);
    }
  });
  WordCountSummary summary;
  for (const WordCountSummary& stretch : stretches) {
    summary.words += stretch.words;
    summary.characters += stretch.characters;
  }
  summary.paragraphs = static_cast<std::int64_t>(paragraphs.size());
  return summary;
}

SectionWordCounts countWordsBySection(const WordDocument& document, const std::vector<std::string>& markers,
                                      const std::set<std::string, std::less<>>& excluded) {
  std::vector<std::string> keys;
  keys.reserve(markers.size());
  for (const std::string& marker : markers) keys.push_back(lowered(marker));

  // Each paragraph's words and the first marker that heads a section there
  // (markers.size() when none), side by side; then the sections in order.
  struct Counted {
    std::int64_t words = 0;
    std::size_t marker = 0;
  };
  const std::vector<const Paragraph*> paragraphs = document.getParagraphs();
  std::vector<Counted> counted(paragraphs.size());
  runInStretches(paragraphs.size(), stretchCount(paragraphs.size(), kStretchParagraphs),
                 [&](std::size_t, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
      text.clear();
      paragraphs[i]->appendText(text);
      const std::string key = lowered(text::trimWhiteSpace(text));
      std::size_t m = 0;
      while (m < keys.size() && !headsSection(key, keys[m])) ++m;
      counted[i] = {countLetterWords(text), m};
    }
  });

  SectionWordCounts counts;
  SectionWordCount before{"", true, 0, false};
  SectionWordCount* current = &before;
  for (const Counted& paragraph : counted) {
    if (paragraph.marker < markers.size()) {
      const std::string& marker = markers[paragraph.marker];
      counts.sections.push_back({marker, false, 0, excluded.contains(marker)});
      current = &counts.sections.back();
    }
    current->words += paragraph.words;
    counts.totalWords += paragraph.words;
  }
  if (counts.sections.empty()) return counts;
  if (before.words > 0) counts.sections.insert(counts.sections.begin(), before);
  for (const SectionWordCount& section : counts.sections) {
    if (section.excluded) counts.excludedWords += section.words;
  }
  return counts;
}

}  // namespace tessaro
