/*
 * Turns LaTeX math text into a list of math components by recursive descent over one cursor, i_.
 * parseAll loops over parseAtomWithScripts, which reads a base through parseBaseAtom (a brace
 * group, a macro or a plain run) and then attaches its scripts; groups, macros and script
 * arguments call back into the same methods. When no atom is found, only spaces have been passed,
 * and the caller decides whether to skip, stop or throw. Bracketed parts go to a nested dispatcher
 * that shares the input and starts at the outer depth.
 */
#include "sumerel/MacroDispatcher.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <utility>

#include "sumerel/LaTeXParseError.h"
#include "sumerel/TokenDictionary.h"
#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"

namespace sumerel {

using tessaro::MathComponent;
using tessaro::MathList;
using tessaro::MathRun;

namespace {

constexpr int kMaxNesting = 256;

MathRun plainRun(std::string_view text) { return MathRun{.text = std::string(text)}; }

bool isPlainRun(const MathComponent& component) {
  const MathRun* run = component.as<MathRun>();
  return run && !run->style;
}

}  // namespace

// One more level open while it lives; refuses the level past the limit.
class MacroDispatcher::Nesting {
 public:
  explicit Nesting(MacroDispatcher& dispatcher) : dispatcher_(dispatcher) {
    // Tested after the increment, so level 256 is accepted and 257 throws. The destructor does not
    // run in that case and the count stays raised, which is harmless because the exception ends
    // the parse.
    if (++dispatcher_.nesting_ > kMaxNesting) {
      throw LaTeXParseError::malformed("nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }
  ~Nesting() { --dispatcher_.nesting_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  MacroDispatcher& dispatcher_;
};

// Splits the repaired text into characters once. The bounds hold one entry more than there are
// characters: "x^2" gives 0, 1, 2, 3 and an end_ of 3.
MacroDispatcher::MacroDispatcher(std::string_view text) {
  auto input = std::make_unique<Input>();
  input->text = tessaro::toValidUtf8(text);
  input->bounds = tessaro::text::characterBoundaries(input->text);
  end_ = input->bounds.size() - 1;
  // Fills with 0, which stays for every character that is not a single ASCII byte.
  input->ascii.resize(end_);
  for (std::size_t k = 0; k < end_; ++k) {
    const unsigned char byte = static_cast<unsigned char>(input->text[input->bounds[k]]);
    if (input->bounds[k + 1] - input->bounds[k] == 1 && byte < 0x80) input->ascii[k] = static_cast<char>(byte);
  }
  // Taken before the move; the Input keeps its heap address when own_ takes it over.
  input_ = input.get();
  own_ = std::move(input);
}

// own_ stays null here, so the dispatcher that holds the input must outlive this one.
MacroDispatcher::MacroDispatcher(const MacroDispatcher& outer, std::size_t begin, std::size_t end)
    : input_(outer.input_), end_(end), i_(begin), nesting_(outer.nesting_) {}

std::string_view MacroDispatcher::charAt(std::size_t at) const noexcept {
  if (at >= end_) return {};
  return slice(at, at + 1);
}

// `c` must be a nonzero ASCII character, as 0 marks all others. A "{" carrying a combining mark
// has entry 0 and is read as plain text, not as a brace.
bool MacroDispatcher::at(char c) const noexcept { return i_ < end_ && input_->ascii[i_] == c; }

bool MacroDispatcher::isLetter(std::size_t at) const {
  const std::string_view c = charAt(at);
  if (c.empty()) return false;
  // A character is a letter when its first scalar is (a base letter with
  // combining marks is still a letter).
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.data());
  std::int32_t offset = 0;
  UChar32 scalar;
  // Needs at least one byte, which the empty test above ensures, and sets a negative scalar for
  // ill-formed bytes.
  U8_NEXT(bytes, offset, static_cast<std::int32_t>(c.size()), scalar);
  return scalar >= 0 && u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC);
}

bool MacroDispatcher::lookingAt(std::string_view ascii) const noexcept {
  // An unsigned subtraction: the cursor must not be past end_ here.
  if (end_ - i_ < ascii.size()) return false;
  for (std::size_t k = 0; k < ascii.size(); ++k) {
    if (input_->ascii[i_ + k] != ascii[k]) return false;
  }
  return true;
}

// `to` may equal the number of characters, because the last bound is the text's size.
std::string_view MacroDispatcher::slice(std::size_t from, std::size_t to) const noexcept {
  const std::vector<std::size_t>& bounds = input_->bounds;
  return std::string_view(input_->text).substr(bounds[from], bounds[to] - bounds[from]);
}

// Passes U+0020 only; tabs and line feeds stay in the text and end up in plain runs.
void MacroDispatcher::skipSpaces() noexcept {
  while (at(' ')) ++i_;
}

MathList MacroDispatcher::parseAll() {
  MathList list;
  // Without the step in the else branch a stray "}" would hold this loop forever. After trailing
  // spaces that step lands one past end_, which atEnd still counts as the end.
  while (!atEnd()) {
    if (auto atom = parseAtomWithScripts()) {
      list.push_back(std::move(*atom));
    } else {
      ++i_;  // a stray "}", "_" or "^", or trailing spaces
    }
  }
  return coalesceRuns(std::move(list));
}

void MacroDispatcher::parseScripts(std::optional<MathList>& sub, std::optional<MathList>& sup) {
  while (true) {
    skipSpaces();
    if (atEnd()) return;
    // A second script of the same kind ends the loop. In "x_1_2" the 1 becomes the subscript and
    // the cursor stays on the second "_": parseAll skips it and reads "2" as a new run, while
    // inside braces it leads to the "unterminated braces" error.
    if (at('_') && !sub) {
      ++i_;
      sub = parseScriptArgument();
    } else if (at('^') && !sup) {
      ++i_;
      sup = parseScriptArgument();
    } else {
      return;
    }
  }
}

std::optional<MathComponent> MacroDispatcher::parseAtomWithScripts() {
  std::optional<MathComponent> atom = parseBaseAtom();
  if (!atom) return std::nullopt;
  std::optional<MathList> sub;
  std::optional<MathList> sup;
  parseScripts(sub, sup);
  // An empty script still counts: "x^{}" gives a script component with an empty sup.
  if (!sub && !sup) return atom;
  return tessaro::MathSubSuperScript{.base = {std::move(*atom)}, .sub = std::move(sub), .sup = std::move(sup)};
}

std::optional<MathComponent> MacroDispatcher::parseBaseAtom() {
  // Held until this method returns, so it covers the groups and macros read below; atoms that
  // merely follow each other do not add up.
  Nesting level(*this);
  skipSpaces();
  if (atEnd() || at('}') || at('_') || at('^')) return std::nullopt;
  if (at('{')) {
    MathList group = parseBracedGroup();
    // A group of one component is unwrapped, so "{ab}" is just the run "ab". An empty or longer
    // group is wrapped so that scripts after it apply to the whole.
    if (group.size() == 1) return std::move(group.front());
    return tessaro::MathDelimiter{.elements = {std::move(group)}};
  }
  if (at('\\')) return parseMacro();
  return parsePlainRun();
}

// The caller has ruled out the end and the special characters, so at least one character is taken.
// Spaces inside the run are kept, and a script that follows applies to the whole run: "ab^2" has
// the base "ab".
MathComponent MacroDispatcher::parsePlainRun() {
  const std::size_t start = i_;
  while (!atEnd() && !at('\\') && !at('{') && !at('}') && !at('_') && !at('^')) ++i_;
  return plainRun(slice(start, i_));
}

MathList MacroDispatcher::parseScriptArgument() {
  Nesting level(*this);
  if (atEnd()) throw LaTeXParseError::malformed("expected argument after script operator");
  if (at('{')) return parseBracedGroup();
  if (at('\\')) return {*parseBaseAtom()};  // a macro always gives an atom
  // Without braces the argument is one character: "x^23" takes the 2 and leaves "3" for the next
  // atom.
  ++i_;
  return {plainRun(charAt(i_ - 1))};
}

MathList MacroDispatcher::parseBracedGroup() {
  ++i_;  // "{"
  MathList list;
  while (!atEnd() && !at('}')) {
    auto atom = parseAtomWithScripts();
    // No atom is no error in itself: in "{ }" the spaces are passed, the cursor is on "}" and the
    // group is empty.
    if (!atom) break;
    list.push_back(std::move(*atom));
  }
  if (!at('}')) throw LaTeXParseError::malformed("unterminated braces");
  ++i_;
  return coalesceRuns(std::move(list));
}

// Spaces may stand before the brace, but a bare argument is refused: "\frac12" throws.
MathList MacroDispatcher::requiredGroup(std::string_view command) {
  skipSpaces();
  if (!at('{')) throw LaTeXParseError::malformed("expected '{' after " + std::string(command));
  return parseBracedGroup();
}

MathComponent MacroDispatcher::parseMacro() {
  ++i_;  // the backslash
  // Letters are taken greedily, so "\alphax" is one unknown name and not \alpha followed by "x". A
  // backslash at the very end gives the name "\" and is reported as unrecognized.
  if (atEnd() || isLetter(i_)) {
    const std::size_t start = i_;
    while (!atEnd() && isLetter(i_)) ++i_;
    return parseLetterCommand("\\" + std::string(slice(start, i_)));
  }
  // A command that starts with a non-letter is that one character long and is looked up among the
  // operators alone, as with "\,".
  const std::string name = "\\" + std::string(current());
  ++i_;
  const auto& operators = TokenDictionary::operators();
  if (auto it = operators.find(name); it != operators.end()) return plainRun(it->second);
  throw LaTeXParseError::unrecognizedToken(name);
}

MathComponent MacroDispatcher::parseLetterCommand(const std::string& name) {
  if (name == "\\frac") {
    MathList numerator = requiredGroup(name);
    MathList denominator = requiredGroup(name);
    return tessaro::MathFraction{.numerator = std::move(numerator), .denominator = std::move(denominator)};
  }
  if (name == "\\sqrt") {
    skipSpaces();
    std::optional<MathList> degree;
    // sliceBalanced moves the cursor past the "]" first, so the radicand is read from there
    // whatever the degree holds.
    if (at('[')) degree = parseNested(sliceBalanced('[', ']'));
    MathList radicand = requiredGroup(name);
    return tessaro::MathRadical{.radicand = std::move(radicand), .degree = std::move(degree)};
  }
  if (name == "\\left") return parseDelimitedExpression();
  if (name == "\\right") throw LaTeXParseError::malformed("unmatched \\right");
  if (name == "\\text") {
    // The content is copied raw, with commands in it left unread; the style keeps coalesceRuns
    // from merging it with its neighbours.
    return MathRun{.text = parseRequiredBracedGroupAsString(name), .style = tessaro::MathStyle::plain};
  }
  if (auto it = TokenDictionary::accents().find(name); it != TokenDictionary::accents().end()) {
    return tessaro::MathAccent{.base = requiredGroup(name), .accentChar = std::string(it->second)};
  }
  // Asked before all(), which holds the same signs and would turn \sum into a plain run without an
  // operand.
  if (auto op = TokenDictionary::naryOperator(name)) return parseNary(*op);
  if (auto it = TokenDictionary::limitOps().find(name); it != TokenDictionary::limitOps().end()) {
    skipSpaces();
    // Stays empty without a "_" and also after "_{}"; both give the plain word.
    MathList limit;
    if (at('_')) {
      ++i_;
      limit = parseScriptArgument();
    }
    // A "^" after it is left to the caller's scripts.
    if (limit.empty()) return plainRun(it->second);
    return tessaro::MathLimit{
        .position = tessaro::MathLimit::Position::lower, .base = {plainRun(it->second)}, .limit = std::move(limit)};
  }
  if (TokenDictionary::functionNames().contains(name)) return parseFunction(std::string_view(name).substr(1));
  if (auto it = TokenDictionary::all().find(name); it != TokenDictionary::all().end()) return plainRun(it->second);
  throw LaTeXParseError::unrecognizedToken(name);
}

// Counts only the two given characters, so braces do not hide a bracket. For "(a(b)c)" from index
// 0 the depth goes 1, 2, 1 and the result is [1, 6), with the cursor left at 7.
std::pair<std::size_t, std::size_t> MacroDispatcher::sliceBalanced(char open, char close) {
  ++i_;  // the open character
  const std::size_t start = i_;
  const char* ascii = input_->ascii.data();
  std::size_t depth = 1;
  for (; i_ < end_; ++i_) {
    if (ascii[i_] == open) {
      ++depth;
    } else if (ascii[i_] == close) {
      // The pair gets the close character's index as its exclusive end, and the increment then
      // steps over it.
      if (depth == 1) return {start, i_++};
      --depth;
    }
  }
  throw LaTeXParseError::malformed(std::string("unterminated '") + open + "' (missing matching '" + close + "')");
}

// Inner braces must balance and are kept in the result: "{a{b}c}" gives "a{b}c".
std::string MacroDispatcher::parseRequiredBracedGroupAsString(std::string_view command) {
  skipSpaces();
  if (!at('{')) throw LaTeXParseError::malformed("expected '{' after " + std::string(command));
  ++i_;
  const std::size_t start = i_;
  std::size_t depth = 1;
  for (; !atEnd(); ++i_) {
    if (at('{')) {
      ++depth;
    } else if (at('}') && --depth == 0) {
      std::string copied(slice(start, i_));
      ++i_;
      return copied;
    }
  }
  throw LaTeXParseError::malformed("unterminated braces after " + std::string(command));
}

MathComponent MacroDispatcher::parseDelimitedExpression() {
  skipSpaces();
  std::string open = readDelimiter();
  MathList content = parseUntilLeftRight();
  // Six is the length of "\right". This test only selects the message, since lookingAt also fails
  // on too short a rest.
  if (end_ - i_ < 6) throw LaTeXParseError::malformed("missing \\right after \\left" + open);
  if (!lookingAt("\\right")) throw LaTeXParseError::malformed("expected \\right after \\left" + open + " content");
  i_ += 6;
  std::string close = readDelimiter();  // no spaces skipped before it
  return tessaro::MathDelimiter{
      .open = std::move(open), .close = std::move(close), .elements = {std::move(content)}};
}

// Looks for "\right" before each atom, because parseLetterCommand throws on one it meets. An inner
// \left is read as an atom and takes its own \right. The loop also stops at the end or at a stray
// "}", "_" or "^", which the caller then reports.
MathList MacroDispatcher::parseUntilLeftRight() {
  MathList list;
  while (true) {
    skipSpaces();
    if (lookingAt("\\right")) break;
    auto atom = parseAtomWithScripts();
    if (!atom) break;
    list.push_back(std::move(*atom));
  }
  return coalesceRuns(std::move(list));
}

std::string MacroDispatcher::readDelimiter() {
  if (atEnd()) throw LaTeXParseError::malformed("expected delimiter character");
  const std::string_view c = current();
  ++i_;
  // A "." stands for no delimiter and gives an empty string.
  if (c != "\\") return c == "." ? std::string() : std::string(c);
  if (atEnd()) throw LaTeXParseError::malformed("incomplete escaped delimiter");
  const std::string_view next = current();
  if (next == "|" || next == "{" || next == "}") {
    ++i_;
    return next == "|" ? "\u2016" : std::string(next);
  }
  if (isLetter(i_)) {
    const std::size_t start = i_;
    while (!atEnd() && isLetter(i_)) ++i_;
    const std::string name = "\\" + std::string(slice(start, i_));
    static const TokenDictionary::Table named{
        {"\\langle", "\u27E8"}, {"\\rangle", "\u27E9"}, {"\\lceil", "\u2308"},
        {"\\rceil", "\u2309"},  {"\\lfloor", "\u230A"}, {"\\rfloor", "\u230B"},
    };
    if (auto it = named.find(name); it != named.end()) return std::string(it->second);
    throw LaTeXParseError::unrecognizedToken(name);
  }
  throw LaTeXParseError::malformed("unrecognized escaped delimiter \\" + std::string(next));
}

// The operator's own scripts come first, then one atom with its scripts as the operand:
// "\sum_{i=1}^n x^2" has sub "i=1", sup "n" and base x^2. The operand is read while the operator's
// level is still open, so a chain of \sum counts towards the nesting limit.
MathComponent MacroDispatcher::parseNary(std::string_view opChar) {
  std::optional<MathList> sub;
  std::optional<MathList> sup;
  parseScripts(sub, sup);
  skipSpaces();
  std::optional<MathComponent> operand = parseAtomWithScripts();
  tessaro::MathNary nary{
      .op = tessaro::fromRawValue<tessaro::MathNary::NaryOperator>(opChar).value_or(
          tessaro::MathNary::NaryOperator::sum),
      .sub = std::move(sub),
      .sup = std::move(sup),
      .base = {}};
  // With nothing left to read, the base stays empty and no error is raised.
  if (operand) nary.base.push_back(std::move(*operand));
  return nary;
}

// Only a "(" next, after spaces, makes a function component. "\sin^2(x)" gives the run "sin",
// which the caller raises to 2, and "(x)" follows as ordinary text.
MathComponent MacroDispatcher::parseFunction(std::string_view name) {
  skipSpaces();
  if (!at('(')) return plainRun(name);
  MathList argument = parseNested(sliceBalanced('(', ')'));
  return tessaro::MathFunction{.functionName = {plainRun(name)}, .argument = std::move(argument)};
}

// The outer cursor is already past the range, and the inner dispatcher closes its levels before it
// ends, so nothing has to be copied back.
MathList MacroDispatcher::parseNested(std::pair<std::size_t, std::size_t> range) const {
  return MacroDispatcher(*this, range.first, range.second).parseAll();
}

// Also joins runs that were split by a skipped character: "a}b" at the top level becomes the
// single run "ab".
MathList coalesceRuns(MathList list) {
  MathList merged;
  merged.reserve(list.size());
  for (MathComponent& component : list) {
    if (isPlainRun(component) && !merged.empty() && isPlainRun(merged.back())) {
      merged.back().as<MathRun>()->text += component.as<MathRun>()->text;
    } else {
      merged.push_back(std::move(component));
    }
  }
  return merged;
}

}  // namespace sumerel
