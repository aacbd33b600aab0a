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

// A server on the library's package format, for tests that save files and
// read them again.
struct LibraryHarness {
  WordMCPServer server{false, [](std::string_view) {}, PackageIO::library()};

  std::string ok(const std::string& tool, const std::string& json) {
    auto r = server.handleToolCall(tool, Json::parse(json));
    EXPECT_FALSE(r.isError) << tool << ": " << r.text;
    return r.text;
  }
};

inline std::string quoted(const std::string& s) { return Json(s).dump(); }

}  // namespace velnor::server::testing
