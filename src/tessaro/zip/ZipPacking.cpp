// ZipHelper: writing a container. A save builds new bytes in memory from the
// package as read: libzip copies every entry no change names as stored, and
// the changed entries come in already deflated (ZipEntryCopy).

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <unordered_map>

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

std::string ZipHelper::deflate(std::string_view data, int level) {
  // A long entry is deflated in pieces side by side (zlib's flush joins
  // them into one stream); libdeflate alone is faster than two or three.
  constexpr std::size_t kPieceBytes = 512 * 1024;
  if (const std::size_t pieces = stretchCount(data.size(), kPieceBytes); pieces >= 3) {
    return joinPieces(deflatePieces(data, 0, data.size(), true, level, (data.size() + pieces - 1) / pieces));
  }
  const std::unique_ptr<libdeflate_compressor, zipdetail::CompressorReleaser> compressor(libdeflate_alloc_compressor(level));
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
  zipdetail::ZipErrorValue error;
  zipdetail::SourcePtr buffer;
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
  zipdetail::ArchivePtr archive(opened);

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
    zip_source_t* source = zipdetail::changedEntrySource(opened, change, packTime, stored);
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
