/*
 * Drives the server through handleToolCall, as a client's call would, and checks the text and the
 * error mark of each reply. The first tests cover how a name is resolved: unknown, catalogued but
 * without a handler, or registered. The later ones cover how a handler's outcome becomes a reply,
 * and that a refused path leaves both the folder and the session as they were. The last one checks
 * the instructions text on its own, without a server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Instructions.h"
#include "server/ToolRegistry.h"
#include "server/WordMCPServer.h"
#include "server/handlers/ToolFamilies.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"

namespace velnor::server {
namespace dispatch_test {

TEST(DispatchTest, UnknownNamesAreRefusedAsSentCaseAndBlanksIncluded) {
  WordMCPServer server;
  // The name comes back unchanged in the reply, so the empty one gives a text that ends in the
  // blank after the colon.
  for (std::string name : {"Insert_table", "insert-table", " insert_table", "insert_table ", "", "nope"}) {
    auto r = server.handleToolCall(name, Json::object());
    EXPECT_TRUE(r.isError) << name;
    EXPECT_EQ(r.text, "Error: Unknown tool: " + name);
  }
}

// The families register only catalogued names, each once; a catalogued name
// no family registered answers "Not implemented yet", marked as an error.
TEST(DispatchTest, RegisteredToolsAreCataloguedAndTheRestAnswerNotImplemented) {
  // A registry of its own makes the registration run here, where a name added twice would throw
  // and be reported by the assertion below.
  ToolRegistry fresh;
  ASSERT_NO_THROW(registerToolFamilies(fresh));
  const std::set<std::string_view> catalogued(catalogueOrder().begin(), catalogueOrder().end());
  for (std::string_view name : fresh.names()) EXPECT_TRUE(catalogued.count(name)) << name << " is not catalogued";

  WordMCPServer server;
  std::size_t notImplemented = 0;
  for (std::string_view name : catalogueOrder()) {
    const std::string tool(name);
    auto r = server.handleToolCall(tool, Json::object());
    // With no arguments a registered tool may still fail, for instance on a missing parameter, so
    // only the "Not implemented yet" text is ruled out for it.
    if (registeredTools().find(tool) != nullptr) {
      EXPECT_NE(r.text, "Error: Not implemented yet: " + tool);
      continue;
    }
    ++notImplemented;
    EXPECT_TRUE(r.isError) << tool;
    EXPECT_EQ(r.text, "Error: Not implemented yet: " + tool);
  }
  // Each catalogued name was either found in the registry or counted above. The sum is off when
  // the registry holds a name outside the catalogue or when kToolCount differs from the
  // catalogue's length.
  EXPECT_EQ(notImplemented + registeredTools().names().size(), kToolCount);
}

TEST(DispatchTest, RegisteringANameTwiceIsRefused) {
  ToolRegistry tools;
  tools.add("get_text", [](ToolContext&) { return std::string("one"); });
  EXPECT_THROW(tools.add("get_text", [](ToolContext&) { return std::string("two"); }), std::logic_error);
}

// How a handler's answers reach the client: a text as it stands; a
// ToolFailure's text as it stands, marked; any other exception behind
// "Error: ", marked. A success whose text happens to start "Error: " is not
// a failure.
TEST(DispatchTest, FailuresAreMarkedWhetherWordedOrThrown) {
  WordMCPServer server;
  const std::string missing = "Error: Missing required parameter: doc_id";
  auto thrown = server.handleToolCall("close_document", Json::object());
  EXPECT_EQ(thrown.text, missing);
  EXPECT_TRUE(thrown.isError);

  ASSERT_FALSE(server.handleToolCall("create_document", Json{{"doc_id", "d"}}).isError);
  // This edit leaves the uncommitted change for which the close below is refused.
  ASSERT_FALSE(server.handleToolCall("insert_paragraph", Json{{"doc_id", "d"}, {"text", "x"}}).isError);
  auto worded = server.handleToolCall("close_document", Json{{"doc_id", "d"}});
  EXPECT_TRUE(worded.text.starts_with("Error: E_DIRTY_DOC \u2014 document 'd' has uncommitted changes.\n"));
  EXPECT_TRUE(worded.isError);

  testing::TempDir dir;
  // The document's own text begins with "Error: ", so a mark worked out from the reply's first
  // characters would be wrong here.
  testing::spit(dir.file("a.docx"), "FAKEDOCX\nError: inside\n");
  testing::Harness h;
  auto text = h.call("get_text", R"({"source_path":)" + testing::quoted(dir.file("a.docx")) + "}");
  EXPECT_EQ(text.text, "Error: inside");
  EXPECT_FALSE(text.isError);
}

// The file system cuts a path at U+0000: such a path would act on another
// file than the one named. Every road is refused before any file is touched,
// and the session keeps its edits and its unsaved flag.
TEST(DispatchTest, APathHoldingANulIsRefusedAndNothingIsTouched) {
  VELNOR_REQUIRE_CORPUS("public");
  testing::TempDir dir;
  const std::string path =
      ::velnor::testing::corpusCopy(::velnor::testing::corpusFolder("public") / "docx-rs__history.docx", dir.path);
  testing::LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"d","path":)" + testing::quoted(path) + "}");
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"unsaved"})");
  // Names alone are compared, and only those directly in the folder: this shows a file that was
  // added or removed, not one whose bytes changed.
  const auto files = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.insert(entry.path().filename());
    return names;
  };
  const std::set<std::string> before = files();
  // Built by count, since a literal holding only a NUL would be read as an empty C string.
  const std::string nul(1, '\0');
  // Cut at the NUL this would name new.docx, so a save or export that went through would add a
  // name to the listing.
  const std::string target = dir.file("new.docx") + nul + ".txt";
  struct Case {
    const char* tool;
    Json arguments;
    // The parameter name the reply must give. For compare_documents_markdown it is the inner
    // "path" of a list entry, not "documents".
    const char* key;
  };
  const Case cases[] = {
      {"save_document", {{"doc_id", "d"}, {"path", target}}, "path"},
      {"open_document", {{"doc_id", "e"}, {"path", path + nul + "x"}}, "path"},
      {"export_text", {{"doc_id", "d"}, {"path", target}}, "path"},
      {"get_document_info", {{"source_path", path + nul}}, "source_path"},
      {"compare_documents_markdown",
       {{"documents", Json::array({{{"path", path}}, {{"path", path + nul}}})}},
       "path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const auto reply = h.server.handleToolCall(c.tool, c.arguments);
    EXPECT_TRUE(reply.isError);
    EXPECT_EQ(reply.text, std::string("Error: Invalid parameter '") + c.key + "': a path must not contain a NUL character");
    EXPECT_EQ(files(), before);
    // The id that the refused open_document case asks for: a refused open must leave no session
    // behind.
    EXPECT_FALSE(h.server.sessions().contains("e"));
    // The save_document case runs first, so a refused save that cleared the flag would show at
    // once.
    EXPECT_TRUE(h.session().dirty);
  }
}

TEST(InstructionsTest, FiftyFourLinesNamingTheCatalogueSize) {
  const std::string_view text = instructionsText();
  // 53 line breaks make 54 lines, because the last line ends without one, as the next check
  // confirms.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 53);
  EXPECT_NE(text.back(), '\n');
  EXPECT_TRUE(text.starts_with("# velnor-word-mcp \u2014 Word Document MCP Server\n"));
  EXPECT_NE(text.find(" 234 tools.\n"), std::string_view::npos);
  EXPECT_NE(text.find("| **Direct Mode** | `source_path` | Quick read-only access, no state needed | 18 tools |"),
            std::string_view::npos);
  EXPECT_TRUE(text.ends_with("- `autosave: true` on open \u2192 auto-writes after every edit"));
}

}  // namespace dispatch_test
}  // namespace velnor::server
