#include <gtest/gtest.h>

#include "pennick/Escaping.h"
#include "pennick/InlineFormatting.h"
#include "pennick/InlineLine.h"

namespace pennick {
namespace escaping_test {

TEST(EscapingTest, Contexts) {
  struct Case {
    std::string input;
    EscapeContext context;
    std::string expected;
  };
  const Case cases[] = {
      {"a*b_c", EscapeContext::paragraph, "a\\*b\\_c"},
      {"x # y", EscapeContext::paragraph, "x \\# y"},
      {"1. x", EscapeContext::paragraph, "1. x"},
      {"\\", EscapeContext::paragraph, "\\\\"},
      {"`[<>]`", EscapeContext::paragraph, "\\`\\[\\<\\>\\]\\`"},
      {"+-.!(){}~&\"", EscapeContext::paragraph, "+-.!(){}~&\""},
      {"|", EscapeContext::paragraph, "|"},
      // A sign followed by a combining mark is another character.
      {"*\u0301 *", EscapeContext::paragraph, "*\u0301 \\*"},
      {"_\u200d", EscapeContext::paragraph, "_\u200d"},
      {"\u0600# #", EscapeContext::paragraph, "\u0600# \\#"},  // a prepended sign joins what follows
      {"a|b\nc", EscapeContext::tableCell, "a\\|b c"},
      {"a\rb*", EscapeContext::tableCell, "a\rb\\*"},
      {"a`b*", EscapeContext::codeSpan, "a\\`b*"},
      {"a b(c)", EscapeContext::url, "a%20b%28c%29"},
      {"a%20b", EscapeContext::url, "a%20b"},
      {"*_#", EscapeContext::raw, "*_#"},
      {"", EscapeContext::paragraph, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape(c.input, c.context), c.expected) << c.input;
  }
}

TEST(EscapingTest, InlineSpans) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  const Case cases[] = {
      {inl::bold(""), ""},
      {inl::bold(" "), "** **"},
      {inl::italic("a"), "_a_"},
      {inl::boldItalic("a"), "***a***"},
      {inl::strikethrough(""), ""},
      {inl::code(""), ""},
      {inl::code("x"), "`x`"},
      {inl::code("a`b"), "``a`b``"},
      {inl::code("``"), "``` `` ```"},
      {inl::code("`a"), "`` `a ``"},
      {inl::link("a[1]", "x y"), "[a\\[1\\]](x%20y)"},
      {inl::link("t", "u", ""), "[t](u)"},
      {inl::link("t", "u", "say \"hi\""), "[t](u \"say \\\"hi\\\"\")"},
      {inl::image("", "figures/p.png"), "![](figures/p.png)"},
      {inl::footnoteRef("3"), "[^3]"},
      {inl::linkRefCollapsed("a*b"), "[a*b][]"},
      {inl::linkRef("a*b", "r"), "[a\\*b][r]"},
      {inl::linkRefShortcut("a*b"), "[a*b]"},
      {inl::autolink("http://x"), "<http://x>"},
      {inl::hardBreak(), "  \n"},
      {inl::hardBreakBackslash(), "\\\n"},
      {inl::htmlEntity("amp"), "&amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Document text is escaped where CommonMark with the GitHub extensions would
// read it as syntax, and nowhere else.
TEST(EscapingTest, DocumentTextOnlyWhereItWouldBeSyntax) {
  using Start = TextPlace::Start;
  const TextPlace block;
  TextPlace inside;
  inside.start = Start::inside;
  TextPlace continuation;
  continuation.start = Start::continuation;
  TextPlace heading = inside;
  heading.heading = true;
  TextPlace cell = inside;
  cell.tableCell = true;
  TextPlace beforeStar = inside;  // an emphasis marker follows
  beforeStar.after = U'*';
  TextPlace beforeLink = inside;  // a link follows
  beforeLink.after = U'[';
  TextPlace beforeSpace = block;  // a piece starting with a space follows
  beforeSpace.after = U' ';
  TextPlace beforeBold = block;
  beforeBold.after = U'*';
  TextPlace beforeBreak = inside;  // a hard line break "\\\n" follows
  beforeBreak.after = U'\\';
  struct Case {
    std::string text;
    TextPlace place;
    std::string expected;
  };
  const Case cases[] = {
      // Block markers at a line's start.
      {"# not a heading", block, "\\# not a heading"},
      {"###### six", block, "\\###### six"},
      {"####### seven", block, "####### seven"},
      {"#hashtag", block, "#hashtag"},
      {"#", block, "\\#"},
      {"> not a quote", block, "\\> not a quote"},
      {"- dash", block, "\\- dash"},
      {"+ plus", block, "\\+ plus"},
      {"* star", block, "\\* star"},
      {"-5 degrees", block, "-5 degrees"},
      {"-", beforeSpace, "\\-"},
      {"-", beforeBold, "-"},
      {"1. not a list", block, "1\\. not a list"},
      {"1) not a list", block, "1\\) not a list"},
      {"2024. A year", block, "2024\\. A year"},
      {"1234567890. too long", block, "1234567890. too long"},
      {"3.14 is pi", block, "3.14 is pi"},
      {"    four spaces", block, "&#32;   four spaces"},
      {"\tone tab", block, "&#9;one tab"},
      {"   three spaces", block, "   three spaces"},
      {"     ", block, "     "},
      {" \t\u3000", block, " \t\u3000"},
      {"---", block, "\\---"},
      {"- - -", block, "\\- - -"},
      {"***", block, "\\*\\*\\*"},
      {"___", block, "\\_\\_\\_"},
      {"--- and more", block, "--- and more"},
      {"===", block, "==="},
      {"```js", block, "\\```js"},
      {"~~~", block, "\\~\\~\\~"},
      {"[a]: http://x", block, "\\[a]: http://x"},
      {"# mid-line", inside, "# mid-line"},
      {"> mid-line", inside, "> mid-line"},
      {"1. mid-line", inside, "1. mid-line"},
      // A line that continues a paragraph: only what interrupts one.
      {"a\n# b", block, "a\n\\# b"},
      {"===", continuation, "\\==="},
      {"--", continuation, "\\--"},
      {"1. one", continuation, "1\\. one"},
      {"2. two", continuation, "2. two"},
      {"    four", continuation, "    four"},
      // Emphasis, strike and code delimiters that could pair.
      {"2*3", inside, "2*3"},
      {"2*3*4", inside, "2\\*3\\*4"},
      {"a * b * c", inside, "a * b * c"},
      {"*not* emphasis", inside, "\\*not\\* emphasis"},
      {"snake_case_name", inside, "snake_case_name"},
      {"_under_", inside, "\\_under\\_"},
      {"~~gone~~", inside, "\\~\\~gone\\~\\~"},
      {"a ~~~~ b ****", inside, "a ~~~~ b ****"},
      {"x*", beforeStar, "x\\*"},
      {"one ` tick", inside, "one ` tick"},
      {"`code`", inside, "\\`code\\`"},
      // Tags, links, images, note references, character references.
      {"a <b> c", inside, "a \\<b> c"},
      {"a < b > c", inside, "a < b > c"},
      {"<!-- x -->", block, "\\<!-- x -->"},
      {"</p>", inside, "\\</p>"},
      {"<http://x>", inside, "\\<http://x>"},
      {"[link](x)", inside, "[link\\](x)"},
      {"![image](x)", inside, "![image\\](x)"},
      {"[a][b]", inside, "[a\\][b]"},
      {"see [1]", inside, "see [1]"},
      {"[^1]", inside, "\\[^1]"},
      {"wow!", beforeLink, "wow\\!"},
      {"wow!", inside, "wow!"},
      {"AT&T", inside, "AT&T"},
      {"&copy; &#169;", inside, "\\&copy; \\&#169;"},
      // A bare address, which GitHub links up to white space or "<" as it
      // stands: a backslash in it or after it would show in the link, so it
      // stays text.
      {"see http://x.org now", inside, "see http://x.org now"},
      {"see http://x.org", beforeBreak, "see http\\://x.org"},
      {"see https://x.org/a", beforeLink, "see https\\://x.org/a"},
      {"visit www.x.org", beforeBreak, "visit www\\.x.org"},
      {"http://x.org \"&gt;", inside, "http://x.org \"\\&gt;"},
      {"http://x.org/p\"&gt;", inside, "http\\://x.org/p\"\\&gt;"},
      {"<http://x.org>", beforeBreak, "\\<http\\://x.org>"},
      {"note://x", beforeBreak, "note://x"},
      {"awww.x", beforeBreak, "awww.x"},
      // Backslashes.
      {"C:\\path", inside, "C:\\path"},
      {"a\\*b", inside, "a\\\\*b"},
      {"end\\\nnext", block, "end\\\\\nnext"},
      {"end\\", inside, "end\\"},
      // Headings and cells.
      {"C# and F#", heading, "C# and F#"},
      {"Issue #", heading, "Issue \\#"},
      {"Item #5", heading, "Item #5"},
      {"a\nb", heading, "a b"},
      {"a|b\r\nc", cell, "a\\|b c"},
      {"a|b", inside, "a|b"},
      // A sign that is part of a character is never escaped.
      {"#\u0301 x", block, "#\u0301 x"},
      {"", block, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeText(c.text, c.place), c.expected) << c.text;
}

// Adjacent runs of one emphasis are one span; white space at a span's edge
// stands outside its markers; markers that could not open or close are left
// out rather than shown.
TEST(EscapingTest, EmphasisThatRenders) {
  const Emphasis plain;
  const Emphasis bold{true, false, false};
  const Emphasis italic{false, true, false};
  const Emphasis both{true, true, false};
  const Emphasis strike{false, false, true};
  struct Piece {
    std::string text;
    Emphasis emphasis;
    bool markup = false;
  };
  struct Case {
    std::vector<Piece> pieces;
    LinePlace place;
    std::string expected;
  };
  const Case cases[] = {
      {{{"Note: ", bold}, {"text", plain}}, LinePlace::block, "**Note:** text"},
      {{{"a", bold}, {"b", bold}, {" c", plain}}, LinePlace::block, "**ab** c"},
      {{{" a ", bold}}, LinePlace::block, " **a** "},
      {{{"word", italic}, {" and", plain}}, LinePlace::block, "_word_ and"},
      {{{"un", plain}, {"believ", italic}, {"able", plain}}, LinePlace::block, "un*believ*able"},
      {{{"x", both}}, LinePlace::block, "***x***"},
      {{{"gone", strike}, {" kept", plain}}, LinePlace::block, "~~gone~~ kept"},
      {{{"x", bold}, {"****", plain}}, LinePlace::block, "**x**\\*\\*\\*\\*"},
      {{{"a", strike}, {"~~~~", plain}}, LinePlace::block, "~~a~~\\~\\~\\~\\~"},
      {{{"a*b", bold}}, LinePlace::block, "**a\\*b**"},
      {{{"Note:", bold}, {"text", plain}}, LinePlace::block, "Note:text"},
      {{{"# a", plain}, {"b", bold}}, LinePlace::block, "\\# a**b**"},
      {{{"# a", bold}}, LinePlace::block, "**# a**"},
      {{{"a", plain}, {"  \n", plain, true}, {"# b", plain}}, LinePlace::block, "a  \n\\# b"},
      {{{"see", plain}, {"!", plain}, {"[x](u)", plain, true}}, LinePlace::block, "see\\![x](u)"},
      {{{"x", bold}, {"|y", plain}}, LinePlace::tableCell, "**x**\\|y"},
      {{{"Issue #", plain}}, LinePlace::heading, "Issue \\#"},
      // Beside a symbol beyond ASCII, which some renderers read as part of a
      // word, italic is "*".
      {{{"n", italic}, {"\u22121", plain}}, LinePlace::block, "*n*\u22121"},
      {{{"a ", plain}, {"p", italic}, {"\u00D7", plain}}, LinePlace::block, "a *p*\u00D7"},
      // The white space that starts the line is one indent, whatever the
      // emphasis of its pieces: four columns of it would make the line code.
      {{{"   ", bold}, {"  ", plain}, {" x", plain}}, LinePlace::block, "&#32;     x"},
      {{{"  ", plain}, {"  *y", italic}}, LinePlace::block, "&#32;   _\\*y_"},
      {{{"  ", bold}, {"x", plain}}, LinePlace::block, "  x"},
      // A hard break after a bare address is not taken into its link.
      {{{"visit http://x.org", plain}, {"\\\n", plain, true}, {"or", plain}}, LinePlace::block,
       "visit http\\://x.org\\\nor"},
  };
  for (const auto& c : cases) {
    InlineLine line;
    for (const auto& piece : c.pieces) {
      if (piece.markup) {
        line.markup(piece.text);
      } else {
        line.text(piece.text, piece.emphasis);
      }
    }
    EXPECT_EQ(line.render(c.place), c.expected) << c.expected;
  }
}

}  // namespace escaping_test
}  // namespace pennick
