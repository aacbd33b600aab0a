#include "tessaro/unicode/Utf8.h"
#include "tessaro/operations/FormattedText.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/ParagraphMarkup.h"
#include "tessaro/operations/SearchBarriers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {
TextPrefilter::TextPrefilter(std::string_view find, bool matchCase)
    : key_(matchCase ? text::normalizeNFC(find) : text::foldForMatching(find)), matchCase_(matchCase) {
  for (auto& entry : seen_) entry = {-1, false};
}

// A code point compared by its own bytes: composition leaves it alone and
// joins it to nothing before it (quick check "yes", not combining), and, when
// case is ignored, folding keeps it.
bool TextPrefilter::keepsItsBytes(std::int32_t c) const {
  Seen& entry = seen_[static_cast<std::size_t>(c) % seen_.size()];
  if (entry.codePoint != c) {
    entry = {c, u_getCombiningClass(c) == 0 && u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES &&
                    (matchCase_ || !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED))};
  }
  return entry.keeps;
}

// Text whose every character is compared by its bytes (ASCII letters
// lower-cased when case is ignored) holds a match only where those bytes
// hold the search key; other text may hold one anywhere.
bool TextPrefilter::mayHold(std::string& text) const {
  auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  if (static_cast<std::size_t>(length) != text.size()) return true;
  std::int32_t i = 0;
  while (i < length) {
    // Eight ASCII bytes at a time, their capitals lowered together.
    while (i + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      if ((word & kHighBits) != 0) break;
      if (!matchCase_) {
        word = asciiCapitalsLowered(word);
        std::memcpy(bytes + i, &word, sizeof word);
      }
      i += 8;
    }
    if (i >= length) break;
    if (bytes[i] < 0x80) {
      if (!matchCase_ && bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<std::uint8_t>(bytes[i] - 'A' + 'a');
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !keepsItsBytes(c)) return true;
  }
  return text.find(key_) != std::string::npos;
}

std::vector<TextOccurrence> findTextOccurrences(const Paragraph& paragraph, TextMatcher& matcher,
                                                std::int64_t contextCharacters, const TextPrefilter* prefilter) {
  std::vector<TextOccurrence> found;
  if (matcher.findsNothing()) return found;
  if (prefilter) {
    std::string& whole = prefilter->scratch();
    whole.clear();
    paragraph.appendText(whole);
    if (!prefilter->mayHold(whole)) return found;
  }
  // One piece per child holding text, numbered by its place among the
  // children, so that a match leads back to its run; what stands between
  // texts and is not searched keeps them apart.
  FlatText text;
  // Text a tracked deletion or a move away took out is not searched, as in
  // a reading of the saved file.
  const RemovedRuns removed(paragraph.extras->revisions);
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const ParagraphChild& child = paragraph.children[i];
    if (const Run* run = child.asRun()) {
      if (!removed.holds(*run)) appendSearchedRun(text, i, *run);
    } else if (const auto* link = child.as<Hyperlink>()) {
      for (const Run& linkRun : link->runs) appendSearchedRun(text, i, linkRun);
    } else if (child.as<FieldSimple>() || standsApart(child)) {
      text.addBarrier();
    }
  }
  if (text.empty()) return found;
  const std::vector<TextMatch> matches = matcher.findAll(text);
  if (matches.empty()) return found;

  const std::size_t length = text.characterCount();
  const auto context = static_cast<std::uint64_t>(std::max<std::int64_t>(contextCharacters, 0));
  const std::size_t side = static_cast<std::size_t>(std::min<std::uint64_t>(context, length));
  for (const TextMatch& match : matches) {
    const std::size_t from = match.start > side ? match.start - side : 0;
    const std::size_t to = std::min(length, match.end + side);
    TextOccurrence occurrence;
    if (from > 0) occurrence.context = "...";
    occurrence.context += text.characters(from, to);
    if (to < length) occurrence.context += "...";
    if (match.start < length) {
      occurrence.run = paragraph.children[text.pieceOfCharacter(match.start)].asRun();
    }
    found.push_back(std::move(occurrence));
  }
  return found;
}

namespace {

// What of a run's formatting the markup shows; runs with equal marks read
// as one stretch.
struct Marks {
  bool bold = false;
  bool italic = false;
  bool strikethrough = false;
  std::optional<UnderlineType> underline;
  std::optional<HighlightColor> highlight;
  std::optional<std::string> color;  // the name shown

  bool emphasised() const { return bold || italic || strikethrough; }
  friend bool operator==(const Marks&, const Marks&) = default;
};

Marks marksOf(const RunProperties& p) {
  Marks marks;
  marks.bold = static_cast<bool>(p.bold);
  marks.italic = static_cast<bool>(p.italic);
  marks.strikethrough = static_cast<bool>(p.strikethrough);
  marks.underline = p.underline;
  marks.highlight = p.highlight;
  if (p.color) marks.color = colorDisplayName(*p.color);
  return marks;
}

// The text in its marks: bold innermost, then italic, strikethrough, color,
// highlight and underline outermost.
void appendMarked(std::string& out, const Marks& marks, std::string_view text) {
  if (marks.underline) out.append("{{underline:").append(rawValue(*marks.underline)).append("}}");
  if (marks.highlight) out.append("{{highlight:").append(rawValue(*marks.highlight)).append("}}");
  if (marks.color) out.append("{{color:").append(*marks.color).append("}}");
  const std::string_view core = marks.emphasised() ? text::trimWhiteSpace(text) : text;
  const std::size_t lead = core.empty() ? text.size() : static_cast<std::size_t>(core.data() - text.data());
  out += text.substr(0, lead);
  if (!core.empty()) {
    if (marks.strikethrough) out += "~~";
    if (marks.italic) out += '*';
    if (marks.bold) out += "**";
    out += core;
    if (marks.bold) out += "**";
    if (marks.italic) out += '*';
    if (marks.strikethrough) out += "~~";
    out += text.substr(lead + core.size());
  }
  if (marks.color) out += "{{/color}}";
  if (marks.highlight) out += "{{/highlight}}";
  if (marks.underline) out += "{{/underline}}";
}

}  // namespace

void appendRunsMarkup(std::string& out, const std::vector<const Run*>& runs) {
  std::optional<Marks> current;
  std::string stretch;
  for (const Run* run : runs) {
    if (run->text.empty()) continue;
    Marks marks = marksOf(run->properties);
    if (current && marks != *current) {
      appendMarked(out, *current, stretch);
      stretch.clear();
    }
    current = std::move(marks);
    stretch += run->text;
  }
  if (current) appendMarked(out, *current, stretch);
}

}  // namespace tessaro
