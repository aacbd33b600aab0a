#pragma once

// The pieces every ZIP job shares: libzip and libdeflate handles released on
// every path, libzip's error value, and the one way an entry is refused.

#include <libdeflate.h>
#include <zip.h>

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "tessaro/errors/WordError.h"
#include "tessaro/unicode/Utf8.h"

namespace tessaro::zipdetail {

struct ArchiveDiscarder {
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

struct SourceReleaser {
  void operator()(zip_source_t* source) const noexcept { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceReleaser>;

struct DecompressorReleaser {
  void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};
struct CompressorReleaser {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

class ZipErrorValue {
 public:
  ZipErrorValue() noexcept { zip_error_init(&error_); }
  explicit ZipErrorValue(int code) noexcept { zip_error_init_with_code(&error_, code); }
  ~ZipErrorValue() { zip_error_fini(&error_); }
  ZipErrorValue(const ZipErrorValue&) = delete;
  ZipErrorValue& operator=(const ZipErrorValue&) = delete;
  zip_error_t* get() noexcept { return &error_; }
  std::string text() { return zip_error_strerror(&error_); }

 private:
  zip_error_t error_;
};

inline std::string errnoText(int error) { return std::generic_category().message(error); }

// An entry name as it may appear in a message.
inline std::string displayName(std::string_view name) { return toPrintableUtf8(name); }

[[noreturn]] inline void refuseEntry(std::string_view name, const std::string& reason) {
  throw WordError::zipError("entry '" + displayName(name) + "' " + reason);
}

}  // namespace tessaro::zipdetail
