#include "tessaro/text/PatternLiterals.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaro {
namespace {

// Deeper nesting than this is not read: the reading gives up.
constexpr int kDeepestGroup = 64;

bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void appendUtf8(std::string& out, char32_t c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool failed = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), failed);
  if (!failed) out.append(bytes, static_cast<std::size_t>(length));
}

// Sets of characters a pattern's escapes stand for, each at least as wide as
// the engine's own (wider costs only a needless look at a text).
// `escape` is one of 'd', 'w', 's'.
const icu::UnicodeSet& builtSet(char32_t escape) {
  struct Sets {
    icu::UnicodeSet digit, word, space;
    static icu::UnicodeSet make(const char16_t* text) {
      UErrorCode status = U_ZERO_ERROR;
      icu::UnicodeSet set(icu::UnicodeString(text), status);
      if (U_FAILURE(status)) set.set(0, 0x10FFFF);
      set.freeze();
      return set;
    }
    Sets()
        : digit(make(u"[\\p{Nd}]")),
          word(make(u"[\\p{Alphabetic}\\p{L}\\p{M}\\p{N}\\p{Pc}\\u200c\\u200d]")),
          space(make(u"[\\p{White_Space}\\p{Z}\\u0009-\\u000d\\u0085]")) {}
  };
  static const Sets sets;
  if (escape == 'd') return sets.digit;
  if (escape == 'w') return sets.word;
  return sets.space;
}

icu::UnicodeSet everything() { return icu::UnicodeSet(0, 0x10FFFF); }

// The character an escape such as \t stands for; 0 when it stands for none.
char32_t controlEscape(char32_t c) {
  switch (c) {
    case 't': return U'\t';
    case 'n': return U'\n';
    case 'r': return U'\r';
    case 'f': return U'\f';
    case 'e': return U'\x1b';
    case 'a': return U'\a';
    default: return 0;
  }
}

// What a piece of the pattern tells: the texts every match of it holds
// (groups of which one must be held), the characters its match begins with,
// and whether it may match nothing.
struct Shape {
  std::vector<std::vector<std::string>> anyOf;
  icu::UnicodeSet first;
  bool nullable = true;
  // The characters a match of it may take (every character where that is
  // not read), and the fewest it takes.
  icu::UnicodeSet taken;
  std::int64_t fewest = 0;
  // The longest stretch of characters side by side, all of one set, that
  // every match of it holds.
  std::optional<CharacterRun> run;
  // It never matches: a look-around that refuses the empty text stands in it.
  bool impossible = false;
};

// Counts of characters stop growing here: far beyond any paragraph.
constexpr std::int64_t kMostCounted = std::int64_t{1} << 40;

std::int64_t countedProduct(std::int64_t a, std::int64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kMostCounted / b ? kMostCounted : std::min(a * b, kMostCounted);
}

// Keeps the longer of two runs.
void keepLonger(std::optional<CharacterRun>& kept, const std::optional<CharacterRun>& run) {
  if (run && run->length > 0 && (!kept || run->length > kept->length)) kept = run;
}

// The best group of a shape to stand for it among alternatives: the one
// whose shortest text is longest; nothing when it has none.
const std::vector<std::string>* bestGroup(const Shape& shape) {
  const std::vector<std::string>* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& group : shape.anyOf) {
    std::size_t shortest = SIZE_MAX;
    for (const std::string& text : group) shortest = std::min(shortest, text.size());
    if (!best || shortest > bestLength || (shortest == bestLength && group.size() < best->size())) {
      best = &group;
      bestLength = shortest;
    }
  }
  return best;
}

// A recursive reading of the pattern's code points; `unsure_` set anywhere
// throws the whole answer away.
class Reader {
 public:
  explicit Reader(std::u32string pattern) : p_(std::move(pattern)) {}

  std::vector<std::string> top() {
    std::vector<std::string> found;
    bool alternation = false;
    sequence(0, found, alternation);
    if (unsure_ || alternation || at_ != p_.size()) return {};
    return found;
  }

  PatternNeeds needs() {
    std::vector<std::string> found;
    bool alternation = false;
    const Shape shape = sequence(0, found, alternation);
    if (unsure_ || at_ != p_.size()) return {};
    PatternNeeds needs;
    if (shape.impossible) {
      needs.firstCharacters.emplace();  // no match at all: nothing begins one
      return needs;
    }
    needs.anyOf = shape.anyOf;
    if (!shape.nullable && shape.first != everything()) needs.firstCharacters = shape.first;
    if (shape.run && shape.run->length > 1 && shape.run->characters != everything()) needs.run = shape.run;
    return needs;
  }

 private:
  enum class Atom { literal, other, group };

  bool more() const { return at_ < p_.size(); }
  char32_t peek(std::size_t ahead = 0) const { return at_ + ahead < p_.size() ? p_[at_ + ahead] : U'\0'; }

  // Reads up to an unmatched ")" or the end. Runs of literals go to `found`;
  // `alternation` tells whether a "|" stands at this level. The shape of
  // the whole, alternatives joined.
  Shape sequence(int depth, std::vector<std::string>& found, bool& alternation) {
    std::vector<Shape> branches(1);
    std::string run;
    bool prefixNullable = true;  // of the current branch so far
    // The characters side by side since the last piece that may take any
    // character; zero-width pieces take none and keep them side by side.
    CharacterRun chain;
    auto extend = [&](const icu::UnicodeSet& taken, std::int64_t fewest) {
      Shape& branch = branches.back();
      branch.taken.addAll(taken);
      branch.fewest = std::min(branch.fewest + fewest, kMostCounted);
      if (taken == everything()) {
        chain = CharacterRun{};
        return;
      }
      chain.characters.addAll(taken);
      chain.length = std::min(chain.length + fewest, kMostCounted);
      keepLonger(branch.run, chain);
    };
    auto endRun = [&] {
      if (!run.empty()) {
        branches.back().anyOf.push_back({run});
        found.push_back(std::move(run));
      }
      run.clear();
    };
    auto take = [&](const icu::UnicodeSet& first, bool nullable) {
      Shape& branch = branches.back();
      if (prefixNullable) branch.first.addAll(first);
      prefixNullable = prefixNullable && nullable;
      branch.nullable = prefixNullable;
    };
    while (more() && !unsure_) {
      const char32_t c = peek();
      if (c == ')') {
        if (depth == 0) unsure_ = true;
        break;
      }
      if (c == '|') {
        alternation = true;
        ++at_;
        endRun();
        branches.emplace_back();
        prefixNullable = true;
        chain = CharacterRun{};
        continue;
      }
      char32_t literal = 0;
      std::vector<std::string> inner;
      bool innerCounts = false;
      Shape atomShape;
      const Atom atom = readAtom(depth, literal, inner, innerCounts, atomShape);
      if (unsure_) break;
      std::int64_t times = 1;  // the fewest times the atom stands
      const std::optional<bool> required = readQuantifier(times);
      if (unsure_) break;
      const bool optional = required && !*required;
      switch (atom) {
        case Atom::literal: {
          if (!optional) appendUtf8(run, literal);
          if (required) endRun();  // repeated or optional: what follows is not next to it
          const icu::UnicodeSet itself(static_cast<UChar32>(literal), static_cast<UChar32>(literal));
          take(itself, optional);
          extend(itself, times);
          break;
        }
        case Atom::other:
          endRun();
          take(atomShape.first, optional || atomShape.nullable);
          extend(atomShape.taken, countedProduct(atomShape.fewest, times));
          break;
        case Atom::group:
          endRun();
          if (!optional) {
            if (innerCounts) {
              for (std::string& text : inner) found.push_back(std::move(text));
            }
            for (auto& group : atomShape.anyOf) branches.back().anyOf.push_back(std::move(group));
            keepLonger(branches.back().run, atomShape.run);
            if (atomShape.impossible) branches.back().impossible = true;
          }
          take(atomShape.first, optional || atomShape.nullable);
          extend(atomShape.taken, countedProduct(atomShape.fewest, times));
          break;
      }
    }
    endRun();
    if (branches.size() == 1) return std::move(branches.front());
    // One of the branches matches: of the texts, one of each branch's best
    // group is held.
    Shape joined;
    joined.nullable = false;
    joined.impossible = true;
    bool everyBranchNeeds = true;
    std::vector<std::string> either;
    // Of the runs, one of the branches' is held: a run as long as the
    // shortest of them, of all their characters.
    std::optional<CharacterRun> eitherRun;
    bool everyBranchRuns = true;
    for (const Shape& branch : branches) {
      if (branch.impossible) continue;  // never the branch that matches
      if (joined.impossible) {
        joined.fewest = branch.fewest;
        joined.impossible = false;
      }
      joined.fewest = std::min(joined.fewest, branch.fewest);
      joined.taken.addAll(branch.taken);
      if (!branch.run) {
        everyBranchRuns = false;
      } else if (!eitherRun) {
        eitherRun = branch.run;
      } else {
        eitherRun->characters.addAll(branch.run->characters);
        eitherRun->length = std::min(eitherRun->length, branch.run->length);
      }
      joined.first.addAll(branch.first);
      joined.nullable = joined.nullable || branch.nullable;
      const std::vector<std::string>* best = bestGroup(branch);
      if (!best) {
        everyBranchNeeds = false;
        continue;
      }
      either.insert(either.end(), best->begin(), best->end());
    }
    if (joined.impossible) return joined;
    if (everyBranchNeeds) joined.anyOf.push_back(std::move(either));
    if (everyBranchRuns) joined.run = std::move(eitherRun);
    return joined;
  }

  Atom readAtom(int depth, char32_t& literal, std::vector<std::string>& inner, bool& innerCounts, Shape& shape) {
    const char32_t c = peek();
    switch (c) {
      case '(':
        return readGroup(depth, inner, innerCounts, shape);
      case '[':
        shape.first = readSet();
        shape.nullable = false;
        shape.taken = shape.first;
        shape.fewest = 1;
        return Atom::other;
      case '\\':
        return readEscape(literal, shape);
      case '.':
        ++at_;
        shape.first = everything();
        shape.nullable = false;
        shape.taken = everything();
        shape.fewest = 1;
        return Atom::other;
      case '^':
      case '$':
        ++at_;
        return Atom::other;  // no character, may stand anywhere in a branch
      case '*':
      case '+':
      case '?':
      case '{':
      case '}':
      case ']':
        unsure_ = true;
        return Atom::other;
      default:
        ++at_;
        literal = c;
        return Atom::literal;
    }
  }

  Atom readGroup(int depth, std::vector<std::string>& inner, bool& innerCounts, Shape& shape) {
    if (depth + 1 > kDeepestGroup) {
      unsure_ = true;
      return Atom::other;
    }
    ++at_;  // (
    bool lookAround = false;
    if (peek() == '?') {
      const char32_t kind = peek(1);
      if (kind == ':' || kind == '>') {
        at_ += 2;
      } else if (kind == '=' || kind == '!') {
        at_ += 2;
        lookAround = true;
      } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
        at_ += 3;
        lookAround = true;
      } else if (kind == '<' && isAsciiLetter(peek(2))) {
        at_ += 2;
        while (more() && peek() != '>') {
          if (!isAsciiLetter(peek()) && !isAsciiDigit(peek())) {
            unsure_ = true;
            return Atom::other;
          }
          ++at_;
        }
        if (!more()) {
          unsure_ = true;
          return Atom::other;
        }
        ++at_;  // >
      } else {
        unsure_ = true;  // inline flags, comments and the like change what follows
        return Atom::other;
      }
    }
    const std::size_t innerStart = at_;
    bool alternation = false;
    Shape innerShape = sequence(depth + 1, inner, alternation);
    if (unsure_ || peek() != ')') {
      unsure_ = true;
      return Atom::other;
    }
    // "(?!)" and "(?<!)": the empty text always matches, so they never do.
    const bool refusesNothing = lookAround && at_ == innerStart && p_[innerStart - 1] == '!';
    ++at_;  // )
    innerCounts = !lookAround && !alternation;
    // A look-around takes no character: it tells nothing of the first one.
    if (!lookAround) shape = std::move(innerShape);
    shape.impossible = shape.impossible || refusesNothing;
    return Atom::group;
  }

  // A set: "[" up to its "]", passing over escaped characters, and the
  // characters it holds where it is plainly read (characters, ranges of two
  // characters, \d \w \s and \p{...}); any other set is taken as holding
  // every character. A nested set, or a "]" right at the start, is not read.
  icu::UnicodeSet readSet() {
    ++at_;  // [
    icu::UnicodeSet set;
    bool plain = true;
    if (peek() == '^') {
      ++at_;
      plain = false;
    }
    if (peek() == ']') {
      unsure_ = true;
      return everything();
    }
    constexpr char32_t kNone = 0xFFFFFFFF;
    char32_t last = kNone;  // the character just read, which a "-" may join to the next
    while (more()) {
      const char32_t c = peek();
      if (c == '[') break;
      if (c == ']') {
        ++at_;
        return plain ? set : everything();
      }
      if (c == '&') plain = false;
      if (c == '-') {
        const char32_t next = peek(1);
        if (last == kNone || next == ']' || next == '[' || next == '\\' || next == '-' || next == '&' || next < last) {
          plain = false;  // not a range of two characters: not read
          ++at_;
        } else {
          set.add(static_cast<UChar32>(last), static_cast<UChar32>(next));
          at_ += 2;
        }
        last = kNone;
        continue;
      }
      if (c != '\\') {
        set.add(static_cast<UChar32>(c));
        last = c;
        ++at_;
        continue;
      }
      last = kNone;
      const char32_t e = peek(1);
      at_ += 2;
      if (e == 'd' || e == 'w' || e == 's') {
        set.addAll(builtSet(e));
      } else if (e == 'Q') {
        unsure_ = true;  // quoting may hold the set's end
        return everything();
      } else if (e == 'p' && peek() == '{') {
        if (!addProperty(set)) plain = false;
      } else if (const char32_t control = controlEscape(e)) {
        set.add(static_cast<UChar32>(control));
        last = control;
      } else if (!isAsciiLetter(e) && !isAsciiDigit(e) && e != 0) {
        set.add(static_cast<UChar32>(e));
        last = e;
      } else {
        plain = false;
      }
    }
    unsure_ = true;
    return everything();
  }

  // Reads "{name}" after \p into the set; false when ICU does not know it.
  bool addProperty(icu::UnicodeSet& set) {
    std::u32string name;
    ++at_;  // {
    while (more() && peek() != '}' && peek() != ']') name.push_back(p_[at_++]);
    if (peek() != '}') return false;
    ++at_;
    icu::UnicodeString text(u"[\\p{");
    for (char32_t c : name) text.append(static_cast<UChar32>(c));
    text.append(u"}]");
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeSet property(text, status);
    if (U_FAILURE(status)) return false;
    set.addAll(property);
    return true;
  }

  Atom readEscape(char32_t& literal, Shape& shape) {
    ++at_;  // backslash
    if (!more()) {
      unsure_ = true;
      return Atom::other;
    }
    const char32_t c = peek();
    if (isAsciiDigit(c)) {  // a back reference: may match nothing
      while (isAsciiDigit(peek())) ++at_;
      shape.first = everything();
      shape.taken = everything();
      return Atom::other;
    }
    if (isAsciiLetter(c)) {
      static constexpr std::u32string_view kPlain = U"wWsSdDbBAzZGXRhHvVtnrfea";
      if (kPlain.find(c) == std::u32string_view::npos) {
        unsure_ = true;  // \Q, \x, \u, \p, \N, \k, \c ...: not read
        return Atom::other;
      }
      ++at_;
      static constexpr std::u32string_view kZeroWidth = U"bBAzZG";
      if (kZeroWidth.find(c) != std::u32string_view::npos) return Atom::other;
      shape.nullable = false;
      if (c == 'd' || c == 'w' || c == 's') {
        shape.first = builtSet(c);
      } else if (const char32_t control = controlEscape(c)) {
        shape.first = icu::UnicodeSet(static_cast<UChar32>(control), static_cast<UChar32>(control));
      } else {
        shape.first = everything();
      }
      // \X and \R may take more than one character: each of them is in `first`
      // only where that is everything.
      shape.taken = shape.first;
      shape.fewest = 1;
      return Atom::other;
    }
    ++at_;
    literal = c;
    return Atom::literal;
  }

  // A quantifier after an atom: nothing when there is none, else whether
  // it asks for the atom at least once.
  // `times` gets the fewest times it asks for (1 when there is none).
  std::optional<bool> readQuantifier(std::int64_t& times) {
    const char32_t c = peek();
    bool atLeastOnce = false;
    times = 1;
    if (c == '*' || c == '?') {
      ++at_;
      times = 0;
    } else if (c == '+') {
      ++at_;
      atLeastOnce = true;
    } else if (c == '{') {
      ++at_;
      if (!isAsciiDigit(peek())) {
        unsure_ = true;
        return std::nullopt;
      }
      bool positive = false;
      times = 0;
      for (; isAsciiDigit(peek()); ++at_) {
        if (peek() != '0') positive = true;
        times = std::min(times * 10 + static_cast<std::int64_t>(peek() - '0'), kMostCounted);
      }
      if (peek() == ',') {
        ++at_;
        while (isAsciiDigit(peek())) ++at_;
      }
      if (peek() != '}') {
        unsure_ = true;
        return std::nullopt;
      }
      ++at_;
      atLeastOnce = positive;
    } else {
      return std::nullopt;
    }
    if (peek() == '?' || peek() == '+') ++at_;  // lazy or possessive
    return atLeastOnce;
  }

  std::u32string p_;
  std::size_t at_ = 0;
  bool unsure_ = false;
};

}  // namespace

namespace {

// The pattern's code points; nothing when it is ill-formed or holds U+FFFD.
std::optional<std::u32string> codePointsOf(std::string_view pattern) {
  std::u32string points;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pattern.data());
  const auto length = static_cast<std::int64_t>(pattern.size());
  for (std::int64_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || c == 0xFFFD) return std::nullopt;
    points.push_back(static_cast<char32_t>(c));
  }
  return points;
}

}  // namespace

std::vector<std::string> requiredLiterals(std::string_view pattern) {
  std::optional<std::u32string> points = codePointsOf(pattern);
  return points ? Reader(std::move(*points)).top() : std::vector<std::string>{};
}

PatternNeeds patternNeeds(std::string_view pattern) {
  std::optional<std::u32string> points = codePointsOf(pattern);
  return points ? Reader(std::move(*points)).needs() : PatternNeeds{};
}

icu::UnicodeSet charactersFoldingTo(bool (*keep)(const char16_t* folded, std::int32_t length)) {
  icu::UnicodeSet set;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeSet changing(UNICODE_STRING_SIMPLE("[:Changes_When_Casefolded:]"), status);
  if (U_FAILURE(status)) {
    set.add(0, 0x10FFFF);  // not known: any of them may
  } else {
    for (std::int32_t r = 0; r < changing.getRangeCount(); ++r) {
      for (UChar32 c = changing.getRangeStart(r); c <= changing.getRangeEnd(r); ++c) {
        UChar source[2];
        std::int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, c);
        UChar folded[16];
        UErrorCode foldStatus = U_ZERO_ERROR;
        const std::int32_t foldedLength = u_strFoldCase(folded, 16, source, length, U_FOLD_CASE_DEFAULT, &foldStatus);
        if (U_FAILURE(foldStatus) || keep(folded, foldedLength)) set.add(c);
      }
    }
  }
  return set;
}

namespace {

// The characters whose full case folding is more than one character (sharp
// s, ligatures, dotted capital I ...): a case-insensitive match may begin
// with one of them whatever its first character folds to.
const icu::UnicodeSet& foldingIntoSeveral() {
  static const icu::UnicodeSet set = [] {
    icu::UnicodeSet found = charactersFoldingTo(
        [](const char16_t* folded, std::int32_t length) { return u_countChar32(folded, length) > 1; });
    found.freeze();
    return found;
  }();
  return set;
}

}  // namespace

icu::UnicodeSet closedOverCase(icu::UnicodeSet set) {
  set.closeOver(USET_CASE_INSENSITIVE);
  // A string the closing added (what "\u00df" may match: "ss") begins with
  // its first character, in any case.
  icu::UnicodeSet firsts;
  icu::UnicodeSetIterator it(set);
  while (it.nextRange()) {
    if (it.isString()) firsts.add(it.getString().char32At(0));
  }
  firsts.closeOver(USET_CASE_INSENSITIVE);
  set.addAll(firsts);
  set.removeAllStrings();
  set.addAll(foldingIntoSeveral());
  set.freeze();
  return set;
}

}  // namespace tessaro
