#include "tessaro/math/OMMLEquation.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace omml_equation_test {

const std::string kX = "<m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\"/></w:rPr><m:t>x</m:t></m:r>";

std::string display(const std::string& inner) { return "<m:oMathPara><m:oMath>" + inner + "</m:oMath></m:oMathPara>"; }

TEST(OMMLEquationTest, KeptContentIsWhatANewTreeWouldDrop) {
  const struct {
    const char* name;
    std::string xml;
    bool kept, sharedRun;
    std::string reason;
  } cases[] = {
      {"math with the formatting of its text", display(kX), false, false, ""},
      {"inline, a line break and a proofing mark in a math run",
       "<m:oMath><m:r><w:br/><w:proofErr w:type=\"spellStart\"/><m:t>x</m:t></m:r></m:oMath>", false, false, ""},
      {"justified display", "<m:oMathPara><m:oMathParaPr><m:jc m:val=\"left\"/></m:oMathParaPr><m:oMath>" + kX +
           "</m:oMath></m:oMathPara>", false, false, ""},
      {"a tracked format change inside the formatting",
       "<m:oMath><m:r><w:rPr><w:b/><w:rPrChange w:id=\"3\"><w:rPr/></w:rPrChange></w:rPr><m:t>x</m:t></m:r></m:oMath>",
       false, false, ""},
      {"Word's last-edit mark", display("<w:bookmarkStart w:id=\"7\" w:name=\"_GoBack\"/>" + kX +
                                        "<w:bookmarkEnd w:id=\"7\"/>"), false, false, ""},
      {"another bookmark", display("<w:bookmarkStart w:id=\"8\" w:name=\"_Ref1\"/>" + kX + "<w:bookmarkEnd w:id=\"8\"/>"),
       true, false, "holds a bookmark (w:bookmarkStart) that a new component tree would drop"},
      {"the end of a bookmark begun outside", display(kX + "<w:bookmarkEnd w:id=\"8\"/>"), true, false,
       "holds a bookmark (w:bookmarkEnd) that a new component tree would drop"},
      {"a tracked insertion in a math run", display("<m:r><w:ins w:id=\"1\" w:author=\"a\"><m:t>2</m:t></w:ins></m:r>"),
       true, false, "holds a tracked change (w:ins) that a new component tree would drop"},
      {"a tracked deletion", "<m:oMath><m:r><w:del w:id=\"1\" w:author=\"a\"><m:t>2</m:t></w:del></m:r></m:oMath>", true,
       false, "holds a tracked change (w:del) that a new component tree would drop"},
      {"a comment anchor", display("<w:commentRangeStart w:id=\"0\"/>" + kX), true, false,
       "holds a comment anchor (w:commentRangeStart) that a new component tree would drop"},
      {"a picture in a math run", "<m:oMath><m:r><w:drawing/></m:r></m:oMath>", true, false,
       "holds content that is not math (w:drawing) that a new component tree would drop"},
      {"two lines of one display", "<m:oMathPara><m:oMath>" + kX + "</m:oMath><m:oMath>" + kX + "</m:oMath></m:oMathPara>",
       true, false, "holds 2 equations in one math paragraph, which one component tree cannot replace"},
      {"math inside a run beside its text", "<w:r><w:t>a</w:t><m:oMath>" + kX + "</m:oMath></w:r>", true, true,
       "shares its run with other content that a new component tree would drop"},
      {"not well-formed", "<m:oMath><m:r>", true, false,
       "is not well-formed XML, which a new component tree would replace unseen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto kept = OMMLEquation::keptContent(c.xml);
    ASSERT_EQ(kept.has_value(), c.kept);
    if (!kept) continue;
    EXPECT_EQ(kept->sharedRun, c.sharedRun);
    EXPECT_EQ(kept->reason, c.reason);
  }
}

TEST(OMMLEquationTest, MathParagraphPropertiesAreTakenAsStored) {
  const struct {
    std::string xml, properties;
  } cases[] = {
      {"<m:oMathPara><m:oMathParaPr><m:jc m:val=\"left\" /></m:oMathParaPr><m:oMath/></m:oMathPara>",
       "<m:oMathParaPr><m:jc m:val=\"left\" /></m:oMathParaPr>"},
      {"<m:oMathPara xmlns:m=\"u\">\n  <m:oMathParaPr/><m:oMath/></m:oMathPara>", "<m:oMathParaPr/>"},
      {display(kX), ""},
      {"<m:oMath><m:oMathParaPr/></m:oMath>", ""},
      {"<m:oMathPara><m:oMath/><m:oMathParaPr/></m:oMathPara>", ""},
      {"<m:oMathPara><m:oMathParaPr>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OMMLEquation::mathParagraphProperties(c.xml), c.properties) << c.xml;
}

}  // namespace omml_equation_test
}  // namespace tessaro
