/*
 * Checks how LaTeX is flattened to plain text by text replacement and how an equation is written
 * as Word math XML, with or without a paragraph around it.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/MathEquation.h"

namespace tessaro {
namespace math_equation_test {

// Opening tag shared by both expected strings; it declares the m prefix itself, so the written
// element carries its own namespace.
constexpr const char* kMath = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">";

TEST(MathEquationTest, LatexBecomesPlainTextInTheReplacementOrder) {
  const struct {
    const char* latex;
    const char* text;
  } cases[] = {
      {"\\frac{a}{b}", "(a)/(b"},
      {"\\sqrt{x}+1", "\xE2\x88\x9A(x+1"},
      {"\\sum_{i=1}^{n} i", "\xE2\x88\x91_i=1^n i"},
      {"\\int_0^\\infty", "\xE2\x88\xAB_0^\xE2\x88\x9E"},
      {"\\alpha\\beta\\gamma\\pi", "\xCE\xB1\xCE\xB2\xCE\xB3\xCF\x80"},
      // Unknown commands lose only their backslash; braces go.
      {"\\theta {x}", "theta x"},
      {"x^{2}", "x^2"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MathEquation::plainText(c.latex), c.text) << c.latex;
}

TEST(MathEquationTest, DisplayModeWrapsTheMathInACentredParagraph) {
  // The flag alone decides the wrapper: false gives the bare m:oMath, true puts it in a centred
  // w:p. The text is escaped either way.
  EXPECT_EQ((MathEquation{"a<b", false}.toXML()), std::string(kMath) + "<m:r><m:t>a&lt;b</m:t></m:r></m:oMath>");
  EXPECT_EQ((MathEquation{"x & y", true}.toXML()), std::string("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>") + kMath +
                                                       "<m:r><m:t>x &amp; y</m:t></m:r></m:oMath></w:p>");
}

}  // namespace math_equation_test
}  // namespace tessaro
