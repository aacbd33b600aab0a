// ZipHelper: reading a container. The file is read once; the archive is
// checked whole (ZipLimits) before any entry is used, and entries are read
// from memory (ZipEntryCopy).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/UniqueFd.h"
#include "tessaro/zip/LibzipHandles.h"
#include "tessaro/zip/ZipEntryCopy.h"
#include "tessaro/zip/ZipHelper.h"
#include "tessaro/zip/ZipLimits.h"

namespace tessaro {

using zipdetail::decompressesWhole;
using zipdetail::decompressWhole;
using zipdetail::displayName;
using zipdetail::readCompressed;

ZipHelper::Archive::~Archive() {
  if (archive_ != nullptr) {
    zip_discard(archive_);
  }
}
std::string ZipHelper::Archive::read(const Entry& entry) const {
  std::string out;
  if (entry.isFolder) {
    return out;
  }
  std::unique_lock lock(mutex_);
  if (decompressesWhole(entry)) {
    // Only the copy of the stored bytes needs the libzip handle: the entry
    // is decompressed outside the lock, so that reads on other threads (a
    // part read ahead, the check of the others) go on meanwhile. The check
    // of unread entries leaves an entry being read to its read, and checks
    // it itself if that read fails.
    std::string compressed;
    const std::string_view bytes = readCompressed(archive_, entry, compressed);
    const bool marked = entry.index < checked_.size() && checked_[entry.index] == kUnchecked;
    if (marked) checked_[entry.index] = kBeingRead;
    lock.unlock();
    try {
      decompressWhole(entry, bytes, out);
    } catch (...) {
      settleRead(entry, marked, false);
      throw;
    }
    settleRead(entry, marked, true);
    return out;
  }
  out.reserve(static_cast<std::size_t>(entry.size));
  zipdetail::streamEntry(archive_, entry, [&](std::string_view chunk) { out.append(chunk); });
  return out;
}

std::optional<std::string> ZipHelper::Archive::deflatedData(const Entry& entry) const {
  if (entry.isFolder || entry.method != ZIP_CM_DEFLATE) return std::nullopt;
  std::string compressed;
  const std::lock_guard lock(mutex_);
  readCompressed(archive_, entry, compressed);
  return compressed;
}

void ZipHelper::Archive::settleRead(const Entry& entry, bool marked, bool sound) const {
  {
    const std::lock_guard lock(mutex_);
    if (entry.index >= checked_.size()) return;
    if (sound) {
      checked_[entry.index] = kChecked;
    } else if (marked) {
      checked_[entry.index] = kUnchecked;
    }
  }
  if (marked) readSettled_.notify_all();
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
    throw WordError::zipError("cannot open '" + displayName(path) + "': " + zipdetail::errnoText(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throw WordError::zipError("cannot open '" + displayName(path) + "': " + zipdetail::errnoText(errno));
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
      throw WordError::zipError("cannot read '" + displayName(path) + "': " + zipdetail::errnoText(errno));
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
  const std::optional<zipdetail::RawDirectory> rawDirectory = zipdetail::readRawDirectory(bytes);
  if (rawDirectory && rawDirectory->count > static_cast<std::uint64_t>(kMaxEntries)) {
    zipdetail::refuseEntryCount(rawDirectory->count);
  }
  zipdetail::ZipErrorValue error;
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
  archive->entries_ = zipdetail::checkedEntries(opened, rawDirectory, bytes.size());
  std::uint64_t highestIndex = 0;
  for (const Entry& entry : archive->entries_) highestIndex = std::max(highestIndex, entry.index);
  archive->checked_.assign(archive->entries_.empty() ? 0 : static_cast<std::size_t>(highestIndex) + 1, Archive::kUnchecked);
  if (checkContents) archive->checkContents();
  return archive;
}

void ZipHelper::Archive::check(bool unreadFromTheEnd) const {
  checkPass(unreadFromTheEnd);
  if (!unreadFromTheEnd) return;
  // An entry a read was decompressing when the pass came to it is checked
  // by that read; one whose read failed is left unchecked, and checked now.
  bool unchecked = false;
  {
    std::unique_lock lock(mutex_);
    readSettled_.wait(lock, [this] { return std::find(checked_.begin(), checked_.end(), kBeingRead) == checked_.end(); });
    unchecked = std::any_of(entries_.begin(), entries_.end(), [this](const Entry& entry) {
      return !entry.isFolder && entry.index < checked_.size() && checked_[entry.index] == kUnchecked;
    });
  }
  if (unchecked) checkPass(true);
}

void ZipHelper::Archive::checkPass(bool unreadFromTheEnd) const {
  std::string scratch;
  std::string compressed;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[unreadFromTheEnd ? entries_.size() - 1 - i : i];
    if (entry.isFolder) continue;
    std::unique_lock lock(mutex_);
    if (unreadFromTheEnd && entry.index < checked_.size() && checked_[entry.index] != kUnchecked) continue;
    if (!decompressesWhole(entry)) {
      zipdetail::streamEntry(archive_, entry, [](std::string_view) {});
      if (entry.index < checked_.size()) checked_[entry.index] = kChecked;
      continue;
    }
    const std::string_view bytes = readCompressed(archive_, entry, compressed);
    lock.unlock();
    decompressWhole(entry, bytes, scratch);
    lock.lock();
    if (entry.index < checked_.size()) checked_[entry.index] = kChecked;
  }
}

std::string ZipHelper::foldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace tessaro
