#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/mcp/JsonRpc.h"
#include "server/mcp/StdioTransport.h"

namespace velnor::mcp {

// The result of one tools/call: one text item, marked as an error only when
// the tool threw.
struct ToolResult {
  std::string text;
  bool isError = false;
};

// A small MCP server over newline-delimited JSON-RPC: the initialize
// handshake, ping, tools/list and tools/call. It answers every request line
// with exactly one response line and never answers a notification.
class McpServer {
 public:
  struct Identity {
    std::string name;
    std::string version;
    std::string instructions;
  };

  // Protocol revisions we speak, oldest first; the last is offered to clients
  // that ask for one we do not know.
  static constexpr std::string_view kProtocolVersions[] = {"2024-11-05", "2025-03-26", "2025-06-18",
                                                           "2025-11-25"};

  explicit McpServer(Identity identity);

  // The tools/list result ({"tools":[...]}) is serialised once and answered
  // unchanged to every request.
  void setToolList(const Json& tools);
  void setToolCallHandler(std::function<ToolResult(const std::string& name, const Json& args)> handler);

  // Answers one line of input; empty when nothing is to be sent back.
  std::optional<std::string> handleLine(std::string_view line);

  // An answer as it is sent: `head`, then (for a tools/call) the reply text
  // as a JSON string, then `tail`. A long reply text is escaped in pieces
  // side by side, which are written in one call (serve).
  struct Answer {
    std::string head;
    std::optional<std::string> text;
    std::string_view tail;
    std::string line() &&;
  };
  std::optional<Answer> answerLine(std::string_view line);

  // Serves until end of input.
  void serve(LineReader& in, LineWriter& out);

 private:
  std::string dispatch(const std::string& method, const Json& params);
  std::string initialize(const Json& params) const;
  // The response line of a tools/call, without the line feed.
  Answer callToolAnswer(std::string_view idText, const Json& params);
  static void write(Answer answer, LineWriter& out);

  Identity identity_;
  std::string toolListResult_ = R"({"tools":[]})";
  std::function<ToolResult(const std::string&, const Json&)> callHandler_;
};

}  // namespace velnor::mcp
