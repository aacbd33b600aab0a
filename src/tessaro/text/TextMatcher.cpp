#include "tessaro/text/TextMatcher.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string.h>  // memmem
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "tessaro/errors/ReplaceError.h"
#include "tessaro/text/PatternLiterals.h"
#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/text/AsciiCase.h"

namespace tessaro {

FlatText::FlatText(std::string whole) : text_(std::move(whole)) {
  if (!text_.empty()) pieces_.push_back({0, 0, text_.size()});
}

FlatText::FlatText(std::string whole, std::vector<std::size_t> barriers) : FlatText(std::move(whole)) {
  barriers_ = std::move(barriers);
}

void FlatText::append(std::size_t piece, std::string_view pieceText) {
  if (pieceText.empty()) return;
  const std::size_t begin = text_.size();
  text_ += pieceText;
  // (The last piece always ends where the text does.)
  if (!pieces_.empty() && pieces_.back().piece == piece) {
    pieces_.back().end = text_.size();
  } else {
    pieces_.push_back({piece, begin, text_.size()});
  }
  forgetWhatWasWorkedOut();
}

void FlatText::clear() {
  text_.clear();
  pieces_.clear();
  barriers_.clear();
  forgetWhatWasWorkedOut();
}

bool FlatText::barrierWithin(std::size_t from, std::size_t to) const {
  const auto it = std::upper_bound(barriers_.begin(), barriers_.end(), from);
  return it != barriers_.end() && *it < to;
}

void FlatText::forgetWhatWasWorkedOut() {
  segmented_ = false;
  codePointsAreCharacters_.reset();
  codePointCount_.reset();
  oneBytePerCharacter_.reset();
  asciiLowered_.reset();
  keyed_ = {};
  bytesAreKeys_ = {};
  walkedCharacters_ = walkedBytes_ = 0;
  pieceWalkCharacters_ = pieceWalkBytes_ = 0;
}

namespace {

// Whether a code point joins no neighbour (grapheme cluster break Other),
// looked up in a table for the Basic Multilingual Plane, where texts repeat
// their characters.
bool standsAlone(UChar32 c) {
  static const std::vector<bool> table = [] {
    std::vector<bool> alone(0x10000, false);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set;
    set.applyIntPropertyValue(UCHAR_GRAPHEME_CLUSTER_BREAK, U_GCB_OTHER, status);
    if (U_FAILURE(status)) return std::vector<bool>();
    for (std::int32_t r = 0; r < set.getRangeCount(); ++r) {
      const UChar32 last = std::min<UChar32>(set.getRangeEnd(r), 0xFFFF);
      for (UChar32 k = set.getRangeStart(r); k <= last; ++k) alone[static_cast<std::size_t>(k)] = true;
    }
    return alone;
  }();
  if (c <= 0xFFFF && !table.empty()) return table[static_cast<std::size_t>(c)];
  return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
}

// Calls visit(end) at the end of every code point while each one is a
// character of its own: no carriage return (which joins a line feed) and
// every other code point of the kind that joins no neighbour (ASCII, most
// letters and ideographs; not combining or spacing marks, joiners, Hangul
// jamo, regional indicators, emoji modifiers). False when the text needs real
// segmenting.
template <typename Visit>
bool forEachCodePointCharacter(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    if (bytes[i] < 0x80) {
      if (bytes[i] == '\r') return false;
      visit(static_cast<std::size_t>(++i));
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !standsAlone(c)) return false;
    visit(static_cast<std::size_t>(i));
  }
  return true;
}

// The first byte at or after `from` that is beyond ASCII or, when
// `stopAtReturn`, a carriage return; the size when there is none. Eight bytes
// at a time: most text is ASCII.
std::size_t asciiRunEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from, bool stopAtReturn) {
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = eightBytesAt(bytes + i);
    std::uint64_t stops = word & kHighBits;
    if (stopAtReturn) stops |= bytesEqualTo(word, '\r');
    if (stops != 0) return i + static_cast<std::size_t>(std::countr_zero(stops) / 8);
  }
  for (; i < size; ++i) {
    if (bytes[i] >= 0x80 || (stopAtReturn && bytes[i] == '\r')) break;
  }
  return i;
}

// The UTF-8 length of the code point a UTF-16 unit begins (a trailing
// surrogate is counted with its leading one).
std::size_t utf8LengthOfUnit(UChar u) {
  if (U16_IS_TRAIL(u)) return 0;
  return u < 0x80 ? 1 : u < 0x800 ? 2 : U16_IS_LEAD(u) ? 4 : 3;
}

// The UTF-8 length of well-formed UTF-16 units.
std::size_t utf8LengthOf(const UChar* units, std::int32_t count) {
  std::size_t bytes = 0;
  for (std::int32_t i = 0; i < count; ++i) bytes += utf8LengthOfUnit(units[i]);
  return bytes;
}

// Well-formed UTF-8 as UTF-16 at `out`, which has room for as many units as
// the text has bytes (never fewer are needed); false, with `out` of no use,
// at an ill-formed sequence. ASCII goes eight bytes at a time. `alone` gets
// whether every code point is a character of its own, as
// codePointsAreCharactersIn finds, since every one of them is read here.
bool wellFormedToUtf16(std::string_view text, UChar* out, std::int32_t& length, bool& alone) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto size = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  std::int32_t k = 0;
  alone = true;
  while (i < size) {
    if (i + 8 <= size) {
      const std::uint64_t word = eightBytesAt(bytes + i);
      if ((word & kHighBits) == 0) {
        if (bytesEqualTo(word, '\r') != 0) alone = false;
        for (int j = 0; j < 8; ++j) out[k + j] = bytes[i + j];
        i += 8;
        k += 8;
        continue;
      }
    }
    if (bytes[i] < 0x80) {
      if (bytes[i] == '\r') alone = false;
      out[k++] = bytes[i++];
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) {
      alone = false;
      return false;
    }
    if (alone && !standsAlone(c)) alone = false;
    U16_APPEND_UNSAFE(out, k, c);
  }
  length = k;
  return true;
}

// True when every code point is a character of its own, as
// forEachCodePointCharacter finds, without visiting them.
bool codePointsAreCharactersIn(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    i = static_cast<std::int64_t>(asciiRunEnd(bytes, text.size(), static_cast<std::size_t>(i), true));
    if (i == length) break;
    if (bytes[i] == '\r') return false;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !standsAlone(c)) return false;
  }
  return true;
}

// The byte offset of the index-th code point (the size when there are fewer).
std::size_t codePointOffset(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && index-- == 0) return at;
  }
  return at;
}

}  // namespace

void FlatText::segment() const {
  if (segmented_) return;
  map_.clear();
  bounds_.assign(1, 0);
  for (const Piece& piece : pieces_) {
    const std::string_view own = std::string_view(text_).substr(piece.begin, piece.end - piece.begin);
    std::vector<std::size_t> ends{0};
    if (!forEachCodePointCharacter(own, [&ends](std::size_t end) { ends.push_back(end); })) {
      ends = text::characterBoundaries(own);
    }
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
      map_.push_back({piece.piece, i, ends[i]});
      bounds_.push_back(piece.begin + ends[i + 1]);
    }
  }
  segmented_ = true;
}

const std::vector<FlatText::Position>& FlatText::map() const {
  segment();
  return map_;
}

const std::vector<std::size_t>& FlatText::bounds() const {
  segment();
  return bounds_;
}

bool FlatText::codePointsAreCharacters() const {
  if (!codePointsAreCharacters_) {
    // Text that is one byte per character needs no look beyond that one.
    codePointsAreCharacters_ = isOneBytePerCharacter() || codePointsAreCharactersIn(text_);
  }
  return *codePointsAreCharacters_;
}

std::size_t FlatText::characterCount() const {
  if (!segmented_ && codePointsAreCharacters()) {
    if (!codePointCount_) {
      codePointCount_ = static_cast<std::size_t>(std::count_if(
          text_.begin(), text_.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    return *codePointCount_;
  }
  return map().size();
}

std::size_t FlatText::pieceOfCharacter(std::size_t character) const {
  if (segmented_ || !codePointsAreCharacters()) return map()[character].piece;
  if (character < pieceWalkCharacters_) pieceWalkCharacters_ = pieceWalkBytes_ = 0;
  pieceWalkBytes_ +=
      codePointOffset(std::string_view(text_).substr(pieceWalkBytes_), character - pieceWalkCharacters_);
  pieceWalkCharacters_ = character;
  // The first piece ending after the character's first byte holds it (an
  // empty piece holds none).
  const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), pieceWalkBytes_,
                                   [](std::size_t byte, const Piece& piece) { return byte < piece.end; });
  return it == pieces_.end() ? map()[character].piece : it->piece;
}

std::string_view FlatText::characters(std::size_t from, std::size_t to) const {
  if (isOneBytePerCharacter()) return std::string_view(text_).substr(std::min(from, text_.size()), to - from);
  if (!segmented_ && codePointsAreCharacters()) {
    if (from < walkedCharacters_) walkedCharacters_ = walkedBytes_ = 0;
    const std::size_t begin =
        walkedBytes_ + codePointOffset(std::string_view(text_).substr(walkedBytes_), from - walkedCharacters_);
    const std::size_t end = begin + codePointOffset(std::string_view(text_).substr(begin), to - from);
    walkedCharacters_ = to;
    walkedBytes_ = end;
    return std::string_view(text_).substr(begin, end - begin);
  }
  const std::vector<std::size_t>& at = bounds();
  return std::string_view(text_).substr(at[from], at[to] - at[from]);
}

std::string_view FlatText::pieceText(std::size_t piece) const {
  const auto it = std::lower_bound(pieces_.begin(), pieces_.end(), piece,
                                   [](const Piece& p, std::size_t wanted) { return p.piece < wanted; });
  if (it == pieces_.end() || it->piece != piece) return {};
  return std::string_view(text_).substr(it->begin, it->end - it->begin);
}

FlatText::PiecePlace FlatText::placeOfByte(std::size_t byte) const {
  if (pieces_.empty()) return {};
  // The first piece ending after the byte holds it.
  const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), byte,
                                   [](std::size_t at, const Piece& piece) { return at < piece.end; });
  if (it == pieces_.end()) return {pieces_.back().piece, pieces_.back().end - pieces_.back().begin};
  return {it->piece, byte - it->begin};
}

std::vector<std::string_view> FlatText::pieceTexts() const {
  std::vector<std::string_view> out;
  out.reserve(pieces_.size());
  for (const Piece& piece : pieces_) out.push_back(std::string_view(text_).substr(piece.begin, piece.end - piece.begin));
  return out;
}

bool FlatText::isOneBytePerCharacter() const {
  if (!oneBytePerCharacter_) {
    oneBytePerCharacter_ =
        asciiRunEnd(reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size(), 0, true) == text_.size();
  }
  return *oneBytePerCharacter_;
}

const std::string& FlatText::asciiLowered() const {
  if (!asciiLowered_) {
    asciiLowered_.emplace(text_.size(), '\0');
    std::transform(text_.begin(), text_.end(), asciiLowered_->begin(), text::asciiLower);
  }
  return *asciiLowered_;
}

TextMatcher::TextMatcher(std::string_view find, std::string_view with, const ReplaceOptions& options,
                         std::int32_t timeLimit)
    : find_(find), with_(with), options_(options), timeLimit_(timeLimit) {
  UErrorCode status = U_ZERO_ERROR;
  nfc_ = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) nfc_ = nullptr;
}

TextMatcher::TextMatcher(std::string_view find, bool matchCase, LowerCased)
    : TextMatcher(find, {}, ReplaceOptions{ReplaceScope::bodyAndTables, false, matchCase}) {
  lowerCased_ = !matchCase;
}

TextMatcher::~TextMatcher() = default;

std::vector<TextMatch> TextMatcher::findAll(const FlatText& text) {
  if (findsNothing() || text.empty()) return {};
  return options_.regex ? findPattern(text) : findLiteral(text);
}

// True for a code point that is its own key: it is in composed form and
// nothing before it can compose with it (so a text made of such code points
// is its own composition, whatever follows what), and folding or lowering
// (when asked) keeps it. Precomposed letters such as "é" are; combining
// marks, Hangul jamo and upper-case letters are not.
bool TextMatcher::keepsItsKey(UChar32 c) const {
  if (!nfc_ || u_getCombiningClass(c) != 0 ||
      u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) != UNORM_YES) {
    return false;
  }
  if (options_.matchCase) return true;
  return !u_hasBinaryProperty(c, lowerCased_ ? UCHAR_CHANGES_WHEN_LOWERCASED : UCHAR_CHANGES_WHEN_CASEFOLDED);
}

// What a character is compared by: its canonical composition, case-folded
// unless the search matches case.
std::string_view TextMatcher::characterKey(std::string_view character) {
  // Most characters are one code point that composition and folding leave
  // as it is (every CJK ideograph): the key is the character itself.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(character.data());
  const auto length = static_cast<std::int32_t>(character.size());
  std::int32_t next = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, next, length, c);
  if (c >= 0 && next == length && keepsTheKey(c)) return character;
  auto [it, added] = keys_.try_emplace(std::string(character));
  if (added) {
    if (options_.matchCase) {
      it->second = text::normalizeNFC(character);
    } else {
      it->second = lowerCased_ ? text::normalizeNFC(text::toLower(character)) : text::foldForMatching(character);
    }
  }
  return it->second;
}

// The same, asked once per text and key kind. Where the text does not know
// yet whether its code points are characters, which a search asks next, the
// one walk over it answers both.
bool TextMatcher::keysAreTheBytes(const FlatText& text) {
  std::uint8_t& known = text.bytesAreKeys_[keyKind()];
  if (known != 0) return known == 1;
  if (text.codePointsAreCharacters_.has_value() || text.isOneBytePerCharacter()) {
    known = keysAreTheBytes(text.text()) ? 1 : 2;
    return known == 1;
  }
  const std::string_view all = text.text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(all.data());
  const auto length = static_cast<std::int64_t>(all.size());
  bool keys = true;
  bool alone = true;
  std::int64_t i = 0;
  while (i < length && (keys || alone)) {
    i = static_cast<std::int64_t>(asciiRunEnd(bytes, all.size(), static_cast<std::size_t>(i), alone));
    if (i == length) break;
    if (bytes[i] == '\r') {
      alone = false;
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      keys = alone = false;
      break;
    }
    if (alone && !standsAlone(c)) alone = false;
    if (keys && !keepsTheKey(c)) keys = false;
  }
  text.codePointsAreCharacters_ = alone;
  known = keys ? 1 : 2;
  return keys;
}

// keepsItsKey, kept for each code point of the Basic Multilingual Plane met.
bool TextMatcher::keepsTheKey(UChar32 c) {
  if (c > 0xFFFF) return keepsItsKey(c);
  if (keepsKey_.empty()) keepsKey_.assign(0x10000, 0);
  std::uint8_t& known = keepsKey_[static_cast<std::size_t>(c)];
  if (known == 0) known = keepsItsKey(c) ? 1 : 2;
  return known == 1;
}

// True when the text is its own key but for ASCII letters: every code point
// is ASCII, or well-formed and left alone by composition and folding. Then
// each character's key is its bytes (ASCII lower-cased when folding) and key
// offsets are byte offsets.
bool TextMatcher::keysAreTheBytes(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    i = static_cast<std::int64_t>(asciiRunEnd(bytes, text.size(), static_cast<std::size_t>(i), false));
    if (i == length) break;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !keepsTheKey(c)) return false;
  }
  return true;
}

namespace {

// The first place of `needle` (not empty) in `haystack` at or after `from`,
// or npos. Candidates are the places of the needle's first byte, found by
// memchr, which skips text without it fastest; after a few that fail, the
// rest goes to glibc's memmem, which runs in time linear in the text and the
// needle whatever their bytes. So short and long needles alike never cost
// the text's length times the needle's.
std::size_t findBytes(std::string_view haystack, std::string_view needle, std::size_t from) {
  constexpr int kCandidatesBeforeMemmem = 4;
  if (from > haystack.size() || haystack.size() - from < needle.size()) return std::string_view::npos;
  const char* at = haystack.data() + from;
  const char* const last = haystack.data() + (haystack.size() - needle.size());
  for (int candidate = 0; candidate < kCandidatesBeforeMemmem; ++candidate) {
    if (at > last) return std::string_view::npos;
    at = static_cast<const char*>(std::memchr(at, needle.front(), static_cast<std::size_t>(last - at) + 1));
    if (at == nullptr) return std::string_view::npos;
    if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0) {
      return static_cast<std::size_t>(at - haystack.data());
    }
    ++at;
  }
  if (at > last) return std::string_view::npos;
  const void* found = ::memmem(at, static_cast<std::size_t>(last - at) + needle.size(), needle.data(), needle.size());
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
}

// The bytes of a match found by its characters.
void setBytes(const FlatText& text, TextMatch& match) {
  const std::string_view bytes = text.characters(match.start, match.end);
  match.firstByte = static_cast<std::size_t>(bytes.data() - text.text().data());
  match.endByte = match.firstByte + bytes.size();
}

}  // namespace

void TextMatcher::prepareNeedle() {
  if (needleReady_) return;
  if (lowerCased_) {
    // Keyed as the text is, one character at a time.
    const std::vector<std::size_t> bounds = text::characterBoundaries(find_);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      const std::string_view character = std::string_view(find_).substr(bounds[i], bounds[i + 1] - bounds[i]);
      if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
        needleKey_ += text::asciiLower(character[0]);
      } else {
        needleKey_ += characterKey(character);
      }
    }
  } else {
    needleKey_ = options_.matchCase ? text::normalizeNFC(find_) : text::foldForMatching(find_);
  }
  needleReady_ = true;
}

namespace {

// The character whose first byte (or key) is at `offset`, by the ascending
// boundaries of the characters; nothing when `offset` is no boundary.
template <typename Bounds>
std::optional<std::size_t> characterAtBound(const Bounds& bounds, std::size_t offset) {
  const auto it = std::lower_bound(bounds.begin(), bounds.end(), offset);
  if (it == bounds.end() || *it != offset) return std::nullopt;
  return static_cast<std::size_t>(it - bounds.begin());
}

}  // namespace

std::optional<std::size_t> FlatText::Keyed::characterAt(std::size_t keyOffset) const {
  return longBounds.empty() ? characterAtBound(bounds, keyOffset) : characterAtBound(longBounds, keyOffset);
}

const FlatText::Keyed& TextMatcher::keyedText(const FlatText& text) {
  std::shared_ptr<const FlatText::Keyed>& kept = text.keyed_[keyKind()];
  if (kept) return *kept;
  auto keyed = std::make_shared<FlatText::Keyed>();
  const std::size_t count = text.characterCount();
  keyed->keys.reserve(text.text().size());
  keyed->bounds.reserve(count + 1);
  keyed->bounds.push_back(0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view character = text.characters(i, i + 1);
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
      keyed->keys += options_.matchCase ? character[0] : text::asciiLower(character[0]);
    } else {
      keyed->keys += characterKey(character);
    }
    if (keyed->longBounds.empty() && keyed->keys.size() > std::numeric_limits<std::uint32_t>::max()) {
      keyed->longBounds.assign(keyed->bounds.begin(), keyed->bounds.end());
      keyed->bounds = {};
    }
    if (keyed->longBounds.empty()) {
      keyed->bounds.push_back(static_cast<std::uint32_t>(keyed->keys.size()));
    } else {
      keyed->longBounds.push_back(keyed->keys.size());
    }
  }
  kept = std::move(keyed);
  return *kept;
}

std::vector<TextMatch> TextMatcher::findLiteral(const FlatText& text) {
  prepareNeedle();
  if (needleKey_.empty()) return {};

  // The text as keys; a hit counts only when it starts and ends on a
  // character boundary. Text that is its own key needs its boundaries only
  // where something was found (none at all for one ASCII byte per
  // character); other text is keyed character by character, once for each
  // key kind: the text keeps its keys for the next search.
  const bool oneBytePerCharacter = text.isOneBytePerCharacter();
  const bool bytesAreKeys = oneBytePerCharacter || keysAreTheBytes(text);
  // Text that is its own key (but for the case of ASCII letters) is searched
  // where it is.
  const FlatText::Keyed* keyed = bytesAreKeys ? nullptr : &keyedText(text);
  // The character at a key offset, when the offset is a boundary.
  std::size_t countedBytes = 0;
  std::size_t countedCharacters = 0;
  auto characterAt = [&](std::size_t keyOffset) -> std::optional<std::size_t> {
    if (oneBytePerCharacter) return keyOffset;
    if (bytesAreKeys && text.codePointsAreCharacters()) {
      // Hits come in ascending order: code points are counted on from the last.
      if (keyOffset < countedBytes) countedBytes = countedCharacters = 0;
      const std::string_view all = text.text();
      for (; countedBytes < keyOffset; ++countedBytes) {
        if ((static_cast<unsigned char>(all[countedBytes]) & 0xC0) != 0x80) ++countedCharacters;
      }
      return countedCharacters;
    }
    if (keyed != nullptr) return keyed->characterAt(keyOffset);
    return characterAtBound(text.bounds(), keyOffset);
  };

  const std::string_view haystack = keyed != nullptr    ? std::string_view(keyed->keys)
                                    : options_.matchCase ? std::string_view(text.text())
                                                         : std::string_view(text.asciiLowered());
  const bool hasBarriers = !text.barriers().empty();
  std::vector<TextMatch> matches;
  std::size_t from = 0;
  while (from < haystack.size()) {
    const std::size_t hit = findBytes(haystack, needleKey_, from);
    if (hit == std::string::npos) break;
    const std::optional<std::size_t> start = characterAt(hit);
    const std::optional<std::size_t> end = characterAt(hit + needleKey_.size());
    if (!start || !end) {
      from = hit + 1;
      continue;
    }
    if (bytesAreKeys) {
      matches.push_back({*start, *end, with_, hit, hit + needleKey_.size()});
    } else {
      matches.push_back({*start, *end, with_});
      setBytes(text, matches.back());
    }
    // A hit across a barrier is none; one may still start inside it.
    if (hasBarriers && text.barrierWithin(matches.back().firstByte, matches.back().endByte)) {
      matches.pop_back();
      from = hit + 1;
      continue;
    }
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

// The texts a match must hold, as searched for: when case is folded, only
// ASCII is taken (lower-cased, the longest stretch of each text), since only
// there is folding a matter of bytes; a group with a text that has no ASCII
// tells nothing then.
std::vector<std::vector<std::string>> neededTextsOf(const PatternNeeds& needs, bool matchCase) {
  std::vector<std::vector<std::string>> out;
  for (const std::vector<std::string>& group : needs.anyOf) {
    std::vector<std::string> texts;
    for (const std::string& literal : group) {
      if (matchCase) {
        texts.push_back(literal);
        continue;
      }
      std::string best;
      std::string piece;
      for (std::size_t i = 0; i <= literal.size(); ++i) {
        if (i < literal.size() && static_cast<unsigned char>(literal[i]) < 0x80) {
          piece += text::asciiLower(literal[i]);
          continue;
        }
        if (piece.size() > best.size()) best = piece;
        piece.clear();
      }
      if (best.empty()) {
        texts.clear();
        break;
      }
      texts.push_back(std::move(best));
    }
    if (!texts.empty()) out.push_back(std::move(texts));
  }
  return out;
}

// The characters beyond ASCII whose case folding holds ASCII (the Kelvin
// sign, long s, sharp s, the "fi" ligature, dotted capital I ...): a text
// holding one may match a case-folded ASCII text that its bytes do not hold.
const icu::UnicodeSet& foldingIntoAscii() {
  static const icu::UnicodeSet set = [] {
    icu::UnicodeSet found = charactersFoldingTo([](const char16_t* folded, std::int32_t length) {
      return std::any_of(folded, folded + length, [](char16_t unit) { return unit < 0x80; });
    });
    found.remove(0, 0x7F);  // ASCII is searched as it is
    found.freeze();
    return found;
  }();
  return set;
}

// The UTF-16 offset of each barrier of the text (as converted for the
// engine, `length` units in all), ascending, at most `length`. Well-formed
// text (`wellFormed` when known to be) counts a unit for each code point and
// two beyond the Basic Multilingual Plane; ill-formed text, converted piece
// by piece repaired, is counted the same way.
std::vector<std::int32_t> barrierUnits(const FlatText& text, std::int32_t length, bool oneUnitPerByte,
                                       bool wellFormed) {
  // One at the end keeps nothing apart.
  std::span<const std::size_t> barriers = text.barriers();
  if (!barriers.empty() && barriers.back() >= text.text().size()) barriers = barriers.first(barriers.size() - 1);
  std::vector<std::int32_t> units;
  units.reserve(barriers.size());
  const auto add = [&](std::size_t unit) {
    const auto at = static_cast<std::int32_t>(std::min<std::size_t>(unit, static_cast<std::size_t>(length)));
    units.push_back(units.empty() ? at : std::max(units.back(), at));
  };
  if (oneUnitPerByte) {
    for (std::size_t barrier : barriers) add(barrier);
    return units;
  }
  const std::string_view all = text.text();
  if (wellFormed || isValidUtf8(all)) {
    std::size_t byte = 0;
    std::size_t unit = 0;
    for (std::size_t barrier : barriers) {
      for (; byte < barrier && byte < all.size(); ++byte) {
        const auto b = static_cast<unsigned char>(all[byte]);
        if ((b & 0xC0) != 0x80) unit += b >= 0xF0 ? 2 : 1;
      }
      add(unit);
    }
    return units;
  }
  for (std::size_t barrier : barriers) {
    std::size_t unit = 0;
    std::size_t begin = 0;
    for (std::string_view piece : text.pieceTexts()) {
      if (begin >= barrier) break;
      forEachRepairedCodePoint(piece.substr(0, barrier - begin),
                               [&unit](char32_t c, std::string_view) { unit += c > 0xFFFF ? 2 : 1; });
      begin += piece.size();
    }
    add(unit);
  }
  return units;
}

// Hands the engine units [from, to) of `units` as its text; `from`, by
// which its offsets are moved.
std::int32_t searchStretch(icu::RegexMatcher& matcher, UText& stretch, const UChar* units, std::int32_t from,
                           std::int32_t to, UErrorCode& status) {
  utext_openUChars(&stretch, units + from, to - from, &status);
  if (U_SUCCESS(status)) matcher.reset(&stretch);
  return from;
}

}  // namespace

// False only when no match can lie in the text: no character of it may
// begin one, or it lacks every text of a needed group (and, when case is
// folded, every character that could fold into one). `lowered` gives the
// text with its ASCII letters lower-cased.
template <typename Lowered>
bool TextMatcher::mayMatchPattern(std::string_view bytes, Lowered&& lowered) const {
  const auto length = static_cast<std::int32_t>(bytes.size());
  if (firstCharacters_ && firstCharacters_->spanUTF8(bytes.data(), length, USET_SPAN_NOT_CONTAINED) == length) {
    return false;
  }
  // A needed text is the quicker and the finer look: the run is looked for
  // only where there is none.
  if (runCharacters_ && neededTexts_.empty() && !holdsRun(bytes)) return false;
  if (neededTexts_.empty()) return true;
  const std::string_view searched = options_.matchCase ? bytes : lowered();
  for (const std::vector<std::string>& group : neededTexts_) {
    const bool held = std::any_of(group.begin(), group.end(), [&](const std::string& needed) {
      return findBytes(searched, needed, 0) != std::string_view::npos;
    });
    if (held) continue;
    if (options_.matchCase) return false;
    return foldingIntoAscii().spanUTF8(bytes.data(), length, USET_SPAN_NOT_CONTAINED) != length;
  }
  return true;
}

// Whether the text holds runLength_ characters of runCharacters_ side by
// side, in one pass: ASCII by a table, other characters by the set.
// Ill-formed bytes (which the engine reads as U+FFFD) end a run, unless
// U+FFFD is in the set: then the text is taken to hold the run.
bool TextMatcher::holdsRun(std::string_view bytes) const {
  const icu::UnicodeSet& set = *runCharacters_;
  if (set.contains(0xFFFD) && !isValidUtf8(bytes)) return true;
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto n = static_cast<std::int64_t>(bytes.size());
  std::int64_t run = 0;
  std::int64_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      run = asciiInRun_[s[i]] ? run + 1 : 0;
      ++i;
    } else {
      UChar32 c = 0;
      U8_NEXT(s, i, n, c);
      run = c >= 0 && set.contains(c) ? run + 1 : 0;
    }
    if (run >= runLength_) return true;
  }
  return false;
}

bool TextMatcher::mayMatchIn(std::string_view text) {
  if (findsNothing() || text.empty()) return false;
  if (options_.regex) {
    // A text ICU cannot index is refused by findAll.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) return true;
    preparePattern();
    // Ill-formed text is repaired piece by piece, where the joined bytes may
    // show another character than U+FFFD; that matters only when U+FFFD may
    // begin a match.
    const bool may = (firstCharacters_ && firstCharacters_->contains(0xFFFD) && !isValidUtf8(text)) ||
                     mayMatchPattern(text, [&]() -> std::string_view {
                       lowered_.assign(text);
                       for (char& c : lowered_) c = text::asciiLower(c);
                       return lowered_;
                     });
    if (may) {
      passedText_ = text.data();
      passedSize_ = text.size();
    }
    return may;
  }
  prepareNeedle();
  if (needleKey_.empty()) return false;
  // Text whose characters are their own keys holds a match only where its
  // bytes (ASCII lower-cased when case is folded) hold the key; the bytes
  // are searched first, as the search is the quicker look.
  if (options_.matchCase) {
    if (findBytes(text, needleKey_, 0) != std::string_view::npos) return true;
  } else {
    lowered_.assign(text);
    for (char& c : lowered_) c = text::asciiLower(c);
    if (findBytes(lowered_, needleKey_, 0) != std::string_view::npos) return true;
  }
  return !keysAreTheBytes(text);
}

void TextMatcher::preparePattern() {
  if (matcher_) return;
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  const std::uint32_t flags = options_.matchCase ? 0 : UREGEX_CASE_INSENSITIVE;
  std::shared_ptr<const icu::RegexPattern> compiled(icu::RegexPattern::compile(utf16(find_), flags, where, status));
  if (U_FAILURE(status) || !compiled) throw ReplaceError::invalidRegex(find_);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
  if (U_FAILURE(status) || !matcher) throw ReplaceError::invalidRegex(find_);
  matcher->setTimeLimit(timeLimit_, status);
  if (U_FAILURE(status)) throw ReplaceError::invalidRegex(find_);
  PatternNeeds needs = patternNeeds(find_);
  neededTexts_ = neededTextsOf(needs, options_.matchCase);
  if (needs.firstCharacters) {
    firstCharacters_ = options_.matchCase ? std::move(*needs.firstCharacters)
                                          : closedOverCase(std::move(*needs.firstCharacters));
    firstCharacters_->freeze();
  }
  // Read as written: when case is folded, one character may match several.
  if (needs.run && options_.matchCase) {
    runCharacters_ = std::move(needs.run->characters);
    runCharacters_->freeze();
    runLength_ = needs.run->length;
    for (UChar32 c = 0; c < 0x80; ++c) asciiInRun_[static_cast<std::size_t>(c)] = runCharacters_->contains(c);
  }
  pattern_ = std::move(compiled);
  matcher_ = std::move(matcher);
}

bool TextMatcher::prepare() {
  if (findsNothing()) return true;
  if (!options_.regex) {
    prepareNeedle();
    return true;
  }
  try {
    preparePattern();
    return true;
  } catch (const ReplaceError&) {
    return false;
  }
}

std::unique_ptr<TextMatcher> TextMatcher::sibling() const {
  auto twin = std::make_unique<TextMatcher>(find_, with_, options_, timeLimit_);
  twin->lowerCased_ = lowerCased_;
  if (needleReady_) {
    twin->needleKey_ = needleKey_;
    twin->needleReady_ = true;
  }
  if (!pattern_) return twin;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(status));
  if (U_SUCCESS(status) && matcher) matcher->setTimeLimit(timeLimit_, status);
  // Out of room for a matcher: the twin compiles its own at its first text.
  if (U_FAILURE(status) || !matcher) return twin;
  twin->neededTexts_ = neededTexts_;
  twin->firstCharacters_ = firstCharacters_;
  twin->runCharacters_ = runCharacters_;
  twin->runLength_ = runLength_;
  twin->asciiInRun_ = asciiInRun_;
  twin->pattern_ = pattern_;
  twin->matcher_ = std::move(matcher);
  return twin;
}

std::vector<TextMatch> TextMatcher::findPattern(const FlatText& text) {
  // A text ICU cannot index (over 2^31 UTF-16 units) is far beyond any
  // paragraph; it is refused rather than searched in part.
  if (text.text().size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    throw ReplaceError::invalidRegex(find_);
  }
  preparePattern();
  // The look is only a shortcut: text let through just now is not looked at again.
  const bool passed = text.text().data() == passedText_ && text.text().size() == passedSize_;
  if (!passed && !mayMatchPattern(text.text(), [&]() -> std::string_view { return text.asciiLowered(); })) return {};

  // The text in UTF-16, piece by piece as it was segmented.
  // (The pieces lie one after another in the text; well-formed text is
  // converted in one go.)
  // The converter refuses ill-formed text, so the text is not checked first:
  // when it is refused, it is converted again piece by piece, repaired.
  icu::UnicodeString& units = units_;
  units.remove();
  bool convertedWhole = false;  // well-formed, converted in one go
  {
    // Into the room kept from the last text.
    const auto size = static_cast<std::int32_t>(text.text().size());
    UChar* room = units.getBuffer(size + 1);
    std::int32_t length = 0;
    UErrorCode convertStatus = U_ZERO_ERROR;
    if (room != nullptr) {
      bool alone = false;
      if (!wellFormedToUtf16(text.text(), room, length, alone)) convertStatus = U_INVALID_CHAR_FOUND;
      units.releaseBuffer(U_SUCCESS(convertStatus) ? length : 0);
      convertedWhole = U_SUCCESS(convertStatus);
      if (!text.codePointsAreCharacters_.has_value()) text.codePointsAreCharacters_ = alone;
    }
    if (convertStatus == U_INVALID_CHAR_FOUND) {
      for (std::string_view piece : text.pieceTexts()) appendUtf16(units, piece);
    } else if (room == nullptr || U_FAILURE(convertStatus)) {
      units = icu::UnicodeString::fromUTF8(text.text());
    }
  }
  // The unit offset of each character boundary, made at the first match;
  // for one ASCII byte per character, offsets are characters.
  const bool oneUnitPerCharacter = text.isOneBytePerCharacter();
  std::vector<std::int32_t> unitBounds;
  auto boundaries = [&]() -> const std::vector<std::int32_t>& {
    if (unitBounds.empty()) {
      unitBounds.reserve(text.characterCount() + 1);
      unitBounds.push_back(0);
      std::int32_t at = 0;
      for (std::size_t i = 0; i < text.characterCount(); ++i) {
        forEachRepairedCodePoint(text.characters(i, i + 1),
                                 [&at](char32_t c, std::string_view) { at += c > 0xFFFF ? 2 : 1; });
        unitBounds.push_back(at);
      }
    }
    return unitBounds;
  };

  // Where each code point is a character, a unit offset's character is the
  // code points before it, and its byte their UTF-8 length (the text is
  // well-formed then), counted on from the last match.
  // Asked at the first match: a text without one is never looked at for it.
  std::optional<bool> pointsAreCharactersKnown;
  auto pointsAreCharacters = [&] {
    if (!pointsAreCharactersKnown) pointsAreCharactersKnown = !oneUnitPerCharacter && text.codePointsAreCharacters();
    return *pointsAreCharactersKnown;
  };
  const UChar* unitAt = units.getBuffer();
  std::int32_t countedUnits = 0;
  std::size_t countedPoints = 0;
  std::size_t countedBytes = 0;
  auto pointsBefore = [&](std::int32_t unit) {
    if (unit < countedUnits) {
      countedUnits = 0;
      countedPoints = 0;
      countedBytes = 0;
    }
    while (countedUnits < unit) {
      // Four ASCII units at a time.
      std::uint64_t four = 0;
      if (countedUnits + 4 <= unit) std::memcpy(&four, unitAt + countedUnits, sizeof four);
      if (countedUnits + 4 <= unit && (four & 0xFF80FF80FF80FF80ULL) == 0) {
        countedUnits += 4;
        countedPoints += 4;
        countedBytes += 4;
        continue;
      }
      const UChar u = unitAt[countedUnits++];
      if (U16_IS_TRAIL(u)) continue;
      ++countedPoints;
      countedBytes += utf8LengthOfUnit(u);
    }
    return std::pair(countedPoints, countedBytes);
  };

  std::vector<TextMatch> matches;
  UErrorCode status = U_ZERO_ERROR;
  matcher_->reset(units);
  const std::int32_t groupCount = matcher_->groupCount();
  // Text with barriers is searched stretch by stretch, each a text of its
  // own (its units where they lie), so that a match, its look-arounds, word
  // boundaries and anchors stay inside it; the engine's offsets are moved
  // by where the stretch begins. (A region would not do: the engine's
  // look-behind reads before it.)
  std::vector<std::int32_t> stretchEnds;
  std::size_t stretch = 0;
  std::int32_t base = 0;
  UText stretchText = UTEXT_INITIALIZER;
  if (!text.barriers().empty()) {
    stretchEnds = barrierUnits(text, units.length(), oneUnitPerCharacter, convertedWhole);
    if (!stretchEnds.empty()) base = searchStretch(*matcher_, stretchText, unitAt, 0, stretchEnds[0], status);
  }
  for (;;) {
    while (matcher_->find(status) && U_SUCCESS(status)) {
      const std::int32_t unitStart = base + matcher_->start(status);
      const std::int32_t unitEnd = base + matcher_->end(status);
      if (U_FAILURE(status)) break;
      std::size_t start = static_cast<std::size_t>(unitStart);
      std::size_t end = static_cast<std::size_t>(unitEnd);
      // The match's bytes, where they follow from its units.
      std::optional<std::pair<std::size_t, std::size_t>> bytes;
      if (oneUnitPerCharacter) {
        bytes.emplace(start, end);
      } else if (pointsAreCharacters()) {
        std::size_t firstByte = 0;
        std::size_t endByte = 0;
        std::tie(start, firstByte) = pointsBefore(unitStart);
        std::tie(end, endByte) = pointsBefore(unitEnd);
        bytes.emplace(firstByte, endByte);
      } else {
        // Bounds widen to whole characters: the start back, the end forward.
        const std::vector<std::int32_t>& bounds = boundaries();
        const auto startAt = std::upper_bound(bounds.begin(), bounds.end(), unitStart) - 1;
        const auto endAt = std::lower_bound(bounds.begin(), bounds.end(), unitEnd);
        if (unitStart == unitEnd && *startAt != unitStart) continue;  // empty, inside one character
        start = static_cast<std::size_t>(startAt - bounds.begin());
        end = static_cast<std::size_t>(endAt - bounds.begin());
      }
      // A match inside a character already taken adds nothing; nor does an
      // empty one at a barrier, where the stretch before ended with one.
      if (!matches.empty() && start < matches.back().end) continue;
      if (stretch > 0 && start == end && !matches.empty() && matches.back().start == start &&
          matches.back().end == end) {
        continue;
      }
      std::string replacement = expandReplacementTemplate(with_, groupCount, [&](std::int32_t n) {
        UErrorCode groupStatus = U_ZERO_ERROR;
        const std::int32_t engineFrom = matcher_->start(n, groupStatus);
        if (U_FAILURE(groupStatus) || engineFrom < 0) return std::string();
        const std::int32_t from = base + engineFrom;
        const std::int32_t to = base + matcher_->end(n, groupStatus);
        if (U_FAILURE(groupStatus) || from < 0 || to < from) return std::string();
        // One unit per byte: the group's units are the bytes at the same place.
        if (oneUnitPerCharacter) {
          return std::string(text.text().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
        }
        // Well-formed text: the group's bytes are counted on from the match's
        // first byte (a group in a look-behind may stand before it).
        if (bytes && from >= unitStart) {
          const std::size_t first = utf8LengthOf(unitAt + unitStart, from - unitStart) + bytes->first;
          const std::size_t size = utf8LengthOf(unitAt + from, to - from);
          return std::string(text.text().substr(first, size));
        }
        return utf8(units.tempSubStringBetween(from, to));
      });
      if (bytes) {
        matches.push_back({start, end, std::move(replacement), bytes->first, bytes->second});
      } else {
        matches.push_back({start, end, std::move(replacement)});
        setBytes(text, matches.back());
      }
    }
    if (U_FAILURE(status) || stretch == stretchEnds.size()) break;
    const std::int32_t from = stretchEnds[stretch++];
    base = searchStretch(*matcher_, stretchText, unitAt, from,
                         stretch < stretchEnds.size() ? stretchEnds[stretch] : units.length(), status);
  }
  utext_close(&stretchText);
  // The pattern compiled: the engine stopped it, at its time limit or (far
  // more rarely) at its backtracking stack's.
  if (status == U_REGEX_TIME_OUT) throw ReplaceError::patternTimedOut(find_);
  if (U_FAILURE(status)) throw ReplaceError::invalidRegex(find_);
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
