#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::crypto {

// The OLE compound file (CFB) that holds an encrypted Office package: a root
// storage with streams and storages under it. Our own small writer (version
// 3, 512-byte sectors) and reader: a handful of streams need neither a
// library's storage model nor its transactions, and the reader serves only
// files this format describes, bounded by their size.

// The eight bytes every compound file starts with.
inline constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

bool isCompoundFile(std::string_view bytes);

// A stream (its bytes in `data`) or a storage (the entries in `children`)
// to write. Names are ASCII, at most 31 characters, unique in their storage
// whatever their case.
struct CompoundEntry {
  std::string name;
  std::string data{};
  std::vector<CompoundEntry> children{};
  bool storage = false;
};

// A file with these entries under the root, each storage's entries in a
// red-black tree in the order the format requires (shorter names first, then
// by upper-cased characters); streams under 4096 bytes go in the mini stream.
std::string writeCompoundFile(const std::vector<CompoundEntry>& rootEntries);

// A compound file read once, for its streams. Refuses (nothing from `open`)
// what it cannot read safely: a header out of the format, FAT or directory
// chains that loop or leave the file, directory links that leave the
// directory or reach an entry twice.
class CompoundFileReader {
 public:
  // `file` must outlive the reader.
  static std::optional<CompoundFileReader> open(std::string_view file);

  // The stream at that path of names from the root (storages, then the
  // stream; names compared as the format does, without regard to case);
  // nothing when there is none or its sectors are not all in the file.
  std::optional<std::string> stream(const std::vector<std::string_view>& path) const;

 private:
  struct Entry {
    std::string name;
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0, start = 0;
    std::uint64_t size = 0;
  };
  explicit CompoundFileReader(std::string_view file) : file_(file) {}
  std::optional<std::uint32_t> childNamed(const Entry& storage, std::string_view name) const;
  std::string_view sector(std::uint32_t s) const;
  std::optional<std::string> chain(std::uint32_t start, std::optional<std::uint64_t> size, bool mini) const;

  std::string_view file_;
  std::size_t sectorSize_ = 0;
  std::size_t sectorCount_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::string miniStream_;
  std::vector<Entry> entries_;
};

// The stream of that name directly under the root; nothing when the file has
// none or is not a well-formed compound file.
std::optional<std::string> readCompoundFileStream(std::string_view file, std::string_view name);

}  // namespace tessaro::crypto
