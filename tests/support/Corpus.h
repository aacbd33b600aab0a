#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velnor::testing {

// The shared corpus of real-world documents, beside the repository. Read-only:
// copy a file before changing it.
inline std::filesystem::path corpusFolder(const std::string& sub) {
  return std::filesystem::path(VELNOR_CORPUS_DIR) / sub;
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
