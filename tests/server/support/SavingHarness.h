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
struct SavingHarness : Harness {
  TempDir dir;

  SavingHarness() : Harness(PackageIO::library()) {}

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

namespace velnor::server::testing {

// One call on session "d" (the arguments after its doc_id) and its reply.
struct ToolCase {
  std::string tool, args, reply;
};

// Each case answers its reply: successes leave the session dirty; refusals
// (marked as errors) leave it clean with nothing marked modified.
inline void expectReplies(Harness& h, const std::vector<ToolCase>& cases, bool refusals) {
  for (const auto& c : cases) {
    const std::string json = R"({"doc_id":"d",)" + c.args + "}";
    EXPECT_EQ(refusals ? h.error(c.tool, json) : h.ok(c.tool, json), c.reply) << c.tool << " " << c.args;
    const Session& session = *h.server.sessions().find("d");
    EXPECT_EQ(session.dirty, !refusals) << c.tool << " " << c.args;
    if (refusals) {
      EXPECT_TRUE(session.document.modifiedParts.empty()) << c.tool << " " << c.args;
    }
  }
}

}  // namespace velnor::server::testing
