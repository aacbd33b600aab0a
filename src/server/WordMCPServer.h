#pragma once

#include <array>
#include <string>
#include <string_view>

#include "server/Catalogue.h"
#include "server/DebugLog.h"
#include "server/mcp/McpServer.h"

namespace velnor::server {

using Json = mcp::Json;

// The server: the catalogue, the tool dispatch, the sessions and the tool
// handlers. It runs on one thread; one tool call finishes before the next
// starts, so nothing here needs a lock.
class WordMCPServer {
 public:
  using Handler = std::string (WordMCPServer::*)(const Json& args);
  struct ToolRoute {
    std::string_view name;
    Handler handler;  // null until the tool's handler has landed
  };

  // Debug logging is on when forced or when the environment asks for it.
  explicit WordMCPServer(bool forceDebugLogging = false, DebugLog::Sink debugSink = {});

  // Serves requests from `in` and answers on `out` until end of input, then
  // saves what needs saving. Returns the process exit status.
  int run(int inFd, int outFd);

  mcp::McpServer& protocol() noexcept { return protocol_; }
  const Json& allTools() const noexcept { return allTools_; }

  // The tools/call road: a reply text, or "Error: " + message marked as an
  // error when the handler threw.
  mcp::ToolResult handleToolCall(const std::string& name, const Json& args);

  // Routes a tool name to its handler. Throws WordError::unknownTool for a
  // name the catalogue lacks.
  std::string executeToolTask(const std::string& name, const Json& args);

  // Every tool, in the order names are compared.
  static const std::array<ToolRoute, kToolCount>& dispatchTable();

  void logDebug(std::string_view event, DebugLog::Pairs keyValues = {}) {
    debugLog_.log(event, std::move(keyValues));
  }
  const DebugLog& debugLog() const noexcept { return debugLog_; }

  // Saves every session with unsaved changes to its original path; reports
  // failures on standard error and never throws.
  void flushDirtyDocumentsOnShutdown();

 private:
  void registerToolHandlers();

  DebugLog debugLog_;
  mcp::McpServer protocol_;
  Json allTools_;
};

}  // namespace velnor::server
