/*
 * Holds isSafeRelativeOOXMLPath to a table of paths and then to its length limit. Accepted names
 * are relative and use forward slashes; parent segments, backslashes, percent-encoded dots and
 * separators, control bytes and ill-formed UTF-8 are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/opc/PathValidator.h"

namespace tessaro {
namespace path_validator_test {

TEST(PathValidatorTest, AcceptsAndRefusesPartPaths) {
  struct Case {
    std::string path;
    bool safe;
  };
  const std::vector<Case> cases = {
      {"word/media/image1.png", true},
      {"image1.png", true},
      {"word//media/./x.png", true},  // empty and "." segments are harmless
      {"a..b/c..", true},
      {"bild-ü.png", true},
      {"", false},
      {"/etc/passwd", false},
      {"../x.png", false},
      {"word/../../x", false},
      {"word\\..\\x", false},
      {"word/..", false},
      {"%2E%2E/x", false},
      {"a%2fb", false},
      {"a%5Cb", false},
      {std::string("a\0b", 3), false},
      {"a\tb", false},
      {"a\x7f" "b", false},
      {"a\xff" "b", false},  // ill-formed UTF-8
      {std::string(256, 'a'), true},
      {std::string(257, 'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSafeRelativeOOXMLPath(c.path), c.safe) << c.path;
  }
}

TEST(PathValidatorTest, LengthCountsUserPerceivedCharacters) {
  // "e" + combining acute is one character of three bytes.
  std::string path;
  // The loop makes 256 characters out of 512 code points and 768 bytes, so a limit counted in
  // either of those units would refuse it.
  for (int i = 0; i < 256; ++i) path += "e\xCC\x81";
  EXPECT_TRUE(isSafeRelativeOOXMLPath(path));
  EXPECT_FALSE(isSafeRelativeOOXMLPath(path + "x"));
}

}  // namespace path_validator_test
}  // namespace tessaro
