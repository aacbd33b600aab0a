#include "server/WordMCPServer.h"

#include "server/Instructions.h"

namespace velnor::server {

WordMCPServer::WordMCPServer(bool forceDebugLogging, DebugLog::Sink debugSink, PackageIO io,
                             SessionStore::WarningSink warn)
    : debugLog_(forceDebugLogging || DebugLog::enabledByEnvironment(), std::move(debugSink)),
      sessions_(std::move(io), debugLog_, std::move(warn)),
      protocol_(mcp::McpServer::Identity{std::string(kServerName), std::string(kServerVersion),
                                         std::string(instructionsText())}) {
  registerToolHandlers();
}

void WordMCPServer::registerToolHandlers() {
  allTools_ = buildToolCatalogue();
  protocol_.setToolList(allTools_);
  protocol_.setToolCallHandler(
      [this](const std::string& name, const Json& args) { return handleToolCall(name, args); });
}

mcp::ToolResult WordMCPServer::handleToolCall(const std::string& name, const Json& args) {
  try {
    return {executeToolTask(name, args), false};
  } catch (const std::exception& e) {
    return {std::string("Error: ") + e.what(), true};
  }
}

int WordMCPServer::run(int inFd, int outFd) {
  mcp::LineReader in(inFd);
  mcp::LineWriter out(outFd);
  protocol_.serve(in, out);
  flushDirtyDocumentsOnShutdown();
  return 0;
}

}  // namespace velnor::server
