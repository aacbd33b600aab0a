/*
 * Exercises the ZIP layer from three sides: archives that must be refused when opened, changes
 * packed over a base archive, and the temporary root the library works in. Inputs come from two
 * builders. buildZip goes through libzip, while handMadeZip writes headers byte by byte to get
 * data descriptors, ZIP64 fields and wrong CRCs. storedEntries takes an archive apart again into
 * raw records, so that copied entries can be compared byte for byte. Tests on ZipHelperTest run
 * inside a temporary folder of their own and check what is left on disk; those under ZipPackTest
 * work on strings in memory, apart from one that hands a packed file to unzip.
 */
#include "tessaro/zip/ZipHelper.h"

#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/ZlibInflate.h"
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/TempFolders.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/zip/PackageArchive.h"

namespace tessaro {
namespace zip_helper_test {

namespace fs = std::filesystem;
using packagetest::readFile;
using packagetest::writeFile;

// ---------------------------------------------------------------------------
// Helpers: archives built with libzip in memory.

struct TestEntry {
  // With two arguments the entry is deflated and gets no mode of its own. A name ending in '/'
  // makes buildZip add a folder and ignore the data.
  TestEntry(std::string n, std::string d, bool s = false, std::optional<zip_uint32_t> mode = std::nullopt)
      : name(std::move(n)), data(std::move(d)), stored(s), unixMode(mode) {}
  std::string name;
  std::string data;
  bool stored;                          // no compression, so bytes can be patched
  std::optional<zip_uint32_t> unixMode;  // external attributes, Unix mode bits
};

// Returns the bytes of a finished archive. An entry libzip refuses is reported as a test failure
// and skipped, so the others are still written.
std::string buildZip(const std::vector<TestEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // An empty memory buffer takes the place of a file; ZIP_TRUNCATE makes libzip start a new
  // archive in it instead of looking for an existing one.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // zip_close gives up the archive's reference to the buffer. The extra reference taken here keeps
  // the buffer alive, so its bytes can be taken after the close.
  zip_source_keep(buffer);
  for (const TestEntry& e : entries) {
    zip_int64_t index = 0;
    // The slash is cut off because zip_dir_add appends one itself. The empty check has to come
    // first, as back() on an empty string is undefined.
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(archive, e.name.substr(0, e.name.size() - 1).c_str(), 0);
    } else {
      // The last argument, 0, leaves the data with the entry: libzip keeps a pointer and reads
      // through it in zip_close. `entries` must therefore stay alive and unchanged until then.
      zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), source, 0);
      // zip_file_add takes over the source only when it succeeds, so after a failure it still has
      // to be freed here.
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
      // Unix keeps the mode in the upper 16 bits of the external attributes. S_IFLNK | 0777 put
      // there is what makes an entry a symbolic link, with its data as the target.
      zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, *e.unixMode << 16);
    }
  }
  EXPECT_EQ(zip_close(archive), 0);
  zip_error_fini(&error);
  return ziptest::takeBufferBytes(buffer);
}

// Sets the uncompressed size recorded for the first entry, in its local
// header and in the central directory.
std::string withDeclaredSize(std::string bytes, std::uint32_t size) {
  // Writes the size with the low byte first, as ZIP stores numbers: 1000 is 0x3E8 and becomes E8
  // 03 00 00.
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
  };
  // The first local header starts at byte 0 and holds the uncompressed size at offset 22.
  put(22);
  // In a central record the same size lies at offset 24. The first match has to be the first
  // record, so the entry's data must not contain this signature.
  put(bytes.find("PK\x01\x02") + 24);
  return bytes;
}

// Replaces every occurrence of `from` (local header and central directory
// copies of a name, or data bytes) by `to` of the same length.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
  // Equal lengths keep the offsets and length fields of the archive right, so the replaced bytes
  // are all that changes.
  EXPECT_EQ(from.size(), to.size());
  std::size_t count = 0;
  for (std::size_t pos = bytes.find(from); pos != std::string::npos; pos = bytes.find(from, pos + 1)) {
    bytes.replace(pos, from.size(), to);
    ++count;
  }
  // Without a match the archive would stay as it was, and the case would test something other than
  // its label says.
  EXPECT_GT(count, 0u) << "nothing to patch: " << from;
  return bytes;
}

// lstat looks at the path itself and does not follow a link. The mask keeps the permission bits
// with setuid, setgid and sticky, and drops the file type.
int modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return static_cast<int>(st.st_mode & 07777);
}

// Every test gets its own temporary directory through TMPDIR, so it can see
// exactly what the library leaves behind; inputs live beside it.
class ZipHelperTest : public ::testing::Test {
 protected:
  // Gives the path alone. The folder need not exist, and some tests put a link or a file in its
  // place.
  fs::path root() const { return temp_.libraryRoot(); }

  // Writes an input where expectNothingLeftBehind does not count it. The refusal cases reuse one
  // name, each writing its bytes over the last.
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
      // rfind with position 0 is a test for a prefix. It passes over "in" and "in/case.docx",
      // while a neighbour such as "inner.txt" would still be reported.
      if (rel != "in" && rel.rfind("in/", 0) != 0) {
        found.insert(rel);
      }
    }
    // These two exact paths are forgiven and nothing else. A file inside either has a longer
    // relative path, stays in the set and fails the check.
    found.erase("tmp");
    found.erase(root().lexically_relative(base_).generic_string());
    // The message is evaluated only when the check fails, so begin() is not dereferenced on an
    // empty set.
    EXPECT_TRUE(found.empty()) << "left behind: " << *found.begin();
  }

  // Members are initialised in the order they are declared, and base_ asks temp_ for its path, so
  // temp_ has to stay in front.
  packagetest::TemporaryRoot temp_;
  const fs::path base_ = temp_.base();
  const fs::path tmp_ = base_ / "tmp";
  const fs::path inputs_ = base_ / "in";
};

// The third group starts with the version digit 4. The fourth starts with 8, 9, A or B, the four
// digits whose top two bits are 10, which mark the variant.
const std::regex kUUIDFolder("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

// ---------------------------------------------------------------------------
// Refusals when unpacking.

TEST_F(ZipHelperTest, HostileArchivesAreRefusedWithNothingLeftBehind) {
  // Raw material for the two cut archives below: one loses its second half, the other its last 10
  // bytes, which breaks the end record.
  const std::string good = buildZip({{"good.txt", "fine"}});
  // The second entry is stored, so "hello world" stands readable in the archive and can be altered
  // while its recorded CRC stays. The first entry is sound, so the damage is found only by looking
  // past it.
  const std::string storedPair = buildZip({{"a.txt", "first entry"}, {"b.txt", "hello world", true}});
  struct Case {
    const char* label;
    std::string bytes;
    // Text the message must contain, so that a refusal for an unrelated reason does not count.
    const char* messagePart;
  };
  // Some archives cannot be built directly. A NUL would end the name passed as a C string, and
  // libzip refuses a second entry of the same name, so both are patched in afterwards. The size
  // cases change the declaration, not the data: 100000 bytes unpack where 1000 or 200000 are
  // declared. 0xFFFFFFF0 lies just below 0xFFFFFFFF, the mark for a ZIP64 size, and so counts as a
  // plain size of almost 4 GiB. The two "café" names differ in bytes: one has a single é, the
  // other an e followed by a combining accent.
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
      // The result is dropped on purpose of the check: the refusal has to come from opening,
      // before any part is read.
      PackageArchive::readFile(path);
      ADD_FAILURE() << "opened";
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::zipError);
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
      // rfind with position 0 finds the prefix only at the very start of the message.
      EXPECT_EQ(std::string(e.what()).rfind("ZIP error: ", 0), 0u) << e.what();
    }
    // Checked after each case, so leftovers are reported under the label of the archive that
    // caused them.
    expectNothingLeftBehind();
  }
}

TEST_F(ZipHelperTest, CompressionBombsAreRefused) {
  // Deflate packs zeros about 1030 to 1: past the ratio limit once large.
  const std::string zeros(8u << 20, '\0');
  // At that rate 8 MiB of zeros, 8388608 bytes, shrink to roughly 8100. An ordinary part goes
  // first, so the limit has to be applied per entry or to the whole, not just to the first one.
  const std::string bomb = buildZip({{"word/document.xml", "<w:document/>"}, {"word/media/zeros.bin", zeros}});
  try {
    PackageArchive::readFile(input("bomb.docx", bomb));
    ADD_FAILURE() << "a compression bomb was unpacked";
  } catch (const WordError& e) {
    EXPECT_NE(std::string(e.what()).find("compressed more than 1000 to 1"), std::string::npos) << e.what();
  }
  expectNothingLeftBehind();

  // Small entries may compress as well as they like.
  const std::string smallZeros(64u << 10, '\0');
  const PackageArchive small = PackageArchive::readFile(input("small.docx", buildZip({{"zeros.bin", smallZeros}})));
  EXPECT_EQ(small.read("zeros.bin"), smallZeros);
}

// The loop runs from 0 up to and including the limit, which makes 100001 entries, one too many.
// That is more than a 16-bit count can hold, so libzip adds ZIP64 end records. Numbers as names
// keep the entries distinct, and without contents the archive is little more than headers.
TEST_F(ZipHelperTest, AnArchiveWithTooManyEntriesIsRefusedBeforeUnpacking) {
  std::vector<TestEntry> entries;
  entries.reserve(ZipHelper::kMaxEntries + 1);
  for (std::int64_t i = 0; i <= ZipHelper::kMaxEntries; ++i) {
    entries.emplace_back(std::to_string(i), "", true);
  }
  try {
    PackageArchive::readFile(input("many.docx", buildZip(entries)));
    ADD_FAILURE() << "too many entries were unpacked";
  } catch (const WordError& e) {
    EXPECT_NE(std::string(e.what()).find("more than the limit of 100000"), std::string::npos) << e.what();
  }
  expectNothingLeftBehind();
}

// Tells two failures apart: a path that does not exist is fileNotFound, while one that exists but
// is not a regular file is a zipError.
TEST_F(ZipHelperTest, MissingAndNonRegularInputsAreRefused) {
  try {
    PackageArchive::readFile((inputs_ / "absent.docx").string());
    ADD_FAILURE();
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::fileNotFound);
  }
  // A folder, and a FIFO with no writer, which must not block the read.
  const std::string fifo = (inputs_ / "pipe.docx").string();
  // Stops the test on failure, since without the FIFO its path would be absent and the loop below
  // would see the wrong error case. Opening a FIFO for reading normally waits for a writer, so the
  // file type has to be found out without such a wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {inputs_.string(), fifo}) {
    try {
      PackageArchive::readFile(path);
      ADD_FAILURE() << path;
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::zipError);
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
  expectNothingLeftBehind();
}

// ---------------------------------------------------------------------------
// Packing over a base archive.

std::uint32_t crcOf(const std::string& data) {
  // The length is narrowed to zlib's uInt, so the data must fit in that type.
  return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Appends the low `bytes` bytes of the value, lowest first: put(out, 0x6000, 2) adds 00 60. Higher
// bytes are dropped without notice, so the width has to suit the value, and it may be 8 at most.
void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP64 extended-information extra field holding `values`.
std::string zip64Field(std::initializer_list<std::uint64_t> values) {
  // The field is its id 1, the number of bytes that follow, then 8 bytes for each value. Two sizes
  // give a length of 16 and 20 bytes in all. The format fixes the order as uncompressed size,
  // compressed size, offset, and the callers have to keep to it.
  std::string field;
  put(field, 1, 2);
  put(field, 8 * values.size(), 2);
  for (const std::uint64_t value : values) put(field, value, 8);
  return field;
}

// An entry of a ZIP written byte by byte, in the shapes other writers use.
struct RawEntry {
  // The three flags come as stored, descriptor, zip64: {name, text, false, true, true} is a
  // deflated ZIP64 entry with a data descriptor. moreFlags and extra are not parameters; a test
  // sets them afterwards.
  RawEntry(std::string n, std::string d, bool s = false, bool dd = false, bool z = false,
           std::optional<std::uint32_t> c = std::nullopt)
      : name(std::move(n)), data(std::move(d)), stored(s), descriptor(dd), zip64(z), crc(c) {}
  std::string name;
  std::string data;
  bool stored = false;
  bool descriptor = false;  // sizes and CRC-32 after the data (streaming writers)
  bool zip64 = false;       // sizes and offset in ZIP64 extra fields
  std::optional<std::uint32_t> crc;  // a wrong one, to damage the entry
  int moreFlags = 0;                 // the UTF-8 flag (bit 11), set as some writers set it
  std::string extra;                 // more extra fields, in both headers
};

// Local headers with their data go straight into `out`, while the central records gather in
// `directory` and are appended after the last entry. Nothing is checked for consistency, which is
// what lets a test ask for a damaged entry.
std::string handMadeZip(const std::vector<RawEntry>& entries) {
  std::string out;
  std::string directory;
  for (const RawEntry& e : entries) {
    const std::string packed = e.stored ? e.data : ZipHelper::deflate(e.data);
    // A wrong CRC goes into every place that records one, so the headers agree with each other and
    // only the data contradicts them.
    const std::uint32_t crc = e.crc.value_or(crcOf(e.data));
    // Taken before the local header is appended; the central record needs the position where that
    // header starts.
    const std::uint64_t offset = out.size();
    // Bit 3, value 8, tells a reader that the CRC and sizes follow the data.
    const int flags = (e.descriptor ? 8 : 0) | e.moreFlags;
    const int method = e.stored ? 0 : 8;
    // The version a reader needs, times ten: 4.5 brought ZIP64, 2.0 is enough for deflate.
    const int version = e.zip64 ? 45 : 20;
    const std::string localExtra = (e.zip64 ? zip64Field({e.data.size(), packed.size()}) : "") + e.extra;
    put(out, 0x04034b50, 4);
    put(out, version, 2);
    put(out, flags, 2);
    put(out, method, 2);
    // DOS time has the hour from bit 11, so 12 << 11 gives 0x6000. The date has the years since
    // 1980 from bit 9, the month from bit 5 and then the day: 45 << 9 | 1 << 5 | 1 gives 0x5A21.
    put(out, 0x6000, 2);  // 12:00:00
    put(out, 0x5A21, 2);  // 2025-01-01
    put(out, e.descriptor ? 0 : crc, 4);
    // 0xFFFFFFFF sends the reader to the ZIP64 field for the real size. It takes precedence over
    // the zero of a data descriptor, so an entry with both has its true sizes in the local extra
    // field too.
    put(out, e.zip64 ? 0xFFFFFFFF : (e.descriptor ? 0 : packed.size()), 4);
    put(out, e.zip64 ? 0xFFFFFFFF : (e.descriptor ? 0 : e.data.size()), 4);
    put(out, e.name.size(), 2);
    put(out, localExtra.size(), 2);
    out += e.name + localExtra + packed;
    if (e.descriptor) {
      put(out, 0x08074b50, 4);
      put(out, crc, 4);
      // The sizes in a descriptor are 8 bytes wide for a ZIP64 entry and 4 otherwise. Nothing in
      // the descriptor itself says which.
      put(out, packed.size(), e.zip64 ? 8 : 4);
      put(out, e.data.size(), e.zip64 ? 8 : 4);
    }
    // Unlike the local field this one holds the offset as well. A reader expects a value here for
    // each header field set to 0xFFFFFFFF, and all three are set so below.
    const std::string centralExtra = (e.zip64 ? zip64Field({e.data.size(), packed.size(), offset}) : "") + e.extra;
    put(directory, 0x02014b50, 4);
    // The upper byte, 3, names Unix as the system that wrote the entry, which is what gives the
    // mode in the external attributes its meaning.
    put(directory, (3 << 8) | version, 2);
    put(directory, version, 2);
    put(directory, flags, 2);
    put(directory, method, 2);
    put(directory, 0x6000, 2);
    put(directory, 0x5A21, 2);
    put(directory, crc, 4);
    put(directory, e.zip64 ? 0xFFFFFFFF : packed.size(), 4);
    put(directory, e.zip64 ? 0xFFFFFFFF : e.data.size(), 4);
    put(directory, e.name.size(), 2);
    put(directory, centralExtra.size(), 2);
    put(directory, 0, 2 + 2 + 2);          // comment, disk, internal attributes
    put(directory, 0100644u << 16, 4);   // a regular file
    put(directory, e.zip64 ? 0xFFFFFFFF : offset, 4);
    directory += e.name + centralExtra;
  }
  const std::uint64_t directoryOffset = out.size();
  out += directory;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  // The count is written twice, for this disk and for the whole archive. Even with ZIP64 entries
  // there is no ZIP64 end record, so the count has to fit in 16 bits and the directory's size and
  // offset in 32.
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, directory.size(), 4);
  put(out, directoryOffset, 4);
  put(out, 0, 2);
  return out;
}

// Each entry's local header and compressed data exactly as they stand in the
// archive, by name, found through the central directory (archives without
// ZIP64 fields or data descriptors).
struct StoredEntry {
  // The name as the central directory spells it; the one in the local header can differ.
  std::string name;
  std::string record;  // local header + data
  // The 46 fixed bytes with name, extra field and comment after them.
  std::string centralRecord;
};

// Neither signatures nor bounds are checked, so the argument has to be a well-formed archive with
// an end record.
std::vector<StoredEntry> storedEntries(const std::string& zip) {
  const auto at = [&](std::size_t pos, int bytes) {
    std::uint64_t value = 0;
    // Goes from the highest byte down: E8 03 gives 0x03 << 8 | 0xE8, which is 1000. The cast to
    // unsigned char keeps bytes above 0x7F from being sign-extended over the rest.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(zip[pos + i]);
    return static_cast<std::size_t>(value);
  };
  // Searched from the back, because the end record comes last and entry data may hold the same
  // four bytes.
  const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  std::vector<StoredEntry> out;
  // The end record holds the start of the directory at offset 16 and the number of entries at
  // offset 10.
  std::size_t pos = at(end + 16, 4);
  for (std::size_t i = 0; i < at(end + 10, 2); ++i) {
    const std::size_t nameLength = at(pos + 28, 2);
    // This length is also the step to the next record: a folder "word/" without extra field or
    // comment takes 46 + 5 = 51 bytes.
    const std::size_t centralLength = 46 + nameLength + at(pos + 30, 2) + at(pos + 32, 2);
    const std::size_t local = at(pos + 42, 4);
    // A local header has 30 fixed bytes. Its name and extra lengths are read from the local header
    // itself, as they may differ from the central ones, while the compressed size comes from the
    // central record.
    const std::size_t recordLength = 30 + at(local + 26, 2) + at(local + 28, 2) + at(pos + 20, 4);
    out.push_back({zip.substr(pos + 46, nameLength), zip.substr(local, recordLength), zip.substr(pos, centralLength)});
    pos += centralLength;
  }
  return out;
}

// A base archive as another writer would leave it: a folder entry, a stored
// image, a part with an extended-timestamp extra field, fixed times.
std::string variedBase() {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  static const std::string contentTypes = "<Types>" + std::string(200, ' ') + "</Types>";
  static const std::string document = "<w:document>" + std::string(5000, 'a') + "</w:document>";
  static const std::string image(3000, '\x7F');
  static const std::string custom = "<custom>" + std::string(100, 'c') + "</custom>";
  static const std::string gone = "<gone/>";
  // Long past, so an entry packed anew can be told from a copied one by its time.
  const time_t when = 1580644800;  // 2020-02-02 12:00:00 UTC
  // The data is passed on by pointer and read in zip_close, so it has to live until then. Passing
  // a temporary string to add would leave the pointer dangling.
  const auto add = [&](const char* name, const std::string& data, zip_int32_t method) {
    const zip_int64_t index = zip_file_add(archive, name, zip_source_buffer(archive, data.data(), data.size(), 0), 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 9);
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), when, 0);
    return static_cast<zip_uint64_t>(index);
  };
  // The order matters: a test addresses the entries by index, from 0 for the content types, with
  // the folder at 1, to 5 for docProps/gone.xml.
  add("[Content_Types].xml", contentTypes, ZIP_CM_DEFLATE);
  zip_file_set_mtime(archive, static_cast<zip_uint64_t>(zip_dir_add(archive, "word", 0)), when, 0);
  add("word/document.xml", document, ZIP_CM_DEFLATE);
  add("word/media/image1.png", image, ZIP_CM_STORE);
  const zip_uint64_t customIndex = add("customXml/item1.xml", custom, ZIP_CM_DEFLATE);
  const std::string timestamp("\x01\x40\x2F\x36\x5E", 5);
  // Set in the local header and the central directory alike, so a copy that loses either one shows
  // up.
  zip_file_extra_field_set(archive, customIndex, 0x5455, ZIP_EXTRA_FIELD_NEW,
                           reinterpret_cast<const zip_uint8_t*>(timestamp.data()), 5, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
  add("docProps/gone.xml", gone, ZIP_CM_DEFLATE);
  EXPECT_EQ(zip_close(archive), 0);
  zip_error_fini(&error);
  return ziptest::takeBufferBytes(buffer);
}

// One pack call replaces an entry, adds one and deletes one. The replaced entry stays at index 2,
// the new one goes to the end, and the deleted one is gone from the list.
TEST(ZipPackTest, UntouchedEntriesAreCopiedAsStoredAndChangesKeepTheirPlace) {
  const std::string base = variedBase();
  const std::string newDocument = "<w:document>" + std::string(8000, 'b') + "</w:document>";
  const time_t before = std::time(nullptr);
  const std::string packed = ZipHelper::pack(&base, {{"word/document.xml", newDocument},
                                                     {"word/new.xml", "<new/>"},
                                                     {"docProps/gone.xml", std::nullopt}});
  const auto original = storedEntries(base);
  const auto written = storedEntries(packed);
  std::vector<std::string> names;
  for (const auto& e : written) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "word/", "word/document.xml",
                                             "word/media/image1.png", "customXml/item1.xml", "word/new.xml"}));
  // Local header and compressed data byte for byte, and the central record:
  // method, time, extra fields, attributes.
  for (const std::size_t i : {0u, 1u, 3u, 4u}) {
    // These indices mean the same entry in both archives because the deleted entry stood behind
    // them at 5, where the added one is now.
    SCOPED_TRACE(written[i].name);
    EXPECT_EQ(written[i].record, original[i].record);
    std::string central = written[i].centralRecord;
    std::string centralAsRead = original[i].centralRecord;
    central.replace(42, 4, 4, '\0');  // the local header's offset moves
    centralAsRead.replace(42, 4, 4, '\0');
    EXPECT_EQ(central, centralAsRead);
  }
  const auto opened = ZipHelper::open(packed, "packed");  // every CRC checked
  const auto& entries = opened->entries();
  EXPECT_EQ(opened->read(entries[2]), newDocument);
  EXPECT_EQ(entries[2].method, ZIP_CM_DEFLATE);
  EXPECT_EQ(opened->read(entries[5]), "<new/>");
  zip_error_t error;
  zip_error_init(&error);
  // libzip reads from `packed` in place, so the string has to outlive the archive. zip_discard
  // lets the archive go without writing anything.
  zip_t* archive = zip_open_from_source(zip_source_buffer_create(packed.data(), packed.size(), 0, &error), ZIP_RDONLY,
                                        &error);
  ASSERT_NE(archive, nullptr);
  zip_stat_t stat;
  zip_stat_index(archive, 2, 0, &stat);
  // DOS times keep only even seconds, so a time can come back a second earlier than it was. The 2
  // makes up for that rounding.
  EXPECT_GE(stat.mtime + 2, before);  // changed entries carry the packing time
  zip_discard(archive);
  zip_error_fini(&error);
}

// An Info-ZIP Unicode Path extra field: `name` stands for the header's raw
// name `raw`.
std::string unicodePathField(const std::string& raw, const std::string& name) {
  // After the id and length come the version 1, the CRC of the raw name and the name in UTF-8. The
  // length counts 5 bytes for version and CRC: the 11 bytes of "word/ä.xml" make it 16. A reader
  // ignores the field when the CRC does not match the header's name, so `raw` must be exactly that
  // name.
  std::string field;
  put(field, 0x7075, 2);
  put(field, 5 + name.size(), 2);
  put(field, 1, 1);
  put(field, crcOf(raw), 4);
  return field + name;
}

// Headers kept as they were in the base agree with the directory written
// anew. Writers that flag every name as UTF-8 leave plain names flagged,
// which libzip's directory does not; a name given by a Unicode Path field is
// the one libzip writes in the directory, not the one the local header
// holds. The entries before the change are the ones a packing keeps.
TEST(ZipPackTest, HeadersKeptFromTheBaseAgreeWithTheDirectoryWrittenAnew) {
  constexpr int kUtf8 = 0x800;
  std::vector<RawEntry> flagged{{"[Content_Types].xml", "<Types/>"}, {"word/a.xml", "<a/>"},
                                {"word/\u56FE.xml", "<b/>"}, {"word/document.xml", "<d/>"}};
  // Only the third name has a character outside ASCII and needs the flag. The plain ones are where
  // a kept header and a new directory could come to disagree.
  for (RawEntry& entry : flagged) entry.moreFlags = kUtf8;
  std::vector<RawEntry> renamed{{"[Content_Types].xml", "<Types/>"}, {"word/a.xml", "<a/>"},
                                {"word/document.xml", "<d/>"}};
  renamed[1].extra = unicodePathField("word/a.xml", "word/\u00E4.xml");
  const struct {
    const char* name;
    std::vector<RawEntry> entries;
  } cases[] = {{"plain names flagged as UTF-8", flagged}, {"a name from a Unicode Path field", renamed}};
  // Reads a 16-bit number with the low byte first: 00 08 gives 0x800. Going through unsigned char
  // keeps a high byte from turning negative.
  const auto number = [](const std::string& bytes, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = handMadeZip(c.entries);
    const std::string packed = ZipHelper::pack(&base, {{"word/document.xml", "<changed/>"}});
    const auto written = storedEntries(packed);
    // The change replaces an entry the base already has, so the number of entries must stay the
    // same.
    ASSERT_EQ(written.size(), c.entries.size());
    for (const StoredEntry& entry : written) {
      SCOPED_TRACE(entry.name);
      // A local header holds its name's length at offset 26 and the name at 30. entry.name comes
      // from the central directory, so this compares the two.
      EXPECT_EQ(entry.record.substr(30, number(entry.record, 26)), entry.name);
      // The flags lie at offset 6 in a local header but at 8 in a central record, which has one
      // more version field in front of them.
      EXPECT_EQ(number(entry.record, 6) & kUtf8, number(entry.centralRecord, 8) & kUtf8);
    }
    const auto opened = ZipHelper::open(packed, "packed");  // every CRC checked
    EXPECT_EQ(opened->read(opened->entries().back()), "<changed/>");
  }
}

TEST(ZipPackTest, NoChangeGivesTheBaseBytesAndAnAddedEntryKeepsTheRest) {
  const std::string base = variedBase();
  EXPECT_EQ(ZipHelper::pack(&base, {}), base);
  // nullopt asks for a deletion. For a name the base does not hold there is nothing to do, and the
  // result must be the same bytes, not an archive built again with the same contents.
  EXPECT_EQ(ZipHelper::pack(&base, {{"not/there.xml", std::nullopt}}), base);
  // Only an entry after all the others: libzip keeps the start as it is.
  const std::string packed = ZipHelper::pack(&base, {{"zzz/last.xml", "<last/>"}});
  const auto original = storedEntries(base);
  const auto written = storedEntries(packed);
  // Stops here on a mismatch, since the loop below indexes `written` by the original's count.
  ASSERT_EQ(written.size(), original.size() + 1);
  for (std::size_t i = 0; i < original.size(); ++i) EXPECT_EQ(written[i].record, original[i].record);
  EXPECT_EQ(PackageArchive::fromBytes(packed).read("zzz/last.xml"), "<last/>");
}

TEST(ZipPackTest, ChangedEntriesAreDeflatedOnceAndReadBackByOtherTools) {
  // The fixed seed gives the same bytes on each run. Random bytes do not shrink under deflate,
  // which is what should lead to the stored method checked below.
  std::mt19937 random(11);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string xml;
  for (int i = 0; i < 2000; ++i) xml += "<w:p><w:r><w:t>paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
  const std::string packed = ZipHelper::pack(nullptr, {{"word/document.xml", xml},
                                                       {"docProps/empty.xml", ""},
                                                       {"word/media/noise.bin", noise}});
  const auto opened = ZipHelper::open(packed, "packed");
  const auto& entries = opened->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
  // The repeated paragraphs have to shrink to less than a tenth.
  EXPECT_LT(entries[0].compressedSize * 10, entries[0].size);
  EXPECT_EQ(opened->read(entries[0]), xml);
  EXPECT_EQ(entries[1].method, ZIP_CM_STORE);  // nothing to gain
  EXPECT_EQ(entries[2].method, ZIP_CM_STORE);
  EXPECT_EQ(opened->read(entries[2]), noise);
  // With no base and no changes the result is a bare end record: 4 bytes of signature and 18
  // zeros, 22 in all.
  EXPECT_EQ(ZipHelper::pack(nullptr, {}), std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  packagetest::TemporaryRoot root;
  const fs::path file = root.input("packed.zip");
  writeFile(file, packed);
  // unzip is optional: where the shell does not find it, this check is left out without a failure.
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    // -t checks the entries without unpacking them, and an exit status of 0 means all is well. The
    // path is put in single quotes, so it must not contain one itself.
    EXPECT_EQ(std::system(("unzip -tqq '" + file.string() + "' >/dev/null 2>&1").c_str()), 0);
  }
}

// A long entry is deflated in pieces side by side, joined into one stream
// that any inflater reads whole; one processor deflates it in one piece.
TEST(ZipPackTest, ALongEntryDeflatedInPiecesIsOneStream) {
  std::mt19937 random(5);
  std::string xml;
  // Stops just past 3 MiB. The text holds characters of two and three bytes, so a cut between
  // pieces can fall inside one; the joined stream must give the same bytes all the same.
  while (xml.size() < 3 * 1024 * 1024) {
    xml += "<w:p><w:r><w:t>paragraph " + std::to_string(random() % 100000) + " \u00e9\u4e2d</w:t></w:r></w:p>";
  }
  // The stream is inflated outside ZipHelper as well, so a mistake its own reading and writing had
  // in common would still show.
  const auto inflated = velnor::testing::inflatedByZlib;
  for (const std::size_t limit : {kMaxStretches, std::size_t{1}}) {
    SCOPED_TRACE(limit);
    const StretchLimit stretches(limit);
    const std::string deflated = ZipHelper::deflate(xml);
    // Cutting the text costs some compression, but the result has to stay below a quarter of the
    // input with and without pieces.
    EXPECT_LT(deflated.size() * 4, xml.size());
    EXPECT_EQ(inflated(deflated, xml.size()), xml);
    const std::string packed = ZipHelper::pack(nullptr, {{"word/document.xml", xml}});
    const auto opened = ZipHelper::open(packed, "packed");
    EXPECT_EQ(opened->read(opened->entries().at(0)), xml);
  }
}

TEST(ZipPackTest, APartNamedInAnotherCaseIsReplacedUnderItsStoredName) {
  const std::string base =
      ZipHelper::pack(nullptr, {{"Word/settings.xml", "<old/>"}, {"word/document.xml", "<w:document/>"}});
  // Both names differ from the base in case alone. If pack compared them exactly it would add
  // second entries beside the old ones, and opening the result would fail with the "same name"
  // refusal.
  const std::string packed = ZipHelper::pack(&base, {{"word/settings.xml", "<new/>"}, {"WORD/DOCUMENT.XML", "<d/>"}});
  const PackageArchive archive = PackageArchive::fromBytes(packed);  // no clash
  EXPECT_EQ(archive.fileNames(), (std::vector<std::string>{"Word/settings.xml", "word/document.xml"}));
  EXPECT_EQ(archive.read("word/settings.xml"), "<new/>");
  EXPECT_EQ(archive.read("word/document.xml"), "<d/>");
  EXPECT_EQ(archive.storedName("WORD/Settings.XML"), "Word/settings.xml");
}

// Entries other writers damaged are refused when the package is opened, so
// none can be copied raw into a saved file later.
TEST(ZipPackTest, DamagedEntriesAreRefusedWhenOpened) {
  // The changing numbers keep the text from compressing to almost nothing: 1 gives 7919, 2 gives
  // 15838 % 10007 = 5831. The compressed data has to be longer than the 140 bytes reached into
  // below.
  std::string text = "<w:document>";
  for (int i = 0; i < 2000; ++i) text += "<w:t>" + std::to_string(i * 7919 % 10007) + "</w:t>";
  text += "</w:document>";
  std::string garbled = handMadeZip({{"word/document.xml", text}});
  // The data starts behind the 30 fixed bytes and the 17 of the name, at 47, since the entry has
  // no extra field.
  const std::size_t data = 30 + std::string("word/document.xml").size();
  // XOR with a value other than zero changes each of the 40 bytes, here 147 to 186. Headers and
  // directory stay as they were, so the damage is in the compressed data alone.
  for (std::size_t i = data + 100; i < data + 140; ++i) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
  struct Case {
    const char* label;
    std::string bytes;
    const char* messagePart;
  };
  // The last case asks only for the entry's name in the message: garbled data may break the
  // inflating itself or get through and fail on the CRC, depending on what the bytes turn into.
  const std::vector<Case> cases = {
      {"deflated, wrong CRC", handMadeZip({{"word/document.xml", text, false, false, false, 0x12345678u}}), "CRC error"},
      {"deflated with a data descriptor, wrong CRC",
       handMadeZip({{"word/document.xml", text, false, true, false, 0x12345678u}}), "CRC error"},
      {"stored, wrong CRC", handMadeZip({{"word/document.xml", text, true, false, false, 0x12345678u}}), "CRC error"},
      {"damaged deflate data", garbled, "word/document.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      PackageArchive::fromBytes(c.bytes);
      ADD_FAILURE() << "opened";
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::zipError);
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
  }
}

// Reads decompress outside the archive's lock while the check of the unread
// entries runs beside them: an entry a read had taken must still be judged,
// whether that read failed before the check came to it or while it passed.
TEST(ZipPackTest, TheCheckOfUnreadEntriesJudgesWhatAReadBesideItTookUp) {
  // Ten times as many elements as in the test above, so that decompressing takes long enough for
  // the check to overlap with it.
  std::string text = "<w:document>";
  for (int i = 0; i < 20000; ++i) text += "<w:t>" + std::to_string(i * 7919 % 10007) + "</w:t>";
  text += "</w:document>";
  const std::string other(300'000, 'x');
  struct Case {
    const char* label;
    bool damaged;
    bool readBeside;  // else read before the check
  };
  const std::vector<Case> cases = {
      {"sound, read before", false, false},
      {"damaged, read before", true, false},
      {"sound, read beside", false, true},
      {"damaged, read beside", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // nullopt makes handMadeZip record the right CRC; otherwise the entry's data is sound but its
    // recorded CRC is wrong.
    const std::optional<std::uint32_t> crc = c.damaged ? std::optional<std::uint32_t>(0x12345678u) : std::nullopt;
    const std::string bytes = handMadeZip({{"word/document.xml", text, false, false, false, crc},
                                           {"word/other.bin", other}});
    // Beside, the race is run a few times: the read may end before, while or
    // after the check passes the entry.
    for (int round = 0; round < (c.readBeside ? 20 : 1); ++round) {
      // Opened without judging the contents, since fromBytes would refuse the damaged package at
      // once. A new package in each round starts with both entries unread.
      const PackageArchive package = PackageArchive::fromBytesLeavingContents(bytes, "t.docx");
      // readMain sets readFailed, checkRest sets the other two, and they are looked at after both
      // have finished. The two functions share none of these variables, so no lock is needed.
      bool readFailed = false;
      bool checkFailed = false;
      std::string checkError;
      const auto readMain = [&] {
        try {
          EXPECT_EQ(package.read("word/document.xml"), text);
        } catch (const WordError&) {
          readFailed = true;
        }
      };
      const auto checkRest = [&] {
        try {
          package.checkUnreadContents();
        } catch (const WordError& e) {
          checkFailed = true;
          checkError = e.what();
        }
      };
      if (c.readBeside) {
        // Index 0 reads the part and index 1 runs the check.
        runSideBySide(2, [&](std::size_t k) { return k == 0 ? readMain() : checkRest(); });
      } else {
        readMain();
        checkRest();
      }
      // Both sides have to report the damage: a read that fails must not hide the entry from the
      // check, and a sound entry must not fail in either.
      EXPECT_EQ(readFailed, c.damaged);
      EXPECT_EQ(checkFailed, c.damaged);
      if (c.damaged) {
        EXPECT_NE(checkError.find("word/document.xml"), std::string::npos) << checkError;
      }
    }
  }
}

// Takes each shape through opening, packing and opening again.
TEST(ZipPackTest, DataDescriptorsZip64AndStoredEntriesRoundTrip) {
  const std::string text = "<w:document>" + std::string(3000, 'x') + "</w:document>";
  struct Case {
    const char* label;
    RawEntry entry;
  };
  const std::vector<Case> cases = {
      {"data descriptor", {"word/document.xml", text, false, true, false}},
      {"stored with a data descriptor", {"word/document.xml", text, true, true, false}},
      {"ZIP64 sizes and offset", {"word/document.xml", text, false, false, true}},
      {"ZIP64 with a data descriptor", {"word/document.xml", text, false, true, true}},
      {"stored", {"word/document.xml", text, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The entry that gets replaced stands first. The one under test therefore comes behind the
    // change and has to be carried over, not kept as part of an unchanged start.
    const std::string base = handMadeZip({{"[Content_Types].xml", "<Types/>", true}, c.entry});
    const PackageArchive archive = PackageArchive::fromBytes(base);
    EXPECT_EQ(archive.read("word/document.xml"), text);
    const std::string packed = ZipHelper::pack(&archive.bytes(), {{"[Content_Types].xml", "<Types>new</Types>"}});
    const PackageArchive again = PackageArchive::fromBytes(packed);
    EXPECT_EQ(again.fileNames(), (std::vector<std::string>{"[Content_Types].xml", "word/document.xml"}));
    EXPECT_EQ(again.read("word/document.xml"), text);
    EXPECT_EQ(again.read("[Content_Types].xml"), "<Types>new</Types>");
  }
}

// Written by offset, as a save writes it into its file, an archive is the
// bytes pack() gives: the base's start kept, entries longer than what the
// writer gathers into one write, headers written again once their entry is,
// and the archives that need no libzip at all. The output's own failure
// passes on as it was.
TEST(ZipPackTest, AnArchiveWrittenByOffsetIsTheArchivePackGives) {
  const std::string base = variedBase();
  std::mt19937 random(3);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string xml;
  while (xml.size() < 200000) xml += "<w:p><w:t>" + std::to_string(random() % 100000) + "</w:t></w:p>";
  struct Case {
    const char* label;
    // Null stands for packing without a base. The string is not owned and must outlive the case.
    const std::string* base;
    std::vector<ZipHelper::Change> changes;
  };
  const std::vector<Case> cases = {
      {"the first entry replaced", &base, {{"[Content_Types].xml", "<Types/>"}}},
      {"long entries in the middle", &base, {{"word/document.xml", xml}, {"word/media/image1.png", noise}}},
      {"an entry added after the others", &base, {{"zzz/last.xml", "<last/>"}}},
      {"an entry deleted", &base, {{"customXml/item1.xml", std::nullopt}}},
      {"nothing changed", &base, {}},
      {"no base", nullptr, {{"word/document.xml", xml}, {"word/media/noise.bin", noise}}},
      {"nothing at all", nullptr, {}},
  };
  // Plays the part of a file in memory. Writing 30 bytes at offset 100 makes it at least 130 long,
  // with zeros in any gap. It grows but does not shrink, so a header written again at a lower
  // offset replaces its old bytes and leaves what follows in place.
  const auto byOffset = [](const Case& c) {
    std::string written;
    ZipHelper::Packing(c.base, c.changes).writeTo([&written](std::uint64_t at, std::string_view bytes) {
      if (written.size() < at + bytes.size()) written.resize(at + bytes.size());
      written.replace(at, bytes.size(), bytes);
    });
    return written;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string expected = ZipHelper::pack(c.base, c.changes);
    std::string written = byOffset(c);
    // Changed entries carry the packing time: once more if a second passed.
    if (written != expected) {
      // Both sides are made again, so a clock tick between the two calls is put right, while a
      // real difference shows up a second time.
      expected = ZipHelper::pack(c.base, c.changes);
      written = byOffset(c);
    }
    EXPECT_EQ(written, expected);
    if (!c.changes.empty()) {
      // Opening checks the result by itself, so a fault that pack() and writeTo() had in common
      // would not pass just because they agree.
      EXPECT_NO_THROW(ZipHelper::open(written, "written"));
    }
  }
  // A failure wrapped on its way out would arrive as another type and miss this check.
  ZipHelper::Packing packing(&base, {{"word/document.xml", xml}});
  EXPECT_THROW(packing.writeTo([](std::uint64_t, std::string_view) { throw std::length_error("disk full"); }),
               std::length_error);
}

// ---------------------------------------------------------------------------
// The temporary root.

TEST_F(ZipHelperTest, AnUnsafeTemporaryRootIsRefused) {
  const fs::path elsewhere = base_ / "elsewhere";
  fs::create_directories(elsewhere);

  // If the link were followed, the work folder would turn up in `elsewhere`; that is why the
  // target must still be empty afterwards.
  fs::create_directory_symlink(elsewhere, root());
  EXPECT_THROW(TempFolders::createWorkFolder(), fs::filesystem_error);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // Removes the link and not its target, which clears the path for the next kind of root.
  fs::remove(root());

  writeFile(root(), "not a folder");
  EXPECT_THROW(TempFolders::createWorkFolder(), fs::filesystem_error);
  fs::remove(root());

  // Ours but open to everyone: narrowed, then used.
  fs::create_directory(root());
  fs::permissions(root(), fs::perms::all);
  const std::string folder = TempFolders::createWorkFolder();
  // The folder was made open to all, 0777, and must now be 0700, open to its owner alone.
  EXPECT_EQ(modeOf(root()), 0700);
  TempFolders::removeQuietly(folder);

  // Giving a folder away with chown takes root's rights, so other users leave this part out. Root
  // could write into the folder regardless of its owner, so the refusal has to come from looking
  // at the owner and not from a failed write.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(root().c_str(), 65534, 65534), 0);
    EXPECT_THROW(TempFolders::createWorkFolder(), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(root()));
  }
}

// TMPDIR is changed within one process, so the answers must follow its present value and not one
// remembered from the first call.
TEST_F(ZipHelperTest, TheTemporaryRootHonoursTMPDIR) {
  EXPECT_EQ(TempFolders::ensureRoot(), root().string());
  ::setenv("TMPDIR", (tmp_.string() + "/").c_str(), 1);
  // A slash at the end of TMPDIR must not show in the path, for instance as a double slash.
  EXPECT_EQ(TempFolders::ensureRoot(), root().string());
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TempFolders::systemTemporaryDirectory(), "/tmp");
}

TEST_F(ZipHelperTest, UUIDsAreUpperCaseVersionFour) {
  // A repeated value would not enlarge the set, so its size at the end shows that all 64 were
  // different.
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
  // The link leads out of the tree about to be removed. Following it would delete target/kept.txt.
  fs::create_directory_symlink(base_ / "target", base_ / "gone/link");
  TempFolders::removeQuietly((base_ / "gone").string());
  TempFolders::removeQuietly((base_ / "single.txt").string());
  // A missing path and an empty one must both pass quietly; an exception from either would fail
  // the test.
  TempFolders::removeQuietly((base_ / "never-there").string());
  TempFolders::removeQuietly("");
  EXPECT_FALSE(fs::exists(base_ / "gone"));
  EXPECT_FALSE(fs::exists(base_ / "single.txt"));
  EXPECT_EQ(readFile(base_ / "target/kept.txt"), "kept");  // a link is removed, not followed
}

TEST_F(ZipHelperTest, APackageArchiveIsSharedByCopiesAndReadsPartsWithoutRegardToCase) {
  const std::string bytes = buildZip({{"word/", ""}, {"Word/Document.xml", "<w:document/>"}, {"a.txt", "a"}});
  // Lives longer than the original, which ends with the inner block. What is read from the copy
  // after that must not depend on the original.
  std::optional<PackageArchive> copy;
  {
    const PackageArchive original = PackageArchive::readFile(input("p.docx", bytes));
    copy = original;
    EXPECT_EQ(*copy, original);
    EXPECT_FALSE(*copy == PackageArchive::fromBytes(bytes));  // equal bytes, another read
  }
  EXPECT_EQ(copy->bytes(), bytes);
  EXPECT_EQ(copy->fileNames(), (std::vector<std::string>{"Word/Document.xml", "a.txt"}));
  EXPECT_TRUE(copy->contains("word/document.xml"));
  EXPECT_FALSE(copy->contains("word"));  // a folder is no part
  EXPECT_TRUE(copy->hasFolder("WORD"));
  EXPECT_EQ(copy->read("WORD/DOCUMENT.XML"), "<w:document/>");
  // A part that is not there gives a result that tests false instead of an exception.
  EXPECT_FALSE(copy->read("word/styles.xml"));
  EXPECT_TRUE(copy->holds("word/document.xml", "<w:document/>"));
  // One added space is enough for holds to say no: it compares the text, not the meaning of the
  // XML.
  EXPECT_FALSE(copy->holds("word/document.xml", "<w:document />"));
  EXPECT_FALSE(fs::exists(root()));  // nothing is unpacked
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
  // The two sets are judged differently. A refused public package fails the test at the end, while
  // a malformed one may be refused or opened, and refusals are just listed.
  for (const char* set : {"public", "malformed"}) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / set)) {
      if (entry.is_regular_file()) {
        files.push_back(entry.path());
      }
    }
    // A directory is listed in no particular order; sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());
    const bool isPublic = std::string(set) == "public";
    for (const fs::path& file : files) {
      try {
        PackageArchive::readFile(file.string());
        publicCount += isPublic ? 1 : 0;
      } catch (const std::exception& e) {
        (isPublic ? refusedPublic : refusedMalformed) << "\n  " << file.filename().string() << ": " << e.what();
        publicRefused += isPublic ? 1 : 0;
      }
    }
  }
  std::cout << "[ corpus   ] " << publicCount << " public packages opened; refused at the ZIP level:"
            << (refusedMalformed.str().empty() ? std::string(" none") : refusedMalformed.str())
            << (refusedPublic.str().empty() ? "" : "\n  public:" + refusedPublic.str()) << "\n";
  EXPECT_EQ(publicRefused, 0) << "public packages refused:" << refusedPublic.str();
  // Opening packages, refused or not, must not even create the temporary root.
  EXPECT_FALSE(fs::exists(root()));
}

}  // namespace zip_helper_test
}  // namespace tessaro
