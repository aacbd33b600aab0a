#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "tessaro/text/ReplaceOptions.h"


namespace tessaro {

// The text of several pieces (runs, text elements) read as one, counted in
// user-perceived characters. Each piece is segmented on its own, so a
// character never spans two pieces and every character has one place.
// Segmenting waits until a character is asked for: a text searched without
// a hit is never segmented. Between two bytes a barrier may stand (a tab, a
// break, a picture: what shows between the texts but is not text): no match
// spans one, and a pattern sees each stretch between barriers as a text of
// its own; a barrier takes no character. What searches work out about the
// text (its segmenting, its lower-cased copy, whether its bytes are its
// keys) is kept, so a text held between searches is worked out once; the
// text is not thread-safe, even when const.
class FlatText {
 public:
  // Where one character stands: its piece, its index among the piece's
  // characters, and its first byte within the piece's text.
  struct Position {
    std::size_t piece = 0;
    std::size_t offset = 0;
    std::size_t byte = 0;

    friend bool operator==(const Position&, const Position&) = default;
  };

  FlatText() = default;
  // One text as piece 0, taken over without a copy.
  explicit FlatText(std::string whole);
  // The same with barriers before those bytes (ascending, above 0, at most
  // its size).
  FlatText(std::string whole, std::vector<std::size_t> barriers);

  // Appends a piece's text; an empty text adds no character. Pieces are
  // appended in ascending order; the last piece appended again goes on
  // (its characters segmented as one text).
  void append(std::size_t piece, std::string_view pieceText);
  // A barrier at the end of the text as appended so far; none at its start
  // (nothing stands before it to keep apart) and one for several in a row.
  void addBarrier() { addBarrierAt(text_.size()); }
  // A barrier before byte `at` of the text appended so far, at or after the
  // last barrier added.
  void addBarrierAt(std::size_t at) {
    if (at > 0 && at <= text_.size() && (barriers_.empty() || barriers_.back() < at)) barriers_.push_back(at);
  }
  // The byte offsets in text() where barriers stand, ascending; one may
  // stand at the end of the text (where it keeps nothing apart).
  const std::vector<std::size_t>& barriers() const noexcept { return barriers_; }
  // True when the bytes [from, to) hold a barrier between two of them.
  bool barrierWithin(std::size_t from, std::size_t to) const;
  // The same text with the same barriers.
  bool sameAs(const FlatText& other) const { return sameAs(other.text_, other.barriers_); }
  bool sameAs(std::string_view text, const std::vector<std::size_t>& barriers) const {
    return text_ == text && barriers_ == barriers;
  }
  // Empty again, keeping its room for the next text.
  void clear();

  // Where a byte of text() lies: the piece holding it and the byte's offset
  // in that piece's text; the end of the text (and any byte past it) is the
  // end of the last piece. {0, 0} for an empty text.
  struct PiecePlace {
    std::size_t piece = 0;
    std::size_t byte = 0;
  };
  PiecePlace placeOfByte(std::size_t byte) const;

  // The pieces' texts joined.
  const std::string& text() const noexcept { return text_; }
  bool empty() const noexcept { return text_.empty(); }
  // One entry per character, in order.
  const std::vector<Position>& map() const;
  // Byte offset in text() of each character boundary: map().size() + 1 entries.
  const std::vector<std::size_t>& bounds() const;
  // Counted without segmenting when code points are characters.
  std::size_t characterCount() const;
  // The piece that holds the character (map()[character].piece), found
  // without segmenting when code points are characters.
  std::size_t pieceOfCharacter(std::size_t character) const;
  // The bytes of characters [from, to).
  std::string_view characters(std::size_t from, std::size_t to) const;
  // The piece's text as appended; empty for a piece never appended.
  std::string_view pieceText(std::size_t piece) const;
  bool pieceHasText(std::size_t piece) const { return !pieceText(piece).empty(); }
  // Each appended piece's text, in order.
  std::vector<std::string_view> pieceTexts() const;
  // True when every character is one ASCII byte (no byte above 0x7F, no
  // carriage return, which joins a line feed): character i is byte i.
  bool isOneBytePerCharacter() const;
  // The text with its ASCII letters lower-cased and every other byte as it is.
  const std::string& asciiLowered() const;
  // True when every code point is a character of its own (no carriage
  // return, nothing that joins a neighbour, well-formed): then character i
  // starts at the i-th code point, and no segmenting is needed.
  bool codePointsAreCharacters() const;

  // Marks the text as met by the walk numbered `walk` (any number but 0);
  // false when that walk met it before, as it does a text held in two
  // places. For a walk that hands its texts to several threads, which must
  // not work out the same text at once; threads may mark side by side.
  bool markMet(std::uint64_t walk) const noexcept {
    return metBy_.walk.exchange(walk, std::memory_order_relaxed) != walk;
  }

 private:
  struct Piece {
    std::size_t piece;
    std::size_t begin;
    std::size_t end;
  };
  void segment() const;
  void forgetWhatWasWorkedOut();

  // Kept for TextMatcher: whether the text is its own key in each of its
  // key kinds (0 not asked yet, 1 yes, 2 no).
  friend class TextMatcher;
  mutable std::array<std::uint8_t, 3> bytesAreKeys_{};

  std::string text_;
  std::vector<Piece> pieces_;  // ascending by piece
  std::vector<std::size_t> barriers_;
  mutable bool segmented_ = false;
  mutable std::optional<bool> codePointsAreCharacters_;
  // Where the last characters() call ended (character, byte), so that calls
  // in text order walk the text once.
  mutable std::size_t walkedCharacters_ = 0;
  mutable std::size_t walkedBytes_ = 0;
  // The same for pieceOfCharacter(), which runs beside characters().
  mutable std::size_t pieceWalkCharacters_ = 0;
  mutable std::size_t pieceWalkBytes_ = 0;
  mutable std::optional<std::size_t> codePointCount_;
  mutable std::optional<bool> oneBytePerCharacter_;
  mutable std::optional<std::string> asciiLowered_;
  // Text that is not its own key, keyed by a literal search of each key
  // kind: every character's key one after another, and where each begins
  // (one entry per character and one for the end). Kept, as the rest, for
  // the next search of the same text.
  struct Keyed {
    std::string keys;
    // Four bytes an entry while the keys are shorter than 4 GiB, eight past it.
    std::vector<std::uint32_t> bounds;
    std::vector<std::size_t> longBounds;
    std::optional<std::size_t> characterAt(std::size_t keyOffset) const;
  };
  mutable std::array<std::shared_ptr<const Keyed>, 3> keyed_{};
  mutable std::vector<Position> map_;
  mutable std::vector<std::size_t> bounds_;
  // The last walk that met the text; not part of its value, never copied.
  struct MetBy {
    std::atomic<std::uint64_t> walk{0};
    MetBy() = default;
    MetBy(const MetBy&) noexcept {}
    MetBy& operator=(const MetBy&) noexcept { return *this; }
  };
  mutable MetBy metBy_;
};

// One match: characters [start, end) of a flat text and what replaces them.
struct TextMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string replacement;
  // The same characters as bytes [firstByte, endByte) of the text searched.
  std::size_t firstByte = 0;
  std::size_t endByte = 0;

  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// How long a client's pattern may run for one search, in the regular
// expression engine's steps (roughly milliseconds).
inline constexpr std::int32_t kReplacePatternTimeLimit = 1000;

// One find-and-replace request, used over any number of texts.
//
// Literal search folds case by Unicode case folding (no locale) unless
// `matchCase`, treats canonically equivalent text (precomposed or
// decomposed) as equal, and matches whole characters only; hits do not
// overlap ("aa" occurs once in "aaa"), and the replacement is taken as it is.
//
// A regular expression is ICU's, case-insensitive unless `matchCase`; its
// matches (zero-length ones too) are taken in one pass, each bound widened to
// whole characters (an empty match inside a character is no match), and the
// replacement is the template expanded for each match. The pattern is
// compiled on the first search of a text that has characters, so a request
// that never meets text never reports a bad pattern; it runs under
// `timeLimit`. ReplaceError::invalidRegex (carrying `find` as given) when it
// does not compile, ReplaceError::patternTimedOut when it runs out of time.
class TextMatcher {
 public:
  TextMatcher(std::string_view find, std::string_view with, const ReplaceOptions& options,
              std::int32_t timeLimit = kReplacePatternTimeLimit);
  // A literal search (nothing to replace with) that, unless `matchCase`,
  // compares text lower-cased with the root locale instead of case-folded,
  // the search text and the searched text alike character by character, so
  // that a character's place in the lower-cased text is its place in the
  // text as written.
  struct LowerCased {};
  TextMatcher(std::string_view find, bool matchCase, LowerCased);
  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // True when nothing can match (an empty search text).
  bool findsNothing() const noexcept { return find_.empty(); }

  // The matches in the text, in order, not overlapping.
  std::vector<TextMatch> findAll(const FlatText& text);

  // False only when findAll finds nothing in a text made of this one piece
  // or of pieces whose texts joined are this one: a quick look at its bytes,
  // without segmenting or converting them. A pattern compiles here as in
  // findAll, so a bad one is reported where there is text.
  bool mayMatchIn(std::string_view text);

  // Works out the pattern (or search text) now rather than at the first
  // text; false, with nothing thrown, when the pattern does not compile (a
  // search then reports it where it meets text).
  bool prepare();
  // A matcher for the same request, to search on another thread beside this
  // one: what this one has worked out about the pattern is taken over
  // (the compiled pattern is shared; the engine's matcher is its own).
  // Call prepare() first; each matcher is used by one thread at a time.
  std::unique_ptr<TextMatcher> sibling() const;

 private:
  std::vector<TextMatch> findLiteral(const FlatText& text);
  std::vector<TextMatch> findPattern(const FlatText& text);
  std::string_view characterKey(std::string_view character);
  const FlatText::Keyed& keyedText(const FlatText& text);
  bool keepsItsKey(UChar32 c) const;
  bool keepsTheKey(UChar32 c);
  bool keysAreTheBytes(const FlatText& text);
  bool keysAreTheBytes(std::string_view text);
  // Which of FlatText's kept answers about keys applies to this matcher.
  std::size_t keyKind() const noexcept { return options_.matchCase ? 0 : lowerCased_ ? 1 : 2; }

  std::string find_;
  std::string with_;
  ReplaceOptions options_;
  bool lowerCased_ = false;
  std::int32_t timeLimit_;
  std::string needleKey_;
  bool needleReady_ = false;
  std::unordered_map<std::string, std::string> keys_;  // non-ASCII characters met so far
  // Whether each code point of the Basic Multilingual Plane met so far keeps
  // its key (0 not asked yet, 1 yes, 2 no): texts repeat their letters.
  std::vector<std::uint8_t> keepsKey_;
  const icu::Normalizer2* nfc_ = nullptr;  // owned by ICU
  // What every match holds, read from the pattern as it compiles: groups of
  // texts of which a match holds one (ASCII lower-cased when case is
  // folded), and the characters a match begins with (closed over case when
  // case is folded). A text that cannot hold a match is passed over without
  // converting it for the engine.
  std::vector<std::vector<std::string>> neededTexts_;
  std::optional<icu::UnicodeSet> firstCharacters_;
  // Characters side by side that every match holds, all of one set (only
  // when case is matched): a text without such a run is passed over too.
  std::optional<icu::UnicodeSet> runCharacters_;
  std::int64_t runLength_ = 0;
  std::array<bool, 0x80> asciiInRun_{};
  bool holdsRun(std::string_view bytes) const;
  template <typename Lowered>
  bool mayMatchPattern(std::string_view bytes, Lowered&& lowered) const;
  // The bytes mayMatchIn last let through, so that findAll over the same
  // bytes does not look at them again.
  const char* passedText_ = nullptr;
  std::size_t passedSize_ = 0;
  void prepareNeedle();
  void preparePattern();
  std::string lowered_;  // room for mayMatchIn
  // The text searched, in UTF-16; kept from text to text for its room.
  icu::UnicodeString units_;
  std::shared_ptr<const icu::RegexPattern> pattern_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

// Expands a replacement template: "$" and a group number stands for that
// group's text (0 the whole match; as many digits as still name a group, so
// with two groups "$12" is group 1 and a "2"; a number naming no group gives
// nothing); a backslash makes the next character literal ("\$" is a dollar
// sign); a "$" before anything but a digit, and a backslash at the end, are
// themselves. `group(n)` is only asked for 0 <= n <= groupCount.
std::string expandReplacementTemplate(std::string_view pattern, std::int32_t groupCount,
                                      const std::function<std::string(std::int32_t)>& group);

// A matcher for each of `count` stretches searched side by side: `first`
// (prepared) for stretch 0, its siblings for the others.
class SiblingMatchers {
 public:
  SiblingMatchers(TextMatcher& first, std::size_t count) : first_(first) {
    for (std::size_t k = 1; k < count; ++k) others_.push_back(first.sibling());
  }
  TextMatcher& operator()(std::size_t k) { return k == 0 ? first_ : *others_[k - 1]; }

 private:
  TextMatcher& first_;
  std::vector<std::unique_ptr<TextMatcher>> others_;
};

}  // namespace tessaro
