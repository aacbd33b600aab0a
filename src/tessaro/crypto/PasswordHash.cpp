/*
 * Turns a password into the hash that document protection stores, and supplies the byte helpers
 * around it. protectionHash chains the steps: legacyPasswordKey reduces the password to eight
 * hexadecimal digits, utf16le widens them, and iteratedHash salts and spins the result. OpenSSL
 * does the digests, Base64 and random numbers, and its failures surface as std::runtime_error,
 * except that undecodable Base64 gives nothing. The one state shared between calls is the table of
 * fetched digests in evpOf.
 */
#include "tessaro/crypto/PasswordHash.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <limits>
#include <memory>
#include <stdexcept>

#include "tessaro/unicode/Utf8.h"

namespace tessaro::crypto {
namespace {

// These are OpenSSL's names for EVP_MD_fetch, not the hyphenated ones hashAlgorithmNamed accepts.
// The return after the switch is reached only by a value outside the enum.
const char* nameOf(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::sha1:
      return "SHA1";
    case HashAlgorithm::sha256:
      return "SHA256";
    case HashAlgorithm::sha384:
      return "SHA384";
    case HashAlgorithm::sha512:
      return "SHA512";
  }
  return "SHA512";
}

// Fetched once per process: the built-in EVP_sha512() and its kin look the
// implementation up again on every initialisation, which made that lookup
// most of a 100,000-round password hash.
const EVP_MD* evpOf(HashAlgorithm algorithm) {
  // The enumerator's value is the array index, so a new algorithm needs a larger array, an entry
  // in the constructor's list and a name in nameOf.
  struct Fetched {
    std::array<EVP_MD*, 4> md{};
    Fetched() {
      for (const HashAlgorithm a : {HashAlgorithm::sha1, HashAlgorithm::sha256, HashAlgorithm::sha384,
                                    HashAlgorithm::sha512}) {
        md[static_cast<std::size_t>(a)] = EVP_MD_fetch(nullptr, nameOf(a), nullptr);
      }
    }
    ~Fetched() {
      for (EVP_MD* m : md) EVP_MD_free(m);
    }
  };
  // C++ runs this initialisation once even when several threads arrive together; afterwards the
  // table is only read.
  static const Fetched fetched;
  EVP_MD* md = fetched.md[static_cast<std::size_t>(algorithm)];
  // A failed fetch leaves a null slot, so an algorithm the provider lacks throws only when it is
  // asked for.
  if (!md) throw std::runtime_error("digest unavailable");
  return md;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The owning pointer frees the context when a later digest step throws.
DigestContext newContext() {
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context) throw std::runtime_error("cannot create a digest context");
  return context;
}

// The first word of the legacy key by password length, and the first
// column of its XOR matrix; each further column is the one before shifted
// left once, 0x1021 folded in when a bit falls out.
constexpr std::array<std::uint16_t, 15> kInitialCode{0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                                     0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::array<std::uint16_t, 15> kMatrixFirstColumn{0xAEFC, 0x7B61, 0x4563, 0x0375, 0xD849,
                                                           0x6F45, 0xEB23, 0x47D3, 0xB861, 0x45A0,
                                                           0xAA51, 0x76B4, 0x3730, 0x3331, 0x1021};

// Derives a column by repeated shifting: row 0 starts at 0xAEFC, whose top bit is set, so column 1
// is 0x5DF8 ^ 0x1021 = 0x4DD9.
std::uint16_t matrixEntry(std::size_t row, int column) {
  std::uint16_t value = kMatrixFirstColumn[row];
  for (int c = 0; c < column; ++c) {
    const bool carry = (value & 0x8000) != 0;
    value = static_cast<std::uint16_t>(value << 1);
    if (carry) value ^= 0x1021;
  }
  return value;
}

// Rotates within 15 bits, bit 14 coming back as bit 0: 0x4001 becomes 0x0003. Bit 15 of the result
// is always clear.
std::uint16_t rotateLeft15(std::uint16_t value) {
  return static_cast<std::uint16_t>(((value & 0x4000) ? 1 : 0) | ((value << 1) & 0x7FFF));
}

}  // namespace

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  // RAND_bytes takes an int, so the size is tested before the cast; any result but 1 is a failure.
  if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("no random bytes available");
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends: 5 bytes need 9, and the resize leaves 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  // EVP_DecodeBlock skips surrounding white space by itself, so strictness has to be enforced
  // here. An equals sign may stand only in the last two places, and in the last but one only if
  // another follows: "QQ==" passes, "QQ=A" does not.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/';
    const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text.back() == '=');
    if (!alphabet && !padding) return std::nullopt;
  }
  std::string out(3 * (text.size() / 4), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (!text.empty() && text.back() == '=') --size;
  // "QQ==" decodes to three bytes and loses one for each equals sign, leaving the single byte "A".
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

std::string utf16le(std::string_view utf8) {
  std::string out;
  // Enough for any input, since no UTF-8 byte yields more than one UTF-16 unit.
  out.reserve(utf8.size() * 2);
  auto unit = [&](std::uint16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  forEachRepairedCodePoint(utf8, [&](char32_t c, std::string_view) {
    if (c < 0x10000) {
      unit(static_cast<std::uint16_t>(c));
    } else {
      // Above U+FFFF a surrogate pair is needed: U+1F600 gives v = 0xF600, hence 0xD83D and
      // 0xDE00, written as 3D D8 00 DE.
      const char32_t v = c - 0x10000;
      unit(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      unit(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    }
  });
  return out;
}

// The match is exact, case and hyphen included: "sha-256" and "SHA256" both give nothing.
std::optional<HashAlgorithm> hashAlgorithmNamed(std::string_view name) {
  if (name == "SHA-1") return HashAlgorithm::sha1;
  if (name == "SHA-256") return HashAlgorithm::sha256;
  if (name == "SHA-384") return HashAlgorithm::sha384;
  if (name == "SHA-512") return HashAlgorithm::sha512;
  return std::nullopt;
}

std::optional<HashAlgorithm> hashAlgorithmWithSid(std::int64_t sid) {
  switch (sid) {
    case 4:
      return HashAlgorithm::sha1;
    case 12:
      return HashAlgorithm::sha256;
    case 13:
      return HashAlgorithm::sha384;
    case 14:
      return HashAlgorithm::sha512;
    default:
      return std::nullopt;
  }
}

std::string digest(HashAlgorithm algorithm, std::string_view bytes) {
  // Sized for the longest digest, then cut to the length OpenSSL reports, 32 bytes for SHA-256.
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(out.data()), &size, evpOf(algorithm),
                 nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  out.resize(size);
  return out;
}

std::string iteratedHash(HashAlgorithm algorithm, std::string_view salt, std::string_view input,
                         std::int64_t spins, bool iteratorFirst) {
  const EVP_MD* md = evpOf(algorithm);
  const DigestContext context = newContext();
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  auto check = [](int result) {
    if (result != 1) throw std::runtime_error("digest failed");
  };
  check(EVP_DigestInit_ex(context.get(), md, nullptr));
  check(EVP_DigestUpdate(context.get(), salt.data(), salt.size()));
  check(EVP_DigestUpdate(context.get(), input.data(), input.size()));
  check(EVP_DigestFinal_ex(context.get(), hash, &size));
  // With zero or negative spins the loop is skipped and the first salted hash is the result.
  for (std::int64_t i = 0; i < spins; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    // Shifting fixes the byte order whatever the machine's: round 258 gives 02 01 00 00.
    const unsigned char iterator[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                       static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    // Each round restarts the same context, which saves an allocation per round. The old hash is
    // absorbed before EVP_DigestFinal_ex overwrites it, so one buffer serves both.
    check(EVP_DigestInit_ex(context.get(), md, nullptr));
    if (iteratorFirst) check(EVP_DigestUpdate(context.get(), iterator, 4));
    check(EVP_DigestUpdate(context.get(), hash, size));
    if (!iteratorFirst) check(EVP_DigestUpdate(context.get(), iterator, 4));
    check(EVP_DigestFinal_ex(context.get(), hash, &size));
  }
  return std::string(reinterpret_cast<const char*>(hash), size);
}

std::string legacyPasswordKey(std::string_view utf8Password) {
  std::string units = utf16le(utf8Password);
  // Thirty bytes are 15 units, as many as the tables have rows; a longer password would index past
  // them.
  if (units.size() > 30) units.resize(30);
  std::string bytes;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    const auto low = static_cast<unsigned char>(units[i]);
    const auto high = static_cast<unsigned char>(units[i + 1]);
    // U+0041 contributes 0x41, while U+4E00, whose low byte is zero, contributes 0x4E.
    bytes += static_cast<char>(low != 0 ? low : high);
  }
  std::uint32_t key = 0;
  // An empty password must skip this block, since length - 1 would wrap; its key stays 0.
  if (!bytes.empty()) {
    const std::size_t length = bytes.size();
    std::uint16_t highWord = kInitialCode[length - 1];
    for (std::size_t i = 0; i < length; ++i) {
      // Rows are aligned to the end, so the last character always uses row 14: seven characters
      // take rows 8 to 14.
      const std::size_t row = 15 - length + i;
      const auto byte = static_cast<unsigned char>(bytes[i]);
      // Only the low seven bits select columns; bit 7 of a byte affects the low word alone.
      for (int bit = 0; bit < 7; ++bit) {
        if (byte & (1u << bit)) highWord ^= matrixEntry(row, bit);
      }
    }
    std::uint16_t lowWord = 0;
    // Runs from the last character to the first, then mixes in the length. For "A": 0x41, rotated
    // to 0x82, ^ 1 = 0x83, ^ 0xCE4B = 0xCEC8. With the high word 0xB915 the key is 0xB915CEC8.
    for (std::size_t i = length; i-- > 0;) {
      lowWord = static_cast<std::uint16_t>(rotateLeft15(lowWord) ^ static_cast<unsigned char>(bytes[i]));
    }
    lowWord = static_cast<std::uint16_t>(rotateLeft15(lowWord) ^ length);
    lowWord ^= 0xCE4B;
    key = (static_cast<std::uint32_t>(highWord) << 16) | lowWord;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The lowest byte comes first, so 0xB915CEC8 is written "C8CE15B9".
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned byte = (key >> shift) & 0xFF;
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string protectionHash(HashAlgorithm algorithm, std::string_view salt, std::string_view utf8Password,
                           std::int64_t spins) {
  // The key is hashed as text, its eight digits making 16 bytes of UTF-16LE, not as a four-byte
  // number.
  return iteratedHash(algorithm, salt, utf16le(legacyPasswordKey(utf8Password)), spins, false);
}

bool equalBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Gathers the differences without leaving early; only unequal lengths return at once.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace tessaro::crypto
