// What the benchmarks share: where the shared corpus is, and private scratch
// copies of its files. A benchmark never opens a corpus file for editing: an
// edit's checkpoint or autosave is written beside the file it opened, so a
// session always works on a copy in a folder of its own.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "server/MemoryTuning.h"
#include "server/WordMCPServer.h"

namespace velnor::bench {

namespace fs = std::filesystem;

// The first folder at or above `start` that holds shared/corpus.
inline std::optional<fs::path> corpusAbove(fs::path start) {
  std::error_code ec;
  for (fs::path dir = std::move(start); !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "shared" / "corpus", ec)) return dir / "shared" / "corpus";
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

// The shared corpus: $VELNOR_CORPUS_DIR when set; else found beside the
// checkout, walking up from the program, then from the bench sources (for a
// program copied elsewhere; __FILE__ will not do, since a compiler cache may
// record it relative to the build folder); else shared/corpus from here.
inline fs::path corpusDir() {
  if (const char* dir = std::getenv("VELNOR_CORPUS_DIR"); dir != nullptr && *dir != '\0') return dir;
  std::error_code ec;
  if (auto found = corpusAbove(fs::read_symlink("/proc/self/exe", ec).parent_path())) return *found;
#ifdef VELNOR_BENCH_SOURCE_DIR
  if (auto found = corpusAbove(VELNOR_BENCH_SOURCE_DIR)) return *found;
#endif
  return fs::path("shared") / "corpus";
}

// The median of what a bench measured (the upper one of an even count);
// 0 when nothing was.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// A file of the synthetic large documents (large-10, -100, -1000). The
// 1000-page one may be replaced by another document through
// VELNOR_BENCH_DOCUMENT, to time the same cases on a file of another maker.
inline fs::path largeDocument(const std::string& name = "large-1000.docx") {
  if (const char* other = std::getenv("VELNOR_BENCH_DOCUMENT"); other != nullptr && name == "large-1000.docx" && *other) {
    return other;
  }
  return corpusDir() / "large" / name;
}

// A private temporary folder, removed with the object. Declare it before the
// server whose session works in it, so the server (and the checkpoints it
// writes there) is gone before the folder is removed.
class Scratch {
 public:
  explicit Scratch(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("velnor-bench-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Empty when the folder could not be made.
  const fs::path& dir() const { return dir_; }

  // A fresh copy of `source` in the folder, under its own name (replacing an
  // earlier copy), writable by its owner even when the corpus file is not, so
  // that a session can save over it; empty when the source is missing or
  // cannot be copied.
  std::optional<fs::path> copyOf(const fs::path& source) const {
    std::error_code ec;
    if (dir_.empty() || !fs::is_regular_file(source, ec)) return std::nullopt;
    const fs::path copy = dir_ / source.filename();
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec) return std::nullopt;
    return copy;
  }

 private:
  fs::path dir_;
};

// One corpus file copied into a scratch folder of its own.
class PrivateCopy {
 public:
  PrivateCopy(const fs::path& source, const std::string& tag) : scratch_(tag) {
    if (auto copy = scratch_.copyOf(source)) file_ = *copy;
  }

  // False when the source was missing or could not be copied.
  explicit operator bool() const { return !file_.empty(); }
  const fs::path& file() const { return file_; }
  const fs::path& dir() const { return scratch_.dir(); }

 private:
  Scratch scratch_;
  fs::path file_;
};

// Opens the private copy in `server` as `docId` with the default checkpoint;
// false, the bench skipped with the reason, when there is no copy or the open
// fails.
inline bool openLarge(velnor::server::WordMCPServer& server, const PrivateCopy& copy, benchmark::State& state,
                      const char* docId = "b") {
  if (!copy) {
    state.SkipWithError("no such large document");
    return false;
  }
  auto result = server.handleToolCall("open_document", {{"path", copy.file().string()}, {"doc_id", docId}});
  if (result.isError) state.SkipWithError(result.text.c_str());
  return !result.isError;
}

// Processor time of the whole process so far (every thread), in
// milliseconds: a call's work however it is spread over threads, which a
// loaded machine does not inflate as it does the wall time of work that
// waits for threads to be free.
inline double processCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sets up the allocator as the server does at start, once per process;
// VELNOR_BENCH_UNTUNED=1 keeps glibc's defaults to show what the tuning is
// worth.
inline void tuneAllocatorAsTheServerDoes() {
  static const bool tuned = [] {
    const char* untuned = std::getenv("VELNOR_BENCH_UNTUNED");
    if (untuned == nullptr || *untuned == '\0') velnor::server::tuneAllocator();
    return true;
  }();
  (void)tuned;
}

// Every benchmark program measures with the allocator set up as the server's
// is: tuned as the program starts.
inline const bool kAllocatorTunedAtStart = (tuneAllocatorAsTheServerDoes(), true);

}  // namespace velnor::bench
