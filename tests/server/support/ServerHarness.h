#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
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
  // The same on another package reader and writer (the library's own).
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

inline std::string quoted(const std::string& s) { return Json(s).dump(); }

}  // namespace velnor::server::testing
