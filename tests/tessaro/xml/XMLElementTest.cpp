#include "tessaro/xml/XMLElement.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace xml_element_test {

TEST(XMLElementTest, AttributesAreEscapedAndAbsentOnesLeftOut) {
  std::string out;
  XMLElement(out, "w:tblW")
      .attribute("w:w", std::int64_t{-5})
      .attribute("w:type", "a&b\"<c>'")
      .optionalAttribute("w:missing", std::optional<std::string>{})
      .optionalAttribute("w:none", std::optional<std::int64_t>{})
      .attribute("w:tab", "x\ty")
      .end();
  EXPECT_EQ(out, "<w:tblW w:w=\"-5\" w:type=\"a&amp;b&quot;&lt;c&gt;&apos;\" w:tab=\"x&#9;y\"/>");
}

TEST(XMLElementTest, ContentIsWrittenAsGivenAndEmptyContentCloses) {
  std::string out;
  XMLElement(out, "w:rPr").content("<w:b/>");
  XMLElement(out, "w:pPr").optionalAttribute("w:x", std::optional<std::int64_t>{3}).content("");
  EXPECT_EQ(out, "<w:rPr><w:b/></w:rPr><w:pPr w:x=\"3\"/>");
}

TEST(XMLElementTest, ValElements) {
  EXPECT_EQ(valElement("w:sz", std::int64_t{24}), "<w:sz w:val=\"24\"/>");
  EXPECT_EQ(valElement("w:tag", "a<b"), "<w:tag w:val=\"a&lt;b\"/>");
}

}  // namespace xml_element_test
}  // namespace tessaro
