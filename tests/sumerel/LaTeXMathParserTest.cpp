/*
 * Checks the LaTeX math parser through three outcomes: the component tree it builds, the error it
 * throws, and its behaviour on hostile or random input. Accepted input is compared as the compact
 * text that dumpMath gives for the parsed list, so each expectation is one string. Refused input
 * is compared by the message of the LaTeXParseError, and in the table of refusals by its case as
 * well. The last test sends whatever parses on through the OMML writer and reader, which ties the
 * parser to the rest of the math code. The tests share no state and may run in any order.
 */
#include "sumerel/LaTeXMathParser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "sumerel/LaTeXParseError.h"
#include "tessaro/math/OMMLParser.h"
#include "tessaro/support/MathDump.h"

namespace sumerel {
namespace la_te_x_math_parser_test {

using tessaro::dumpMath;
using tessaro::repeatText;
using Case = LaTeXParseError::Case;

TEST(LaTeXMathParserTest, ReadsExpressionsIntoComponents) {
  // The rows pin down how far a script reaches: its argument is one character, so x^23 leaves the
  // 3 outside and x^ 2 raises the space itself, while its base is the whole run before it, as in
  // ab^2. Braces that hold a single component vanish, so {a}{b} becomes the run ab; empty braces,
  // or braces around several components, stay as a delimiter with no characters.
  const struct {
    const char* latex;
    // In the dump, slots are split by semicolons, and a dash marks an absent slot where nothing at
    // all marks one that is present but empty: \sqrt{x} gives rad(-;...) and \sqrt[]{x} gives
    // rad(;...). For s the order is base, subscript, superscript, so x^2 reads s(r"x";-;r"2") and
    // x_i^2 equals x^2_i.
    std::string dump;
  } cases[] = {
      {"}}", ""},
      {"^_", ""},
      {"x^2", "s(r\"x\";-;r\"2\")"},
      {"x_i^2", "s(r\"x\";r\"i\";r\"2\")"},
      {"x^2_i", "s(r\"x\";r\"i\";r\"2\")"},
      {"x^23", "s(r\"x\";-;r\"2\"),r\"3\""},
      {"x^ 2", "s(r\"x\";-;r\" \"),r\"2\""},
      {"x_1_2", "s(r\"x\";r\"1\";-),r\"2\""},
      {"ab^2", "s(r\"ab\";-;r\"2\")"},
      {"x^{a+b}", "s(r\"x\";-;r\"a+b\")"},
      {"x^\\alpha", "s(r\"x\";-;r\"\u03B1\")"},
      {"a + b", "r\"a + b\""},
      {"x^2 + y", "s(r\"x\";-;r\"2\"),r\"+ y\""},
      {"\\alpha + \\beta", "r\"\u03B1+ \u03B2\""},
      {"\\Omega\\varsigma\\qquad\\,", "r\"\u03A9\u03C2\u2003\u2003\u2009\""},
      {"\\frac{a}{b}", "f(r\"a\"/r\"b\")"},
      {"\\frac {a} {b}", "f(r\"a\"/r\"b\")"},
      {"\\sqrt{x}", "rad(-;r\"x\")"},
      {"\\sqrt[3]{x}", "rad(r\"3\";r\"x\")"},
      {"\\sqrt[]{x}", "rad(;r\"x\")"},
      {"\\sqrt[[n]]{x}", "rad(r\"[n]\";r\"x\")"},
      {"\\left( x \\right)", "d\"(|)|\"(r\"x \")"},
      {"\\left. x \\right|", "d\"|||\"(r\"x \")"},
      {"\\left\\{ x \\right\\}", "d\"{|}|\"(r\"x \")"},
      {"\\left\\langle x \\right\\rangle", "d\"\u27E8|\u27E9|\"(r\"x \")"},
      {"\\left\\lfloor x\\right\\rceil", "d\"\u230A|\u2309|\"(r\"x\")"},
      {"\\left\\| x \\right\\|", "d\"\u2016|\u2016|\"(r\"x \")"},
      {"\\left( \\left[ x \\right] \\right)", "d\"(|)|\"(d\"[|]|\"(r\"x \"))"},
      {"\\text{a {b} c}", "r:p\"a {b} c\""},
      {"x\\text{ if }y", "r\"x\",r:p\" if \",r\"y\""},
      {"\\hat{x}", "acc\"\u0302\"(r\"x\")"},
      {"\\overline{ab}", "acc\"\u0304\"(r\"ab\")"},
      {"\\sum_{i=1}^{n} i^2", "nary\"\u2211\"(r\"i=1\";r\"n\";s(r\"i\";-;r\"2\"))"},
      {"\\int", "nary\"\u222B\"(-;-;)"},
      {"{\\int}", "nary\"\u222B\"(-;-;)"},
      {"\\bigcup^n_k A", "nary\"\u22C3\"(r\"k\";r\"n\";r\"A\")"},
      {"\\lim_{x\\to 0} f(x)", "lim:low(r\"lim\";r\"x\u21920\"),r\"f(x)\""},
      {"\\lim x", "r\"limx\""},
      {"\\lim_{} x", "r\"limx\""},
      {"\\sup_n^2", "s(lim:low(r\"sup\";r\"n\");-;r\"2\")"},
      {"\\sin(x)", "func(r\"sin\";r\"x\")"},
      {"\\log (a(b))", "func(r\"log\";r\"a(b)\")"},
      {"\\sin x", "r\"sinx\""},
      {"{}", "d\"||\"()"},
      {"{ab}", "r\"ab\""},
      {"{a}{b}", "r\"ab\""},
      {"{a^2b}", "d\"||\"(s(r\"a\";-;r\"2\"),r\"b\")"},
      {"\\,", "r\"\u2009\""},
      // Tabs and line breaks are ordinary characters; only U+0020 is a space.
      {"a\tb\nc", "r\"a\tb\nc\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latex);
    // Catching inside the loop turns a refusal into a failure of this row only; an exception that
    // left the test body would keep the later rows from running.
    try {
      EXPECT_EQ(dumpMath(LaTeXMathParser::parse(c.latex)), c.dump);
    } catch (const LaTeXParseError& e) {
      ADD_FAILURE() << e.errorDescription();
    }
  }
}

TEST(LaTeXMathParserTest, RefusesWithTheReason) {
  const struct {
    std::string latex;
    // The case is held apart from the wording because close inputs differ in it: after \left, the
    // escape \; is malformed, while the name \foo is an unrecognized token.
    Case errorCase;
    std::string message;
  } cases[] = {
      {"", Case::empty, "LaTeX input was empty."},
      {"   ", Case::empty, "LaTeX input was empty."},
      {"\n\t\u3000", Case::empty, "LaTeX input was empty."},
      {"\\frac12", Case::malformed, "Malformed LaTeX: expected '{' after \\frac."},
      {"\\frac{1}2", Case::malformed, "Malformed LaTeX: expected '{' after \\frac."},
      {"\\vec x", Case::malformed, "Malformed LaTeX: expected '{' after \\vec."},
      {"\\sqrt[3{x}", Case::malformed, "Malformed LaTeX: unterminated '[' (missing matching ']')."},
      {"\\sqrt x", Case::malformed, "Malformed LaTeX: expected '{' after \\sqrt."},
      {"\\sin(x", Case::malformed, "Malformed LaTeX: unterminated '(' (missing matching ')')."},
      {"\\left( x", Case::malformed, "Malformed LaTeX: missing \\right after \\left(."},
      {"\\left( x \\right", Case::malformed, "Malformed LaTeX: expected delimiter character."},
      {"\\left( x } more text", Case::malformed, "Malformed LaTeX: expected \\right after \\left( content."},
      {"\\right)", Case::malformed, "Malformed LaTeX: unmatched \\right."},
      {"\\left", Case::malformed, "Malformed LaTeX: expected delimiter character."},
      {"\\left\\", Case::malformed, "Malformed LaTeX: incomplete escaped delimiter."},
      {"\\left\\; x \\right)", Case::malformed, "Malformed LaTeX: unrecognized escaped delimiter \\;."},
      {"\\left\\foo x \\right)", Case::unrecognizedToken, "Unrecognized LaTeX token \\foo."},
      {"\\text{a", Case::malformed, "Malformed LaTeX: unterminated braces after \\text."},
      {"\\text a", Case::malformed, "Malformed LaTeX: expected '{' after \\text."},
      {"x^", Case::malformed, "Malformed LaTeX: expected argument after script operator."},
      {"{a", Case::malformed, "Malformed LaTeX: unterminated braces."},
      {"{a_}", Case::malformed, "Malformed LaTeX: unterminated braces."},
      {"\\foo", Case::unrecognizedToken, "Unrecognized LaTeX token \\foo."},
      {"\\sin\u4E2D", Case::unrecognizedToken, "Unrecognized LaTeX token \\sin\u4E2D."},
      // A letter with a combining mark is one character: it ends no name.
      {"\\alpha\u0301", Case::unrecognizedToken, "Unrecognized LaTeX token \\alpha\u0301."},
      {"a\\", Case::unrecognizedToken, "Unrecognized LaTeX token \\."},
      {"\\{", Case::unrecognizedToken, "Unrecognized LaTeX token \\{."},
      {"\\\\", Case::unrecognizedToken, "Unrecognized LaTeX token \\\\."},
      {"\\!", Case::unrecognizedToken, "Unrecognized LaTeX token \\!."},
      {"\\iint", Case::unrecognizedToken, "Unrecognized LaTeX token \\iint."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latex);
    try {
      LaTeXMathParser::parse(c.latex);
      // Reached only when parse returns, which is a failure for every row here.
      ADD_FAILURE() << "parsed";
    } catch (const LaTeXParseError& e) {
      EXPECT_EQ(e.errorCase(), c.errorCase);
      EXPECT_EQ(e.errorDescription(), c.message);
    }
  }
}

TEST(LaTeXMathParserTest, ErrorsCompareByCaseAndDetail) {
  EXPECT_EQ(LaTeXParseError::malformed("x"), LaTeXParseError::malformed("x"));
  // Both errors carry the same detail, so only the case can tell them apart.
  EXPECT_FALSE(LaTeXParseError::malformed("x") == LaTeXParseError::unrecognizedToken("x"));
  // The detail is the bare token, without the sentence that errorDescription puts around it.
  EXPECT_EQ(LaTeXParseError::unrecognizedToken("\\foo").detail(), "\\foo");
}

// Atoms nest at most 256 deep: the top-level atom and 255 groups inside it.
TEST(LaTeXMathParserTest, NestingIsBoundedWithoutExhaustingTheStack) {
  // For example, nested(2) is {{x}}.
  const auto nested = [](int depth) { return repeatText("{", depth) + "x" + repeatText("}", depth); };
  EXPECT_EQ(dumpMath(LaTeXMathParser::parse(nested(255))), "r\"x\"");
  // Each row nests through a different construct, since a bound kept for braces alone would miss
  // the others. Many rows are never closed, yet the depth must be reported and not the missing
  // brace. The \sqrt and \sin rows are closed, so an unterminated bracket can't be the reason they
  // are refused.
  const struct {
    std::string latex;
  } deep[] = {
      {nested(256)},
      {repeatText("{", 100000)},
      {repeatText("x^{", 100000)},
      {repeatText("\\lim_", 100000)},
      {repeatText("\\sum", 100000)},
      {repeatText("\\left(", 100000)},
      {repeatText("\\frac{", 100000)},
      {repeatText("\\sqrt[", 100000) + repeatText("]{x}", 100000)},
      {repeatText("\\sin(", 100000) + repeatText(")", 100000)},
  };
  for (const auto& c : deep) {
    // A short prefix names the row; the longest input is a million characters.
    SCOPED_TRACE(c.latex.substr(0, 20));
    try {
      LaTeXMathParser::parse(c.latex);
      ADD_FAILURE() << "parsed";
    } catch (const LaTeXParseError& e) {
      EXPECT_EQ(e.errorDescription(), "Malformed LaTeX: nesting deeper than 256 levels.");
    }
  }
}

TEST(LaTeXMathParserTest, IllFormedUTF8IsReadAsReplacementCharacters) {
  // The literal is split after \xFF because a hex escape takes every hex digit that follows, and b
  // is one.
  EXPECT_EQ(dumpMath(LaTeXMathParser::parse("a\xFF" "b^\xC3")), "s(r\"a\uFFFDb\";-;r\"\uFFFD\")");
  try {
    // These two bytes begin a three-byte sequence that never ends; together they become one
    // replacement character, not two.
    LaTeXMathParser::parse("\\\xE2\x82");
    ADD_FAILURE() << "parsed";
  } catch (const LaTeXParseError& e) {
    EXPECT_EQ(e.errorDescription(), "Unrecognized LaTeX token \\\uFFFD.");
  }
}

}  // namespace la_te_x_math_parser_test
}  // namespace sumerel

namespace sumerel {
namespace la_te_x_math_parser_test {

// Any text either reads or fails with LaTeXParseError; what it reads writes
// OMML that the OMML reader takes back without fault.
TEST(LaTeXMathParserTest, ArbitraryTextReadsOrFailsWithItsOwnError) {
  // The pieces mix syntax with broken UTF-8, a lone combining mark and <&>, which must be escaped
  // to survive as XML text.
  const std::string pieces[] = {"{", "}", "^", "_", "\\frac", "\\sqrt", "[", "]", "\\left", "\\right", "(", ")",
                                "\\text", "\\hat", "\\sum", "\\lim", "\\sin", "\\alpha", "\\,", "\\", " ", "x",
                                ".", "|", "\\{", "\\langle", "<&>", "\xFF", "\xE4\xB8\xAD", "\xCC\x81", "\n"};
  // The fixed seed gives the same texts on every run. The standard defines this engine's output
  // exactly, and taking remainders avoids the distributions, whose results differ between
  // libraries.
  std::mt19937 random(20261217);
  int read = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    // Joins 0 to 23 pieces; with 0 the text is empty and parse refuses it.
    for (auto count = random() % 24; count > 0; --count) text += pieces[random() % std::size(pieces)];
    // Only LaTeXParseError is swallowed, so any other exception, including one from reading the
    // OMML back, fails the test.
    try {
      const tessaro::MathList list = LaTeXMathParser::parse(text);
      ++read;
      (void)tessaro::OMMLParser::parse("<m:oMath>" + tessaro::toOMML(list) + "</m:oMath>");
    } catch (const LaTeXParseError&) {
    }
  }
  // Without this the test would also pass if every text were refused and no OMML were ever
  // written.
  EXPECT_GT(read, 0);
}

}  // namespace la_te_x_math_parser_test
}  // namespace sumerel
