#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// The whole file. A file that cannot be opened or read, and anything that is
// not a regular file (a folder, a FIFO, a device), throws
// std::filesystem::filesystem_error carrying the system's error code; a FIFO
// is refused without waiting for a writer.
std::vector<std::uint8_t> readFileBytes(const std::string& path);
// The same as text (the bytes unchanged), for parts that are parsed.
std::string readFileText(const std::string& path);

}  // namespace tessaro
