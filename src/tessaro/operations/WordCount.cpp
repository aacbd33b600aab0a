#include "tessaro/operations/WordCount.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bitset>
#include <cstring>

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

// A marker lower-cased, and the same after ". ", which a heading may hold
// anywhere.
struct SectionKey {
  std::string key;
  std::string afterStop;
  bool ascii = false;
};

bool headsSection(std::string_view text, const SectionKey& marker) {
  const std::string_view key = marker.key;
  if (text == key) return true;
  if (text.starts_with(key) && text.size() > key.size()) {
    const char next = text[key.size()];
    if (next == ':' || next == ' ') return true;
  }
  if (text.size() > key.size() && text.ends_with(key) && text[text.size() - key.size() - 1] == ' ') {
    return true;
  }
  return text.find(marker.afterStop) != std::string_view::npos;
}

// The first two bytes (in UTF-8) of the characters beyond ASCII whose
// lower-case form (root locale) holds ASCII, such as the Kelvin sign and the
// dotted capital I, one bit for each pair of bytes.
using BytePairs = std::bitset<0x10000>;
const BytePairs& loweringIntoAscii() {
  static const BytePairs pairs = [] {
    BytePairs found;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeSet changing(UNICODE_STRING_SIMPLE("[:Changes_When_Lowercased:]"), status);
    if (U_FAILURE(status)) return found.set();  // not known: any of them may
    for (std::int32_t r = 0; r < changing.getRangeCount(); ++r) {
      for (UChar32 c = std::max<UChar32>(changing.getRangeStart(r), 0x80); c <= changing.getRangeEnd(r); ++c) {
        UChar source[2];
        std::int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, c);
        UChar lower[16];
        UErrorCode lowerStatus = U_ZERO_ERROR;
        const std::int32_t lowerLength = u_strToLower(lower, 16, source, length, "", &lowerStatus);
        if (U_SUCCESS(lowerStatus) && std::none_of(lower, lower + lowerLength, [](UChar u) { return u < 0x80; })) {
          continue;
        }
        std::uint8_t bytes[4];
        std::int32_t size = 0;
        U8_APPEND_UNSAFE(bytes, size, c);
        found.set(static_cast<std::size_t>(bytes[0]) << 8 | bytes[1]);
      }
    }
    return found;
  }();
  return pairs;
}

// False only when no marker can head a section in the text: every heading
// holds its marker's key in the text lower-cased. Lower-casing maps ASCII to
// ASCII and every other character (an ill-formed byte read as U+FFFD
// included) to characters beyond ASCII, but for a few; so where the text
// holds none of those, an ASCII key lies in the text lower-cased exactly
// where it lies in its bytes with their ASCII letters lower-cased.
bool mayHeadSection(std::string_view text, const std::vector<SectionKey>& keys, std::string& room) {
  const BytePairs& intoAscii = loweringIntoAscii();
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  room.resize(n);
  // Bytes beyond ASCII are rare: the text goes eight bytes at a time, and
  // only the lead bytes among them are looked at one by one.
  auto leadsIntoAscii = [&](std::size_t i) {
    return s[i] >= 0xC0 && i + 1 < n && intoAscii.test(static_cast<std::size_t>(s[i]) << 8 | s[i + 1]);
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t bytes = eightBytesAt(s + i);
    const std::uint64_t lowered = asciiCapitalsLowered(bytes);
    std::memcpy(room.data() + i, &lowered, 8);
    if ((bytes & kHighBits) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) {
      if (leadsIntoAscii(k)) return true;
    }
  }
  for (; i < n; ++i) {
    room[i] = static_cast<char>(static_cast<unsigned>(s[i] - 'A') < 26u ? s[i] + ('a' - 'A') : s[i]);
    if (leadsIntoAscii(i)) return true;
  }
  return std::any_of(keys.begin(), keys.end(), [&](const SectionKey& key) {
    return !key.ascii || key.key.empty() || ::memmem(room.data(), n, key.key.data(), key.key.size()) != nullptr;
  });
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
  std::vector<SectionKey> keys;
  keys.reserve(markers.size());
  for (const std::string& marker : markers) {
    std::string key = lowered(marker);
    std::string afterStop = ". " + key;
    const bool ascii = isAscii(key);
    keys.push_back({std::move(key), std::move(afterStop), ascii});
  }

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
    std::string room;
    for (std::size_t i = from; i < to; ++i) {
      text.clear();
      paragraphs[i]->appendText(text);
      std::size_t m = keys.size();
      if (mayHeadSection(text, keys, room)) {
        const std::string key = lowered(text::trimWhiteSpace(text));
        m = 0;
        while (m < keys.size() && !headsSection(key, keys[m])) ++m;
      }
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
