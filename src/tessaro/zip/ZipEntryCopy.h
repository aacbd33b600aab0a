#pragma once

// One entry's bytes copied between libzip and memory: out of an archive
// (decompressed and checked against the sizes and CRC-32 the directory
// records) and into an archive being packed (deflated here, handed to libzip
// already compressed).

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "tessaro/zip/LibzipHandles.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro::zipdetail {

// Stored and deflated entries of a size that fits in memory are decompressed
// in one call into a buffer of the declared size, so an entry can never
// produce more than it declares; anything else streams through libzip, which
// checks the CRC-32 at the end.
bool decompressesWhole(const ZipHelper::Entry& entry);

// The entry's compressed bytes as stored, read into `buffer`.
std::string_view readCompressed(zip_t* archive, const ZipHelper::Entry& entry, std::string& buffer);

// Decompresses `compressed` into `out` (resized to the entry's size) and
// checks the result.
void decompressWhole(const ZipHelper::Entry& entry, std::string_view compressed, std::string& out);

// Streams the entry through libzip, handing each chunk to `sink`.
template <typename Sink>
inline void streamEntry(zip_t* archive, const ZipHelper::Entry& entry, Sink sink) {
  const EntryPtr file(zip_fopen_index(archive, entry.index, 0));
  if (!file) {
    refuseEntry(entry.name, "cannot be read: " + std::string(zip_strerror(archive)));
  }
  constexpr std::size_t kChunkSize = 64 * 1024;
  std::string buffer(kChunkSize, '\0');
  std::uint64_t produced = 0;
  while (true) {
    // Reading to the end is what makes libzip compare the CRC-32.
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      refuseEntry(entry.name, "cannot be read: " + std::string(zip_file_strerror(file.get())));
    }
    if (n == 0) {
      break;
    }
    produced += static_cast<std::uint64_t>(n);
    if (produced > entry.size) {
      refuseEntry(entry.name, "unpacks to more bytes than it declares");
    }
    sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (produced != entry.size) {
    refuseEntry(entry.name, "unpacks to fewer bytes than it declares");
  }
}

// A source for one changed entry: deflated here, or the bytes themselves
// (stored) when deflating does not make them smaller. The source refers to
// the change's bytes, which must outlive the archive's close. `entryBytes`
// is the length of the entry's data as it will be written.
zip_source_t* changedEntrySource(zip_t* archive, const ZipHelper::Change& change, time_t packTime, bool& stored,
                                 std::uint64_t& entryBytes);

}  // namespace tessaro::zipdetail
