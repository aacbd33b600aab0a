#include "tessaro/files/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tessaro/files/FileSystemError.h"

namespace tessaro {
namespace {

[[noreturn]] void fail(const std::string& path, int error) { throwFileSystemError("cannot read file", path, error); }

template <typename Bytes>
Bytes readWhole(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) fail(path, errno);
  Bytes bytes;
  char chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      // A directory opens but fails on the first read (EISDIR).
      if (std::ferror(file.get())) fail(path, errno != 0 ? errno : EIO);
      break;
    }
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path) { return readWhole<std::vector<std::uint8_t>>(path); }

std::string readFileText(const std::string& path) { return readWhole<std::string>(path); }

}  // namespace tessaro
