#include <gtest/gtest.h>

#include <string>

#include "tessaro/xml/XMLName.h"

namespace tessaro {
namespace xml_name_test {

TEST(XMLNameTest, AcceptsQualifiedNamesOnly) {
  for (const std::string good : {"w:tgtFrame", "xmlns:w14", "_a", "a-b.c1", "\xC3\xA9l\xC3\xA9ment"}) {
    EXPECT_TRUE(isXMLName(good)) << good;
  }
  for (const std::string bad : {"", "1a", "-a", ".a", "a b", "a=\"b", "a>", "a/", "a\xff", "a&b"}) {
    EXPECT_FALSE(isXMLName(bad)) << bad;
  }
}

}  // namespace xml_name_test
}  // namespace tessaro
