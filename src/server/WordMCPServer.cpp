/*
 * Joins the MCP protocol loop to the tool handlers. The constructor installs the catalogue and a
 * callback; each call then passes through handleToolCall, which turns a reply or a standard
 * exception into a result, and executeToolTask, which finds and runs the handler between notices
 * to the session store. When input ends, run saves the sessions that still have changes.
 */
#include "server/WordMCPServer.h"

#include <stdexcept>
#include <unordered_set>

#include "server/InsertAnchors.h"
#include "server/Instructions.h"
#include "tessaro/errors/WordError.h"

namespace velnor::server {
namespace {

// Answer for a catalogued tool whose handler has not landed yet.
class NotImplementedError : public std::runtime_error {
 public:
  explicit NotImplementedError(const std::string& name) : std::runtime_error("Not implemented yet: " + name) {}
};

bool isCatalogued(std::string_view name) {
  static const std::unordered_set<std::string_view> kNames(catalogueOrder().begin(), catalogueOrder().end());
  return kNames.count(name) != 0;
}

}  // namespace

// Members are built in the order they are declared, and sessions_ is given debugLog_, so debugLog_
// must stay declared first.
WordMCPServer::WordMCPServer(bool forceDebugLogging, DebugLog::Sink debugSink, PackageIO io,
                             SessionStore::WarningSink warn)
    : debugLog_(forceDebugLogging || DebugLog::enabledByEnvironment(), std::move(debugSink)),
      sessions_(std::move(io), debugLog_, std::move(warn)),
      protocol_(mcp::McpServer::Identity{std::string(kServerName), std::string(kServerVersion),
                                         std::string(instructionsText())}),
      tools_(registeredTools()) {
  registerToolHandlers();
}

void WordMCPServer::registerToolHandlers() {
  allTools_ = buildToolCatalogue();
  protocol_.setToolList(allTools_);
  // The callback holds this, so the server has to stay at its address while protocol_ can call it.
  protocol_.setToolCallHandler(
      [this](const std::string& name, const Json& args) { return handleToolCall(name, args); });
}

mcp::ToolResult WordMCPServer::handleToolCall(const std::string& name, const Json& args) {
  // ToolFailure is itself a std::exception, so its handler must stay ahead of the general one, or
  // its text would get a second "Error: " in front.
  try {
    return {executeToolTask(name, args), false};
  } catch (const ToolFailure& failure) {
    return {failure.what(), true};
  } catch (const tessaro::InsertLocationError& error) {
    // An anchor that did not resolve, worded for the tool that was given it.
    return {insertLocationFailureText(name, error), true};
  } catch (const std::exception& e) {
    return {std::string("Error: ") + e.what(), true};
  }
}

std::string WordMCPServer::executeToolTask(const std::string& name, const Json& args) {
  sessions_.callStarting(name);
  // The destructor reports the end of the call on return and on throw alike, whereas callAnswered
  // below is reached only when the handler gave a reply, and runs before callEnded.
  struct CallEnd {
    SessionStore& sessions;
    ~CallEnd() { sessions.callEnded(); }
  } ended{sessions_};
  const ToolHandler* handler = tools_.find(name);
  if (handler == nullptr) {
    if (isCatalogued(name)) throw NotImplementedError(name);
    throw tessaro::WordError::unknownTool(name);
  }
  // Runs before the handler, so no handler sees a path argument with a NUL.
  ToolContext::refuseNulInPaths(args);
  ToolContext context(name, args, sessions_, debugLog_);
  std::string reply = (*handler)(context);
  sessions_.callAnswered(name);
  return reply;
}

int WordMCPServer::run(int inFd, int outFd) {
  mcp::LineReader in(inFd);
  mcp::LineWriter out(outFd);
  protocol_.serve(in, out);
  flushDirtyDocumentsOnShutdown();
  return 0;
}

}  // namespace velnor::server
