#include "tessaro/files/TempFolders.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tessaro/files/FileSystemError.h"
#include "tessaro/files/UniqueFd.h"

namespace tessaro {

namespace {

// Opens (creating when missing) the per-user folder and checks that it is a
// private folder of ours. The descriptor lets callers create inside it without
// looking the path up again.
UniqueFd openRoot(const std::string& root) {
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    throwFileSystemError("cannot create the temporary folder", root, errno);
  }
  UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ELOOP) {
      throwFileSystemError("the temporary folder is a symbolic link", root, error);
    }
    if (error == ENOTDIR) {
      throwFileSystemError("the temporary folder is not a folder", root, error);
    }
    throwFileSystemError("cannot open the temporary folder", root, error);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throwFileSystemError("cannot inspect the temporary folder", root, errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    throwFileSystemError("the temporary folder is not a folder", root, ENOTDIR);
  }
  if (st.st_uid != ::geteuid()) {
    throwFileSystemError("the temporary folder belongs to another user", root, EACCES);
  }
  // Ours but open to others (or narrowed by a strict umask): make it exactly private.
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    throwFileSystemError("cannot make the temporary folder private", root, errno);
  }
  return fd;
}

}  // namespace

namespace TempFolders {

std::string systemTemporaryDirectory() {
  std::string dir = "/tmp";
  if (const char* env = std::getenv("TMPDIR"); env != nullptr && *env != '\0') {
    dir = env;
  }
  while (dir.size() > 1 && dir.back() == '/') {
    dir.pop_back();
  }
  return dir;
}

std::string rootName() { return std::string(kRootPrefix) + std::to_string(::geteuid()); }

std::string ensureRoot() {
  std::string root = systemTemporaryDirectory() + "/" + rootName();
  openRoot(root);
  return root;
}

std::string createWorkFolder() {
  const std::string root = systemTemporaryDirectory() + "/" + rootName();
  const UniqueFd rootFd = openRoot(root);
  // A clash of random UUIDs is practically impossible; a few tries cover a
  // leftover folder of the same name.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string name = makeUUIDString();
    const std::string path = root + "/" + name;
    if (::mkdirat(rootFd.get(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) {
        continue;
      }
      throwFileSystemError("cannot create a working folder", path, errno);
    }
    FolderRemovalGuard guard(path);
    UniqueFd fd(::openat(rootFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // mkdirat's mode is narrowed by the umask; the folder must still be usable by us.
    if (!fd.valid() || ::fchmod(fd.get(), 0700) != 0) {
      throwFileSystemError("cannot prepare a working folder", path, errno);
    }
    return guard.dismiss();
  }
  throwFileSystemError("cannot find a free working folder name", root, EEXIST);
}

std::string makeUUIDString() {
  // Straight from the kernel: a generator that keeps state per thread would
  // leave that state behind on every thread that names a file.
  unsigned char bytes[16];
  for (std::size_t drawn = 0; drawn < sizeof bytes;) {
    const ssize_t n = ::getrandom(bytes + drawn, sizeof bytes - drawn, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot draw random bytes for a UUID");
    }
    drawn += static_cast<std::size_t>(n);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      text += '-';
    }
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

void removeQuietly(const std::string& path) noexcept {
  try {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  } catch (...) {
    // Removal is best effort by design (an allocation failure included).
  }
}

}  // namespace TempFolders

FolderRemovalGuard::~FolderRemovalGuard() {
  if (armed_) {
    TempFolders::removeQuietly(path_);
  }
}

std::string FolderRemovalGuard::dismiss() noexcept {
  armed_ = false;
  return std::move(path_);
}

}  // namespace tessaro
