#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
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

std::string u16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v & 0xFFFF)) + u16(static_cast<std::uint16_t>(v >> 16)); }
std::uint32_t get32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
void set32(std::string& s, std::size_t at, std::uint32_t v) { s.replace(at, 4, u32(v)); }

// One entry of a compound file's directory as the format lays it out.
struct DirEntry {
  std::string name;  // ASCII names only here
  int type = 0, color = 0;
  std::uint32_t left = 0, right = 0, child = 0, start = 0, size = 0;
  bool zeroClsid = true;
};

// The directory of a small version 3 file (its FAT sectors all named in the
// header), read from the bytes by this test alone.
std::vector<DirEntry> directoryOf(const std::string& file) {
  EXPECT_EQ(get32(file, 24), 0x0003003Eu);  // minor 0x3E, major 3
  EXPECT_EQ(get32(file, 72), 0u) << "no DIFAT sectors expected";
  std::vector<std::uint32_t> fat;
  for (std::uint32_t i = 0; i < get32(file, 44); ++i) {
    const std::size_t at = (get32(file, 76 + 4 * i) + 1) * 512;
    for (std::size_t k = 0; k < 128; ++k) fat.push_back(get32(file, at + 4 * k));
  }
  std::vector<DirEntry> entries;
  std::size_t hops = 0;
  for (std::uint32_t s = get32(file, 48); s != 0xFFFFFFFE && hops < fat.size(); s = fat.at(s), ++hops) {
    for (std::size_t at = (s + 1) * 512; at < (s + 2) * 512; at += 128) {
      DirEntry e;
      const std::size_t length = file[at + 64] & 0xFF;
      for (std::size_t k = 0; k + 2 < length; k += 2) e.name += file[at + k];
      e.type = file[at + 66];
      e.color = file[at + 67];
      e.left = get32(file, at + 68);
      e.right = get32(file, at + 72);
      e.child = get32(file, at + 76);
      e.zeroClsid = file.substr(at + 80, 16) == std::string(16, '\0');
      e.start = get32(file, at + 116);
      e.size = get32(file, at + 120);
      entries.push_back(e);
    }
  }
  return entries;
}

std::string upperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Checks the directory's rules and gives every entry's path ("Storage/Name")
// with its type: each entry reached once from the root, each storage's
// siblings a red-black tree in name order (shorter first, then upper-cased),
// storages without sectors or class ids.
std::map<std::string, int> checkedTree(const std::string& file) {
  const std::vector<DirEntry> entries = directoryOf(file);
  std::map<std::string, int> paths;
  std::vector<int> reached(entries.size(), 0);
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // In order, each name after the one before: so names are unique too.
  auto expectOrdered = [](const std::vector<std::string>& names) {
    for (std::size_t i = 1; i < names.size(); ++i) {
      const std::string &a = names[i - 1], &b = names[i];
      EXPECT_TRUE(a.size() < b.size() || (a.size() == b.size() && upperAscii(a) < upperAscii(b))) << a << " | " << b;
    }
  };
  // Black nodes down to any nil below `id`, or -1 when the paths disagree.
  std::function<int(std::uint32_t, const std::string&, std::vector<std::string>&)> walk =
      [&](std::uint32_t id, const std::string& prefix, std::vector<std::string>& inOrder) -> int {
    if (id == kNone) return 1;
    if (id >= entries.size() || reached[id]++ > 0) {
      ADD_FAILURE() << "entry " << id << " reached twice or beyond the directory";
      return -1;
    }
    const DirEntry& e = entries[id];
    EXPECT_TRUE(e.type == 1 || e.type == 2) << e.name;
    EXPECT_TRUE(e.zeroClsid) << e.name;
    const int left = walk(e.left, prefix, inOrder);
    inOrder.push_back(e.name);
    const int right = walk(e.right, prefix, inOrder);
    if (e.color == 0) {
      for (std::uint32_t c : {e.left, e.right}) {
        if (c != kNone && c < entries.size()) {
          EXPECT_EQ(entries[c].color, 1) << "red " << e.name << " has a red child";
        }
      }
    }
    EXPECT_EQ(left, right) << "black heights differ under " << e.name;
    paths[prefix + e.name] = e.type;
    if (e.type == 1) {
      EXPECT_EQ(e.start, 0u) << e.name;
      EXPECT_EQ(e.size, 0u) << e.name;
      std::vector<std::string> children;
      if (e.child != kNone) {
        EXPECT_EQ(entries.at(e.child).color, 1) << "red tree root in " << e.name;
      }
      walk(e.child, prefix + e.name + "/", children);
      expectOrdered(children);
    }
    return left < 0 || left != right ? -1 : left + (e.color == 1 ? 1 : 0);
  };
  EXPECT_EQ(entries.at(0).type, 5);
  EXPECT_EQ(entries.at(0).name, "Root Entry");
  reached[0] = 1;
  if (entries[0].child < entries.size()) {
    EXPECT_EQ(entries[entries[0].child].color, 1) << "red tree root under the root";
  }
  std::vector<std::string> top;
  walk(entries[0].child, "", top);
  expectOrdered(top);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(reached[i], entries[i].type == 0 ? 0 : 1) << "entry " << i << " " << entries[i].name;
  }
  return paths;
}

std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return out;
}

// Streams on both sides of the mini-stream cutoff, empty ones, and enough
// sectors to need DIFAT sectors, each read back as written.
TEST(CompoundFileTest, StreamsOfEverySizeReadBack) {
  const std::vector<CompoundEntry> streams = {
      {"EncryptionInfo", patterned(1000)}, {"EncryptedPackage", patterned(4096)}, {"Empty", ""},
      {"Small", "x"},                      {"Almost", patterned(4095)},          {"Large", patterned(8 * 1024 * 1024 + 3)},
  };
  const std::string file = writeCompoundFile(streams);
  EXPECT_TRUE(isCompoundFile(file));
  EXPECT_EQ(file.size() % 512, 0u);
  for (const CompoundEntry& stream : streams) {
    const auto read = readCompoundFileStream(file, stream.name);
    ASSERT_TRUE(read) << stream.name;
    EXPECT_TRUE(*read == stream.data) << stream.name << " " << read->size();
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

// Storages inside storages, sibling sets of every size up to a few levels
// deep: the directory keeps the format's rules and every stream reads back
// by its path.
TEST(CompoundFileTest, StoragesNestInAValidTree) {
  std::vector<CompoundEntry> many;
  for (char c : std::string("kJihgfEdcbA")) many.push_back({.name = std::string(1, c) + "x", .data = std::string(3, c)});
  many.push_back({.name = "Longer name", .data = patterned(5000)});
  const std::vector<CompoundEntry> root = {
      {.name = "Stream", .data = patterned(100)},
      {.name = "Outer",
       .children = {{.name = "Inner", .children = many, .storage = true}, {.name = "Leaf", .data = "leaf"}},
       .storage = true},
      {.name = "Z"},
  };
  const std::string file = writeCompoundFile(root);
  const std::map<std::string, int> paths = checkedTree(file);
  EXPECT_EQ(paths.size(), 3 + 2 + many.size());
  EXPECT_EQ(paths.at("Outer/Inner"), 1);
  EXPECT_EQ(paths.at("Outer/Inner/Longer name"), 2);
  const auto reader = CompoundFileReader::open(file);
  ASSERT_TRUE(reader);
  for (const CompoundEntry& e : many) EXPECT_EQ(reader->stream({"Outer", "Inner", e.name}), e.data) << e.name;
  EXPECT_EQ(reader->stream({"OUTER", "inner", "KX"}), "kkk");  // names match whatever their case
  EXPECT_EQ(reader->stream({"Z"}), "");
  EXPECT_FALSE(reader->stream({"Outer"}));  // a storage is no stream
  EXPECT_FALSE(reader->stream({"Stream", "Leaf"}));
  EXPECT_FALSE(readCompoundFileStream(file, "Leaf"));  // not under the root
  for (std::size_t count = 1; count <= 33; ++count) {
    std::vector<CompoundEntry> siblings;
    for (std::size_t i = 0; i < count; ++i) siblings.push_back({.name = "s" + std::to_string(i * 7919 % 1000)});
    EXPECT_EQ(checkedTree(writeCompoundFile(siblings)).size(), count);
  }
  EXPECT_THROW(writeCompoundFile({{.name = "name"}, {.name = "NAME"}}), std::invalid_argument);
}

// Files made hostile one field at a time: each is refused, none crashes,
// hangs or reads beyond the file.
TEST(CompoundFileTest, HostileFilesAreRefused) {
  const std::string base = writeCompoundFile(
      {{.name = "Store", .children = {{.name = "Big", .data = patterned(70000)}, {.name = "Small", .data = "small"}}, .storage = true},
       {.name = "C", .data = patterned(300)}});
  const std::vector<DirEntry> entries = directoryOf(base);
  auto id = [&](const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name == name) return static_cast<std::uint32_t>(i);
    }
    ADD_FAILURE() << name;
    return 0u;
  };
  // Our writer lays the directory and the FAT out contiguously.
  const std::size_t directory = (get32(base, 48) + 1) * 512, fat = (get32(base, 76) + 1) * 512;
  auto entry = [&](const std::string& name) { return directory + 128 * id(name); };
  auto fatEntry = [&](std::uint32_t sector) { return fat + 4 * sector; };
  const struct {
    const char* what;
    std::function<void(std::string&)> mutate;
    std::vector<std::string_view> path;
  } cases[] = {
      {"a storage whose child is the root", [&](std::string& f) { set32(f, entry("Store") + 76, 0); }, {"C"}},
      {"a storage that is its own child", [&](std::string& f) { set32(f, entry("Store") + 76, id("Store")); }, {"C"}},
      {"a sibling that is its own left", [&](std::string& f) { set32(f, entry("C") + 68, id("C")); }, {"C"}},
      {"two links to one entry", [&](std::string& f) { set32(f, entry("Store") + 72, id("C")); }, {"C"}},
      {"a link beyond the directory", [&](std::string& f) { set32(f, entry("Store") + 76, 1000); }, {"C"}},
      {"an entry of no known type", [&](std::string& f) { f[entry("C") + 66] = 7; }, {"C"}},
      {"a root that is no root", [&](std::string& f) { f[directory + 66] = 1; }, {"C"}},
      {"a directory chain that loops", [&](std::string& f) { set32(f, fatEntry(get32(f, 48)), get32(f, 48)); }, {"C"}},
      {"a directory beyond the file", [&](std::string& f) { set32(f, 48, 100000); }, {"C"}},
      {"a FAT chain that loops",
       [&](std::string& f) { set32(f, fatEntry(entries[id("Big")].start), entries[id("Big")].start); },
       {"Store", "Big"}},
      {"a mini FAT chain that loops", [&](std::string& f) { set32(f, fatEntry(get32(f, 60)), get32(f, 60)); }, {"C"}},
      {"a mini stream sector beyond the mini stream", [&](std::string& f) { set32(f, entry("C") + 116, 5000); }, {"C"}},
      {"a stream larger than the file", [&](std::string& f) { set32(f, entry("Big") + 120, 0x7FFFFFFF); }, {"Store", "Big"}},
      {"a stream longer than its chain",
       [&](std::string& f) { set32(f, entry("Big") + 120, static_cast<std::uint32_t>(f.size() - 1)); },
       {"Store", "Big"}},
      {"a mini stream larger than the file", [&](std::string& f) { set32(f, directory + 120, 0x7FFFFFFF); }, {"C"}},
      {"4096-byte sectors in a file of less than two",
       [&](std::string& f) { set32(f, 24, 0x0004003E), f.replace(30, 2, u16(12)), f.resize(6000); },
       {"C"}},
      {"4096-byte sectors in a file of less than one",
       [&](std::string& f) { set32(f, 24, 0x0004003E), f.replace(30, 2, u16(12)), f.resize(2048); },
       {"C"}},
      {"a sector shift out of the format", [&](std::string& f) { f.replace(30, 2, u16(30)); }, {"C"}},
      {"a mini sector shift out of the format", [&](std::string& f) { f.replace(32, 2, u16(20)); }, {"C"}},
      {"a FAT larger than the file", [&](std::string& f) { set32(f, 44, 0xFFFFFFFF); }, {"C"}},
      {"a FAT sector beyond the file", [&](std::string& f) { set32(f, 76, 100000); }, {"C"}},
      {"a DIFAT chain beyond the file", [&](std::string& f) { set32(f, 44, 110), set32(f, 68, 100000); }, {"C"}},
  };
  const auto control = CompoundFileReader::open(base);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->stream({"Store", "Big"}), patterned(70000));
  EXPECT_EQ(control->stream({"C"}), patterned(300));
  for (const auto& c : cases) {
    std::string file = base;
    c.mutate(file);
    const auto reader = CompoundFileReader::open(file);
    EXPECT_FALSE(reader && reader->stream(c.path)) << c.what;
  }
}

// A version 4 file (4096-byte sectors), as other writers make, built here
// by hand: two streams of 4096 bytes and more (so no mini stream), siblings
// to the right of each other.
TEST(CompoundFileTest, Version4FilesAreRead) {
  const std::string first = patterned(5000), second = patterned(4096);
  std::string header(4096, '\0');
  header.replace(0, 8, kCompoundFileMagic);
  header.replace(24, 10, u16(0x3E) + u16(4) + u16(0xFFFE) + u16(12) + u16(6));
  set32(header, 40, 1);  // directory sectors
  set32(header, 44, 1);  // FAT sectors
  set32(header, 48, 1);  // directory start
  set32(header, 56, 4096);
  set32(header, 60, 0xFFFFFFFE);
  set32(header, 68, 0xFFFFFFFE);
  for (std::size_t i = 0; i < 109; ++i) set32(header, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  // FAT: itself, the directory, the first stream's two sectors, the second's one.
  std::string fat(4096, '\xFF');
  const std::uint32_t links[] = {0xFFFFFFFD, 0xFFFFFFFE, 3, 0xFFFFFFFE, 0xFFFFFFFE};
  for (std::size_t i = 0; i < std::size(links); ++i) set32(fat, 4 * i, links[i]);
  std::string directory(4096, '\0');
  auto entry = [&](std::size_t index, const std::string& name, int type, std::uint32_t right, std::uint32_t child,
                   std::uint32_t start, std::uint64_t size) {
    const std::size_t at = 128 * index;
    for (std::size_t k = 0; k < name.size(); ++k) directory.replace(at + 2 * k, 2, u16(static_cast<unsigned char>(name[k])));
    directory.replace(at + 64, 2, u16(static_cast<std::uint16_t>(2 * name.size() + 2)));
    directory[at + 66] = static_cast<char>(type);
    directory[at + 67] = 1;
    set32(directory, at + 68, 0xFFFFFFFF);
    set32(directory, at + 72, right);
    set32(directory, at + 76, child);
    set32(directory, at + 116, start);
    set32(directory, at + 120, static_cast<std::uint32_t>(size));
    set32(directory, at + 124, static_cast<std::uint32_t>(size >> 32));
  };
  entry(0, "Root Entry", 5, 0xFFFFFFFF, 1, 0xFFFFFFFE, 0);
  entry(1, "First", 2, 2, 0xFFFFFFFF, 2, first.size());
  entry(2, "Second", 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, second.size());
  std::string body = first;
  body.resize(2 * 4096, '\0');
  const std::string file = header + fat + directory + body + second;
  const auto reader = CompoundFileReader::open(file);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->stream({"First"}), first);
  EXPECT_EQ(reader->stream({"Second"}), second);
  // Version 4 sizes are 64 bits: a high half makes it larger than the file.
  std::string large = file;
  set32(large, 4096 + 4096 + 128 + 124, 1);
  const auto largeReader = CompoundFileReader::open(large);
  ASSERT_TRUE(largeReader);
  EXPECT_FALSE(largeReader->stream({"First"}));
}

// The data spaces storage holds the structures Office's encryption
// documentation gives, field by field, in a directory that keeps the rules.
TEST(AgileEncryptionTest, TheDataSpacesStorageHoldsItsDocumentedStructures) {
  const PackageKey key("pw", 10);
  const std::string file = key.encrypt("package");
  const std::string d = "\x06" "DataSpaces";
  const std::map<std::string, int> expectedPaths = {
      {d, 1},
      {d + "/Version", 2},
      {d + "/DataSpaceMap", 2},
      {d + "/DataSpaceInfo", 1},
      {d + "/DataSpaceInfo/StrongEncryptionDataSpace", 2},
      {d + "/TransformInfo", 1},
      {d + "/TransformInfo/StrongEncryptionTransform", 1},
      {d + "/TransformInfo/StrongEncryptionTransform/\x06Primary", 2},
      {"EncryptionInfo", 2},
      {"EncryptedPackage", 2},
  };
  EXPECT_EQ(checkedTree(file), expectedPaths);

  // UNICODE-LP-P4: byte length, UTF-16LE, zero bytes up to a multiple of 4.
  auto text = [](std::string_view ascii) {
    std::string out = u32(static_cast<std::uint32_t>(2 * ascii.size()));
    for (char c : ascii) out += u16(static_cast<unsigned char>(c));
    if (ascii.size() % 2 != 0) out += u16(0);
    return out;
  };
  const std::string v1 = u16(1) + u16(0);  // major 1, minor 0
  const struct {
    std::vector<std::string_view> path;
    std::string bytes;
    std::size_t size;
  } streams[] = {
      {{d, "Version"}, text("Microsoft.Container.DataSpaces") + v1 + v1 + v1, 76},
      // Header length 8, one entry of 0x68 bytes: one reference, a stream.
      {{d, "DataSpaceMap"},
       u32(8) + u32(1) + u32(0x68) + u32(1) + u32(0) + text("EncryptedPackage") + text("StrongEncryptionDataSpace"),
       112},
      {{d, "DataSpaceInfo", "StrongEncryptionDataSpace"}, u32(8) + u32(1) + text("StrongEncryptionTransform"), 64},
      // Transform header of 0x58 bytes up to the name, type 1; then an
      // empty encryption name, block size 0, cipher mode 0, reserved 4.
      {{d, "TransformInfo", "StrongEncryptionTransform", "\x06Primary"},
       u32(0x58) + u32(1) + text("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}") +
           text("Microsoft.Container.EncryptionTransform") + v1 + v1 + v1 + u32(0) + u32(0) + u32(0) + u32(4),
       200},
  };
  const auto reader = CompoundFileReader::open(file);
  ASSERT_TRUE(reader);
  for (const auto& s : streams) {
    const auto bytes = reader->stream(s.path);
    ASSERT_TRUE(bytes) << s.path.back();
    EXPECT_EQ(s.bytes.size(), s.size) << s.path.back();
    EXPECT_EQ(*bytes, s.bytes) << s.path.back();
  }
  EXPECT_EQ(key.decrypt(file), "package");
}

// What we wrote before the data spaces storage, and other writers' files
// without it, still open.
TEST(AgileEncryptionTest, AFileWithoutTheDataSpacesStorageOpens) {
  const PackageKey key("pw", 10);
  const std::string ours = key.encrypt(patterned(7000));
  const auto reader = CompoundFileReader::open(ours);
  ASSERT_TRUE(reader);
  const std::string older = writeCompoundFile({{.name = "EncryptionInfo", .data = *reader->stream({"EncryptionInfo"})},
                                               {.name = "EncryptedPackage", .data = *reader->stream({"EncryptedPackage"})}});
  EXPECT_EQ(checkedTree(older).size(), 2u);
  EXPECT_EQ(key.decrypt(older), patterned(7000));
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

// Debian's olefile, where its Python has it, lists and reads the whole file
// as we meant it, failing on any defect it notices.
TEST(AgileEncryptionTest, AnIndependentCompoundFileReaderAgrees) {
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    if (std::system((std::string(candidate) + " -c 'import olefile' >/dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "olefile is not installed";
  const fs::path dir = fs::temp_directory_path() / ("velnor-olefile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = PackageKey("pw", 10).encrypt(patterned(6000));
  std::ofstream(dir / "enc.bin", std::ios::binary) << file;
  std::ofstream(dir / "list.py") << "import olefile, sys\n"
                                    "f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
                                    "for path in sorted(f.listdir(streams=True, storages=True)):\n"
                                    "    kind = f.get_type(path)\n"
                                    "    data = f.openstream(path).read().hex() if kind == olefile.STGTY_STREAM else '-'\n"
                                    "    print(kind, '/'.join(path).encode('unicode_escape').decode(), data)\n";
  const std::string command = "cd '" + dir.string() + "' && " + python + " list.py enc.bin > list.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "list.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);) listed.push_back(line);

  const auto reader = CompoundFileReader::open(file);
  ASSERT_TRUE(reader);
  std::vector<std::string> expected;
  for (const auto& [path, type] : checkedTree(file)) {
    std::vector<std::string_view> names;
    for (std::size_t at = 0; at <= path.size();) {
      const std::size_t slash = std::min(path.find('/', at), path.size());
      names.push_back(std::string_view(path).substr(at, slash - at));
      at = slash + 1;
    }
    std::string data = "-";
    if (type == 2) {
      data.clear();
      for (unsigned char c : reader->stream(names).value_or("?")) {
        data += "0123456789abcdef"[c >> 4];
        data += "0123456789abcdef"[c & 15];
      }
    }
    std::string escaped;
    for (char c : path) escaped += c == '\x06' ? std::string("\\x06") : std::string(1, c);
    expected.push_back(std::to_string(type) + " " + escaped + " " + data);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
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
  const std::string encrypted = key.encrypt(ZipHelper::pack(nullptr, {{"a", "b"}}));
  // As we wrote before the data spaces storage: its two streams alone.
  const auto reader = crypto::CompoundFileReader::open(encrypted);
  ASSERT_TRUE(reader);
  const std::string older = crypto::writeCompoundFile({{.name = "EncryptionInfo", .data = *reader->stream({"EncryptionInfo"})},
                                                       {.name = "EncryptedPackage", .data = *reader->stream({"EncryptedPackage"})}});
  // The root entry made its own child: a directory that loops.
  std::string looped = encrypted;
  crypto::agile_encryption_test::set32(looped, (crypto::agile_encryption_test::get32(looped, 48) + 1) * 512 + 76, 0);
  const struct {
    std::string name, bytes;
    bool passwordProtected;
  } cases[] = {
      {"ours.docx", encrypted, true},
      {"older.docx", older, true},
      {"looped.docx", looped, true},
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
  EXPECT_THROW(DocxReader::read(ours, {.key = &key}), WordError);  // opened: a package without a main part
  const crypto::PackageKey other("k", 10);
  EXPECT_THROW(DocxReader::read(ours, {.key = &other}), crypto::EncryptedPackageError);
  EXPECT_THROW(DocxReader::read((dir / "older.docx").string(), {.key = &key}), WordError);
  EXPECT_THROW(DocxReader::read((dir / "looped.docx").string(), {.key = &key}), crypto::EncryptedPackageError);
  std::filesystem::remove_all(dir);
}

}  // namespace agile_encryption_test
}  // namespace tessaro
