#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennick {

// Where escaped text will stand.
enum class EscapeContext { paragraph, tableCell, codeSpan, url, raw };

// Makes text safe for a Markdown context. A character is a user-perceived
// character: a sign followed by a combining mark is another character and is
// never escaped.
//   paragraph  a backslash before each of \ * _ ` [ ] # < >
//   tableCell  the same and |, then every line feed becomes a space
//   codeSpan   a backslash before each backtick
//   url        space, "(" and ")" percent-encoded, nothing else
//   raw        unchanged
std::string escape(std::string_view text, EscapeContext context);
// The same appended to `out`, for a line built piece by piece.
void appendEscaped(std::string& out, std::string_view text, EscapeContext context);

// Whether other parts of the same line hold a delimiter that a sign of the
// text could pair with: a lone "*" in "2*3" is text, beside a second one it
// would be emphasis.
struct Partners {
  bool star = false;
  bool underscore = false;
  bool tilde = false;
  bool backtick = false;
};

// Where a piece of document text stands in the Markdown line.
struct TextPlace {
  // What the text's first character begins: the first line of a block (a
  // paragraph, a list item's or a quote's text), a line that continues a
  // paragraph after a line break, or nothing (mid-line).
  enum class Start { block, continuation, inside };
  Start start = Start::block;
  // The text of an ATX heading: a closing run of "#" would be dropped, and a
  // line feed would end the heading.
  bool heading = false;
  // A pipe table cell: "|" would end the cell, a line feed the row.
  bool tableCell = false;
  // The characters written just before and just after the text on its line;
  // 0 for the line's edge.
  char32_t before = 0;
  char32_t after = 0;
  // None: worked out from the text alone.
  std::optional<Partners> partners{};
};

// Document text as Markdown that renders as that text: a backslash (or, for
// leading white space, a character reference) only where CommonMark with the
// GitHub extensions would read syntax - a block marker at a line's start
// ("#", ">", "-", "+", "*", "1." and "1)", a fence, a rule or setext line,
// four leading spaces, a reference definition), emphasis, strike and code
// delimiters that could pair, "<" opening a tag or autolink, "]" before "("
// or "[", "!" before a link, "[^" of a note reference, "&" of a character
// reference, a backslash before punctuation or a line end, "|" in a cell,
// and the ":" of a bare address ("www." its ".") whose GitHub autolink would
// take in a backslash written in it or after it on the line.
std::string escapeText(std::string_view text, const TextPlace& place = {});
// The same, appended to `out`.
void appendEscapedText(std::string& out, std::string_view text, const TextPlace& place = {});

// The delimiters of the text that could open or close a span.
Partners partnersIn(std::string_view text);

}  // namespace pennick
