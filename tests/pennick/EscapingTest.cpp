#include <gtest/gtest.h>

#include "pennick/Escaping.h"
#include "pennick/InlineFormatting.h"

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

}  // namespace escaping_test
}  // namespace pennick
