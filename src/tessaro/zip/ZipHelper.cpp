#include "tessaro/zip/ZipHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/FileSystemError.h"
#include "tessaro/files/TempFolders.h"
#include "tessaro/files/UniqueFd.h"
#include "tessaro/text/Utf8.h"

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

bool readAt(int fd, std::uint64_t offset, std::size_t length, std::string& out) {
  out.assign(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::optional<RawDirectory> readRawDirectory(int fd, std::uint64_t fileSize) {
  constexpr std::size_t kEndRecordSize = 22;
  constexpr std::size_t kMaxCommentSize = 0xFFFF;
  if (fileSize < kEndRecordSize) {
    return std::nullopt;
  }
  const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize));
  const std::uint64_t tailOffset = fileSize - tailSize;
  std::string tail;
  if (!readAt(fd, tailOffset, tailSize, tail)) {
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
    if (endOffset < 20 || !readAt(fd, endOffset - 20, 20, locator) || locator.compare(0, 4, "PK\x06\x07") != 0) {
      return std::nullopt;
    }
    const std::uint64_t zip64Offset = readLittleEndian(bytesOf(locator) + 8, 8);
    std::string record;
    if (zip64Offset > fileSize || fileSize - zip64Offset < 56 || !readAt(fd, zip64Offset, 56, record) ||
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
    if (directoryEnd - pos < kHeaderSize || !readAt(fd, pos, kHeaderSize, header) ||
        header.compare(0, 4, "PK\x01\x02") != 0) {
      return std::nullopt;
    }
    const std::uint64_t nameLength = readLittleEndian(bytesOf(header) + 28, 2);
    const std::uint64_t recordSize = kHeaderSize + nameLength + readLittleEndian(bytesOf(header) + 30, 2) +
                                     readLittleEndian(bytesOf(header) + 32, 2);
    std::string name;
    if (directoryEnd - pos < recordSize || !readAt(fd, pos + kHeaderSize, static_cast<std::size_t>(nameLength), name)) {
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

std::vector<EntryPlan> planEntries(zip_t* archive, const std::optional<RawDirectory>& rawDirectory) {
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
// Unpacking. Every path is walked one segment at a time from the package
// folder's descriptor, never following a link, and files are created
// exclusively, so nothing can be written outside the folder.

UniqueFd openOrMakeFolder(int parent, const std::string& segment, const std::string& entryName) {
  if (::mkdirat(parent, segment.c_str(), 0700) != 0 && errno != EEXIST) {
    refuseEntry(entryName, "cannot be unpacked: " + errnoText(errno));
  }
  UniqueFd fd(::openat(parent, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    refuseEntry(entryName, "cannot be unpacked: " + errnoText(errno));
  }
  return fd;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& entryName) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      refuseEntry(entryName, "cannot be written: " + errnoText(errno));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void extractEntries(zip_t* archive, const std::vector<EntryPlan>& plans, const std::string& folder) {
  const UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) {
    throwFileSystemError("cannot open the working folder", folder, errno);
  }
  constexpr std::size_t kChunkSize = 64 * 1024;
  std::vector<char> buffer(kChunkSize);
  std::uint64_t total = 0;
  const auto totalLimit = static_cast<std::uint64_t>(ZipHelper::kMaxTotalUncompressedBytes);
  for (const EntryPlan& plan : plans) {
    UniqueFd current;
    int parent = root.get();
    const std::size_t folders = plan.isFolder ? plan.segments.size() : plan.segments.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
      current = openOrMakeFolder(parent, plan.segments[i], plan.name);
      parent = current.get();
    }
    if (plan.isFolder) {
      continue;
    }
    UniqueFd out(::openat(parent, plan.segments.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600));
    if (!out.valid()) {
      refuseEntry(plan.name, "cannot be unpacked: " + errnoText(errno));
    }
    const EntryPtr entry(zip_fopen_index(archive, plan.index, 0));
    if (!entry) {
      refuseEntry(plan.name, "cannot be read: " + std::string(zip_strerror(archive)));
    }
    std::uint64_t written = 0;
    while (true) {
      // Reading to the end is what makes libzip compare the CRC-32.
      const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (n < 0) {
        refuseEntry(plan.name, "cannot be read: " + std::string(zip_file_strerror(entry.get())));
      }
      if (n == 0) {
        break;
      }
      const auto chunk = static_cast<std::uint64_t>(n);
      written += chunk;
      total += chunk;
      if (written > plan.declaredSize) {
        refuseEntry(plan.name, "unpacks to more bytes than it declares");
      }
      if (total > totalLimit) {
        throw WordError::zipError("the archive unpacks to more than " + std::to_string(totalLimit) + " bytes");
      }
      if (exceedsRatio(written, plan.compressedSize)) {
        refuseEntry(plan.name,
                    "is compressed more than " + std::to_string(ZipHelper::kMaxCompressionRatio) + " to 1");
      }
      writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n), plan.name);
    }
    if (written != plan.declaredSize) {
      refuseEntry(plan.name, "unpacks to fewer bytes than it declares");
    }
    if (out.close() != 0) {
      refuseEntry(plan.name, "cannot be written: " + errnoText(errno));
    }
  }
}

ArchivePtr openArchive(const std::string& packagePath, std::optional<RawDirectory>& rawDirectory) {
  UniqueFd fd(::open(packagePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) {
      throw WordError::fileNotFound(packagePath);
    }
    throw WordError::zipError("cannot open '" + displayName(packagePath) + "': " + errnoText(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throw WordError::zipError("cannot open '" + displayName(packagePath) + "': " + errnoText(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    throw WordError::zipError("'" + displayName(packagePath) + "' is not a regular file");
  }
  // libzip takes an empty file for an empty archive; a package is never empty.
  if (st.st_size == 0) {
    throw WordError::zipError("'" + displayName(packagePath) + "' is empty, not a ZIP archive");
  }
  rawDirectory = readRawDirectory(fd.get(), static_cast<std::uint64_t>(st.st_size));
  if (rawDirectory && rawDirectory->count > static_cast<std::uint64_t>(ZipHelper::kMaxEntries)) {
    refuseEntryCount(rawDirectory->count);
  }
  int code = 0;
  zip_t* archive = zip_fdopen(fd.get(), 0, &code);
  if (archive == nullptr) {
    ZipErrorValue error(code);
    throw WordError::zipError("cannot read '" + displayName(packagePath) + "': " + error.text());
  }
  fd.release();  // the archive owns the descriptor now
  return ArchivePtr(archive);
}

// ---------------------------------------------------------------------------
// Packing.

std::string readWholeFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    throwFileSystemError("cannot read a file to pack", path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throwFileSystemError("cannot read a file to pack", path, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    throwFileSystemError("cannot pack a file that is not a regular file", path, EINVAL);
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[16384];
  while (true) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwFileSystemError("cannot read a file to pack", path, errno);
    }
    if (n == 0) {
      break;
    }
    data.append(chunk, static_cast<std::size_t>(n));
  }
  return data;
}

constexpr std::string_view kContentTypesName = "[Content_Types].xml";

// The bytes of an archive without entries: a bare end-of-central-directory
// record (libzip writes nothing at all for one).
std::string emptyArchive() {
  std::string bytes("PK\x05\x06", 4);
  bytes.append(18, '\0');
  return bytes;
}

std::string readSourceBytes(zip_source_t* source) {
  const std::string noData = "in-memory ZIP archive \u7121 data \u53EF\u8B80";
  if (zip_source_open(source) != 0) {
    throw WordError::zipError(noData);
  }
  struct SourceCloser {
    zip_source_t* source;
    ~SourceCloser() { zip_source_close(source); }
  } closer{source};
  std::string bytes;
  char chunk[16384];
  while (true) {
    const zip_int64_t n = zip_source_read(source, chunk, sizeof chunk);
    if (n < 0) {
      throw WordError::zipError(noData);
    }
    if (n == 0) {
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  if (bytes.empty()) {
    throw WordError::zipError(noData);
  }
  return bytes;
}

}  // namespace

std::string ZipHelper::unzip(const std::string& packagePath) {
  std::vector<std::string> entryOrder;
  return unzip(packagePath, entryOrder);
}

std::string ZipHelper::unzip(const std::string& packagePath, std::vector<std::string>& entryOrder) {
  std::optional<RawDirectory> rawDirectory;
  const ArchivePtr archive = openArchive(packagePath, rawDirectory);
  // Everything that can be judged from the directory is judged before the
  // folder exists.
  const std::vector<EntryPlan> plans = planEntries(archive.get(), rawDirectory);
  FolderRemovalGuard folder(TempFolders::createWorkFolder());
  extractEntries(archive.get(), plans, folder.path());
  entryOrder.clear();
  for (const EntryPlan& plan : plans) {
    if (!plan.isFolder) entryOrder.push_back(plan.name);
  }
  return folder.dismiss();
}

std::string ZipHelper::zipToData(const std::string& folder, const std::vector<std::string>& entryOrder) {
  const auto files = getAllFiles(folder, entryOrder);
  if (files.empty()) {
    return emptyArchive();
  }
  const std::string cannotCreate = "\u7121\u6CD5\u5EFA\u7ACB in-memory ZIP archive: ";
  ZipErrorValue error;
  const SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, error.get()));
  if (!buffer) {
    throw WordError::zipError(cannotCreate + error.text());
  }
  // The file contents must outlive the archive, which reads them when closed.
  std::deque<std::string> contents;
  zip_t* opened = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, error.get());
  if (opened == nullptr) {
    throw WordError::zipError(cannotCreate + error.text());
  }
  // The archive took over our reference to the buffer; keep one of our own to
  // read the bytes after it is closed.
  zip_source_keep(buffer.get());
  ArchivePtr archive(opened);

  const time_t packTime = std::time(nullptr);
  for (const auto& [relative, full] : files) {
    const std::string& data = contents.emplace_back(readWholeFile(full));
    zip_source_t* source = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
    if (source == nullptr) {
      throw WordError::zipError(zip_strerror(archive.get()));
    }
    const zip_int64_t index = zip_file_add(archive.get(), relative.c_str(), source, 0);
    if (index < 0) {
      zip_source_free(source);
      throw WordError::zipError(zip_strerror(archive.get()));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(archive.get(), entry, packTime, 0) != 0) {
      throw WordError::zipError(zip_strerror(archive.get()));
    }
  }
  if (zip_close(archive.get()) != 0) {
    throw WordError::zipError(zip_strerror(archive.get()));
  }
  archive.release();  // closed and freed by zip_close
  return readSourceBytes(buffer.get());
}

void ZipHelper::zip(const std::string& folder, const std::string& target) {
  const std::string bytes = zipToData(folder);
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
    throwFileSystemError("cannot remove the file to replace", target, errno);
  }
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out.valid()) {
    throwFileSystemError("cannot create the archive file", target, errno);
  }
  // A half-written archive is removed rather than left looking like a package.
  struct PartialFile {
    const std::string& path;
    bool done = false;
    ~PartialFile() {
      if (!done) {
        ::unlink(path.c_str());
      }
    }
  } partial{target};
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(out.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwFileSystemError("cannot write the archive file", target, errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (out.close() != 0) {
    throwFileSystemError("cannot write the archive file", target, errno);
  }
  partial.done = true;
}

void ZipHelper::cleanup(const std::string& path) noexcept { TempFolders::removeQuietly(path); }

std::vector<std::pair<std::string, std::string>> ZipHelper::getAllFiles(const std::string& folder,
                                                                        const std::vector<std::string>& entryOrder) {
  std::vector<std::pair<std::string, std::string>> files;
  const fs::path base(folder);
  // The iterator does not descend into linked folders, and links to files are
  // passed over: packing never reaches outside the folder.
  for (fs::recursive_directory_iterator it(base), end; it != end; ++it) {
    if (it->symlink_status().type() != fs::file_type::regular) {
      continue;
    }
    files.emplace_back(it->path().lexically_relative(base).generic_string(), it->path().string());
  }
  std::unordered_map<std::string_view, std::size_t> explicitRank;
  for (std::size_t i = 0; i < entryOrder.size(); ++i) {
    explicitRank.emplace(entryOrder[i], i);
  }
  const auto rank = [&](const std::string& path) {
    const auto found = explicitRank.find(path);
    return found == explicitRank.end() ? std::numeric_limits<std::size_t>::max() : found->second;
  };
  std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
    const std::size_t ra = rank(a.first);
    const std::size_t rb = rank(b.first);
    if (ra != rb) {
      return ra < rb;
    }
    const bool aFirst = a.first == kContentTypesName;
    const bool bFirst = b.first == kContentTypesName;
    if (aFirst != bFirst) {
      return aFirst;
    }
    return a.first < b.first;
  });
  return files;
}

}  // namespace tessaro
