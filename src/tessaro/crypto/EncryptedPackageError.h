#pragma once

#include <stdexcept>
#include <string>

namespace tessaro::crypto {

// A file that is an encrypted package (an OLE compound file, as Word saves a
// document with a password to open) where a plain package was expected, or
// one the session's password does not open.
class EncryptedPackageError : public std::runtime_error {
 public:
  explicit EncryptedPackageError(const std::string& path)
      : std::runtime_error("The file is password-protected (an encrypted package) and must be decrypted first: " +
                           path) {}
};

}  // namespace tessaro::crypto
