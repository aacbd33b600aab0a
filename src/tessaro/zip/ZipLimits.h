#pragma once

// The checks an archive passes before anything in it is used: the entry
// count, safe names, no clashing names, no links or encryption, and the
// size and ratio limits of ZipHelper. Every refusal is WordError::zipError.

#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/zip/ZipHelper.h"

namespace tessaro::zipdetail {

// The central directory as stored. libzip replaces a NUL inside a name with a
// space, so a name holding NUL is only visible in the directory itself; and
// the entry count recorded there lets an oversized archive be refused before
// libzip builds its table of entries.
struct RawDirectory {
  std::uint64_t count = 0;
  std::vector<std::string> names;  // read only when count is within the limit
  // Beside each name: its general-purpose flags, where its local header
  // stands (kUnknownOffset when only a ZIP64 field says), and whether its
  // comment is empty or plain ASCII.
  static constexpr std::uint64_t kUnknownOffset = 0xFFFFFFFF;
  std::vector<std::uint16_t> flags;
  std::vector<std::uint64_t> localHeaders;
  std::vector<bool> plainComments;
  // Some entry carries an Info-ZIP Unicode Path field, through which libzip
  // reads it under another name than the one its headers hold.
  bool renamedByExtraField = false;
};

// Whether libzip takes `name` for plain ASCII, and so writes its entry
// without the UTF-8 flag: printable ASCII, tab, carriage return and line
// feed only.
bool isPlainZipName(std::string_view name);

// The directory of the ZIP bytes `file`, or nullopt where the reader does not
// understand it (libzip's reading stays authoritative).
std::optional<RawDirectory> readRawDirectory(std::string_view file);

[[noreturn]] void refuseEntryCount(std::uint64_t count);

// The reason a name may not be unpacked, or nullopt when it is safe. The
// segments of a safe name are returned through `segments`.
std::optional<std::string> unsafeNameReason(std::string_view name, std::vector<std::string>& segments);

// The entries of the opened archive, each checked, in libzip's order.
std::vector<ZipHelper::Entry> checkedEntries(zip_t* archive, const std::optional<RawDirectory>& rawDirectory,
                                             std::uint64_t archiveSize);

}  // namespace tessaro::zipdetail
