#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::crypto {

// The OLE compound file (CFB version 3, 512-byte sectors) that holds an
// encrypted Office package: a root storage with streams directly under it.
// Our own small writer and reader: two streams need neither a library's
// storage model nor its transactions, and the reader serves only files this
// format describes, bounded by their size.

// The eight bytes every compound file starts with.
inline constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

bool isCompoundFile(std::string_view bytes);

// A file with the named streams under the root, in a directory tree in the
// order the format requires; streams under 4096 bytes go in the mini stream.
std::string writeCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams);

// The stream of that name directly under the root; nothing when the file has
// none or is not a well-formed compound file (chains that loop or leave the
// file, sizes beyond it).
std::optional<std::string> readCompoundFileStream(std::string_view file, std::string_view name);

}  // namespace tessaro::crypto
