#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/FakePackageIO.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server::testing {

// A server on the library's own package reader and writer, for tests that
// look at the saved XML. Packages are written into a private folder.
struct LibraryHarness : Harness {
  TempDir dir;

  LibraryHarness() : Harness(PackageIO::library()) {}

  // Writes the package under `name` and opens it as session `docId`.
  std::string open(const tessaro::packagetest::Package& package, const std::string& docId = "d",
                   const std::string& name = "in.docx") {
    const std::string path = package.writeTo(dir.path / name);
    ok("open_document", R"({"doc_id":)" + testing::quoted(docId) + R"(,"path":)" + testing::quoted(path) + "}");
    return path;
  }

  // Saves the session to `name` and answers the saved entry.
  std::string savedEntry(const std::string& entry, const std::string& docId = "d",
                         const std::string& name = "out.docx") {
    const std::string path = dir.file(name);
    ok("save_document", R"({"doc_id":)" + testing::quoted(docId) + R"(,"path":)" + testing::quoted(path) + "}");
    for (const auto& [entryName, bytes] : tessaro::ziptest::entriesOfFile(path)) {
      if (entryName == entry) return bytes;
    }
    return {};
  }
};

// How often `needle` stands in `text`.
inline std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace velnor::server::testing
