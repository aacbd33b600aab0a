/*
 * Checks decodeBase64 with tables of well-formed texts that must give exact bytes and malformed
 * ones that must give no value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/text/Base64.h"

namespace tessaro {
namespace base64_test {

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64Test, DecodesPaddedStandardAlphabet) {
  struct Case {
    std::string encoded;
    std::string decoded;
  };
  // In "+/8=" the values 62, 63 and 60 join into the bits of 0xFB 0xFF.
  const std::vector<Case> cases = {
      {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYmFy", "foobar"},
      {"+/8=", "\xfb\xff"},
  };
  for (const auto& c : cases) {
    auto out = decodeBase64(c.encoded);
    ASSERT_TRUE(out) << c.encoded;
    EXPECT_EQ(asText(*out), c.decoded);
  }
  // These are the bytes 0, 1 and 2: a leading zero byte must not end the result early.
  EXPECT_EQ(decodeBase64("AAEC")->size(), 3u);
}

TEST(Base64Test, RefusesAnythingNotStrictlyEncoded) {
  for (const std::string bad : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm 9v", "Zm9v====", "Z===", "====",
                                "Zg==Zm9v", "Z=g=", "Zm9-", "Zm9_", "Zm9\xC3\xA9"}) {
    EXPECT_FALSE(decodeBase64(bad)) << bad;
  }
}

}  // namespace base64_test
}  // namespace tessaro
