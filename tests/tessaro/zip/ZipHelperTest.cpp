#include "tessaro/zip/ZipHelper.h"

#include <gtest/gtest.h>

#include "support/Corpus.h"
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/PreservedArchive.h"
#include "tessaro/files/TempFolders.h"
#include "tessaro/support/PackageFixture.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using packagetest::readFile;
using packagetest::writeFile;

// ---------------------------------------------------------------------------
// Helpers: archives built with libzip in memory, and file-tree snapshots.

struct TestEntry {
  TestEntry(std::string n, std::string d, bool s = false, std::optional<zip_uint32_t> mode = std::nullopt)
      : name(std::move(n)), data(std::move(d)), stored(s), unixMode(mode) {}
  std::string name;
  std::string data;
  bool stored;                          // no compression, so bytes can be patched
  std::optional<zip_uint32_t> unixMode;  // external attributes, Unix mode bits
};

std::string buildZip(const std::vector<TestEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  for (const TestEntry& e : entries) {
    zip_int64_t index = 0;
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(archive, e.name.substr(0, e.name.size() - 1).c_str(), 0);
    } else {
      zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), source, 0);
      if (index < 0) {
        zip_source_free(source);
      }
    }
    if (index < 0) {
      ADD_FAILURE() << "libzip refused test entry " << e.name << ": " << zip_strerror(archive);
      continue;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive, i, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    if (e.unixMode) {
      zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, *e.unixMode << 16);
    }
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::string bytes;
  zip_stat_t stat;
  zip_source_stat(buffer, &stat);
  bytes.resize(stat.size);
  zip_source_open(buffer);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// Sets the uncompressed size recorded for the first entry, in its local
// header and in the central directory.
std::string withDeclaredSize(std::string bytes, std::uint32_t size) {
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
  };
  put(22);
  put(bytes.find("PK\x01\x02") + 24);
  return bytes;
}

// Replaces every occurrence of `from` (local header and central directory
// copies of a name, or data bytes) by `to` of the same length.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
  EXPECT_EQ(from.size(), to.size());
  std::size_t count = 0;
  for (std::size_t pos = bytes.find(from); pos != std::string::npos; pos = bytes.find(from, pos + 1)) {
    bytes.replace(pos, from.size(), to);
    ++count;
  }
  EXPECT_GT(count, 0u) << "nothing to patch: " << from;
  return bytes;
}

struct ArchiveEntryInfo {
  std::string name;
  std::string data;
  zip_int32_t method;
};

std::vector<ArchiveEntryInfo> readArchive(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_CHECKCONS, &error);
  std::vector<ArchiveEntryInfo> entries;
  if (archive == nullptr) {
    ADD_FAILURE() << "not a readable archive: " << zip_error_strerror(&error);
    zip_source_free(source);
    zip_error_fini(&error);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    EXPECT_EQ(zip_fread(file, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    zip_fclose(file);
    entries.push_back({stat.name, data, stat.comp_method});
  }
  zip_discard(archive);
  zip_error_fini(&error);
  return entries;
}

// Relative path → contents of every regular file below the folder ("/" after
// folders, "@" before link targets).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    const std::string rel = it->path().lexically_relative(folder).generic_string();
    const auto type = it->symlink_status().type();
    if (type == fs::file_type::directory) {
      tree[rel + "/"] = "";
    } else if (type == fs::file_type::symlink) {
      tree[rel] = "@" + fs::read_symlink(it->path()).string();
    } else {
      tree[rel] = readFile(it->path());
    }
  }
  return tree;
}

int modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return static_cast<int>(st.st_mode & 07777);
}

// Every test gets its own temporary directory through TMPDIR, so it can see
// exactly what the library leaves behind; inputs live beside it.
class ZipHelperTest : public ::testing::Test {
 protected:
  fs::path root() const { return temp_.libraryRoot(); }

  std::string input(const std::string& name, const std::string& bytes) {
    const fs::path path = temp_.input(name);
    writeFile(path, bytes);
    return path.string();
  }

  // Everything under the test directory apart from the inputs: after a
  // refused unpack at most the (empty) temporary root may be there.
  void expectNothingLeftBehind() {
    std::set<std::string> found;
    for (fs::recursive_directory_iterator it(base_), end; it != end; ++it) {
      const std::string rel = it->path().lexically_relative(base_).generic_string();
      if (rel != "in" && rel.rfind("in/", 0) != 0) {
        found.insert(rel);
      }
    }
    found.erase("tmp");
    found.erase(root().lexically_relative(base_).generic_string());
    EXPECT_TRUE(found.empty()) << "left behind: " << *found.begin();
  }

  packagetest::TemporaryRoot temp_;
  const fs::path base_ = temp_.base();
  const fs::path tmp_ = base_ / "tmp";
  const fs::path inputs_ = base_ / "in";
};

const std::regex kUUIDFolder("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

// ---------------------------------------------------------------------------
// Refusals when unpacking.

TEST_F(ZipHelperTest, HostileArchivesAreRefusedWithNothingLeftBehind) {
  const std::string good = buildZip({{"good.txt", "fine"}});
  const std::string storedPair = buildZip({{"a.txt", "first entry"}, {"b.txt", "hello world", true}});
  struct Case {
    const char* label;
    std::string bytes;
    const char* messagePart;
  };
  const std::vector<Case> cases = {
      {"parent segment", buildZip({{"../evil.txt", "x"}}), "outside the package folder"},
      {"parent segment deep inside", buildZip({{"word/../../../../evil.txt", "x"}}), "outside the package folder"},
      {"parent folder entry", buildZip({{"../up/", ""}}), "outside the package folder"},
      {"absolute", buildZip({{"/tmp/evil.txt", "x"}}), "absolute"},
      {"backslash", buildZip({{"..\\evil.txt", "x"}}), "backslash"},
      {"drive prefix", buildZip({{"C:evil.txt", "x"}}), "drive prefix"},
      {"drive prefix, lower case", buildZip({{"c:/evil.txt", "x"}}), "drive prefix"},
      {"NUL in a name", patched(buildZip({{"evilQ.txt", "x"}}), "evilQ", std::string("evil\0", 5)), "NUL"},
      {"dot segment", buildZip({{"./word/a.xml", "x"}}), "\".\" segment"},
      {"empty segment", buildZip({{"word//a.xml", "x"}}), "\".\" segment"},
      {"symbolic link", buildZip({{"link", "../../../etc/passwd", false, S_IFLNK | 0777}}), "symbolic link"},
      {"symbolic link to a harmless name", buildZip({{"word/link.xml", "document.xml", false, S_IFLNK | 0777}}),
       "symbolic link"},
      {"exact duplicate", patched(buildZip({{"a.txt", "one"}, {"b.txt", "two"}}), "b.txt", "a.txt"), "same name"},
      {"duplicate ignoring case", buildZip({{"word/Document.xml", "one"}, {"WORD/document.XML", "two"}}),
       "same name"},
      {"canonically equivalent names", buildZip({{"caf\xC3\xA9.xml", "one"}, {"cafe\xCC\x81.xml", "two"}}),
       "same name"},
      {"file and folder of one name", buildZip({{"a", "file"}, {"a/", ""}}), "same name"},
      {"file where a folder is needed", buildZip({{"a", "file"}, {"a/b.txt", "x"}}), "same name"},
      {"folder needed, then a file", buildZip({{"a/b.txt", "x"}, {"A", "file"}}), "same name"},
      {"more bytes than declared", withDeclaredSize(buildZip({{"big.xml", std::string(100000, 'x')}}), 1000),
       "more bytes than it declares"},
      {"fewer bytes than declared", withDeclaredSize(buildZip({{"big.xml", std::string(100000, 'x')}}), 200000),
       "fewer bytes than it declares"},
      {"declares more than the total limit",
       withDeclaredSize(buildZip({{"big.xml", std::string(100000, 'x')}}), 0xFFFFFFF0u), "would unpack to more than"},
      {"CRC mismatch after a good entry", patched(storedPair, "hello world", "hello_world"), "CRC"},
      {"truncated", good.substr(0, good.size() / 2), "Not a zip archive"},
      {"central directory cut short", good.substr(0, good.size() - 10), "Not a zip archive"},
      {"not a ZIP file", "<?xml version=\"1.0\"?><w:document/>", "Not a zip archive"},
      {"empty file", "", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = input("case.docx", c.bytes);
    try {
      const std::string folder = ZipHelper::unzip(path);
      ADD_FAILURE() << "unpacked into " << folder;
      ZipHelper::cleanup(folder);
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::zipError);
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("ZIP error: ", 0), 0u) << e.what();
    }
    expectNothingLeftBehind();
  }
}

TEST_F(ZipHelperTest, CompressionBombsAreRefused) {
  // Deflate packs zeros about 1030 to 1: past the ratio limit once large.
  const std::string zeros(8u << 20, '\0');
  const std::string bomb = buildZip({{"word/document.xml", "<w:document/>"}, {"word/media/zeros.bin", zeros}});
  try {
    ZipHelper::unzip(input("bomb.docx", bomb));
    ADD_FAILURE() << "a compression bomb was unpacked";
  } catch (const WordError& e) {
    EXPECT_NE(std::string(e.what()).find("compressed more than 1000 to 1"), std::string::npos) << e.what();
  }
  expectNothingLeftBehind();

  // Small entries may compress as well as they like.
  const std::string smallZeros(64u << 10, '\0');
  const std::string folder = ZipHelper::unzip(input("small.docx", buildZip({{"zeros.bin", smallZeros}})));
  EXPECT_EQ(readFile(fs::path(folder) / "zeros.bin"), smallZeros);
  ZipHelper::cleanup(folder);
}

TEST_F(ZipHelperTest, AnArchiveWithTooManyEntriesIsRefusedBeforeUnpacking) {
  std::vector<TestEntry> entries;
  entries.reserve(ZipHelper::kMaxEntries + 1);
  for (std::int64_t i = 0; i <= ZipHelper::kMaxEntries; ++i) {
    entries.emplace_back(std::to_string(i), "", true);
  }
  try {
    ZipHelper::unzip(input("many.docx", buildZip(entries)));
    ADD_FAILURE() << "too many entries were unpacked";
  } catch (const WordError& e) {
    EXPECT_NE(std::string(e.what()).find("more than the limit of 100000"), std::string::npos) << e.what();
  }
  expectNothingLeftBehind();
}

TEST_F(ZipHelperTest, MissingAndNonRegularInputsAreRefused) {
  try {
    ZipHelper::unzip((inputs_ / "absent.docx").string());
    ADD_FAILURE();
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::fileNotFound);
  }
  try {
    ZipHelper::unzip(inputs_.string());
    ADD_FAILURE();
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::zipError);
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  expectNothingLeftBehind();
}

// ---------------------------------------------------------------------------
// Unpacking and packing.

TEST_F(ZipHelperTest, UnpacksIntoAFreshPrivateUUIDFolder) {
  const std::string package = input("p.docx", buildZip({{"word/", ""},
                                                       {"word/document.xml", "<w:document/>"},
                                                       {"[Content_Types].xml", "<Types/>"},
                                                       {"customXml/item1.xml", std::string("a\0b", 3)}}));
  const std::string first = ZipHelper::unzip(package);
  const std::string second = ZipHelper::unzip(package);
  EXPECT_NE(first, second);
  for (const std::string& folder : {first, second}) {
    const fs::path path(folder);
    EXPECT_EQ(path.parent_path(), root());
    EXPECT_TRUE(std::regex_match(path.filename().string(), kUUIDFolder)) << folder;
    EXPECT_EQ(modeOf(path), 0700);
  }
  EXPECT_EQ(modeOf(root()), 0700);
  EXPECT_EQ(snapshot(first), (std::map<std::string, std::string>{{"[Content_Types].xml", "<Types/>"},
                                                                  {"customXml/", ""},
                                                                  {"customXml/item1.xml", std::string("a\0b", 3)},
                                                                  {"word/", ""},
                                                                  {"word/document.xml", "<w:document/>"}}));
  ZipHelper::cleanup(first);
  ZipHelper::cleanup(second);
  EXPECT_TRUE(fs::is_empty(root()));
}

TEST_F(ZipHelperTest, RoundTripThroughMemoryAndFileKeepsEveryFileAndByte) {
  const fs::path source = base_ / "source";
  std::string binary;
  for (int i = 0; i < 70000; ++i) {
    binary += static_cast<char>((i * 7919) % 251);
  }
  writeFile(source / "word/document.xml", "<w:document>\xE4\xB8\xAD</w:document>");
  writeFile(source / "[Content_Types].xml", "<Types/>");
  writeFile(source / "_rels/.rels", "<Relationships/>");
  writeFile(source / "word/media/image1.png", binary);
  writeFile(source / "docProps/empty.xml", "");
  writeFile(source / "word/\xE5\x9C\x96 1.xml", "unicode name");
  fs::create_directories(source / "empty/nested");

  const std::string bytes = ZipHelper::zipToData(source.string());
  const auto entries = readArchive(bytes);
  std::vector<std::string> names;
  for (const auto& e : entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/empty.xml",
                                             "word/document.xml", "word/media/image1.png",
                                             "word/\xE5\x9C\x96 1.xml"}));

  const fs::path target = inputs_ / "packed.docx";
  writeFile(target, "an older file in the way");
  ZipHelper::zip(source.string(), target.string());
  EXPECT_EQ(readArchive(readFile(target)).size(), entries.size());

  for (const std::string& package : {input("memory.docx", bytes), target.string()}) {
    const std::string folder = ZipHelper::unzip(package);
    auto expected = snapshot(source);
    expected.erase("empty/");
    expected.erase("empty/nested/");
    EXPECT_EQ(snapshot(folder), expected);
    ZipHelper::cleanup(folder);
  }
}

TEST_F(ZipHelperTest, PackingFollowsNoLinksAndGivesNoFolderEntries) {
  const fs::path source = base_ / "source";
  const fs::path outside = base_ / "outside";
  writeFile(outside / "secret.txt", "secret");
  writeFile(source / "word/document.xml", "<w:document/>");
  fs::create_directories(source / "only/empty/folders");
  fs::create_symlink(outside / "secret.txt", source / "word/linked.xml");
  fs::create_directory_symlink(outside, source / "linkedFolder");

  const auto entries = readArchive(ZipHelper::zipToData(source.string()));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "word/document.xml");

  const fs::path folders = base_ / "folders";
  fs::create_directories(folders / "a/b");
  fs::create_directories(folders / "c");
  const std::string empty = ZipHelper::zipToData(folders.string());
  EXPECT_TRUE(readArchive(empty).empty());
  const std::string unpacked = ZipHelper::unzip(input("empty.docx", empty));
  EXPECT_TRUE(fs::is_empty(unpacked));
  ZipHelper::cleanup(unpacked);
}

TEST_F(ZipHelperTest, ExplicitEntryOrderComesFirstThenTheRestSorted) {
  const fs::path source = base_ / "source";
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "word/document.xml",
                           "word/styles.xml", "Z.xml"}) {
    writeFile(source / name, name);
  }
  const auto names = [](const std::string& bytes) {
    std::vector<std::string> out;
    for (const auto& e : readArchive(bytes)) {
      out.push_back(e.name);
    }
    return out;
  };
  EXPECT_EQ(names(ZipHelper::zipToData(source.string())),
            (std::vector<std::string>{"[Content_Types].xml", "Z.xml", "_rels/.rels", "docProps/app.xml",
                                      "word/document.xml", "word/styles.xml"}));
  EXPECT_EQ(names(ZipHelper::zipToData(source.string(), {"word/styles.xml", "not/there.xml", "_rels/.rels",
                                                         "word/styles.xml"})),
            (std::vector<std::string>{"word/styles.xml", "_rels/.rels", "[Content_Types].xml", "Z.xml",
                                      "docProps/app.xml", "word/document.xml"}));
}

TEST_F(ZipHelperTest, PackingTwiceGivesTheSameEntries) {
  const fs::path source = base_ / "source";
  writeFile(source / "[Content_Types].xml", "<Types/>");
  writeFile(source / "word/document.xml", "<w:document/>");
  const auto first = readArchive(ZipHelper::zipToData(source.string()));
  const auto second = readArchive(ZipHelper::zipToData(source.string()));
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].name, second[i].name);
    EXPECT_EQ(first[i].data, second[i].data);
  }
}

TEST_F(ZipHelperTest, PackingErrorsAreThrown) {
  EXPECT_THROW(ZipHelper::zipToData((base_ / "absent").string()), fs::filesystem_error);
  const fs::path source = base_ / "source";
  writeFile(source / "a.xml", "a");
  const fs::path folderInTheWay = inputs_ / "target.docx";
  writeFile(folderInTheWay / "keep.txt", "keep");
  EXPECT_THROW(ZipHelper::zip(source.string(), folderInTheWay.string()), fs::filesystem_error);
  EXPECT_EQ(readFile(folderInTheWay / "keep.txt"), "keep");
}

// ---------------------------------------------------------------------------
// The temporary root.

TEST_F(ZipHelperTest, AnUnsafeTemporaryRootIsRefused) {
  const std::string package = input("p.docx", buildZip({{"a.txt", "a"}}));
  const fs::path elsewhere = base_ / "elsewhere";
  fs::create_directories(elsewhere);

  fs::create_directory_symlink(elsewhere, root());
  EXPECT_THROW(ZipHelper::unzip(package), fs::filesystem_error);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove(root());

  writeFile(root(), "not a folder");
  EXPECT_THROW(ZipHelper::unzip(package), fs::filesystem_error);
  fs::remove(root());

  // Ours but open to everyone: narrowed, then used.
  fs::create_directory(root());
  fs::permissions(root(), fs::perms::all);
  const std::string folder = ZipHelper::unzip(package);
  EXPECT_EQ(modeOf(root()), 0700);
  ZipHelper::cleanup(folder);

  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(root().c_str(), 65534, 65534), 0);
    EXPECT_THROW(ZipHelper::unzip(package), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(root()));
  }
}

TEST_F(ZipHelperTest, TheTemporaryRootHonoursTMPDIR) {
  EXPECT_EQ(TempFolders::ensureRoot(), root().string());
  ::setenv("TMPDIR", (tmp_.string() + "/").c_str(), 1);
  EXPECT_EQ(TempFolders::ensureRoot(), root().string());
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TempFolders::systemTemporaryDirectory(), "/tmp");
}

TEST_F(ZipHelperTest, UUIDsAreUpperCaseVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string uuid = TempFolders::makeUUIDString();
    EXPECT_TRUE(std::regex_match(uuid, kUUIDFolder)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 64u);
}

// ---------------------------------------------------------------------------
// Removal and the preserved archive.

TEST_F(ZipHelperTest, CleanupRemovesFilesAndFoldersAndIgnoresFailures) {
  writeFile(base_ / "gone/deep/file.txt", "x");
  writeFile(base_ / "single.txt", "x");
  writeFile(base_ / "target/kept.txt", "kept");
  fs::create_directory_symlink(base_ / "target", base_ / "gone/link");
  ZipHelper::cleanup((base_ / "gone").string());
  ZipHelper::cleanup((base_ / "single.txt").string());
  ZipHelper::cleanup((base_ / "never-there").string());
  ZipHelper::cleanup("");
  EXPECT_FALSE(fs::exists(base_ / "gone"));
  EXPECT_FALSE(fs::exists(base_ / "single.txt"));
  EXPECT_EQ(readFile(base_ / "target/kept.txt"), "kept");  // a link is removed, not followed
}

TEST_F(ZipHelperTest, PreservedArchiveFolderIsSharedByCopiesAndRemovedWithTheLast) {
  const std::string package = input("p.docx", buildZip({{"word/document.xml", "<w:document/>"}}));
  std::optional<PreservedArchive> copy;
  std::string folder;
  {
    const PreservedArchive original(ZipHelper::unzip(package));
    folder = original.tempDir();
    copy = original;
    EXPECT_EQ(*copy, original);
    EXPECT_NE(*copy, PreservedArchive(folder + "-other"));
  }
  EXPECT_TRUE(fs::exists(fs::path(folder) / "word/document.xml"));  // a copy still refers to it
  copy.reset();
  EXPECT_FALSE(fs::exists(folder));

  const PreservedArchive a(ZipHelper::unzip(package));
  const PreservedArchive b = a;
  b.remove();
  EXPECT_FALSE(fs::exists(a.tempDir()));
  EXPECT_EQ(a.tempDir(), b.tempDir());
}

// ---------------------------------------------------------------------------
// Real-world packages.

TEST_F(ZipHelperTest, CorpusPackagesUnpackAndHostileOnesAreRefusedCleanly) {
  VELNOR_REQUIRE_CORPUS("public");
  VELNOR_REQUIRE_CORPUS("malformed");
  const fs::path corpus = velnor::testing::corpusFolder("");
  std::ostringstream refusedPublic;
  std::ostringstream refusedMalformed;
  int publicCount = 0;
  int publicRefused = 0;
  for (const char* set : {"public", "malformed"}) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / set)) {
      if (entry.is_regular_file()) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    const bool isPublic = std::string(set) == "public";
    for (const fs::path& file : files) {
      try {
        ZipHelper::cleanup(ZipHelper::unzip(file.string()));
        publicCount += isPublic ? 1 : 0;
      } catch (const std::exception& e) {
        (isPublic ? refusedPublic : refusedMalformed) << "\n  " << file.filename().string() << ": " << e.what();
        publicRefused += isPublic ? 1 : 0;
      }
    }
  }
  std::cout << "[ corpus   ] " << publicCount << " public packages unpacked; refused at the ZIP level:"
            << (refusedMalformed.str().empty() ? std::string(" none") : refusedMalformed.str())
            << (refusedPublic.str().empty() ? "" : "\n  public:" + refusedPublic.str()) << "\n";
  EXPECT_EQ(publicRefused, 0) << "public packages refused:" << refusedPublic.str();
  EXPECT_TRUE(fs::is_empty(root()));
}

}  // namespace
}  // namespace tessaro
