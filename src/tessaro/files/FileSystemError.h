#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tessaro {

// The one way file code reports a failed system call: the message names what
// was attempted, the path it was attempted on and the errno it ended with.
[[noreturn]] inline void throwFileSystemError(const std::string& what, const std::string& path, int error) {
  throw std::filesystem::filesystem_error(what, std::filesystem::path(path),
                                          std::error_code(error, std::generic_category()));
}

}  // namespace tessaro
