#include "tessaro/crypto/PasswordHash.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::crypto {
namespace {

// Answers computed apart from this code (Python's hashlib) so that a change in
// how the digests are driven cannot silently change what a password hashes to:
// a stored hash that no longer matches locks the user out of their own file.
TEST(PasswordHash, IteratedHashMatchesAnIndependentComputation) {
  struct Case {
    HashAlgorithm algorithm;
    bool iteratorFirst;
    const char* expected;
  };
  const Case cases[] = {
      {HashAlgorithm::sha1, true, "p6hNeNrG3/oZ5/Gze31RjeogKGs="},
      {HashAlgorithm::sha1, false, "3yRpaA/BxRHAwiVSwu8IWLKEcw8="},
      {HashAlgorithm::sha256, true, "YHuB8D7LmNVT+v1bSLENhMOejo0bwYvI4FezLmLa2bw="},
      {HashAlgorithm::sha256, false, "PksG0BdhADDq0KXMtfW25UDE9be291lUyzPc3tW+/ho="},
      {HashAlgorithm::sha384, true, "RmWKRn/UUR3w38AftwPmnyXaecLknCD1C+21Po1ZoqFp1X6TH+JUDTL5WniydZNK"},
      {HashAlgorithm::sha384, false, "1dSKHdypzYFzEzdTu1jCnPPo6d7Di4WtomcybhHMlIuAvNnVxtcPsoXqXNKdmj0x"},
      {HashAlgorithm::sha512, true,
       "D3rcH8PqblvnddxPk+4ciV7pDJF+AYPcuSlic9mT2Wo1WhLi2fqQudsZMhchCUJ0goCH9q9Le7ysTfXuiFjrjA=="},
      {HashAlgorithm::sha512, false,
       "Expf7UMXzoGJP+W++i5qi/YWlqbjJu4iUUfMOvdVRAhglfjxcI7UTHhZarzqlcZRr1/bAbq5FdhVXeyfZx2qxA=="},
  };
  const std::string password = utf16le("p\xC3\xA4ssword");
  for (const Case& c : cases) {
    EXPECT_EQ(base64Encode(iteratedHash(c.algorithm, "salt-0123456789ab", password, 1000, c.iteratorFirst)),
              c.expected)
        << static_cast<int>(c.algorithm) << " iterator first " << c.iteratorFirst;
  }
  EXPECT_EQ(base64Encode(iteratedHash(HashAlgorithm::sha512, "", "", 0, true)),
            "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==");
}

}  // namespace
}  // namespace tessaro::crypto
