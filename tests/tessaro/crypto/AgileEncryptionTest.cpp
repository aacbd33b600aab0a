#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tessaro/crypto/AgileEncryption.h"
#include "tessaro/crypto/CompoundFile.h"
#include "tessaro/crypto/PasswordHash.h"
#include "tessaro/zip/ZipHelper.h"
#include "tessaro/crypto/EncryptedPackageError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/reader/DocxReader.h"

namespace tessaro::crypto {
namespace agile_encryption_test {

namespace fs = std::filesystem;

std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return out;
}

// Streams on both sides of the mini-stream cutoff, empty ones, and enough
// sectors to need DIFAT sectors, each read back as written.
TEST(CompoundFileTest, StreamsOfEverySizeReadBack) {
  const std::vector<std::pair<std::string, std::string>> streams = {
      {"EncryptionInfo", patterned(1000)}, {"EncryptedPackage", patterned(4096)}, {"Empty", ""},
      {"Small", "x"},                      {"Almost", patterned(4095)},          {"Large", patterned(8 * 1024 * 1024 + 3)},
  };
  const std::string file = writeCompoundFile(streams);
  EXPECT_TRUE(isCompoundFile(file));
  EXPECT_EQ(file.size() % 512, 0u);
  for (const auto& [name, data] : streams) {
    const auto read = readCompoundFileStream(file, name);
    ASSERT_TRUE(read) << name;
    EXPECT_TRUE(*read == data) << name << " " << read->size();
  }
  EXPECT_FALSE(readCompoundFileStream(file, "Missing"));
  // Damaged files are refused, never read past their end.
  for (std::size_t cut : {std::size_t{0}, std::size_t{511}, std::size_t{600}, file.size() / 2}) {
    EXPECT_FALSE(readCompoundFileStream(std::string_view(file).substr(0, cut), "Large")) << cut;
  }
  std::string looped = writeCompoundFile({{"A", patterned(5000)}});
  // The first FAT entry after the FAT and directory sectors points to itself.
  looped[512 + 4 * 2] = 2;
  looped[512 + 4 * 2 + 1] = looped[512 + 4 * 2 + 2] = looped[512 + 4 * 2 + 3] = 0;
  EXPECT_FALSE(readCompoundFileStream(looped, "A"));
}

TEST(AgileEncryptionTest, OnlyItsPasswordOpensThePackage) {
  const PackageKey key("pässwörd", 1000);
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{4096}, std::size_t{10000}}) {
    const std::string package = patterned(size);
    const std::string file = key.encrypt(package);
    EXPECT_TRUE(isCompoundFile(file));
    EXPECT_EQ(file.find(package.substr(0, std::min<std::size_t>(size, 64))), size < 64 ? file.find(package) : std::string::npos);
    const auto opened = key.decrypt(file);
    ASSERT_TRUE(opened) << size;
    EXPECT_TRUE(*opened == package) << size;
    // Each save has fresh salts and a fresh package key.
    EXPECT_NE(key.encrypt(package), file);
  }
  EXPECT_TRUE(key.matches("pässwörd"));
  EXPECT_FALSE(key.matches("passwörd"));
  const PackageKey other("pässwörd", 1000);  // another salt
  EXPECT_FALSE(other.decrypt(key.encrypt("abc")));
  // A changed byte of the encrypted package fails the integrity check.
  std::string file = key.encrypt(patterned(9000));
  file[file.size() - 600] ^= 1;
  EXPECT_FALSE(key.decrypt(file));
}

// Debian's msoffcrypto-tool, where installed, opens what we write with the
// password.
TEST(AgileEncryptionTest, AnIndependentReaderDecryptsWithThePassword) {
  if (std::system("command -v msoffcrypto-tool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-msoffcrypto-tool is not installed";
  }
  const fs::path dir = fs::temp_directory_path() / ("velnor-agile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A ZIP package, as the reader expects one inside.
  const std::string package = ZipHelper::pack(nullptr, {{"word/document.xml", patterned(70000)}, {"a.txt", "abc"}});
  {
    std::ofstream(dir / "enc.bin", std::ios::binary) << PackageKey("s3cret wörd").encrypt(package);
  }
  const std::string command = "cd '" + dir.string() + "' && msoffcrypto-tool -p 's3cret w\xC3\xB6rd' enc.bin dec.bin";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "dec.bin", std::ios::binary);
  std::stringstream decrypted;
  decrypted << in.rdbuf();
  EXPECT_TRUE(decrypted.str() == package) << decrypted.str().size();
  fs::remove_all(dir);
}

}  // namespace agile_encryption_test
}  // namespace tessaro::crypto

namespace tessaro {
namespace agile_encryption_test {

// An encrypted package is refused as such, whoever wrote it; another
// compound file is no ZIP like any other file.
TEST(EncryptedPackageReadTest, OnlyEncryptedPackagesAreCalledPasswordProtected) {
  const auto dir = std::filesystem::temp_directory_path() / ("velnor-encrypted-read-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const crypto::PackageKey key("k", 10);
  const struct {
    std::string name, bytes;
    bool passwordProtected;
  } cases[] = {
      {"ours.docx", key.encrypt(ZipHelper::pack(nullptr, {{"a", "b"}})), true},
      {"word97.doc", crypto::writeCompoundFile({{"WordDocument", std::string(600, 'x')}}), false},
  };
  for (const auto& c : cases) {
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    try {
      DocxReader::read(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const crypto::EncryptedPackageError& e) {
      EXPECT_TRUE(c.passwordProtected) << c.name;
      EXPECT_NE(std::string(e.what()).find("password-protected"), std::string::npos);
    } catch (const std::exception& e) {
      EXPECT_FALSE(c.passwordProtected) << c.name << ": " << e.what();
    }
  }
  // The key that wrote it opens it; another does not.
  const std::string ours = (dir / "ours.docx").string();
  EXPECT_THROW(DocxReader::read(ours, &key), WordError);  // opened: a package without a main part
  const crypto::PackageKey other("k", 10);
  EXPECT_THROW(DocxReader::read(ours, &other), crypto::EncryptedPackageError);
  std::filesystem::remove_all(dir);
}

}  // namespace agile_encryption_test
}  // namespace tessaro
