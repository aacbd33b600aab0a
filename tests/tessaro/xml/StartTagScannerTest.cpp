#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace start_tag_scanner_test {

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

}  // namespace start_tag_scanner_test
}  // namespace tessaro
