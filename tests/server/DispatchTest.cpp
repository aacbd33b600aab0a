#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "server/Instructions.h"
#include "server/WordMCPServer.h"

namespace velnor::server {
namespace {

// Tools whose handlers have not landed yet. This list may only shrink: a tool
// that answers "Not implemented yet" without being listed here is a regression.
const std::set<std::string> kNotYetImplemented = {
#include "NotYetImplemented.inc"
};

TEST(DispatchTest, UnknownNamesAreRefusedAsSentCaseAndBlanksIncluded) {
  WordMCPServer server;
  for (std::string name : {"Insert_table", "insert-table", " insert_table", "insert_table ", "", "nope"}) {
    auto r = server.handleToolCall(name, Json::object());
    EXPECT_TRUE(r.isError) << name;
    EXPECT_EQ(r.text, "Error: Unknown tool: " + name);
  }
}

TEST(DispatchTest, OnlyListedToolsStillAnswerNotImplemented) {
  WordMCPServer server;
  std::vector<std::string> unlisted;
  for (const auto& route : WordMCPServer::dispatchTable()) {
    const std::string name(route.name);
    if (route.handler != nullptr) {
      EXPECT_FALSE(kNotYetImplemented.count(name)) << name << " has landed: take it off the list";
      continue;
    }
    if (!kNotYetImplemented.count(name)) unlisted.push_back(name);
    auto r = server.handleToolCall(name, Json::object());
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.text, "Error: Not implemented yet: " + name);
  }
  EXPECT_TRUE(unlisted.empty()) << "unlisted tool without a handler: " << unlisted.front();
}

TEST(InstructionsTest, FiftyFourLinesNamingTheCatalogueSize) {
  const std::string_view text = instructionsText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 53);
  EXPECT_NE(text.back(), '\n');
  EXPECT_TRUE(text.starts_with("# velnor-word-mcp \u2014 Word Document MCP Server\n"));
  EXPECT_NE(text.find(" 234 tools.\n"), std::string_view::npos);
  EXPECT_NE(text.find("| **Direct Mode** | `source_path` | Quick read-only access, no state needed | 18 tools |"),
            std::string_view::npos);
  EXPECT_TRUE(text.ends_with("- `autosave: true` on open \u2192 auto-writes after every edit"));
}

}  // namespace
}  // namespace velnor::server
