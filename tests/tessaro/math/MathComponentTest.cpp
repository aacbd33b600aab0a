#include "tessaro/math/MathComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace math_component_test {

MathRun run(std::string text) { return MathRun{.text = std::move(text)}; }

struct WriteCase {
  const char* name;
  MathComponent component;
  std::string omml;
  std::string text;
};

TEST(MathComponentTest, EachComponentWritesItsOMMLAndVisibleText) {
  const WriteCase cases[] = {
      {"run escapes three entities, quotes kept", run("a<b & c>d \"'"),
       "<m:r><m:t>a&lt;b &amp; c&gt;d \"'</m:t></m:r>", "a<b & c>d \"'"},
      // Characters XML forbids would make the part unreadable; a bare carriage
      // return would read back as a line feed; bad UTF-8 becomes U+FFFD.
      {"run keeps its XML well-formed", run("a\x01" "b\rc\xFF"), "<m:r><m:t>ab&#13;c\uFFFD</m:t></m:r>",
       "a\x01" "b\rc\xFF"},
      {"styled run", MathRun{.text = "x", .style = MathStyle::boldItalic},
       "<m:r><m:rPr><m:sty m:val=\"bi\"/></m:rPr><m:t>x</m:t></m:r>", "x"},
      {"horizontal fraction has no fPr", MathFraction{.numerator = {run("a")}, .denominator = {run("b")}},
       "<m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f>", "ab"},
      {"linear fraction",
       MathFraction{.numerator = {run("1")}, .denominator = {run("2")}, .barStyle = MathFraction::FractionBar::linear},
       "<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr><m:num><m:r><m:t>1</m:t></m:r></m:num>"
       "<m:den><m:r><m:t>2</m:t></m:r></m:den></m:f>",
       "12"},
      {"both scripts", MathSubSuperScript{.base = {run("x")}, .sub = MathList{run("i")}, .sup = MathList{run("2")}},
       "<m:sSubSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sub><m:r><m:t>i</m:t></m:r></m:sub>"
       "<m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSubSup>",
       "xi2"},
      {"subscript only", MathSubSuperScript{.base = {run("x")}, .sub = MathList{run("i")}, .sup = std::nullopt},
       "<m:sSub><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sub><m:r><m:t>i</m:t></m:r></m:sub></m:sSub>", "xi"},
      {"empty superscript is still written", MathSubSuperScript{.base = {run("x")}, .sub = std::nullopt, .sup = MathList{}},
       "<m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup></m:sup></m:sSup>", "x"},
      {"no script writes the base alone", MathSubSuperScript{.base = {run("x"), run("y")}, .sub = std::nullopt, .sup = std::nullopt},
       "<m:r><m:t>x</m:t></m:r><m:r><m:t>y</m:t></m:r>", "xy"},
      {"accent character escaped, left out of the text", MathAccent{.base = {run("x")}, .accentChar = "\""},
       "<m:acc><m:accPr><m:chr m:val=\"&quot;\"/></m:accPr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:acc>", "x"},
      {"radical without degree hides it", MathRadical{.radicand = {run("x")}, .degree = std::nullopt},
       "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg></m:deg><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>",
       "x"},
      {"radical with an empty degree does not hide it", MathRadical{.radicand = {run("x")}, .degree = MathList{}},
       "<m:rad><m:deg></m:deg><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>", "x"},
      {"radical with a degree", MathRadical{.radicand = {run("x")}, .degree = MathList{run("3")}},
       "<m:rad><m:deg><m:r><m:t>3</m:t></m:r></m:deg><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>", "3x"},
      {"n-ary without limits writes empty ones", MathNary{.op = MathNary::NaryOperator::integral, .sub = std::nullopt, .sup = std::nullopt, .base = {run("f")}},
       "<m:nary><m:naryPr><m:chr m:val=\"\u222B\"/></m:naryPr><m:sub></m:sub><m:sup></m:sup>"
       "<m:e><m:r><m:t>f</m:t></m:r></m:e></m:nary>",
       "\u222B" "f"},
      {"n-ary with limits",
       MathNary{.op = MathNary::NaryOperator::sum, .sub = MathList{run("i")}, .sup = MathList{run("n")},
                .base = {run("i")}},
       "<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/></m:naryPr><m:sub><m:r><m:t>i</m:t></m:r></m:sub>"
       "<m:sup><m:r><m:t>n</m:t></m:r></m:sup><m:e><m:r><m:t>i</m:t></m:r></m:e></m:nary>",
       "\u2211" "ini"},
      {"delimiter with separator",
       MathDelimiter{.open = "(", .close = ")", .elements = {{run("a")}, {run("b")}}, .separator = ","},
       "<m:d><m:dPr><m:begChr m:val=\"(\"/><m:endChr m:val=\")\"/><m:sepChr m:val=\",\"/></m:dPr>"
       "<m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:d>",
       "(a,b)"},
      {"delimiter without separator joins directly, escapes its characters",
       MathDelimiter{.open = "<", .close = "", .elements = {{run("a")}, {run("b")}}},
       "<m:d><m:dPr><m:begChr m:val=\"&lt;\"/><m:endChr m:val=\"\"/></m:dPr>"
       "<m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:d>",
       "<ab"},
      {"delimiter without elements", MathDelimiter{.open = "[", .close = "]", .elements = {}},
       "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr></m:d>", "[]"},
      {"function", MathFunction{.functionName = {run("sin")}, .argument = {run("x")}},
       "<m:func><m:fName><m:r><m:t>sin</m:t></m:r></m:fName><m:e><m:r><m:t>x</m:t></m:r></m:e></m:func>", "sinx"},
      {"lower limit",
       MathLimit{.position = MathLimit::Position::lower, .base = {run("lim")}, .limit = {run("x")}},
       "<m:limLow><m:e><m:r><m:t>lim</m:t></m:r></m:e><m:lim><m:r><m:t>x</m:t></m:r></m:lim></m:limLow>", "limx"},
      {"upper limit", MathLimit{.position = MathLimit::Position::upper, .base = {run("a")}, .limit = {run("b")}},
       "<m:limUpp><m:e><m:r><m:t>a</m:t></m:r></m:e><m:lim><m:r><m:t>b</m:t></m:r></m:lim></m:limUpp>", "ab"},
      {"matrix with ragged rows", MathMatrix{.rows = {{{run("a")}, {run("b")}}, {{run("c")}}}},
       "<m:m><m:mr><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:mr>"
       "<m:mr><m:e><m:r><m:t>c</m:t></m:r></m:e></m:mr></m:m>",
       "abc"},
      {"matrix without rows", MathMatrix{}, "<m:m></m:m>", ""},
      {"unknown element written as kept",
       UnknownMath("<m:box><m:e><m:r><m:t xml:space=\"preserve\">x &amp;lt; y</m:t></m:r></m:e></m:box>"),
       "<m:box><m:e><m:r><m:t xml:space=\"preserve\">x &amp;lt; y</m:t></m:r></m:e></m:box>", "x &lt; y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.component.toOMML(), c.omml);
    EXPECT_EQ(c.component.visibleText(), c.text);
  }
}

TEST(MathComponentTest, ListsJoinWithNothingBetween) {
  EXPECT_EQ(toOMML(MathList{}), "");
  EXPECT_EQ(visibleText(MathList{}), "");
  const MathList list{run("a"), MathFraction{.numerator = {run("1")}, .denominator = {run("2")}}, run("b")};
  EXPECT_EQ(visibleText(list), "a12b");
  EXPECT_EQ(toOMML(list), list[0].toOMML() + list[1].toOMML() + list[2].toOMML());
}

TEST(MathComponentTest, UnknownElementShowsOnlyItsMathTexts) {
  const struct {
    const char* raw;
    const char* text;
  } cases[] = {
      {"<m:d><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:d>", "ab"},
      // w:t and other elements outside m:t do not count.
      {"<m:box><w:r><w:t>no</w:t></w:r><m:r><m:t>yes</m:t></m:r></m:box>", "yes"},
      // m:t with attributes after any white space; m:type and m:tx are not m:t.
      {"<m:x><m:t\txml:space=\"preserve\"> a </m:t><m:type>no</m:type><m:tx>no</m:tx></m:x>", " a "},
      // Entities decoded once, in the order lt, gt, amp; others left alone.
      {"<m:x><m:t>&amp;gt;&lt;&#65;&quot;</m:t></m:x>", "&gt;<&#65;&quot;"},
      // An m:t holding markup or without its end tag does not match.
      {"<m:x><m:t>a<b/></m:t><m:t>c</m:t></m:x>", "c"},
      {"<m:x><m:t>open", ""},
      {"<m:x><m:t attr", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(UnknownMath(c.raw).visibleText(), c.text);
  }
}

TEST(MathComponentTest, EnumerationsReadOnlyTheirExactRawValues) {
  EXPECT_EQ(fromRawValue<MathStyle>("bi"), MathStyle::boldItalic);
  EXPECT_EQ(fromRawValue<MathStyle>("B"), std::nullopt);
  EXPECT_EQ(fromRawValue<MathFraction::FractionBar>("noBar"), MathFraction::FractionBar::noBar);
  EXPECT_EQ(fromRawValue<MathFraction::FractionBar>("nobar"), std::nullopt);
  EXPECT_EQ(fromRawValue<MathNary::NaryOperator>("\u222C"), MathNary::NaryOperator::doubleIntegral);
  EXPECT_EQ(fromRawValue<MathNary::NaryOperator>("\u22C3"), MathNary::NaryOperator::unionOp);
  EXPECT_EQ(fromRawValue<MathNary::NaryOperator>("+"), std::nullopt);
}

TEST(MathComponentTest, CopiesAreDeep) {
  MathComponent original = MathFraction{.numerator = {run("a")}, .denominator = {run("b")}};
  MathComponent copy = original;
  copy.as<MathFraction>()->numerator.front().as<MathRun>()->text = "changed";
  EXPECT_EQ(original.visibleText(), "ab");
  EXPECT_EQ(copy.visibleText(), "changedb");
}

}  // namespace math_component_test
}  // namespace tessaro
