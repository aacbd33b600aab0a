#pragma once

#include <array>
#include <string>
#include <string_view>

#include "server/Catalogue.h"
#include "server/DebugLog.h"
#include "server/PackageIO.h"
#include "server/SessionStore.h"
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
  explicit WordMCPServer(bool forceDebugLogging = false, DebugLog::Sink debugSink = {},
                         PackageIO io = PackageIO::library(), SessionStore::WarningSink warn = {});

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
  void flushDirtyDocumentsOnShutdown() { sessions_.flushDirtyDocumentsOnShutdown(); }

  SessionStore& sessions() noexcept { return sessions_; }

  // Document lifecycle.
  std::string createDocument(const Json& args);
  std::string openDocument(const Json& args);
  std::string saveDocument(const Json& args);
  std::string closeDocument(const Json& args);
  std::string finalizeDocument(const Json& args);
  // Checkpoints.
  std::string checkpoint(const Json& args);
  std::string recoverFromAutosave(const Json& args);
  // Session state and drift.
  std::string getDocumentSessionState(const Json& args);
  std::string getSessionState(const Json& args);
  std::string checkDiskDrift(const Json& args);
  std::string listOpenDocuments(const Json& args);
  std::string revertToDisk(const Json& args);
  std::string reloadFromDisk(const Json& args);
  std::string getDocumentInfo(const Json& args);
  // Paragraph text.
  std::string getText(const Json& args);
  std::string getDocumentText(const Json& args);
  std::string getParagraphs(const Json& args);
  std::string insertParagraph(const Json& args);
  std::string updateParagraph(const Json& args);
  std::string deleteParagraph(const Json& args);
  std::string insertText(const Json& args);

  // A document read for one call: its unpacked folder goes when it does.
  struct ResolvedDocument {
    tessaro::WordDocument document;
    bool fromPath = false;
    ResolvedDocument() = default;
    ResolvedDocument(tessaro::WordDocument d, bool p) : document(std::move(d)), fromPath(p) {}
    ResolvedDocument(ResolvedDocument&&) = default;
    ResolvedDocument& operator=(ResolvedDocument&&) = delete;
    ~ResolvedDocument() {
      if (fromPath) document.close();
    }
  };
  // source_path first (with the existence and Word owner-file checks), else
  // the session of doc_id.
  ResolvedDocument resolveDocument(const Json& args);
  // doc_id first, else source_path read without checks.
  ResolvedDocument loadDocumentFromArgs(const Json& args);

 private:
  void registerToolHandlers();

  // The session of doc_id; WordError::documentNotFound when none.
  Session& requireSession(const std::string& docId);
  tessaro::WordDocument readPackage(const std::string& path);

  DebugLog debugLog_;
  SessionStore sessions_;
  mcp::McpServer protocol_;
  Json allTools_;
};

}  // namespace velnor::server
