#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velnor::testing {

// The shared corpus of real-world documents: $VELNOR_CORPUS_DIR when set (a
// run can point the tests at a copy), else the one beside the repository.
// Read-only: copy a file before a session opens it.
inline std::filesystem::path corpusRoot() {
  const char* dir = std::getenv("VELNOR_CORPUS_DIR");
  const std::filesystem::path root = dir != nullptr && *dir != '\0' ? dir : VELNOR_CORPUS_DIR;
  return root.has_filename() ? root : root.parent_path();
}

inline std::filesystem::path corpusFolder(const std::string& sub) { return corpusRoot() / sub; }

// The .docx files directly in a corpus folder, in name order.
inline std::vector<std::filesystem::path> corpusFiles(const std::string& sub) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(corpusFolder(sub), error)) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// About `count` of them, evenly spread in name order (the `offset`-th of
// each run of files, so tests can look at different ones); every file when
// VELNOR_FULL_CORPUS is set.
inline std::vector<std::filesystem::path> corpusSample(const std::string& sub, std::size_t count,
                                                       std::size_t offset = 0) {
  const std::vector<std::filesystem::path> files = corpusFiles(sub);
  const bool full = std::getenv("VELNOR_FULL_CORPUS") != nullptr;
  const std::size_t step = full ? 1 : std::max<std::size_t>(1, files.size() / std::max<std::size_t>(count, 1));
  std::vector<std::filesystem::path> sample;
  for (std::size_t i = full ? 0 : offset % step; i < files.size(); i += step) sample.push_back(files[i]);
  return sample;
}

// A copy of a corpus file in `folder`, under its own name: a session writes
// checkpoints beside the file it opened, and the corpus is read-only.
inline std::string corpusCopy(const std::filesystem::path& source, const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / source.filename();
  std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

}  // namespace velnor::testing

// Skips the calling test when the corpus folder `sub` ("public", "malformed",
// "large") is not there, so a checkout without it still passes.
#define VELNOR_REQUIRE_CORPUS(sub)                                                              \
  do {                                                                                          \
    if (!std::filesystem::is_directory(::velnor::testing::corpusFolder(sub))) {                 \
      GTEST_SKIP() << "no corpus folder " << ::velnor::testing::corpusFolder(sub).string();     \
    }                                                                                           \
  } while (0)
