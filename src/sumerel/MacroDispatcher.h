#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/math/MathComponent.h"

namespace sumerel {

// A recursive-descent reader of one LaTeX math text, one per parse. The
// cursor walks user-perceived characters (grapheme clusters), so a letter
// with a combining mark is one character of a command name.
//
// Reading nests at most 256 levels deep: every atom and every script
// argument being read opens one more (so "{x}" is two, and 255 braces around
// an atom are the most). Deeper input fails with `malformed` "nesting deeper
// than 256 levels", so no input can exhaust the stack.
class MacroDispatcher {
 public:
  explicit MacroDispatcher(std::string_view text);
  // Dispatchers it creates refer to its input: not copied.
  MacroDispatcher(const MacroDispatcher&) = delete;
  MacroDispatcher& operator=(const MacroDispatcher&) = delete;

  // Every atom of the text; stray "}", "_" and "^" at the top are skipped.
  // Throws LaTeXParseError.
  tessaro::MathList parseAll();

 private:
  class Nesting;

  // A dispatcher for characters [begin, end) of `outer`'s text (the index of
  // \sqrt, a function's argument), reading them as a text of their own, with
  // the depth already open in `outer`. It shares the outer text, so deep
  // nesting never copies it.
  MacroDispatcher(const MacroDispatcher& outer, std::size_t begin, std::size_t end);

  bool atEnd() const noexcept { return i_ >= end_; }
  // The character at `at` (empty past the end).
  std::string_view charAt(std::size_t at) const noexcept;
  std::string_view current() const noexcept { return charAt(i_); }
  // Whether the current character is exactly `c`.
  bool at(char c) const noexcept;
  bool isLetter(std::size_t at) const;
  // Whether the next characters are exactly `ascii`, one byte each.
  bool lookingAt(std::string_view ascii) const noexcept;
  // The text of characters [from, to).
  std::string_view slice(std::size_t from, std::size_t to) const noexcept;
  void skipSpaces() noexcept;

  std::optional<tessaro::MathComponent> parseAtomWithScripts();
  // The scripts after a base: one "_" and one "^", in either order.
  void parseScripts(std::optional<tessaro::MathList>& sub, std::optional<tessaro::MathList>& sup);
  std::optional<tessaro::MathComponent> parseBaseAtom();
  tessaro::MathComponent parsePlainRun();
  tessaro::MathList parseScriptArgument();
  tessaro::MathList parseBracedGroup();
  // The group after a command that requires one.
  tessaro::MathList requiredGroup(std::string_view command);
  tessaro::MathComponent parseMacro();
  tessaro::MathComponent parseLetterCommand(const std::string& name);
  // The characters strictly between the open character at the cursor and
  // the close character that balances it, as [begin, end).
  std::pair<std::size_t, std::size_t> sliceBalanced(char open, char close);
  std::string parseRequiredBracedGroupAsString(std::string_view command);
  tessaro::MathComponent parseDelimitedExpression();
  tessaro::MathList parseUntilLeftRight();
  std::string readDelimiter();
  tessaro::MathComponent parseNary(std::string_view opChar);
  tessaro::MathComponent parseFunction(std::string_view name);
  // Reads characters [range.first, range.second) with a new dispatcher.
  tessaro::MathList parseNested(std::pair<std::size_t, std::size_t> range) const;

  // The whole input, held by the outermost dispatcher and shared by those it
  // creates.
  struct Input {
    std::string text;  // ill-formed UTF-8 repaired
    // Byte offset of each character's start, and the text's size at the end.
    std::vector<std::size_t> bounds;
    // Each character's byte when it is one ASCII byte, else 0: the tests for
    // "{", "\\" and the like are one comparison.
    std::vector<char> ascii;
  };
  std::unique_ptr<const Input> own_;
  const Input* input_;
  std::size_t end_;    // one past the last character this dispatcher reads
  std::size_t i_ = 0;  // the next character to read
  int nesting_ = 0;
};

// Plain runs standing next to each other merged into one; styled runs and
// runs with anything between them stay apart.
tessaro::MathList coalesceRuns(tessaro::MathList list);

}  // namespace sumerel
