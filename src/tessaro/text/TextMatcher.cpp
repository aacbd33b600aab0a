#include "tessaro/text/TextMatcher.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <limits>

#include "tessaro/errors/ReplaceError.h"
#include "tessaro/text/Text.h"
#include "tessaro/text/Utf8.h"

namespace tessaro {

void FlatText::append(std::size_t piece, std::string_view pieceText) {
  if (pieceText.empty()) return;
  const std::size_t base = text.size();
  text += pieceText;
  const std::vector<std::size_t> own = text::characterBoundaries(pieceText);
  for (std::size_t i = 0; i + 1 < own.size(); ++i) {
    map.push_back({piece, i, own[i]});
    bounds.push_back(base + own[i + 1]);
  }
  pieces_[piece] = {base, text.size()};
}

std::string_view FlatText::pieceText(std::size_t piece) const {
  const auto it = pieces_.find(piece);
  if (it == pieces_.end()) return {};
  return std::string_view(text).substr(it->second.first, it->second.second - it->second.first);
}

TextMatcher::TextMatcher(std::string_view find, std::string_view with, const ReplaceOptions& options,
                         std::int32_t timeLimit)
    : find_(find), with_(with), options_(options), timeLimit_(timeLimit) {}

TextMatcher::~TextMatcher() = default;

std::vector<TextMatch> TextMatcher::findAll(const FlatText& text) {
  if (findsNothing() || text.empty()) return {};
  return options_.regex ? findPattern(text) : findLiteral(text);
}

// What a character is compared by: its canonical composition, case-folded
// unless the search matches case. ASCII needs no trip through ICU.
const std::string& TextMatcher::characterKey(std::string_view character) {
  auto [it, added] = keys_.try_emplace(std::string(character));
  if (added) it->second = options_.matchCase ? text::normalizeNFC(character) : text::foldForMatching(character);
  return it->second;
}

std::vector<TextMatch> TextMatcher::findLiteral(const FlatText& text) {
  if (!needleReady_) {
    needleKey_ = options_.matchCase ? text::normalizeNFC(find_) : text::foldForMatching(find_);
    needleReady_ = true;
  }
  if (needleKey_.empty()) return {};

  // The text as keys, with the key offset of each character boundary; a hit
  // counts only when it starts and ends on such a boundary.
  std::string keys;
  std::vector<std::size_t> keyBounds{0};
  keys.reserve(text.text.size());
  keyBounds.reserve(text.characterCount() + 1);
  for (std::size_t i = 0; i < text.characterCount(); ++i) {
    const std::string_view character = text.characters(i, i + 1);
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
      char c = character[0];
      if (!options_.matchCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      keys += c;
    } else {
      keys += characterKey(character);
    }
    keyBounds.push_back(keys.size());
  }

  std::vector<TextMatch> matches;
  std::size_t from = 0;
  while (from < keys.size()) {
    const std::size_t hit = keys.find(needleKey_, from);
    if (hit == std::string::npos) break;
    const auto start = std::lower_bound(keyBounds.begin(), keyBounds.end(), hit);
    const auto end = std::lower_bound(start, keyBounds.end(), hit + needleKey_.size());
    if (*start != hit || end == keyBounds.end() || *end != hit + needleKey_.size()) {
      from = hit + 1;
      continue;
    }
    matches.push_back({static_cast<std::size_t>(start - keyBounds.begin()),
                       static_cast<std::size_t>(end - keyBounds.begin()), with_});
    from = hit + needleKey_.size();
  }
  return matches;
}

namespace {

void appendUtf16(icu::UnicodeString& out, std::string_view utf8) {
  forEachRepairedCodePoint(utf8, [&out](char32_t c, std::string_view) { out.append(static_cast<UChar32>(c)); });
}

icu::UnicodeString utf16(std::string_view utf8) {
  icu::UnicodeString out;
  appendUtf16(out, utf8);
  return out;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::vector<TextMatch> TextMatcher::findPattern(const FlatText& text) {
  // A text ICU cannot index (over 2^31 UTF-16 units) is far beyond any
  // paragraph; it is refused rather than searched in part.
  if (text.text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    throw ReplaceError::invalidRegex(find_);
  }
  if (!matcher_) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const std::uint32_t flags = options_.matchCase ? 0 : UREGEX_CASE_INSENSITIVE;
    pattern_.reset(icu::RegexPattern::compile(utf16(find_), flags, where, status));
    if (U_FAILURE(status) || !pattern_) throw ReplaceError::invalidRegex(find_);
    matcher_.reset(pattern_->matcher(status));
    if (U_FAILURE(status) || !matcher_) throw ReplaceError::invalidRegex(find_);
    matcher_->setTimeLimit(timeLimit_, status);
    if (U_FAILURE(status)) throw ReplaceError::invalidRegex(find_);
  }

  // The text in UTF-16 with the unit offset of each character boundary.
  icu::UnicodeString units;
  std::vector<std::int32_t> unitBounds{0};
  unitBounds.reserve(text.characterCount() + 1);
  for (std::size_t i = 0; i < text.characterCount(); ++i) {
    appendUtf16(units, text.characters(i, i + 1));
    unitBounds.push_back(units.length());
  }

  std::vector<TextMatch> matches;
  UErrorCode status = U_ZERO_ERROR;
  matcher_->reset(units);
  const std::int32_t groupCount = matcher_->groupCount();
  while (matcher_->find(status) && U_SUCCESS(status)) {
    const std::int32_t unitStart = matcher_->start(status);
    const std::int32_t unitEnd = matcher_->end(status);
    if (U_FAILURE(status)) break;
    // Bounds widen to whole characters: the start back, the end forward.
    const auto startAt = std::upper_bound(unitBounds.begin(), unitBounds.end(), unitStart) - 1;
    const auto endAt = std::lower_bound(unitBounds.begin(), unitBounds.end(), unitEnd);
    const auto start = static_cast<std::size_t>(startAt - unitBounds.begin());
    const auto end = static_cast<std::size_t>(endAt - unitBounds.begin());
    if (unitStart == unitEnd && *startAt != unitStart) continue;  // empty, inside one character
    // A match inside a character already taken adds nothing.
    if (!matches.empty() && start < matches.back().end) continue;
    std::string replacement = expandReplacementTemplate(with_, groupCount, [&](std::int32_t n) {
      UErrorCode groupStatus = U_ZERO_ERROR;
      const std::int32_t from = matcher_->start(n, groupStatus);
      const std::int32_t to = matcher_->end(n, groupStatus);
      if (U_FAILURE(groupStatus) || from < 0 || to < from) return std::string();
      return utf8(units.tempSubStringBetween(from, to));
    });
    matches.push_back({start, end, std::move(replacement)});
  }
  if (U_FAILURE(status)) throw ReplaceError::invalidRegex(find_);  // out of time or stack
  return matches;
}

std::string expandReplacementTemplate(std::string_view pattern, std::int32_t groupCount,
                                      const std::function<std::string(std::int32_t)>& group) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t i = 0;
  auto isDigit = [&](std::size_t at) { return at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9'; };
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      // The next character whole, however many bytes it takes.
      std::size_t next = i + 2;
      while (next < pattern.size() && (static_cast<unsigned char>(pattern[next]) & 0xC0) == 0x80 &&
             next - (i + 1) < 4) {
        ++next;
      }
      out.append(pattern.substr(i + 1, next - (i + 1)));
      i = next;
      continue;
    }
    if (c == '$' && isDigit(i + 1)) {
      std::int64_t number = pattern[i + 1] - '0';
      std::size_t next = i + 2;
      while (isDigit(next) && number * 10 + (pattern[next] - '0') <= groupCount) {
        number = number * 10 + (pattern[next] - '0');
        ++next;
      }
      if (number <= groupCount) out += group(static_cast<std::int32_t>(number));
      i = next;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace tessaro
