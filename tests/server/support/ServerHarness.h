#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/FakePackageIO.h"

namespace velnor::server::testing {

// A server on the fake package format, collecting warnings and debug events.
struct Harness {
  FakePackage package;
  std::vector<std::string> warnings;
  WordMCPServer server{true, [](std::string_view) {}, package.io(),
                       [this](std::string_view m) { warnings.emplace_back(m); }};

  Harness() = default;
  // On another package format: PackageIO::library() for real .docx files.
  explicit Harness(PackageIO io)
      : server{true, [](std::string_view) {}, std::move(io), [this](std::string_view m) { warnings.emplace_back(m); }} {}

  mcp::ToolResult call(const std::string& tool, const std::string& json) {
    return server.handleToolCall(tool, Json::parse(json));
  }
  std::string ok(const std::string& tool, const std::string& json) {
    auto r = call(tool, json);
    EXPECT_FALSE(r.isError) << tool << ": " << r.text;
    return r.text;
  }
  std::string error(const std::string& tool, const std::string& json) {
    auto r = call(tool, json);
    EXPECT_TRUE(r.isError) << tool << ": " << r.text;
    return r.text;
  }
};

// A server on the library's own package reader and writer, for tools whose
// effect shows in the saved parts.
struct LibraryHarness : Harness {
  LibraryHarness() : Harness(PackageIO::library()) {}

  // A session "d" holding the document, tracked changes left as they are.
  void open(tessaro::WordDocument document, const std::string& docId = "d") {
    if (server.sessions().contains(docId)) server.sessions().removeSession(docId);
    Session s;
    s.document = std::move(document);
    s.trackChangesEnforced = false;
    server.sessions().insert(docId, std::move(s));
  }
  const Session& session(const std::string& docId = "d") { return *server.sessions().find(docId); }
  const tessaro::WordDocument& doc(const std::string& docId = "d") { return session(docId).document; }
};

inline std::string quoted(const std::string& s) { return Json(s).dump(); }

// The line of one paragraph in a get_paragraphs listing, without its index;
// "(none)" when the listing has no such paragraph.
inline std::string listedParagraph(const std::string& listing, std::size_t index) {
  const std::string head = "[" + std::to_string(index) + "] ";
  const std::size_t at = listing.find(head);
  if (at == std::string::npos) return "(none)";
  const std::size_t start = at + head.size();
  return listing.substr(start, listing.find('\n', start) - start);
}

}  // namespace velnor::server::testing
