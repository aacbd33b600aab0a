/*
 * Vets an archive's directory from two views of the same bytes. readRawDirectory parses the end
 * record and the central directory by hand, keeping names byte for byte; checkedEntries walks the
 * entries libzip reports and uses the raw names to find NUL characters. For each entry,
 * unsafeNameReason splits the name into segments, which NameClashCheck registers to find
 * collisions, and the sizes are held against the limits of ZipHelper. Nothing is decompressed
 * here, so sizes and ratios are the recorded ones. The entries that pass come back in libzip's
 * order.
 */
#include "tessaro/zip/ZipLimits.h"

#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_map>

#include "tessaro/zip/LibzipHandles.h"

namespace tessaro::zipdetail {

namespace {

// Goes from the last byte to the first, so the bytes 0x75 0x70 give 0x7075 on any host. The caller
// makes sure that `bytes` bytes are readable, at most 8 of them.
std::uint64_t readLittleEndian(const unsigned char* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | p[i];
  }
  return value;
}

bool readAt(std::string_view file, std::uint64_t offset, std::size_t length, std::string& out) {
  // The offset is tested first so that the subtraction cannot wrap; offset + length could, with a
  // 64-bit offset taken from the file. In a file of 100 bytes, offset 90 with length 20 fails
  // because 20 > 10.
  if (offset > file.size() || length > file.size() - offset) {
    return false;
  }
  out.assign(file.substr(static_cast<std::size_t>(offset), length));
  return true;
}

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Whether the extra fields `extra` hold an Info-ZIP Unicode Path field.
bool holdsUnicodePath(std::string_view extra) {
  constexpr std::uint64_t kUnicodePath = 0x7075;
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  // Each field is a two-byte id, a two-byte length and the data, so a field with 5 bytes of data
  // moves `at` by 9. A length running past the end just ends the loop.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    if (readLittleEndian(p + at, 2) == kUnicodePath) return true;
    at += 4 + static_cast<std::size_t>(readLittleEndian(p + at + 2, 2));
  }
  return false;
}

}  // namespace

// True for an empty name too. The cast matters where char is signed: bytes from 128 up would
// otherwise be negative. readRawDirectory judges entry comments by the same test.
bool isPlainZipName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte > 31 && byte < 128) || byte == '\r' || byte == '\n' || byte == '\t';
  });
}

// Gives nothing when the records cannot be found or followed; checkedEntries then works from
// libzip's view alone. The lists in the result run parallel, one element per directory record.
std::optional<RawDirectory> readRawDirectory(std::string_view file) {
  const std::uint64_t fileSize = file.size();
  constexpr std::size_t kEndRecordSize = 22;
  constexpr std::size_t kMaxCommentSize = 0xFFFF;
  if (fileSize < kEndRecordSize) {
    return std::nullopt;
  }
  // The end record is followed by a comment of at most 65535 bytes, so it must start within the
  // last 65557 bytes of the file.
  const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize));
  const std::uint64_t tailOffset = fileSize - tailSize;
  std::string tail;
  if (!readAt(file, tailOffset, tailSize, tail)) {
    return std::nullopt;
  }
  const unsigned char* t = bytesOf(tail);
  // The end record nearest the end whose comment reaches exactly to the end.
  std::optional<std::size_t> endRecord;
  // Starts at the last position where a whole record fits; the + 1 is undone by the decrement in
  // the condition. With a tail of exactly 22 bytes, only position 0 is tried.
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
  // A field filled with ones means that the real value is in the ZIP64 end record. It is found
  // through a 20-byte locator directly before the ordinary end record, and all three values are
  // then taken from it.
  if (directory.count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
    const std::uint64_t endOffset = tailOffset + *endRecord;
    std::string locator;
    if (endOffset < 20 || !readAt(file, endOffset - 20, 20, locator) || locator.compare(0, 4, "PK\x06\x07") != 0) {
      return std::nullopt;
    }
    const std::uint64_t zip64Offset = readLittleEndian(bytesOf(locator) + 8, 8);
    std::string record;
    // The offset comes from the file, so it is bounded before the subtraction, which would wrap
    // for an offset beyond the end.
    if (zip64Offset > fileSize || fileSize - zip64Offset < 56 || !readAt(file, zip64Offset, 56, record) ||
        record.compare(0, 4, "PK\x06\x06") != 0) {
      return std::nullopt;
    }
    directory.count = readLittleEndian(bytesOf(record) + 32, 8);
    directorySize = readLittleEndian(bytesOf(record) + 40, 8);
    directoryOffset = readLittleEndian(bytesOf(record) + 48, 8);
  }
  // Returned with the count alone and empty lists, before the reserve calls below, so a huge
  // recorded count never decides how much is allocated.
  if (directory.count > static_cast<std::uint64_t>(ZipHelper::kMaxEntries)) {
    return directory;
  }
  if (directoryOffset > fileSize || directorySize > fileSize - directoryOffset) {
    return std::nullopt;
  }
  // Record by record, so a directory padded with large extra fields costs no
  // more memory than the names themselves.
  constexpr std::size_t kHeaderSize = 46;
  // Cannot wrap and lies within the file, because the check above bounded both parts.
  const std::uint64_t directoryEnd = directoryOffset + directorySize;
  std::uint64_t pos = directoryOffset;
  std::string header;
  directory.names.reserve(static_cast<std::size_t>(directory.count));
  directory.flags.reserve(static_cast<std::size_t>(directory.count));
  directory.localHeaders.reserve(static_cast<std::size_t>(directory.count));
  directory.plainComments.reserve(static_cast<std::size_t>(directory.count));
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    // `pos` never passes directoryEnd, since each record is checked to fit before it is stepped
    // over; the subtraction therefore cannot wrap.
    if (directoryEnd - pos < kHeaderSize || !readAt(file, pos, kHeaderSize, header) ||
        header.compare(0, 4, "PK\x01\x02") != 0) {
      return std::nullopt;
    }
    const std::uint64_t nameLength = readLittleEndian(bytesOf(header) + 28, 2);
    const std::uint64_t extraLength = readLittleEndian(bytesOf(header) + 30, 2);
    const std::uint64_t commentLength = readLittleEndian(bytesOf(header) + 32, 2);
    const std::uint64_t recordSize = kHeaderSize + nameLength + extraLength + commentLength;
    std::string name;
    std::string comment;
    std::string extra;
    if (directoryEnd - pos < recordSize || !readAt(file, pos + kHeaderSize, static_cast<std::size_t>(nameLength), name) ||
        !readAt(file, pos + kHeaderSize + nameLength, static_cast<std::size_t>(extraLength), extra) ||
        !readAt(file, pos + kHeaderSize + nameLength + extraLength, static_cast<std::size_t>(commentLength), comment)) {
      return std::nullopt;
    }
    // Stays set once one record holds such a field, whichever entry it belongs to.
    directory.renamedByExtraField = directory.renamedByExtraField || holdsUnicodePath(extra);
    directory.names.push_back(std::move(name));
    directory.flags.push_back(static_cast<std::uint16_t>(readLittleEndian(bytesOf(header) + 8, 2)));
    directory.localHeaders.push_back(readLittleEndian(bytesOf(header) + 42, 4));
    directory.plainComments.push_back(isPlainZipName(comment));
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

namespace {

// What is known of one entry while its checks run. unsafeNameReason fills `segments`, which
// NameClashCheck needs; the other values move on into ZipHelper::Entry.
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
  // Settles the ordinary case by division, so the product below is at most `size` and cannot
  // overflow. The product then catches what the division rounded off: for 2,000,500 bytes, 2001
  // compressed bytes pass here, while 2000 go on and exceed the ratio, as 2,000,000 < 2,000,500.
  if (compressedSize > size / ratio) {
    return false;
  }
  return compressedSize * ratio < size;
}

}  // namespace

// Returns the phrase that follows the entry's name in the refusal, or nothing when the name is
// acceptable. Only in the latter case is `segments` complete. The empty test comes first because
// front(), name[0] and back() need a character.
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
  // One trailing slash marks a folder and is no segment: "a/b/" gives "a" and "b". Only one is
  // dropped, so "a//" still leaves an empty segment and is refused.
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

namespace {

// (NFC) and Unicode case folding, so that no two entries land on one path of
// a case-insensitive or normalising file system.
std::string comparisonKey(std::string_view path) {
  // The key serves comparison only; messages and entries keep the name itself. An "E" followed by
  // a combining acute accent and a single "é" give the same key.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // If the normaliser is unavailable or fails, the text is still case-folded, so names differing
  // only in case go on clashing.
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
  // Registers every leading path of the entry: "word/document.xml" records "word" as an implied
  // folder and the whole path as a file. A later file "WORD" then clashes with the folder. Needs
  // the segments from unsafeNameReason.
  void add(const EntryPlan& entry) {
    std::string prefix;
    for (std::size_t i = 0; i < entry.segments.size(); ++i) {
      if (i > 0) {
        prefix += '/';
      }
      prefix += entry.segments[i];
      const bool last = i + 1 == entry.segments.size();
      const Kind wanted = !last ? Kind::impliedFolder : (entry.isFolder ? Kind::explicitFolder : Kind::file);
      // emplace leaves an existing kind as it is, so `found` shows what earlier entries made of
      // this path.
      const auto [found, inserted] = kinds_.emplace(comparisonKey(prefix), wanted);
      if (inserted) {
        continue;
      }
      // Many entries may share a folder, whether it has an entry of its own or not.
      if (wanted == Kind::impliedFolder && found->second != Kind::file) {
        continue;
      }
      // Remembers that the folder now has its own entry, so a second "word/" is refused while
      // further files beneath it still pass.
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
  // Only these systems are taken to keep a Unix mode in the upper 16 bits of the attributes.
  // 0xA1FF0000 gives mode 0120777, whose type bits are those of a symbolic link.
  if (system != ZIP_OPSYS_UNIX && system != ZIP_OPSYS_OS_X) {
    return false;
  }
  return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

}  // namespace

// Checks the entries in one pass and returns them in index order. The name checks run before the
// clash check, which relies on the split segments.
std::vector<ZipHelper::Entry> checkedEntries(zip_t* archive, const std::optional<RawDirectory>& rawDirectory,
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
  std::vector<ZipHelper::Entry> entries;
  entries.reserve(static_cast<std::size_t>(count));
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
    // One disagreement turns the raw names off for this entry and all later ones, since the two
    // lists can no longer be matched by index.
    if (rawNamesAgree) {
      std::string spaced = (*rawNames)[index];
      std::replace(spaced.begin(), spaced.end(), '\0', ' ');
      // Asks for the undecoded bytes, as the raw directory holds them; stat.name may have been
      // converted to UTF-8 and would not compare equal.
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
    // Both sizes are needed by the limits below, so an entry without them cannot be judged.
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
    // declaredTotal never exceeds the limit, so the remainder cannot wrap, whereas adding a huge
    // recorded size first could. With 2,000,000,000 bytes counted, 147,483,648 more just fit the 2
    // GiB.
    if (plan.declaredSize > limit - declaredTotal) {
      throw WordError::zipError("the archive would unpack to more than " + std::to_string(limit) + " bytes");
    }
    declaredTotal += plan.declaredSize;
    if (exceedsRatio(plan.declaredSize, plan.compressedSize)) {
      refuseEntry(plan.name, "is compressed more than " + std::to_string(ZipHelper::kMaxCompressionRatio) + " to 1");
    }
    // Must come before the push_back below, which moves the name out of the plan.
    clashes.add(plan);
    entries.push_back({plan.index, std::move(plan.name), plan.isFolder, plan.declaredSize, plan.compressedSize,
                       plan.crc, plan.method});
  }
  return entries;
}

}  // namespace tessaro::zipdetail
