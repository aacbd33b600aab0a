#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {

// The ZIP container operations of the package reader and writer. A package is
// never edited in place: it is unpacked into a fresh private folder, and a
// folder is packed into bytes in memory.
class ZipHelper {
 public:
  // Limits against archives built to exhaust memory or disk ("ZIP bombs").
  // Sizes are counted as bytes actually decompressed, not as declared.
  static constexpr std::int64_t kMaxEntries = 100'000;
  static constexpr std::int64_t kMaxTotalUncompressedBytes = std::int64_t{2} << 30;  // 2 GiB
  static constexpr std::int64_t kMaxCompressionRatio = 1000;
  // Entries up to this size may have any ratio: small, highly repetitive XML
  // parts legitimately compress very well.
  static constexpr std::int64_t kRatioCheckThreshold = std::int64_t{1} << 20;  // 1 MiB

  // Unpacks the package file into a fresh folder under the temporary root and
  // returns the folder's path. Every entry's CRC-32 is checked; entries with
  // unsafe names (absolute, drive prefix, backslash, NUL, "." or ".." or
  // empty segments), symbolic-link entries, duplicate or clashing names
  // (compared case-insensitively, a file against a folder of the same name)
  // and archives beyond the limits above are refused with
  // WordError::zipError. A missing file is WordError::fileNotFound. On any
  // failure the folder is removed again.
  static std::string unzip(const std::string& packagePath);
  // The same, also giving the names of the file entries in archive order, so
  // that a package written back can keep the order it was read in.
  static std::string unzip(const std::string& packagePath, std::vector<std::string>& entryOrder);

  // The ZIP bytes of every regular file below the folder: one deflated entry
  // each, named by its relative path with "/" separators, dated with the
  // packing time. Folders give no entries and symbolic links are skipped.
  // Entries come in this order: the paths of entryOrder that exist, in that
  // order; then the rest with "[Content_Types].xml" first and the others by
  // byte order of their paths.
  static std::string zipToData(const std::string& folder, const std::vector<std::string>& entryOrder = {});

  // Packs the folder with zipToData and writes the bytes to target, replacing
  // a file already there. A failed removal or write is thrown as
  // std::filesystem::filesystem_error.
  static void zip(const std::string& folder, const std::string& target);

  // Removes the file or folder at the path; every failure is ignored.
  static void cleanup(const std::string& path) noexcept;

 private:
  // (relative path, full path) of every regular file below the folder, in
  // packing order. Listing errors are thrown.
  static std::vector<std::pair<std::string, std::string>> getAllFiles(const std::string& folder,
                                                                      const std::vector<std::string>& entryOrder);
};

}  // namespace tessaro
