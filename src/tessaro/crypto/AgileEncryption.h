#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::crypto {

// ECMA-376 Agile Encryption of a whole package, as Word writes it for a
// password to open: EncryptionInfo version 4.4 with its XML descriptor,
// AES-256-CBC, SHA-512, 100,000 rounds of key derivation, random salts and
// the data-integrity HMAC, in a compound file holding the EncryptionInfo
// and EncryptedPackage streams.

inline constexpr int kAgileSpinCount = 100000;

// The key that opens packages for one password: the password's hash after
// the derivation rounds under a salt of its own. Deriving it is the one
// costly step, done once; each package then gets fresh salts, a fresh
// package key and a fresh verifier. Holds no password text.
class PackageKey {
 public:
  // The rounds run here.
  explicit PackageKey(std::string_view utf8Password, int spinCount = kAgileSpinCount);
  ~PackageKey();
  PackageKey(const PackageKey&) = delete;
  PackageKey& operator=(const PackageKey&) = delete;

  // The compound file holding the package encrypted.
  std::string encrypt(std::string_view package) const;

  // The package inside a compound file this key's password opens; nothing
  // when the password does not open it or the file is not one this format
  // describes (a damaged integrity check included).
  std::optional<std::string> decrypt(std::string_view compoundFile) const;

  // Whether `utf8Password` is this key's password (derived again, compared
  // in constant time).
  bool matches(std::string_view utf8Password) const;

 private:
  std::string salt_;
  std::string iterated_;  // H_n of the derivation
  int spinCount_;
};

}  // namespace tessaro::crypto
