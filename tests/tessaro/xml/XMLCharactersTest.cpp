#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace xml_characters_test {

TEST(XMLCharactersTest, KeepsAllowedTextAndDropsOrRepairsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"plain", "plain text", "plain text"},
      {"tab, line feed, carriage return and DEL", "a\tb\nc\rd\x7f", "a\tb\nc\rd\x7f"},
      {"other C0 controls", std::string("a\x01\x08\x0b\x0c\x1f", 6) + "b" + std::string(1, '\0'), "ab"},
      {"non-characters FFFE and FFFF", "x\uFFFEy\uFFFFz\uFFFD", "xyz\uFFFD"},
      {"CJK and supplementary", "中文 \U0001F600 \U0010FFFD", "中文 \U0001F600 \U0010FFFD"},
      {"a bad byte", "a\xff" "b", "a\uFFFD" "b"},
      {"a truncated sequence at the end", "a\xe4\xb8", "a\uFFFD"},
      {"an encoded surrogate", "a\xed\xa0\x80" "b", "a\uFFFD\uFFFD\uFFFD" "b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keepXMLCharacters(c.text), c.kept) << c.name;
}

}  // namespace xml_characters_test
}  // namespace tessaro
