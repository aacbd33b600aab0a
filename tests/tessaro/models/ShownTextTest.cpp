#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/ShownText.h"

namespace tessaro {
namespace shown_text_test {

// The document's text loses its white space at both ends; a text that was cut
// comes back well-formed, one that needed no cut as it came.
TEST(ShownTextTest, TheDocumentTextIsTrimmedAndACutTextIsWellFormed) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"nothing to cut", "One\ntwo", "One\ntwo"},
      {"line breaks at the end", "One\ntwo\n\n", "One\ntwo"},
      {"white space at both ends", "\n \u00A0One two\u3000\n", "One two"},
      {"only white space", "\n\n \n", ""},
      {"an ill-formed byte inside a cut text", "\nA\xFF" "B\n", "A\xEF\xBF\xBD" "B"},
      {"an ill-formed byte in a text not cut", "A\xFF" "B", "A\xFF" "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimmedDocumentText(c.text), c.expected);
  }
}

}  // namespace shown_text_test
}  // namespace tessaro
