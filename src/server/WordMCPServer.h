#pragma once

#include <string>
#include <string_view>

#include "server/Catalogue.h"
#include "server/DebugLog.h"
#include "server/PackageIO.h"
#include "server/SessionStore.h"
#include "server/ToolRegistry.h"
#include "server/mcp/McpServer.h"

namespace velnor::server {

using Json = mcp::Json;

// The server: the catalogue, the tool registry, the sessions. It runs on one
// thread; one tool call finishes before the next starts, so nothing here
// needs a lock. The tools themselves live in handlers/, one file per family.
class WordMCPServer {
 public:
  // Debug logging is on when forced or when the environment asks for it.
  explicit WordMCPServer(bool forceDebugLogging = false, DebugLog::Sink debugSink = {},
                         PackageIO io = PackageIO::library(), SessionStore::WarningSink warn = {});

  // Serves requests from `in` and answers on `out` until end of input, then
  // saves what needs saving. Returns the process exit status.
  int run(int inFd, int outFd);

  mcp::McpServer& protocol() noexcept { return protocol_; }
  const Json& allTools() const noexcept { return allTools_; }

  // The tools/call road: the reply text, or the failure text marked as an
  // error: a ToolFailure's text as it stands, an unresolved insert location
  // worded for the tool (insertLocationFailureText), any other exception as
  // "Error: " + its message.
  mcp::ToolResult handleToolCall(const std::string& name, const Json& args);

  // Runs the registered handler of the name. A catalogued name no family has
  // registered throws "Not implemented yet: <name>"; a name outside the
  // catalogue WordError::unknownTool.
  std::string executeToolTask(const std::string& name, const Json& args);

  void logDebug(std::string_view event, DebugLog::Pairs keyValues = {}) {
    debugLog_.log(event, std::move(keyValues));
  }
  const DebugLog& debugLog() const noexcept { return debugLog_; }

  // Saves every session with unsaved changes to its original path; reports
  // failures on standard error and never throws.
  void flushDirtyDocumentsOnShutdown() { sessions_.flushDirtyDocumentsOnShutdown(); }

  SessionStore& sessions() noexcept { return sessions_; }

 private:
  void registerToolHandlers();

  DebugLog debugLog_;
  SessionStore sessions_;
  mcp::McpServer protocol_;
  Json allTools_;
  const ToolRegistry& tools_;
};

}  // namespace velnor::server
