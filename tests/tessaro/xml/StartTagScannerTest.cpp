#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace start_tag_scanner_test {

TEST(StartTagScannerTest, FindsTheEndOfATagPastQuotedValues) {
  constexpr std::size_t none = std::string_view::npos;
  const struct {
    std::string_view xml;
    std::size_t lt, end;
  } cases[] = {
      {"<w:p>", 0, 5},
      {"<w:br/><w:t>", 0, 7},
      {"x<w:t>", 1, 6},
      {R"(<w:x a="1>2" b='3>"4'>rest)", 0, 22},
      {R"(<w:x a='it"s'/>)", 0, 15},
      {"</w:p>", 0, 6},
      {R"(<w:x a="open>)", 0, none},
      {"<w:x a=\"1\"", 0, none},
      {"<w:x <w:y>", 0, none},
      {R"(<w:x a="<"/>)", 0, 12},
      {"<", 0, none},
  };
  for (const auto& c : cases) EXPECT_EQ(startTagEnd(c.xml, c.lt), c.end) << c.xml;
}

TEST(StartTagScannerTest, FindsTheAttributeNamedExactly) {
  const struct {
    std::string_view tag, name;
    std::optional<std::string_view> value;
  } cases[] = {
      {R"(<w15:person w15:author="Ann &amp; Bo">)", "w15:author", "Ann &amp; Bo"},
      {R"( w15:author='Ann "A"' )", "w15:author", R"(Ann "A")"},
      {"<w:t w:val = \"x\"/>", "w:val", "x"},
      {"w15:author=\"first\" w15:author=\"second\"", "w15:author", "first"},
      {R"(<w:x w:valx="1" xw:val="2" w:val="3"/>)", "w:val", "3"},
      {R"(<w:x w:other="w:val=&quot;no&quot;" w:val="yes"/>)", "w:val", "yes"},
      {R"(<w:x w:other=" w:val='no' "/>)", "w:val", std::nullopt},
      {R"(<w:val w:x="1"/>)", "w:val", std::nullopt},
      {R"(<w:x w:val="open/>)", "w:val", std::nullopt},
      {R"(<w:x w:val/>)", "w:val", std::nullopt},
      {"", "w:val", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rawAttributeValue(c.tag, c.name), c.value) << c.tag;
}

TEST(StartTagScannerTest, ReadsTheAttributeOfTheFirstStartTagOfANamedElement) {
  const struct {
    std::string_view xml, element, attribute;
    std::optional<std::string_view> value;
  } cases[] = {
      {R"(<w:rPr><w:szCs w:val="30"/><w:sz w:val="24"/></w:rPr>)", "w:sz", "w:val", "24"},
      {R"(<w:footnotePr><w:pos w:val="beneathText"/><w:numFmt w:val="chicago"/></w:footnotePr>)", "w:numFmt", "w:val",
       "chicago"},
      {R"(<m:r><m:rPr><m:sty w:x="1" m:val="b"/></m:rPr></m:r>)", "m:sty", "m:val", "b"},
      {R"(<m:sty m:val="p"><m:sty m:val="b">)", "m:sty", "m:val", "p"},
      {R"(<w:sz/><w:sz w:val="24"/>)", "w:sz", "w:val", std::nullopt},
      {R"(<w:szCs w:val="30"/>)", "w:sz", "w:val", std::nullopt},
      {R"(<w:sz w:val="24")", "w:sz", "w:val", "24"},
      // A ">" in a value before the one asked for does not end the tag.
      {R"(<w:bookmarkStart w:name="a>b" w:id="3"/>)", "w:bookmarkStart", "w:id", "3"},
      {R"(<w:fldSimple w:instr=" IF 2 > 1 " w:dirty="true">)", "w:fldSimple", "w:dirty", "true"},
      {"", "w:sz", "w:val", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rawAttributeValueOf(c.xml, c.element, c.attribute), c.value) << c.xml;
  EXPECT_EQ(findStartTag(R"(<w:szCs/><w:sz w:val="2"/>)", "w:sz"), R"(<w:sz w:val="2"/)");
}

}  // namespace start_tag_scanner_test
}  // namespace tessaro
