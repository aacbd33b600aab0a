/*
 * Turns a package into a password-protected compound file and back. The constructor runs the slow
 * derivation once and keeps the result beside its salt; encrypt and decrypt hash that result with
 * fixed block keys to get the AES keys that wrap the verifier, its hash and the package key. The
 * package key, random for each encrypt call, covers the package segments and the HMAC key and
 * value. decrypt walks the same path backwards and returns plain text only after the verifier and
 * then the HMAC over the encrypted stream have matched.
 */
#include "tessaro/crypto/AgileEncryption.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <pugixml.hpp>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tessaro/crypto/CompoundFile.h"
#include "tessaro/crypto/PasswordHash.h"

namespace tessaro::crypto {
namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kBlockSize = 16;
// Equal to the AES block size, so salt_ can serve directly as an IV.
constexpr std::size_t kSaltSize = 16;
// Length of a SHA-512 digest. It is a multiple of 16, so the HMAC key and value pass through aes()
// without padding.
constexpr std::size_t kHashSize = 64;
// A multiple of the AES block, so only the last segment can need padding and every earlier one
// keeps its length when encrypted.
constexpr std::size_t kSegmentSize = 4096;

// The block keys the format fixes for each derived key and IV.
constexpr std::string_view kVerifierInputBlock{"\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79", 8};
constexpr std::string_view kVerifierValueBlock{"\xd7\xaa\x0f\x6d\x30\x61\x34\x4e", 8};
constexpr std::string_view kKeyValueBlock{"\x14\x6e\x0b\xe7\xab\xac\xd0\xd6", 8};
constexpr std::string_view kHmacKeyBlock{"\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6", 8};
constexpr std::string_view kHmacValueBlock{"\xa0\x67\x7f\x02\xb2\x2c\x84\x33", 8};

// The data space map refers to this name and DataSpaceInfo holds an entry under it; the two uses
// must stay equal, as must the two uses of the transform's name below.
constexpr std::string_view kDataSpaceName = "StrongEncryptionDataSpace";
constexpr std::string_view kTransformName = "StrongEncryptionTransform";

constexpr std::string_view kPasswordKeyEncryptor = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// Hashes a followed directly by b and returns 64 raw bytes. Callers cut the front off: 32 bytes
// for a key, 16 for an IV.
std::string sha512(std::string_view a, std::string_view b = {}) {
  std::string joined(a);
  joined += b;
  return digest(HashAlgorithm::sha512, joined);
}

// Lowest byte first: 4096 (0x1000) becomes 00 10 00 00.
std::string littleEndian32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// AES-256-CBC over whole blocks, no padding.
std::string aes(bool encrypt, std::string_view key, std::string_view iv, std::string_view data) {
  // OpenSSL gets the key and IV as bare pointers and would read past a short one, so lengths are
  // checked here. A longer IV is accepted, but only its first 16 bytes count.
  if (key.size() != kKeyBytes || iv.size() < kBlockSize || data.size() % kBlockSize != 0) {
    throw std::runtime_error("AES input of a wrong size");
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) throw std::runtime_error("cannot create a cipher context");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  // With padding off, the output is as long as the input, and decryption does not look for padding
  // bytes that these streams do not carry.
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    throw std::runtime_error("cannot start AES");
  }
  // One spare block of room for the cipher calls; the resize below cuts the string to the bytes
  // really written.
  std::string out(data.size() + kBlockSize, '\0');
  int written = 0, final = 0;
  if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                       reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &final) != 1) {
    throw std::runtime_error("AES failed");
  }
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

// Zero-fills up to the next multiple of 16: 20 bytes become 32, while 32 stay 32 and empty stays
// empty. The fill is not marked in the data, so the true length has to be kept elsewhere.
std::string padded(std::string_view data) {
  std::string out(data);
  out.resize((data.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  return out;
}

std::string hmacSha512(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), out, &size)) {
    throw std::runtime_error("HMAC failed");
  }
  return std::string(reinterpret_cast<const char*>(out), size);
}

// The segments of the package, each under its own IV from the key data salt.
std::string cryptSegments(bool encrypt, std::string_view key, std::string_view keyDataSalt, std::string_view data) {
  std::string out;
  out.reserve(data.size() + kBlockSize);
  // The IV depends on the segment's index, so offset 8192 is index 2 and hashes the salt with 02
  // 00 00 00. Both directions must count from 0 in the same steps. A package of 5000 bytes gives
  // segments of 4096 and 904; the second is padded to 912, for 5008 bytes in all.
  for (std::size_t at = 0, index = 0; at < data.size(); at += kSegmentSize, ++index) {
    const std::string iv = sha512(keyDataSalt, littleEndian32(static_cast<std::uint32_t>(index))).substr(0, kBlockSize);
    out += aes(encrypt, key, iv, padded(data.substr(at, kSegmentSize)));
  }
  return out;
}

// Text that does not decode gives an empty string, so callers meet it as a value of the wrong
// length rather than as a separate error.
std::string attributeBytes(const pugi::xml_node& node, const char* name) {
  const auto decoded = base64Decode(node.attribute(name).value());
  return decoded.value_or(std::string());
}

// Compares names without their prefix, so p:encryptedKey is found as encryptedKey whatever prefix
// a writer chose. No match gives a null node, which has no children, so nested calls need a check
// only on the final result.
pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view localName) {
  for (pugi::xml_node child : parent.children()) {
    std::string_view name = child.name();
    if (const auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
    if (name == localName) return child;
  }
  return {};
}

// A string as the data spaces write it: its byte length, UTF-16LE, padded to
// four bytes. The names here are ASCII.
std::string lengthPrefixedUnicode(std::string_view ascii) {
  // The prefix counts the UTF-16 bytes but neither itself nor the padding. A name of 25 characters
  // has prefix 50 and takes 54 bytes, padded to 56.
  std::string out = littleEndian32(static_cast<std::uint32_t>(2 * ascii.size()));
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

// Reader, updater and writer version, each 1.0 (major and minor, 16 bits).
std::string versions() {
  // The explicit length is needed because the literal holds zero bytes, at which a plain
  // conversion would stop.
  std::string one("\x01\x00\x00\x00", 4);
  return one + one + one;
}

// The length written includes its own four bytes.
std::string withLength(std::string body) { return littleEndian32(static_cast<std::uint32_t>(body.size() + 4)) + body; }

// The data spaces storage Word writes beside an encrypted package: the
// package is the one stream of the one data space, whose one transform is
// the encryption. Readers other than ours (Word first) expect it and may
// refuse or repair a file without it.
CompoundEntry dataSpacesStorage() {
  const std::string version = lengthPrefixedUnicode("Microsoft.Container.DataSpaces") + versions();
  // Header length 8, one entry: one reference (a stream) and its data space.
  const std::string map = littleEndian32(8) + littleEndian32(1) +
                          withLength(littleEndian32(1) + littleEndian32(0) + lengthPrefixedUnicode("EncryptedPackage") +
                                     lengthPrefixedUnicode(kDataSpaceName));
  // Same header shape as the map, followed by the name of the one transform; TransformInfo must
  // hold a storage of that name.
  const std::string definition = littleEndian32(8) + littleEndian32(1) + lengthPrefixedUnicode(kTransformName);
  // The header's length counts the bytes up to the transform's name.
  const std::string transformStart = littleEndian32(1) + lengthPrefixedUnicode("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
  // Only the type and the identifier are inside the counted length: 4 for the length, 4 for the
  // type and 80 for the 38-character identifier make 88. The transform's name follows outside it.
  const std::string primary = withLength(transformStart) + lengthPrefixedUnicode("Microsoft.Container.EncryptionTransform") +
                              versions() +
                              // No encryption name, block size 0, cipher mode 0, reserved 4.
                              littleEndian32(0) + littleEndian32(0) + littleEndian32(0) + littleEndian32(4);
  // The name literals are split after \x06 because a hex escape takes in every hex digit that
  // follows, and the D and a of DataSpaces are such digits.
  return CompoundEntry{
      .name = "\x06" "DataSpaces",
      .children = {{.name = "Version", .data = version},
                   {.name = "DataSpaceMap", .data = map},
                   {.name = "DataSpaceInfo", .children = {{.name = std::string(kDataSpaceName), .data = definition}}, .storage = true},
                   {.name = "TransformInfo",
                    .children = {{.name = std::string(kTransformName),
                                  .children = {{.name = "\x06" "Primary", .data = primary}},
                                  .storage = true}},
                    .storage = true}},
      .storage = true};
}

}  // namespace

PackageKey::PackageKey(std::string_view utf8Password, int spinCount)
    : salt_(randomBytes(kSaltSize)), spinCount_(spinCount) {
  // Runs in the body, once salt_ and spinCount_ are set. matches() must pass the same arguments,
  // or the right password would compare unequal.
  iterated_ = iteratedHash(HashAlgorithm::sha512, salt_, utf16le(utf8Password), spinCount_, true);
}

PackageKey::~PackageKey() {
  // The derived secret does not outlive the key.
  std::fill(iterated_.begin(), iterated_.end(), '\0');
}

bool PackageKey::matches(std::string_view utf8Password) const {
  // Repeats every derivation round, so a call costs as much as building a key.
  return equalBytes(iteratedHash(HashAlgorithm::sha512, salt_, utf16le(utf8Password), spinCount_, true), iterated_);
}

std::string PackageKey::encrypt(std::string_view package) const {
  // Each block key gives a different AES key from the same iterated hash, which lets the three
  // wraps below share salt_ as their IV.
  auto derived = [&](std::string_view block) { return sha512(iterated_, block).substr(0, kKeyBytes); };
  const std::string keyDataSalt = randomBytes(kSaltSize);
  const std::string secret = randomBytes(kKeyBytes);
  const std::string verifier = randomBytes(kSaltSize);
  const std::string hmacKey = randomBytes(kHashSize);

  // The stream opens with the package's true size, unencrypted, in eight bytes with the lowest
  // first: 5000 (0x1388) is 88 13 and six zeros. decrypt needs it to drop the padding of the last
  // segment.
  std::string encryptedPackage(8, '\0');
  const std::uint64_t size = package.size();
  for (int i = 0; i < 8; ++i) encryptedPackage[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
  encryptedPackage += cryptSegments(true, secret, keyDataSalt, package);

  // Computed over the size prefix and the cipher text together, so it has to come after both are
  // in place; a change to either breaks the match.
  const std::string hmacValue = hmacSha512(hmacKey, encryptedPackage);
  const std::string encryptedHmacKey =
      aes(true, secret, sha512(keyDataSalt, kHmacKeyBlock).substr(0, kBlockSize), hmacKey);
  const std::string encryptedHmacValue =
      aes(true, secret, sha512(keyDataSalt, kHmacValueBlock).substr(0, kBlockSize), hmacValue);
  const std::string encryptedVerifierInput = aes(true, derived(kVerifierInputBlock), salt_, verifier);
  const std::string encryptedVerifierValue =
      aes(true, derived(kVerifierValueBlock), salt_, digest(HashAlgorithm::sha512, verifier));
  // The package is encrypted under the random secret, and the password's hash only wraps that
  // secret.
  const std::string encryptedKeyValue = aes(true, derived(kKeyValueBlock), salt_, secret);

  // Used in both keyData and encryptedKey. The values must agree with the constants at the top,
  // and decrypt refuses a file whose algorithm, chaining or key size differs.
  const std::string cipher =
      "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
      "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" ";
  // Eight bytes stand before the XML: decrypt compares the first four and starts parsing after the
  // eighth.
  std::string info("\x04\x00\x04\x00\x40\x00\x00\x00", 8);
  // The inserted values are numbers, base64 and fixed text, none with a character that XML would
  // need escaped.
  info +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\" "
      "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
      "<keyData " + cipher + "saltValue=\"" + base64Encode(keyDataSalt) + "\"/>"
      "<dataIntegrity encryptedHmacKey=\"" + base64Encode(encryptedHmacKey) + "\" encryptedHmacValue=\"" +
      base64Encode(encryptedHmacValue) + "\"/>"
      "<keyEncryptors><keyEncryptor uri=\"" + std::string(kPasswordKeyEncryptor) + "\">"
      "<p:encryptedKey spinCount=\"" + std::to_string(spinCount_) + "\" " + cipher + "saltValue=\"" +
      base64Encode(salt_) + "\" encryptedVerifierHashInput=\"" + base64Encode(encryptedVerifierInput) +
      "\" encryptedVerifierHashValue=\"" + base64Encode(encryptedVerifierValue) + "\" encryptedKeyValue=\"" +
      base64Encode(encryptedKeyValue) + "\"/></keyEncryptor></keyEncryptors></encryption>";

  return writeCompoundFile({dataSpacesStorage(),
                            {.name = "EncryptionInfo", .data = info},
                            {.name = "EncryptedPackage", .data = encryptedPackage}});
}

std::optional<std::string> PackageKey::decrypt(std::string_view compoundFile) const {
  // The data spaces storage, when there is one, says nothing the
  // EncryptionInfo stream does not: it is not read.
  const auto file = CompoundFileReader::open(compoundFile);
  if (!file) return std::nullopt;
  const auto info = file->stream({"EncryptionInfo"});
  const auto encryptedPackage = file->stream({"EncryptedPackage"});
  // Each stream must hold at least its eight leading bytes, since the reads below index them
  // without further checks.
  if (!info || !encryptedPackage || info->size() < 8 || encryptedPackage->size() < 8) return std::nullopt;
  if (info->compare(0, 4, std::string("\x04\x00\x04\x00", 4)) != 0) return std::nullopt;
  pugi::xml_document xml;
  if (!xml.load_buffer(info->data() + 8, info->size() - 8)) return std::nullopt;
  const pugi::xml_node encryption = childNamed(xml, "encryption");
  const pugi::xml_node keyData = childNamed(encryption, "keyData");
  const pugi::xml_node integrity = childNamed(encryption, "dataIntegrity");
  const pugi::xml_node key = childNamed(childNamed(childNamed(encryption, "keyEncryptors"), "keyEncryptor"), "encryptedKey");
  if (!keyData || !integrity || !key) return std::nullopt;
  for (const pugi::xml_node& node : {keyData, key}) {
    if (std::string_view(node.attribute("cipherAlgorithm").value()) != "AES" ||
        std::string_view(node.attribute("hashAlgorithm").value()) != "SHA512" ||
        std::string_view(node.attribute("keyBits").value()) != "256" ||
        std::string_view(node.attribute("cipherChaining").value()) != "ChainingModeCBC") {
      return std::nullopt;
    }
  }
  // iterated_ holds for this salt and round count only. A file made by another PackageKey, even
  // for the same password, carries another salt and is refused here rather than derived anew.
  if (attributeBytes(key, "saltValue") != salt_ || key.attribute("spinCount").as_int() != spinCount_) return std::nullopt;
  // The values decoded from the XML can have any length, and aes() throws on the wrong ones; the
  // catch turns that into the same empty result as a failed check.
  try {
    auto derived = [&](std::string_view block) { return sha512(iterated_, block).substr(0, kKeyBytes); };
    const std::string verifier = aes(false, derived(kVerifierInputBlock), salt_, attributeBytes(key, "encryptedVerifierHashInput"));
    const std::string verifierHash =
        aes(false, derived(kVerifierValueBlock), salt_, attributeBytes(key, "encryptedVerifierHashValue"));
    // The length is tested before the first 64 bytes are compared. A mismatch means that iterated_
    // is not the hash this file was made with, so the package key is not unwrapped.
    if (verifierHash.size() < kHashSize || !equalBytes(verifierHash.substr(0, kHashSize), digest(HashAlgorithm::sha512, verifier))) {
      return std::nullopt;
    }
    // A shorter value is not cut but passes through as it is, and the next aes() call throws on
    // the key's length.
    const std::string secret = aes(false, derived(kKeyValueBlock), salt_, attributeBytes(key, "encryptedKeyValue")).substr(0, kKeyBytes);
    const std::string keyDataSalt = attributeBytes(keyData, "saltValue");
    if (keyDataSalt.size() != kSaltSize) return std::nullopt;
    const std::string hmacKey = aes(false, secret, sha512(keyDataSalt, kHmacKeyBlock).substr(0, kBlockSize),
                                    attributeBytes(integrity, "encryptedHmacKey"));
    const std::string hmacValue = aes(false, secret, sha512(keyDataSalt, kHmacValueBlock).substr(0, kBlockSize),
                                      attributeBytes(integrity, "encryptedHmacValue"));
    // Checked over the stream as stored, size prefix included, before that size is used or a
    // segment decrypted.
    if (hmacKey.size() < kHashSize || hmacValue.size() < kHashSize ||
        !equalBytes(hmacSha512(hmacKey.substr(0, kHashSize), *encryptedPackage), hmacValue.substr(0, kHashSize))) {
      return std::nullopt;
    }
    std::uint64_t size = 0;
    // Goes from the last byte to the first because the highest byte is stored last.
    for (int i = 7; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>((*encryptedPackage)[static_cast<std::size_t>(i)]);
    const std::string_view body = std::string_view(*encryptedPackage).substr(8);
    // cryptSegments would zero-fill a partial block and decrypt it to noise, and a size beyond the
    // body would make the resize below append zeros, so both are refused.
    if (body.size() % kBlockSize != 0 || size > body.size()) return std::nullopt;
    std::string plain = cryptSegments(false, secret, keyDataSalt, body);
    // Drops the padding of the last segment, for example from 5008 bytes back to 5000.
    plain.resize(static_cast<std::size_t>(size));
    return plain;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tessaro::crypto
