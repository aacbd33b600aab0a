/*
 * Feeds valid and ill-formed byte strings to the UTF-8 repair functions and checks that they agree
 * with each other on each string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/text/Utf8.h"

namespace tessaro {
namespace {

TEST(Utf8Test, IllFormedSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> codePoints;
    std::string repaired;
  };
  // How many replacements appear depends on where decoding can resume: the cut E2 82 could still
  // have started a character and gives one, while C0 AF and ED A0 80 give one per byte.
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
    // Valid means exactly that repairing changes nothing.
    EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.repaired);
  }
}

}  // namespace
}  // namespace tessaro
