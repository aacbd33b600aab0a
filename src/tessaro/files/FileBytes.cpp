#include "tessaro/files/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tessaro/files/FileSystemError.h"
#include "tessaro/files/UniqueFd.h"

namespace tessaro {
namespace {

[[noreturn]] void fail(const std::string& path, int error) { throwFileSystemError("cannot read file", path, error); }

template <typename Bytes>
Bytes readWhole(const std::string& path) {
  // Non-blocking, so that opening a FIFO cannot wait for a writer; only a
  // regular file is read, and its reads ignore the flag.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) fail(path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail(path, errno);
  if (!S_ISREG(st.st_mode)) {
    throwFileSystemError("cannot read file: not a regular file", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, errno);
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path) { return readWhole<std::vector<std::uint8_t>>(path); }

std::string readFileText(const std::string& path) { return readWhole<std::string>(path); }

}  // namespace tessaro
