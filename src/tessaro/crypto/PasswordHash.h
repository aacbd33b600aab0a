#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::crypto {

// Bytes are held in std::string throughout (salts, hashes, keys).

// `count` random bytes from OpenSSL's generator; std::runtime_error when it
// cannot deliver.
std::string randomBytes(std::size_t count);

// Standard Base64 with padding; decoding is strict (nothing outside the
// alphabet, length a multiple of four) and answers nothing otherwise.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// The password as UTF-16LE bytes; ill-formed UTF-8 is read as U+FFFD.
std::string utf16le(std::string_view utf8);

// The hash algorithms Office names: "SHA-1", "SHA-256", "SHA-384",
// "SHA-512" (or the numeric ids 4, 12, 13, 14 of the older attributes).
enum class HashAlgorithm { sha1, sha256, sha384, sha512 };
std::optional<HashAlgorithm> hashAlgorithmNamed(std::string_view name);
std::optional<HashAlgorithm> hashAlgorithmWithSid(std::int64_t sid);

std::string digest(HashAlgorithm algorithm, std::string_view bytes);

// H0 = H(salt + input), then `spins` rounds of H(H + i) with the 32-bit
// little-endian round number i after the hash (`iteratorFirst` false, as
// Word's document protection does) or before it (true, as the encrypted
// package's key derivation does).
std::string iteratedHash(HashAlgorithm algorithm, std::string_view salt, std::string_view input,
                         std::int64_t spins, bool iteratorFirst);

// The first stage of Word's protection hash: the 32-bit key of the legacy
// algorithm over the first 15 UTF-16 units of the password (each unit's
// low byte, or its high byte when the low one is zero), its bytes in
// reverse order written as eight upper-case hexadecimal digits ("Example"
// gives "7EEDCE64"). The empty password gives "00000000".
std::string legacyPasswordKey(std::string_view utf8Password);

// What w:hash (or w:hashValue) holds for the password: the iterated hash of
// the UTF-16LE legacy key, as Word computes it.
std::string protectionHash(HashAlgorithm algorithm, std::string_view salt, std::string_view utf8Password,
                           std::int64_t spins);

// Compares two byte strings in time independent of where they differ.
bool equalBytes(std::string_view a, std::string_view b);

}  // namespace tessaro::crypto
