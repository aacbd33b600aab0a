/*
 * Checks how Office math markup becomes a list of math components, and that damaged or very deep
 * markup causes neither a crash nor an exception. Text goes through OMMLParser::parse, and the
 * resulting MathList is compared in the short notation of dumpMath, reduced to its text by
 * visibleText, or walked node by node with as<>. The first test is a table of inputs and expected
 * dumps, one rule to a row. The later tests cover elements kept as raw XML, the limit on nesting,
 * and cut or arbitrary bytes, where getting to the end is the whole expectation.
 */
#include "tessaro/math/OMMLParser.h"

#include <gtest/gtest.h>

#include <string>

#include "tessaro/support/MathDump.h"

namespace tessaro {
namespace omml_parser_test {

// Only the start tag: a complete input has to add </m:oMathPara> itself. Rows that write a bare
// <m:oMathPara> or no wrapper at all show that the parser does not depend on the namespace
// declaration.
const std::string kPara = "<m:oMathPara xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">";
// The smallest run with text. It dumps as r"x" and adds a single "x" to the visible text, so a
// lost or doubled run shows up at once.
const std::string kX = "<m:r><m:t>x</m:t></m:r>";

// In the dumps r"x" is a run and r:b"x" a run with style b, f(a/b) a fraction, s(base;sub;sup) a
// script, and ?{...} an element kept as its raw XML. A "-" marks a part that is absent, while
// nothing between the separators marks a part that is present and empty: s(r"x";;-) has an empty
// subscript and no superscript.
TEST(OMMLParserTest, ReadsEquationsIntoComponents) {
  // The inputs and dumps are std::string because many rows are joined from kPara or kX at run
  // time; the row name can stay a literal.
  const struct {
    const char* name;
    std::string xml;
    std::string dump;
  } cases[] = {
      {"empty", "", ""},
      {"white space only", " \n\t ", ""},
      {"paragraph wrapper then equation", kPara + "<m:oMath>" + kX + "</m:oMath></m:oMathPara>", "r\"x\""},
      {"equation alone, trimmed", "\n  <m:oMath>" + kX + "</m:oMath>\n", "r\"x\""},
      {"bare children", kX + "<m:r><m:t>y</m:t></m:r>", "r\"x\",r\"y\""},
      // A math paragraph as Word and other writers store it: its properties
      // give nothing, each of its equations gives its components.
      {"space between the wrappers", kPara + "\n<m:oMath>" + kX + "</m:oMath></m:oMathPara>", "r\"x\""},
      {"every equation of a paragraph, in order",
       "<m:oMathPara><m:oMath>" + kX + "</m:oMath>\n<m:oMath><m:r><m:t>y</m:t></m:r></m:oMath><m:oMath/></m:oMathPara>",
       "r\"x\",r\"y\""},
      {"paragraph properties are not math",
       "<m:oMathPara><m:oMathParaPr><m:jc m:val=\"left\"/></m:oMathParaPr><m:oMath>" + kX +
           "</m:oMath></m:oMathPara>",
       "r\"x\""},
      {"styled run, entities decoded once", "<m:r><m:rPr><m:sty m:val=\"b\"/></m:rPr><m:t>a&amp;lt;b</m:t></m:r>",
       "r:b\"a&lt;b\""},
      {"unknown style is absent", "<m:r><m:rPr><m:sty m:val=\"x\"/></m:rPr><m:t>a</m:t></m:r>", "r\"a\""},
      {"text with attributes and spaces", "<m:r><m:t xml:space=\"preserve\"> y </m:t></m:r>", "r\" y \""},
      {"run without text", "<m:r><m:rPr/></m:r>", "r\"\""},
      {"run keeps text up to its last m:t end", "<m:r><m:t>a</m:t><m:t>b</m:t></m:r>", "r\"a</m:t><m:t>b\""},
      {"w:rPr of a run is ignored", "<m:r><w:rPr><w:b/></w:rPr><m:t>a</m:t></m:r>", "r\"a\""},
      {"fraction bar always reads horizontal",
       "<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr><m:num>" + kX + "</m:num><m:den><m:r><m:t>2</m:t></m:r></m:den></m:f>",
       "f(r\"x\"/r\"2\")"},
      {"denominator is the first m:den of the fraction's text",
       "<m:f><m:num><m:f><m:num>" + kX + "</m:num><m:den><m:r><m:t>i</m:t></m:r></m:den></m:f></m:num>"
       "<m:den><m:r><m:t>o</m:t></m:r></m:den></m:f>",
       "f(f(r\"x\"/r\"i\")/r\"i\")"},
      {"subscript present and empty", "<m:sSub><m:e>" + kX + "</m:e><m:sub></m:sub></m:sSub>", "s(r\"x\";;-)"},
      {"superscript only reads m:sup", "<m:sSup><m:e>" + kX + "</m:e><m:sub>" + kX + "</m:sub><m:sup>" + kX +
           "</m:sup></m:sSup>", "s(r\"x\";-;r\"x\")"},
      {"both scripts", "<m:sSubSup><m:e>" + kX + "</m:e><m:sub>" + kX + "</m:sub><m:sup>" + kX + "</m:sup></m:sSubSup>",
       "s(r\"x\";r\"x\";r\"x\")"},
      {"script base nested in its own kind", "<m:sSub><m:e><m:sSub><m:e>" + kX + "</m:e><m:sub>" + kX +
           "</m:sub></m:sSub></m:e><m:sub><m:r><m:t>j</m:t></m:r></m:sub></m:sSub>",
       "s(s(r\"x\";r\"x\";-);r\"x\";-)"},
      {"hidden degree dropped even with content",
       "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg>" + kX + "</m:deg><m:e>" + kX + "</m:e></m:rad>",
       "rad(-;r\"x\")"},
      {"degree hidden by another value is kept",
       "<m:rad><m:radPr><m:degHide m:val=\"on\"/></m:radPr><m:deg><m:r><m:t>3</m:t></m:r></m:deg><m:e>" + kX +
           "</m:e></m:rad>",
       "rad(r\"3\";r\"x\")"},
      {"empty degree is absent", "<m:rad><m:deg></m:deg><m:e>" + kX + "</m:e></m:rad>", "rad(-;r\"x\")"},
      {"n-ary without m:chr is a sum, empty limits absent",
       "<m:nary><m:naryPr/><m:sub></m:sub><m:sup></m:sup><m:e>" + kX + "</m:e></m:nary>", "nary\"\u2211\"(-;-;r\"x\")"},
      {"n-ary operator and limits",
       "<m:nary><m:naryPr><m:chr m:val=\"\u222B\"/></m:naryPr><m:sub><m:r><m:t>0</m:t></m:r></m:sub><m:sup><m:r>"
       "<m:t>1</m:t></m:r></m:sup><m:e>" + kX + "</m:e></m:nary>",
       "nary\"\u222B\"(r\"0\";r\"1\";r\"x\")"},
      {"n-ary with an unknown character is a sum", "<m:nary><m:naryPr><m:chr m:val=\"+\"/></m:naryPr><m:e>" + kX +
           "</m:e></m:nary>", "nary\"\u2211\"(-;-;r\"x\")"},
      {"accent character decoded", "<m:acc><m:accPr><m:chr m:val=\"&lt;\"/></m:accPr><m:e>" + kX + "</m:e></m:acc>",
       "acc\"<\"(r\"x\")"},
      {"accent without character", "<m:acc><m:e>" + kX + "</m:e></m:acc>", "acc\"\"(r\"x\")"},
      {"delimiter kept whole", "<m:d><m:dPr><m:begChr m:val=\"[\"/></m:dPr><m:e>" + kX + "</m:e></m:d>",
       "?{<m:d><m:dPr><m:begChr m:val=\"[\"/></m:dPr><m:e>" + kX + "</m:e></m:d>}"},
      {"function kept whole", "<m:func><m:fName>" + kX + "</m:fName><m:e>" + kX + "</m:e></m:func>",
       "?{<m:func><m:fName>" + kX + "</m:fName><m:e>" + kX + "</m:e></m:func>}"},
      {"self-closing element kept", "<m:ctrlPr/>" + kX, "?{<m:ctrlPr/>}," "r\"x\""},
      {"other prefixes and text skipped", "<w:r><w:t>w</w:t></w:r>text" + kX + "</m:oMath>", "r\"x\""},
      {"longer names are not nested starts", "<m:r><m:rPr><m:sty m:val=\"i\"/></m:rPr><m:t>a</m:t></m:r>" + kX,
       "r:i\"a\",r\"x\""},
      {"unclosed element ends the scan, dropping what follows", kX + "<m:r><m:t>y</m:t>" + kX, "r\"x\""},
      {"unclosed element with nothing after", kX + "<m:r><m:t>y</m:t>", "r\"x\""},
      {"start tag without its end", kX + "<m:r", "r\"x\""},
      {"lone prefix", "<m:", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dump makes one comparison cover structure, order and text. For the entity row,
    // a&amp;lt;b decoded once gives a&lt;b; a second decoding would give a<b and fail the row.
    EXPECT_EQ(dumpMath(OMMLParser::parse(c.xml)), c.dump);
  }
}

// Delimiters and functions are kept as raw XML, so their text has to be found inside that XML. The
// delimiter yields "a" and "b", the function "sin" and then "x", which joins to "absinx" in
// document order with nothing put between the parts.
TEST(OMMLParserTest, UnknownElementsShowTheirMathText) {
  const MathList list = OMMLParser::parse(
      "<m:oMath><m:d><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:d>"
      "<m:func><m:fName><m:r><m:t>sin</m:t></m:r></m:fName><m:e>" + kX + "</m:e></m:func></m:oMath>");
  EXPECT_EQ(visibleText(list), "absinx");
}

// Known elements nest 256 deep; the next one is kept whole, its text still seen.
TEST(OMMLParserTest, DeepNestingIsKeptWholeBelowTheLimit) {
  // 44 more than the 256 levels that are read, so the kept remainder still holds nested fractions
  // and not just the innermost run.
  const int depth = 300;
  const std::string xml =
      repeatText("<m:f><m:num>", depth) + kX + repeatText("</m:num><m:den></m:den></m:f>", depth);
  const MathList list = OMMLParser::parse(xml);
  ASSERT_EQ(list.size(), 1u);
  // Points into list, which therefore has to stay alive and unchanged during the walk down.
  const MathComponent* level = &list.front();
  // Starts on the first fraction and steps down 255 times, so after the loop level is the 256th
  // fraction, the last one that is read as a MathFraction.
  for (int i = 1; i < 256; ++i) {
    // The assertions stop the test at the first level that is not a fraction with one numerator
    // entry; going on would dereference null or take the front of an empty list.
    const auto* fraction = level->as<MathFraction>();
    ASSERT_NE(fraction, nullptr) << "level " << i;
    ASSERT_EQ(fraction->numerator.size(), 1u) << "level " << i;
    level = &fraction->numerator.front();
  }
  ASSERT_NE(level->as<MathFraction>(), nullptr);
  // The 257th fraction, found in the numerator of the 256th. It is still present, but as
  // UnknownMath.
  const MathComponent& kept = level->as<MathFraction>()->numerator.front();
  ASSERT_NE(kept.as<UnknownMath>(), nullptr);
  // The raw text starts at the start tag of the kept fraction itself, so writing it back loses no
  // level of the nesting.
  EXPECT_TRUE(kept.as<UnknownMath>()->rawXML().starts_with("<m:f><m:num><m:f>"));
  EXPECT_EQ(visibleText(list), "x");
}

// A parser or text reader that recursed once per level would need 100,000 frames here. The
// outermost m:d is kept whole, so the list has one entry however deep the markup goes, and
// visibleText has to get through the same depth to find the "x".
TEST(OMMLParserTest, HugeNestingNeverExhaustsTheStack) {
  const int depth = 100000;
  const std::string delimiters = repeatText("<m:d><m:e>", depth) + kX + repeatText("</m:e></m:d>", depth);
  const MathList list = OMMLParser::parse("<m:oMath>" + delimiters + "</m:oMath>");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NE(list.front().as<UnknownMath>(), nullptr);
  EXPECT_EQ(visibleText(list), "x");

  // Known elements: each of the 256 levels read scans what it holds.
  const std::string scripts = repeatText("<m:sSup><m:e>", 5000) + kX + repeatText("</m:e><m:sup></m:sup></m:sSup>", 5000);
  // Of the 5,000 superscripts 256 are read and the remaining 4,744 stay in one raw piece; the run
  // at the bottom must still be seen exactly once.
  EXPECT_EQ(visibleText(OMMLParser::parse(scripts)), "x");
  // Unclosed all the way down.
  EXPECT_TRUE(OMMLParser::parse(repeatText("<m:f><m:num>", depth)).empty());
}

// The results are thrown away on purpose: the test passes if no call throws or crashes. Walking
// each list with visibleText and toOMML also covers trees built from incomplete input.
TEST(OMMLParserTest, TruncatedOrArbitraryTextNeverFails) {
  const std::string full = kPara + "<m:oMath><m:f><m:num>" + kX + "</m:num><m:den><m:rad><m:deg/><m:e>" + kX +
                           "</m:e></m:rad></m:den></m:f><m:nary><m:naryPr><m:chr m:val=\"\u2211\"/></m:naryPr><m:e>" +
                           kX + "</m:e></m:nary></m:oMath></m:oMathPara>";
  // The bound is inclusive, so the cuts run from the empty string to the complete text. Some of
  // them fall inside a tag, an attribute value or the three UTF-8 bytes of the sum sign.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The view borrows from full, which outlives the loop, so no prefix is copied for the call.
    const MathList list = OMMLParser::parse(std::string_view(full).substr(0, cut));
    (void)visibleText(list);
    (void)toOMML(list);
  }
  // The last entry passes its length, because a string built from the bare literal would end at
  // the zero byte. The count is 5 for <m:r>, 1 for the zero, 5 for <m:t>, 1 for "a" and 6 for each
  // end tag, 24 in all.
  const std::string junk[] = {"<m:r><m:t>\xFF\xFE</m:t></m:r>", "<m:<m:<m:", "</m:r></m:r>", "<m:r/><m:/>",
                              std::string("<m:r>\0<m:t>a</m:t></m:r>", 24)};
  for (const auto& text : junk) (void)visibleText(OMMLParser::parse(text));
}

}  // namespace omml_parser_test
}  // namespace tessaro
