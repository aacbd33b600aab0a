// ZipHelper: writing a container. A save builds new bytes from the package
// as read: libzip copies every entry no change names as stored, and the
// changed entries come in already deflated (ZipEntryCopy). The archive is
// read from the base bytes where they are and written straight to its
// output, through a source of our own: neither is ever copied whole.

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/zip/DeflatePieces.h"
#include "tessaro/zip/LibzipHandles.h"
#include "tessaro/zip/ZipEntryCopy.h"
#include "tessaro/zip/ZipHelper.h"
#include "tessaro/zip/ZipLimits.h"

namespace tessaro {

namespace {

// The bytes of an archive without entries: a bare end-of-central-directory
// record (libzip writes nothing at all for one).
std::string emptyArchive() {
  std::string bytes("PK\x05\x06", 4);
  bytes.append(18, '\0');
  return bytes;
}

}  // namespace

std::string ZipHelper::deflate(std::string_view data, int level) {
  // A long entry is deflated in pieces side by side (zlib's flush joins
  // them into one stream); libdeflate alone is faster than two or three.
  constexpr std::size_t kPieceBytes = 512 * 1024;
  if (const std::size_t pieces = stretchCount(data.size(), kPieceBytes); pieces >= 3) {
    return joinPieces(deflatePieces(data, 0, data.size(), true, level, (data.size() + pieces - 1) / pieces));
  }
  // One compressor per thread and level, kept: a save deflates a few small
  // parts each time, and a fresh compressor is a few hundred kilobytes to
  // fault in again after the allocator handed free memory back.
  struct KeptCompressor {
    int level = -1;
    std::unique_ptr<libdeflate_compressor, zipdetail::CompressorReleaser> compressor;
  };
  thread_local KeptCompressor kept;
  if (kept.level != level || !kept.compressor) {
    kept.compressor.reset(libdeflate_alloc_compressor(level));
    kept.level = kept.compressor ? level : -1;
    if (!kept.compressor) {
      throw std::bad_alloc();
    }
  }
  libdeflate_compressor* compressor = kept.compressor.get();
  std::string out(libdeflate_deflate_compress_bound(compressor, data.size()), '\0');
  const std::size_t n = libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size());
  if (n == 0) {
    throw WordError::zipError("cannot deflate an entry");
  }
  out.resize(n);
  return out;
}

// The archive being packed and the source libzip reads it from and writes
// it through: reads come from the base bytes where they lie, and the new
// archive goes to the output as libzip writes it (gathered into longer
// writes, since libzip writes a few kilobytes at a time).
struct ZipHelper::Packing::State {
  static constexpr std::size_t kGatheredBytes = 64 * 1024;

  enum class Outcome { archive, base, empty };

  std::string_view base;
  // The base's central directory as stored, for the headers a clone keeps.
  std::optional<zipdetail::RawDirectory> baseDirectory;
  // libzip may keep the base's first entries as they are (see putClonedStart).
  bool cloneStart = true;
  std::uint64_t readAt = 0;
  const Output* out = nullptr;
  bool gathered = false;
  bool gatherWrites = true;  // off for memory, which takes short writes as well
  std::uint64_t writeAt = 0;
  std::uint64_t end = 0;  // the furthest byte written
  char* pending = nullptr;
  std::uint64_t pendingFrom = 0;
  std::size_t pendingBytes = 0;
  std::exception_ptr outputFailure;
  zip_error_t error;
  Outcome outcome = Outcome::archive;
  std::uint64_t sizeHint = 0;
  bool written = false;
  // Last, so the archive goes before what its source refers to.
  zipdetail::ArchivePtr archive;

  State() { zip_error_init(&error); }
  ~State() {
    archive.reset();
    zip_error_fini(&error);
  }

  void flush() {
    if (pendingBytes == 0) return;
    const std::size_t n = std::exchange(pendingBytes, 0);
    (*out)(pendingFrom, std::string_view(pending, n));
  }

  void put(std::uint64_t at, const char* data, std::size_t n) {
    if (gathered && pendingBytes > 0 && at >= pendingFrom && at <= pendingFrom + pendingBytes &&
        at + n <= pendingFrom + kGatheredBytes) {
      const std::size_t into = static_cast<std::size_t>(at - pendingFrom);
      std::memcpy(pending + into, data, n);
      pendingBytes = std::max(pendingBytes, into + n);
      return;
    }
    flush();
    if (!gathered || n >= kGatheredBytes) {
      (*out)(at, std::string_view(data, n));
      return;
    }
    pendingFrom = at;
    std::memcpy(pending, data, n);
    pendingBytes = n;
  }

  // The base's first `length` bytes, which libzip keeps as they are when
  // only later entries change. It writes the central directory anew and sets
  // the UTF-8 flag there only for a name that needs it, so a kept local
  // header flagging a plain name would disagree with its directory entry
  // (unzip -t fails on it): the copy clears that flag, which changes nothing
  // a plain name means.
  void putClonedStart(std::size_t length) {
    constexpr std::size_t kLocalHeaderSize = 30;
    constexpr std::size_t kFlagsAt = 6;
    constexpr unsigned char kUtf8FlagHigh = 0x08;  // bit 11, in the flags' second byte
    std::vector<std::size_t> cleared;
    if (const auto& directory = baseDirectory; directory && directory->flags.size() == directory->names.size()) {
      for (std::size_t i = 0; i < directory->names.size(); ++i) {
        const std::uint64_t at = directory->localHeaders[i];
        if (at == zipdetail::RawDirectory::kUnknownOffset || at + kLocalHeaderSize > length ||
            base.compare(static_cast<std::size_t>(at), 4, "PK\x03\x04") != 0) {
          continue;
        }
        const std::size_t flags = static_cast<std::size_t>(at) + kFlagsAt;
        if ((static_cast<unsigned char>(base[flags + 1]) & kUtf8FlagHigh) != 0 &&
            zipdetail::isPlainZipName(directory->names[i]) && directory->plainComments[i]) {
          cleared.push_back(flags);
        }
      }
    }
    std::sort(cleared.begin(), cleared.end());
    std::size_t done = 0;
    for (const std::size_t flags : cleared) {
      if (flags < done) continue;  // two entries naming one header
      put(done, base.data() + done, flags - done);
      const char patched[2] = {base[flags], static_cast<char>(static_cast<unsigned char>(base[flags + 1]) & ~kUtf8FlagHigh)};
      put(flags, patched, 2);
      done = flags + 2;
    }
    put(done, base.data() + done, length - done);
  }

  // The output's own failure is kept to be thrown as it was; libzip sees a
  // write error.
  zip_int64_t failed(std::exception_ptr failure) {
    outputFailure = std::move(failure);
    zip_error_set(&error, ZIP_ER_WRITE, 0);
    return -1;
  }

  // Moves `position` within [0, size] as libzip's seek arguments say.
  zip_int64_t seek(std::uint64_t& position, std::uint64_t size, void* data, zip_uint64_t length) {
    const zip_int64_t at = zip_source_seek_compute_offset(position, size, data, length, &error);
    if (at < 0) return -1;
    position = static_cast<std::uint64_t>(at);
    return 0;
  }

  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        readAt = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, base.size() - readAt));
        std::memcpy(data, base.data() + readAt, n);
        readAt += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->size = base.size();
        stat->comp_size = base.size();
        stat->comp_method = ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_SEEK:
        return seek(readAt, base.size(), data, length);
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(readAt);
      case ZIP_SOURCE_BEGIN_WRITE:
        writeAt = end = 0;
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE_CLONING:
        // The new archive starts with the base's first `length` bytes.
        if (length > base.size()) {
          zip_error_set(&error, ZIP_ER_INVAL, 0);
          return -1;
        }
        try {
          putClonedStart(static_cast<std::size_t>(length));
        } catch (...) {
          return failed(std::current_exception());
        }
        writeAt = end = length;
        return 0;
      case ZIP_SOURCE_WRITE:
        try {
          put(writeAt, static_cast<const char*>(data), static_cast<std::size_t>(length));
        } catch (...) {
          return failed(std::current_exception());
        }
        writeAt += length;
        end = std::max(end, writeAt);
        return static_cast<zip_int64_t>(length);
      case ZIP_SOURCE_SEEK_WRITE:
        return seek(writeAt, end, data, length);
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(writeAt);
      case ZIP_SOURCE_COMMIT_WRITE:
        try {
          flush();
        } catch (...) {
          return failed(std::current_exception());
        }
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        pendingBytes = 0;
        return 0;
      case ZIP_SOURCE_REMOVE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_SUPPORTS:
        if (!cloneStart) {
          return zip_source_make_command_bitmap(
              ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
              ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
        }
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_BEGIN_WRITE_CLONING,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<State*>(state)->command(data, length, command);
  }
};

ZipHelper::Packing::Packing(const std::string* baseBytes, const std::vector<Change>& changes)
    : state_(std::make_unique<State>()) {
  const std::string cannotCreate = "\u7121\u6CD5\u5EFA\u7ACB in-memory ZIP archive: ";
  State& state = *state_;
  if (baseBytes != nullptr) {
    state.base = *baseBytes;
    state.baseDirectory = zipdetail::readRawDirectory(state.base);
    // An entry libzip reads under the name of a Unicode Path field holds
    // another name in its local header than libzip writes in the directory:
    // kept as it is, the two would disagree, so every header is written anew.
    state.cloneStart = !state.baseDirectory || !state.baseDirectory->renamedByExtraField;
  }
  zipdetail::ZipErrorValue error;
  zip_source_t* source = zip_source_function_create(&State::call, &state, error.get());
  if (source == nullptr) {
    throw WordError::zipError(cannotCreate + error.text());
  }
  zip_t* opened = zip_open_from_source(source, baseBytes != nullptr ? 0 : ZIP_TRUNCATE, error.get());
  if (opened == nullptr) {
    zip_source_free(source);
    throw WordError::zipError(cannotCreate + error.text());
  }
  state.archive.reset(opened);  // it holds the source from here on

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
  std::uint64_t changedBytes = 0;
  for (const Change& change : changes) {
    std::vector<std::string> segments;
    if (auto reason = zipdetail::unsafeNameReason(change.name, segments)) {
      zipdetail::refuseEntry(change.name, *reason);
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
    std::uint64_t entryBytes = 0;
    zip_source_t* entry = zipdetail::changedEntrySource(opened, change, packTime, stored, entryBytes);
    if (entry == nullptr) {
      throw WordError::zipError(zip_strerror(opened));
    }
    changedBytes += entryBytes + change.name.size();
    zip_uint64_t index = 0;
    if (found != baseIndex.end()) {
      index = found->second;
      if (zip_file_replace(opened, index, entry, 0) != 0) {
        zip_source_free(entry);
        throw WordError::zipError(zip_strerror(opened));
      }
    } else {
      const zip_int64_t added = zip_file_add(opened, change.name.c_str(), entry, ZIP_FL_ENC_UTF_8);
      if (added < 0) {
        zip_source_free(entry);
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
    state.outcome = baseBytes != nullptr ? State::Outcome::base : State::Outcome::empty;
  } else if (baseIndex.empty()) {
    state.outcome = State::Outcome::empty;
  }
  // Room for every header written anew besides the data.
  state.sizeHint = state.base.size() + changedBytes + 128 * baseIndex.size() + 1024;
}

ZipHelper::Packing::~Packing() = default;

void ZipHelper::Packing::writeTo(const Output& out) {
  State& state = *state_;
  if (state.written) throw WordError::zipError("an archive is written once");
  state.written = true;
  if (state.outcome == State::Outcome::base) {
    out(0, state.base);
    return;
  }
  if (state.outcome == State::Outcome::empty) {
    out(0, emptyArchive());
    return;
  }
  state.out = &out;
  if (state.gatherWrites) {
    // The gathering buffer is the thread's, kept between archives.
    thread_local const std::unique_ptr<char[]> gathering =
        std::make_unique_for_overwrite<char[]>(State::kGatheredBytes);
    state.pending = gathering.get();
    state.gathered = true;
  }
  zip_t* archive = state.archive.get();
  if (zip_close(archive) != 0) {
    if (state.outputFailure) std::rethrow_exception(state.outputFailure);
    throw WordError::zipError(zip_strerror(archive));
  }
  state.archive.release();  // closed and freed by zip_close
}

std::string ZipHelper::Packing::bytes() {
  std::string out;
  out.reserve(static_cast<std::size_t>(state_->sizeHint));
  state_->gatherWrites = false;
  writeTo([&out](std::uint64_t at, std::string_view bytes) {
    if (at == out.size()) {
      out.append(bytes);
      return;
    }
    if (out.size() < at + bytes.size()) out.resize(static_cast<std::size_t>(at + bytes.size()));
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
  });
  return out;
}

std::string ZipHelper::pack(const std::string* baseBytes, const std::vector<Change>& changes) {
  return Packing(baseBytes, changes).bytes();
}

}  // namespace tessaro
