#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/unicode/Utf8.h"

namespace tessaro {
namespace utf8_test {

TEST(Utf8Test, IllFormedSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> codePoints;
    std::string repaired;
  };
  const std::vector<Case> cases = {
      {"a\xC3\xA9", {U'a', U'\u00E9'}, "a\xC3\xA9"},
      {"\xF0\x9F\x98\x80", {U'\U0001F600'}, "\xF0\x9F\x98\x80"},
      {"\x80z", {0xFFFD, U'z'}, "\xEF\xBF\xBDz"},                  // lone continuation byte
      {"\xE2\x82", {0xFFFD}, "\xEF\xBF\xBD"},                       // cut short at the end
      {"\xC0\xAF", {0xFFFD, 0xFFFD}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    std::vector<char32_t> seen;
    std::string joined;
    forEachRepairedCodePoint(c.bytes, [&](char32_t codePoint, std::string_view sequence) {
      seen.push_back(codePoint);
      joined += sequence;
    });
    EXPECT_EQ(seen, c.codePoints) << c.repaired;
    EXPECT_EQ(joined, c.repaired);
    EXPECT_EQ(toValidUtf8(c.bytes), c.repaired);
    EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.repaired);
  }
}

// Message text for one line: repaired first, then every C0 control and DEL
// written as \xHH, so that nothing can end the line or forge another.
TEST(Utf8Test, PrintableTextEscapesControlBytes) {
  struct Case {
    std::string bytes;
    std::string printable;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a\nWarning: forged", "a\\x0AWarning: forged"},
      {std::string("\0\t\r\x1F\x7F", 5), "\\x00\\x09\\x0D\\x1F\\x7F"},
      {"\x20~", " ~"},
      {"caf\xC3\xA9 \xC2\x85", "caf\xC3\xA9 \xC2\x85"},  // C1 controls are whole scalars, kept
      {"a\x80" "b", "a\xEF\xBF\xBD" "b"},                   // repaired, not escaped
      {"\\x41", "\\x41"},                                   // a written backslash stays as it is
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toPrintableUtf8(c.bytes), c.printable) << c.printable;
}

}  // namespace utf8_test
}  // namespace tessaro
