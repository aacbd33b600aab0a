#include "tessaro/text/PatternLiterals.h"

#include <unicode/utf8.h>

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

 private:
  enum class Atom { literal, other, group };

  bool more() const { return at_ < p_.size(); }
  char32_t peek(std::size_t ahead = 0) const { return at_ + ahead < p_.size() ? p_[at_ + ahead] : U'\0'; }

  // Reads up to an unmatched ")" or the end. Runs of literals go to `found`;
  // `alternation` tells whether a "|" stands at this level.
  void sequence(int depth, std::vector<std::string>& found, bool& alternation) {
    std::string run;
    auto endRun = [&] {
      if (!run.empty()) found.push_back(std::move(run));
      run.clear();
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
        continue;
      }
      char32_t literal = 0;
      std::vector<std::string> inner;
      bool innerCounts = false;
      const Atom atom = readAtom(depth, literal, inner, innerCounts);
      if (unsure_) break;
      const std::optional<bool> required = readQuantifier();
      if (unsure_) break;
      switch (atom) {
        case Atom::literal:
          if (!required || *required) appendUtf8(run, literal);
          if (required) endRun();  // repeated or optional: what follows is not next to it
          break;
        case Atom::other:
          endRun();
          break;
        case Atom::group:
          endRun();
          if (innerCounts && (!required || *required)) {
            for (std::string& text : inner) found.push_back(std::move(text));
          }
          break;
      }
    }
    endRun();
  }

  Atom readAtom(int depth, char32_t& literal, std::vector<std::string>& inner, bool& innerCounts) {
    const char32_t c = peek();
    switch (c) {
      case '(':
        return readGroup(depth, inner, innerCounts);
      case '[':
        skipSet();
        return Atom::other;
      case '\\':
        return readEscape(literal);
      case '.':
      case '^':
      case '$':
        ++at_;
        return Atom::other;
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

  Atom readGroup(int depth, std::vector<std::string>& inner, bool& innerCounts) {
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
    bool alternation = false;
    sequence(depth + 1, inner, alternation);
    if (unsure_ || peek() != ')') {
      unsure_ = true;
      return Atom::other;
    }
    ++at_;  // )
    innerCounts = !lookAround && !alternation;
    return Atom::group;
  }

  // A set: "[" up to its "]", passing over escaped characters. A nested set,
  // or a "]" right at the start, is not read.
  void skipSet() {
    ++at_;  // [
    if (peek() == '^') ++at_;
    if (peek() == ']') {
      unsure_ = true;
      return;
    }
    while (more()) {
      const char32_t c = peek();
      if (c == '[') break;
      if (c == ']') {
        ++at_;
        return;
      }
      at_ += c == '\\' ? 2 : 1;
    }
    unsure_ = true;
  }

  Atom readEscape(char32_t& literal) {
    ++at_;  // backslash
    if (!more()) {
      unsure_ = true;
      return Atom::other;
    }
    const char32_t c = peek();
    if (isAsciiDigit(c)) {  // a back reference
      while (isAsciiDigit(peek())) ++at_;
      return Atom::other;
    }
    if (isAsciiLetter(c)) {
      static constexpr std::u32string_view kPlain = U"wWsSdDbBAzZGXRhHvVtnrfea";
      if (kPlain.find(c) == std::u32string_view::npos) {
        unsure_ = true;  // \Q, \x, \u, \p, \N, \k, \c ...: not read
        return Atom::other;
      }
      ++at_;
      return Atom::other;
    }
    ++at_;
    literal = c;
    return Atom::literal;
  }

  // A quantifier after an atom: nothing when there is none, else whether
  // it asks for the atom at least once.
  std::optional<bool> readQuantifier() {
    const char32_t c = peek();
    bool atLeastOnce = false;
    if (c == '*' || c == '?') {
      ++at_;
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
      for (; isAsciiDigit(peek()); ++at_) {
        if (peek() != '0') positive = true;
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

std::vector<std::string> requiredLiterals(std::string_view pattern) {
  std::u32string points;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pattern.data());
  const auto length = static_cast<std::int64_t>(pattern.size());
  for (std::int64_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || c == 0xFFFD) return {};
    points.push_back(static_cast<char32_t>(c));
  }
  return Reader(std::move(points)).top();
}

}  // namespace tessaro
