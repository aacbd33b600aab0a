#include "tessaro/zip/ZipHelper.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/UniqueFd.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/zip/DeflatePieces.h"

namespace tessaro {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// libzip handles, released on every path.

struct ArchiveDiscarder {
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

struct SourceReleaser {
  void operator()(zip_source_t* source) const noexcept { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceReleaser>;

struct DecompressorReleaser {
  void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};
struct CompressorReleaser {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

class ZipErrorValue {
 public:
  ZipErrorValue() noexcept { zip_error_init(&error_); }
  explicit ZipErrorValue(int code) noexcept { zip_error_init_with_code(&error_, code); }
  ~ZipErrorValue() { zip_error_fini(&error_); }
  ZipErrorValue(const ZipErrorValue&) = delete;
  ZipErrorValue& operator=(const ZipErrorValue&) = delete;
  zip_error_t* get() noexcept { return &error_; }
  std::string text() { return zip_error_strerror(&error_); }

 private:
  zip_error_t error_;
};

std::string errnoText(int error) { return std::generic_category().message(error); }

// An entry name as it may appear in a message.
std::string displayName(std::string_view name) { return toPrintableUtf8(name); }

[[noreturn]] void refuseEntry(std::string_view name, const std::string& reason) {
  throw WordError::zipError("entry '" + displayName(name) + "' " + reason);
}

// ---------------------------------------------------------------------------
// The central directory as stored. libzip replaces a NUL inside a name with a
// space, so a name holding NUL is only visible in the directory itself; and
// the entry count recorded there lets an oversized archive be refused before
// libzip builds its table of entries. The reader gives up (nullopt) on
// anything it does not understand; libzip's reading stays authoritative.

struct RawDirectory {
  std::uint64_t count = 0;
  std::vector<std::string> names;  // read only when count is within the limit
};

std::uint64_t readLittleEndian(const unsigned char* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | p[i];
  }
  return value;
}

bool readAt(std::string_view file, std::uint64_t offset, std::size_t length, std::string& out) {
  if (offset > file.size() || length > file.size() - offset) {
    return false;
  }
  out.assign(file.substr(static_cast<std::size_t>(offset), length));
  return true;
}

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::optional<RawDirectory> readRawDirectory(std::string_view file) {
  const std::uint64_t fileSize = file.size();
  constexpr std::size_t kEndRecordSize = 22;
  constexpr std::size_t kMaxCommentSize = 0xFFFF;
  if (fileSize < kEndRecordSize) {
    return std::nullopt;
  }
  const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize));
  const std::uint64_t tailOffset = fileSize - tailSize;
  std::string tail;
  if (!readAt(file, tailOffset, tailSize, tail)) {
    return std::nullopt;
  }
  const unsigned char* t = bytesOf(tail);
  // The end record nearest the end whose comment reaches exactly to the end.
  std::optional<std::size_t> endRecord;
  for (std::size_t pos = tailSize - kEndRecordSize + 1; pos-- > 0;) {
    if (t[pos] == 'P' && t[pos + 1] == 'K' && t[pos + 2] == 5 && t[pos + 3] == 6 &&
        pos + kEndRecordSize + readLittleEndian(t + pos + 20, 2) == tailSize) {
      endRecord = pos;
      break;
    }
  }
  if (!endRecord) {
    return std::nullopt;
  }
  const unsigned char* e = t + *endRecord;
  RawDirectory directory;
  directory.count = readLittleEndian(e + 10, 2);
  std::uint64_t directorySize = readLittleEndian(e + 12, 4);
  std::uint64_t directoryOffset = readLittleEndian(e + 16, 4);
  if (directory.count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
    const std::uint64_t endOffset = tailOffset + *endRecord;
    std::string locator;
    if (endOffset < 20 || !readAt(file, endOffset - 20, 20, locator) || locator.compare(0, 4, "PK\x06\x07") != 0) {
      return std::nullopt;
    }
    const std::uint64_t zip64Offset = readLittleEndian(bytesOf(locator) + 8, 8);
    std::string record;
    if (zip64Offset > fileSize || fileSize - zip64Offset < 56 || !readAt(file, zip64Offset, 56, record) ||
        record.compare(0, 4, "PK\x06\x06") != 0) {
      return std::nullopt;
    }
    directory.count = readLittleEndian(bytesOf(record) + 32, 8);
    directorySize = readLittleEndian(bytesOf(record) + 40, 8);
    directoryOffset = readLittleEndian(bytesOf(record) + 48, 8);
  }
  if (directory.count > static_cast<std::uint64_t>(ZipHelper::kMaxEntries)) {
    return directory;
  }
  if (directoryOffset > fileSize || directorySize > fileSize - directoryOffset) {
    return std::nullopt;
  }
  // Record by record, so a directory padded with large extra fields costs no
  // more memory than the names themselves.
  constexpr std::size_t kHeaderSize = 46;
  const std::uint64_t directoryEnd = directoryOffset + directorySize;
  std::uint64_t pos = directoryOffset;
  std::string header;
  directory.names.reserve(static_cast<std::size_t>(directory.count));
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    if (directoryEnd - pos < kHeaderSize || !readAt(file, pos, kHeaderSize, header) ||
        header.compare(0, 4, "PK\x01\x02") != 0) {
      return std::nullopt;
    }
    const std::uint64_t nameLength = readLittleEndian(bytesOf(header) + 28, 2);
    const std::uint64_t recordSize = kHeaderSize + nameLength + readLittleEndian(bytesOf(header) + 30, 2) +
                                     readLittleEndian(bytesOf(header) + 32, 2);
    std::string name;
    if (directoryEnd - pos < recordSize || !readAt(file, pos + kHeaderSize, static_cast<std::size_t>(nameLength), name)) {
      return std::nullopt;
    }
    directory.names.push_back(std::move(name));
    pos += recordSize;
  }
  return directory;
}

[[noreturn]] void refuseEntryCount(std::uint64_t count) {
  throw WordError::zipError("the archive has " + std::to_string(count) + " entries, more than the limit of " +
                            std::to_string(ZipHelper::kMaxEntries));
}

// ---------------------------------------------------------------------------
// Entry checks made before anything is written.

struct EntryPlan {
  zip_uint64_t index = 0;
  std::string name;
  std::vector<std::string> segments;  // the path split at "/"
  bool isFolder = false;
  std::uint64_t declaredSize = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::int32_t method = ZIP_CM_STORE;
};

bool exceedsRatio(std::uint64_t size, std::uint64_t compressedSize) {
  const auto ratio = static_cast<std::uint64_t>(ZipHelper::kMaxCompressionRatio);
  if (size <= static_cast<std::uint64_t>(ZipHelper::kRatioCheckThreshold)) {
    return false;
  }
  if (compressedSize > size / ratio) {
    return false;
  }
  return compressedSize * ratio < size;
}

// The reason a name may not be unpacked, or nullopt when it is safe. The
// segments of a safe name are returned through `segments`.
std::optional<std::string> unsafeNameReason(std::string_view name, std::vector<std::string>& segments) {
  if (name.empty()) {
    return "has an empty name";
  }
  if (name.find('\0') != std::string_view::npos) {
    return "has a NUL character in its name";
  }
  if (name.find('\\') != std::string_view::npos) {
    return "has a backslash in its name";
  }
  if (name.front() == '/') {
    return "has an absolute name";
  }
  const auto first = static_cast<unsigned char>(name[0]);
  if (name.size() >= 2 && name[1] == ':' && ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
    return "has a drive prefix";
  }
  std::string_view rest = name;
  if (rest.back() == '/') {
    rest.remove_suffix(1);
  }
  segments.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = rest.find('/', start);
    const std::string_view segment = rest.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment == "..") {
      return "leads outside the package folder (a \"..\" segment)";
    }
    if (segment.empty() || segment == ".") {
      return "has an empty or \".\" segment in its name";
    }
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) {
      break;
    }
    start = slash + 1;
  }
  return std::nullopt;
}

// The key under which two names count as the same: canonical composition
// (NFC) and Unicode case folding, so that no two entries land on one path of
// a case-insensitive or normalising file system.
std::string comparisonKey(std::string_view path) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString normalized = nfc->normalize(text, status);
    if (U_SUCCESS(status)) {
      text = normalized;
    }
  }
  std::string key;
  text.foldCase().toUTF8String(key);
  return key;
}

// Refuses two entries of the same name, and a file where another entry needs a
// folder (or the reverse).
class NameClashCheck {
 public:
  void add(const EntryPlan& entry) {
    std::string prefix;
    for (std::size_t i = 0; i < entry.segments.size(); ++i) {
      if (i > 0) {
        prefix += '/';
      }
      prefix += entry.segments[i];
      const bool last = i + 1 == entry.segments.size();
      const Kind wanted = !last ? Kind::impliedFolder : (entry.isFolder ? Kind::explicitFolder : Kind::file);
      const auto [found, inserted] = kinds_.emplace(comparisonKey(prefix), wanted);
      if (inserted) {
        continue;
      }
      if (wanted == Kind::impliedFolder && found->second != Kind::file) {
        continue;
      }
      if (wanted == Kind::explicitFolder && found->second == Kind::impliedFolder) {
        found->second = Kind::explicitFolder;
        continue;
      }
      refuseEntry(entry.name, "clashes with another entry of the same name");
    }
  }

 private:
  enum class Kind { file, impliedFolder, explicitFolder };
  std::unordered_map<std::string, Kind> kinds_;
};

bool isSymbolicLinkEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
    return false;
  }
  if (system != ZIP_OPSYS_UNIX && system != ZIP_OPSYS_OS_X) {
    return false;
  }
  return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

std::vector<EntryPlan> planEntries(zip_t* archive, const std::optional<RawDirectory>& rawDirectory,
                                   std::uint64_t archiveSize) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) {
    throw WordError::zipError("cannot count the entries of the archive");
  }
  if (count > ZipHelper::kMaxEntries) {
    refuseEntryCount(static_cast<std::uint64_t>(count));
  }
  // The raw names line up with libzip's entries only when the counts and
  // every name (NUL read as a space) agree; otherwise they are not used.
  const std::vector<std::string>* rawNames = rawDirectory ? &rawDirectory->names : nullptr;
  bool rawNamesAgree = rawNames != nullptr && rawNames->size() == static_cast<std::size_t>(count);
  std::vector<EntryPlan> plans;
  plans.reserve(static_cast<std::size_t>(count));
  std::uint64_t declaredTotal = 0;
  NameClashCheck clashes;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
      throw WordError::zipError("cannot read entry " + std::to_string(i) + ": " + zip_strerror(archive));
    }
    EntryPlan plan;
    plan.index = index;
    plan.name = stat.name;
    if (rawNamesAgree) {
      std::string spaced = (*rawNames)[index];
      std::replace(spaced.begin(), spaced.end(), '\0', ' ');
      const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
      rawNamesAgree = raw != nullptr && spaced == raw;
      if (rawNamesAgree && (*rawNames)[index].find('\0') != std::string::npos) {
        refuseEntry((*rawNames)[index], "has a NUL character in its name");
      }
    }
    if (auto reason = unsafeNameReason(plan.name, plan.segments)) {
      refuseEntry(plan.name, *reason);
    }
    plan.isFolder = plan.name.back() == '/';
    if (isSymbolicLinkEntry(archive, index)) {
      refuseEntry(plan.name, "is a symbolic link");
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
      refuseEntry(plan.name, "is encrypted");
    }
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
      refuseEntry(plan.name, "has no recorded size");
    }
    plan.declaredSize = stat.size;
    plan.compressedSize = stat.comp_size;
    // An entry's data lies inside the archive: a larger recorded size is a
    // lie, and reading by it would allocate whatever it claims.
    if (plan.compressedSize > archiveSize) {
      refuseEntry(plan.name, "records more compressed data than the archive holds");
    }
    plan.crc = (stat.valid & ZIP_STAT_CRC) != 0 ? stat.crc : 0;
    plan.method = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 ? stat.comp_method : ZIP_CM_STORE;
    const auto limit = static_cast<std::uint64_t>(ZipHelper::kMaxTotalUncompressedBytes);
    if (plan.declaredSize > limit - declaredTotal) {
      throw WordError::zipError("the archive would unpack to more than " + std::to_string(limit) + " bytes");
    }
    declaredTotal += plan.declaredSize;
    if (exceedsRatio(plan.declaredSize, plan.compressedSize)) {
      refuseEntry(plan.name, "is compressed more than " + std::to_string(ZipHelper::kMaxCompressionRatio) + " to 1");
    }
    clashes.add(plan);
    plans.push_back(std::move(plan));
  }
  return plans;
}


// ---------------------------------------------------------------------------
// Reading entries. Stored and deflated entries of a size that fits in memory
// are decompressed in one call into a buffer of the declared size, so an
// entry can never produce more than it declares; anything else streams
// through libzip, which checks the CRC-32 at the end.

// Entries larger than this stream through libzip instead of being
// decompressed whole.
constexpr std::uint64_t kWholeBufferLimit = std::uint64_t{256} << 20;

bool decompressesWhole(const ZipHelper::Entry& entry) {
  return (entry.method == ZIP_CM_STORE || entry.method == ZIP_CM_DEFLATE) && entry.size <= kWholeBufferLimit;
}

libdeflate_decompressor* decompressor() {
  // One per thread: the library keeps no other state between calls.
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorReleaser> instance(libdeflate_alloc_decompressor());
  if (!instance) {
    throw std::bad_alloc();
  }
  return instance.get();
}

// Decompresses `compressed` into `out` (resized to the entry's size) and
// checks the result.
void decompressWhole(const ZipHelper::Entry& entry, std::string_view compressed, std::string& out) {
  out.resize(static_cast<std::size_t>(entry.size));
  if (entry.method == ZIP_CM_STORE) {
    if (compressed.size() > entry.size) {
      refuseEntry(entry.name, "unpacks to more bytes than it declares");
    }
    if (compressed.size() < entry.size) {
      refuseEntry(entry.name, "unpacks to fewer bytes than it declares");
    }
    std::memcpy(out.data(), compressed.data(), compressed.size());
  } else {
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(
        decompressor(), compressed.data(), compressed.size(), out.data(), out.size(), &produced);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      refuseEntry(entry.name, "unpacks to more bytes than it declares");
    }
    if (result != LIBDEFLATE_SUCCESS) {
      refuseEntry(entry.name, "cannot be read: the compressed data is invalid");
    }
    if (produced != entry.size) {
      refuseEntry(entry.name, "unpacks to fewer bytes than it declares");
    }
  }
  if (libdeflate_crc32(0, out.data(), out.size()) != entry.crc) {
    refuseEntry(entry.name, "cannot be read: CRC error");
  }
}

// Streams the entry through libzip, handing each chunk to `sink`.
template <typename Sink>
void streamEntry(zip_t* archive, const ZipHelper::Entry& entry, Sink sink) {
  const EntryPtr file(zip_fopen_index(archive, entry.index, 0));
  if (!file) {
    refuseEntry(entry.name, "cannot be read: " + std::string(zip_strerror(archive)));
  }
  constexpr std::size_t kChunkSize = 64 * 1024;
  std::string buffer(kChunkSize, '\0');
  std::uint64_t produced = 0;
  while (true) {
    // Reading to the end is what makes libzip compare the CRC-32.
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      refuseEntry(entry.name, "cannot be read: " + std::string(zip_file_strerror(file.get())));
    }
    if (n == 0) {
      break;
    }
    produced += static_cast<std::uint64_t>(n);
    if (produced > entry.size) {
      refuseEntry(entry.name, "unpacks to more bytes than it declares");
    }
    sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (produced != entry.size) {
    refuseEntry(entry.name, "unpacks to fewer bytes than it declares");
  }
}

// ---------------------------------------------------------------------------
// Writing. Changed entries are deflated here and handed to libzip already
// compressed, with their sizes and CRC-32, through a source that says so:
// libzip then copies them as they are instead of compressing again.

struct Precompressed {
  std::string data;  // raw deflate
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  time_t mtime = 0;
  std::size_t offset = 0;
  zip_error_t error;
};

zip_int64_t precompressedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* entry = static_cast<Precompressed*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      entry->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), entry->data.size() - entry->offset);
      std::memcpy(data, entry->data.data() + entry->offset, n);
      entry->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                    ZIP_STAT_ENCRYPTION_METHOD;
      stat->size = entry->size;
      stat->comp_size = entry->data.size();
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->encryption_method = ZIP_EM_NONE;
      stat->crc = entry->crc;
      stat->mtime = entry->mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&entry->error);
      delete entry;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// A source for one changed entry: deflated here, or the bytes themselves
// (stored) when deflating does not make them smaller. The source refers to
// `bytes`, which must outlive the archive's close.
zip_source_t* changedEntrySource(zip_t* archive, const ZipHelper::Change& change, time_t packTime, bool& stored) {
  const std::string& bytes = *change.bytes;
  IncrementalDeflate::Deflated deflated;
  if (!bytes.empty() && change.deflater != nullptr) {
    deflated = change.deflater->deflate(bytes);
  } else if (!bytes.empty()) {
    deflated = {ZipHelper::deflate(bytes), static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()))};
  }
  stored = bytes.empty() || deflated.bytes.size() >= bytes.size();
  if (stored) {
    return zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  }
  auto* state = new Precompressed{std::move(deflated.bytes), bytes.size(), deflated.crc, packTime, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, precompressedSource, state);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

// The bytes of an archive without entries: a bare end-of-central-directory
// record (libzip writes nothing at all for one).
std::string emptyArchive() {
  std::string bytes("PK\x05\x06", 4);
  bytes.append(18, '\0');
  return bytes;
}

std::string readSourceBytes(zip_source_t* source) {
  const std::string noData = "in-memory ZIP archive \u7121 data \u53EF\u8B80";
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source) != 0) {
    throw WordError::zipError(noData);
  }
  struct SourceCloser {
    zip_source_t* source;
    ~SourceCloser() { zip_source_close(source); }
  } closer{source};
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const zip_int64_t n = zip_source_read(source, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      throw WordError::zipError(noData);
    }
    done += static_cast<std::size_t>(n);
  }
  if (bytes.empty()) {
    throw WordError::zipError(noData);
  }
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------

ZipHelper::Archive::~Archive() {
  if (archive_ != nullptr) {
    zip_discard(archive_);
  }
}

std::string_view ZipHelper::Archive::compressedBytes(const Entry& entry, std::string& buffer) const {
  const EntryPtr file(zip_fopen_index(archive_, entry.index, ZIP_FL_COMPRESSED));
  if (!file) {
    refuseEntry(entry.name, "cannot be read: " + std::string(zip_strerror(archive_)));
  }
  buffer.resize(static_cast<std::size_t>(entry.compressedSize));
  std::size_t done = 0;
  while (done < buffer.size()) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      refuseEntry(entry.name, "cannot be read: " + std::string(zip_file_strerror(file.get())));
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done != buffer.size()) {
    refuseEntry(entry.name, "cannot be read: its data is cut short");
  }
  return buffer;
}

std::string ZipHelper::Archive::read(const Entry& entry) const {
  std::string out;
  if (entry.isFolder) {
    return out;
  }
  const std::lock_guard lock(mutex_);
  if (decompressesWhole(entry)) {
    std::string compressed;
    decompressWhole(entry, compressedBytes(entry, compressed), out);
    if (entry.index < checked_.size()) checked_[entry.index] = 1;
    return out;
  }
  out.reserve(static_cast<std::size_t>(entry.size));
  streamEntry(archive_, entry, [&](std::string_view chunk) { out.append(chunk); });
  return out;
}

std::string ZipHelper::readPackageFile(const std::string& path) {
  // Non-blocking, so that a FIFO cannot hold the open until a writer comes:
  // it is refused below as not a regular file. Reads of a regular file
  // ignore the flag.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) {
      throw WordError::fileNotFound(path);
    }
    throw WordError::zipError("cannot open '" + displayName(path) + "': " + errnoText(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throw WordError::zipError("cannot open '" + displayName(path) + "': " + errnoText(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    throw WordError::zipError("'" + displayName(path) + "' is not a regular file");
  }
  // libzip takes an empty file for an empty archive; a package is never empty.
  if (st.st_size == 0) {
    throw WordError::zipError("'" + displayName(path) + "' is empty, not a ZIP archive");
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      throw WordError::zipError("cannot read '" + displayName(path) + "': " + errnoText(errno));
    }
    if (n == 0) {
      break;  // the file shrank while it was read: what is there is judged as it is
    }
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::unique_ptr<ZipHelper::Archive> ZipHelper::open(const std::string& bytes, const std::string& label,
                                                    bool checkContents) {
  if (bytes.empty()) {
    throw WordError::zipError("'" + displayName(label) + "' is empty, not a ZIP archive");
  }
  const std::optional<RawDirectory> rawDirectory = readRawDirectory(bytes);
  if (rawDirectory && rawDirectory->count > static_cast<std::uint64_t>(kMaxEntries)) {
    refuseEntryCount(rawDirectory->count);
  }
  ZipErrorValue error;
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, error.get());
  if (source == nullptr) {
    throw WordError::zipError("cannot read '" + displayName(label) + "': " + error.text());
  }
  zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, error.get());
  if (opened == nullptr) {
    zip_source_free(source);
    throw WordError::zipError("cannot read '" + displayName(label) + "': " + error.text());
  }
  std::unique_ptr<Archive> archive(new Archive());
  archive->archive_ = opened;
  const std::vector<EntryPlan> plans = planEntries(opened, rawDirectory, bytes.size());
  archive->entries_.reserve(plans.size());
  for (const EntryPlan& plan : plans) {
    archive->entries_.push_back(
        {plan.index, plan.name, plan.isFolder, plan.declaredSize, plan.compressedSize, plan.crc, plan.method});
  }
  std::uint64_t highestIndex = 0;
  for (const Entry& entry : archive->entries_) highestIndex = std::max(highestIndex, entry.index);
  archive->checked_.assign(archive->entries_.empty() ? 0 : static_cast<std::size_t>(highestIndex) + 1, 0);
  if (checkContents) archive->checkContents();
  return archive;
}

void ZipHelper::Archive::check(bool unreadFromTheEnd) const {
  std::string scratch;
  std::string compressed;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[unreadFromTheEnd ? entries_.size() - 1 - i : i];
    if (entry.isFolder) continue;
    std::unique_lock lock(mutex_);
    if (unreadFromTheEnd && entry.index < checked_.size() && checked_[entry.index] != 0) continue;
    if (!decompressesWhole(entry)) {
      streamEntry(archive_, entry, [](std::string_view) {});
      continue;
    }
    const std::string_view bytes = compressedBytes(entry, compressed);
    lock.unlock();
    decompressWhole(entry, bytes, scratch);
    lock.lock();
    if (entry.index < checked_.size()) checked_[entry.index] = 1;
  }
}

std::string ZipHelper::foldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ZipHelper::deflate(std::string_view data, int level) {
  // A long entry is deflated in pieces side by side (zlib's flush joins
  // them into one stream); libdeflate alone is faster than two or three.
  constexpr std::size_t kPieceBytes = 512 * 1024;
  if (const std::size_t pieces = stretchCount(data.size(), kPieceBytes); pieces >= 3) {
    return joinPieces(deflatePieces(data, 0, data.size(), true, level, (data.size() + pieces - 1) / pieces));
  }
  const std::unique_ptr<libdeflate_compressor, CompressorReleaser> compressor(libdeflate_alloc_compressor(level));
  if (!compressor) {
    throw std::bad_alloc();
  }
  std::string out(libdeflate_deflate_compress_bound(compressor.get(), data.size()), '\0');
  const std::size_t n = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (n == 0) {
    throw WordError::zipError("cannot deflate an entry");
  }
  out.resize(n);
  return out;
}

std::string ZipHelper::pack(const std::string* baseBytes, const std::vector<Change>& changes) {
  const std::string cannotCreate = "\u7121\u6CD5\u5EFA\u7ACB in-memory ZIP archive: ";
  ZipErrorValue error;
  SourcePtr buffer;
  if (baseBytes != nullptr) {
    // libzip's buffer source may keep the unchanged start of the archive and
    // free it later whatever it was told about ownership, so it gets a copy
    // of its own, allocated as it frees.
    void* copy = std::malloc(std::max<std::size_t>(baseBytes->size(), 1));
    if (copy == nullptr) {
      throw std::bad_alloc();
    }
    std::memcpy(copy, baseBytes->data(), baseBytes->size());
    buffer.reset(zip_source_buffer_create(copy, baseBytes->size(), 1, error.get()));
    if (!buffer) {
      std::free(copy);
    }
  } else {
    buffer.reset(zip_source_buffer_create(nullptr, 0, 0, error.get()));
  }
  if (!buffer) {
    throw WordError::zipError(cannotCreate + error.text());
  }
  zip_t* opened = zip_open_from_source(buffer.get(), baseBytes != nullptr ? 0 : ZIP_TRUNCATE, error.get());
  if (opened == nullptr) {
    throw WordError::zipError(cannotCreate + error.text());
  }
  // The archive took over our reference to the buffer; keep one of our own to
  // read the bytes after it is closed.
  zip_source_keep(buffer.get());
  ArchivePtr archive(opened);

  // The base's entries by name, so a change replaces the entry it names
  // whatever the case it is written in.
  std::unordered_map<std::string, zip_uint64_t> baseIndex;
  const zip_int64_t count = zip_get_num_entries(opened, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* name = zip_get_name(opened, static_cast<zip_uint64_t>(i), 0)) {
      baseIndex.emplace(ZipHelper::foldedName(name), static_cast<zip_uint64_t>(i));
    }
  }

  const time_t packTime = std::time(nullptr);
  bool changed = false;
  for (const Change& change : changes) {
    std::vector<std::string> segments;
    if (auto reason = unsafeNameReason(change.name, segments)) {
      refuseEntry(change.name, *reason);
    }
    const auto found = baseIndex.find(ZipHelper::foldedName(change.name));
    if (!change.bytes) {
      if (found != baseIndex.end()) {
        if (zip_delete(opened, found->second) != 0) {
          throw WordError::zipError(zip_strerror(opened));
        }
        baseIndex.erase(found);
        changed = true;
      }
      continue;
    }
    bool stored = false;
    zip_source_t* source = changedEntrySource(opened, change, packTime, stored);
    if (source == nullptr) {
      throw WordError::zipError(zip_strerror(opened));
    }
    zip_uint64_t index = 0;
    if (found != baseIndex.end()) {
      index = found->second;
      if (zip_file_replace(opened, index, source, 0) != 0) {
        zip_source_free(source);
        throw WordError::zipError(zip_strerror(opened));
      }
    } else {
      const zip_int64_t added = zip_file_add(opened, change.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (added < 0) {
        zip_source_free(source);
        throw WordError::zipError(zip_strerror(opened));
      }
      index = static_cast<zip_uint64_t>(added);
      baseIndex.emplace(ZipHelper::foldedName(change.name), index);
    }
    if (zip_set_file_compression(opened, index, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(opened, index, packTime, 0) != 0) {
      throw WordError::zipError(zip_strerror(opened));
    }
    changed = true;
  }
  if (!changed) {
    return baseBytes != nullptr ? *baseBytes : emptyArchive();
  }
  if (baseIndex.empty()) {
    return emptyArchive();
  }
  if (zip_close(opened) != 0) {
    throw WordError::zipError(zip_strerror(opened));
  }
  archive.release();  // closed and freed by zip_close
  return readSourceBytes(buffer.get());
}

}  // namespace tessaro
