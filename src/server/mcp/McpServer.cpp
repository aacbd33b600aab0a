/*
 * Turns each line of JSON-RPC input into at most one line of output. The serve loop takes a line
 * from the reader, answerLine decodes it and builds the answer, and write sends it; handleLine
 * follows the same path but returns the line as a string. Exceptions derived from std::exception
 * that are thrown while a request is answered become error replies, so the loop goes on to the
 * next line. The tool list and the call handler are shared state to be set before serving: until
 * then the list is empty and a tool call gets an empty error result.
 */
#include "server/mcp/McpServer.h"

#include <vector>

#include "server/mcp/WireString.h"
#include "tessaro/threads/SideBySide.h"

namespace velnor::mcp {

McpServer::McpServer(Identity identity) : identity_(std::move(identity)) {}

void McpServer::setToolList(const Json& tools) {
  Json result = Json::object();
  result["tools"] = tools;
  toolListResult_ = toWire(result);
}

void McpServer::setToolCallHandler(std::function<ToolResult(const std::string&, const Json&)> handler) {
  callHandler_ = std::move(handler);
}

// Negotiation never fails: a known version is echoed, and an unknown, missing or non-string one
// gets the last entry of kProtocolVersions. Asking for "2024-11-05" returns just that, while
// "2023-01-01" returns "2025-11-25".
std::string McpServer::initialize(const Json& params) const {
  std::string_view version = kProtocolVersions[std::size(kProtocolVersions) - 1];
  if (params.is_object()) {
    if (auto it = params.find("protocolVersion"); it != params.end() && it->is_string()) {
      const auto& asked = it->get_ref<const std::string&>();
      for (auto v : kProtocolVersions) {
        if (v == asked) version = v;
      }
    }
  }
  Json result = Json::object();
  result["protocolVersion"] = std::string(version);
  result["capabilities"] = Json::object({{"tools", Json::object()}});
  result["serverInfo"] = Json::object({{"name", identity_.name}, {"version", identity_.version}});
  result["instructions"] = identity_.instructions;
  return toWire(result);
}

// Malformed params throw RpcError, which answerLine turns into a protocol error, whereas a tool's
// own failure comes back as a normal result with isError set. Absent arguments count as an empty
// object, but an explicit null is refused.
McpServer::Answer McpServer::callToolAnswer(std::string_view idText, const Json& params) {
  if (!params.is_object()) throw RpcError(rpc_code::invalidParams, "Invalid params: params must be an object");
  auto name = params.find("name");
  if (name == params.end() || !name->is_string()) {
    throw RpcError(rpc_code::invalidParams, "Invalid params: name must be a string");
  }
  static const Json kNoArguments = Json::object();
  const Json* args = &kNoArguments;
  if (auto it = params.find("arguments"); it != params.end()) {
    if (!it->is_object()) throw RpcError(rpc_code::invalidParams, "Invalid params: arguments must be an object");
    args = &*it;
  }
  ToolResult r = callHandler_ ? callHandler_(name->get<std::string>(), *args) : ToolResult{"", true};
  // The reply text can be a whole document's: it is escaped once, straight
  // into the line (or the pieces written), in the bytes toWire would give
  // for this result object.
  static constexpr std::string_view kHead = R"(,"result":{"content":[{"type":"text","text":)";
  static constexpr std::string_view kErrorTail = R"(}],"isError":true}})";
  Answer answer;
  answer.head += R"({"jsonrpc":"2.0","id":)";
  // The id is already JSON text, with its quotes if it is a string, so it is inserted without
  // escaping.
  answer.head += idText;
  answer.head += kHead;
  answer.text = std::move(r.text);
  // The tail closes the text item, the content array, the result and the message, in that order.
  // It is a view, which is sound because both choices are string literals that outlive the answer.
  answer.tail = r.isError ? kErrorTail : std::string_view("}]}}");
  return answer;
}

// Consumes the answer. Without a text, head is already the complete line; otherwise the reserve
// leaves a sixteenth for escapes, so 16000 bytes of text get 1000 spare bytes plus 64 for quotes
// and tail.
std::string McpServer::Answer::line() && {
  if (!text) return std::move(head);
  std::string line = std::move(head);
  line.reserve(line.size() + text->size() + text->size() / 16 + 64);
  appendWireString(line, *text);
  line += tail;
  return line;
}

void McpServer::write(Answer answer, LineWriter& out) {
  // A long reply text is escaped in pieces side by side, and the pieces go
  // out in one call, never joined.
  constexpr std::size_t kPieceBytes = 256 * 1024;
  const std::size_t count = answer.text ? tessaro::stretchCount(answer.text->size(), kPieceBytes) : 1;
  if (count < 2) return out.writeLine(std::move(answer).line());
  const std::string_view text = *answer.text;
  std::vector<std::size_t> cuts{0};
  // The even split is only a target. With a count of 4, a text of 1048576 bytes aims at 262144,
  // 524288 and 786432, and wireCutAtOrAfter may move each cut later, since every piece is escaped
  // on its own and a character split between two would be ill-formed in both.
  for (std::size_t k = 1; k < count; ++k) cuts.push_back(wireCutAtOrAfter(text, text.size() * k / count));
  cuts.push_back(text.size());
  std::vector<std::string> pieces(count);
  // The head and opening quote must be in place before the parallel step, which appends to the
  // same string. Each task writes only its own piece, so no lock is needed.
  pieces.front() = std::move(answer.head);
  pieces.front() += '"';
  tessaro::runSideBySide(count, [&](std::size_t k) {
    appendWireChars(pieces[k], text.substr(cuts[k], cuts[k + 1] - cuts[k]));
  });
  pieces.back() += '"';
  pieces.back() += answer.tail;
  // The views are taken once the pieces have stopped growing, as a later append could move the
  // bytes they point to.
  const std::vector<std::string_view> views(pieces.begin(), pieces.end());
  out.writeLine(views);
}

// Returns only the result JSON, which the caller frames; tools/list and tools/call are handled
// before this is reached.
std::string McpServer::dispatch(const std::string& method, const Json& params) {
  if (method == "initialize") return initialize(params);
  if (method == "ping") return "{}";
  throw RpcError(rpc_code::methodNotFound, "Method not found: " + method);
}

std::optional<std::string> McpServer::handleLine(std::string_view line) {
  std::optional<Answer> answer = answerLine(line);
  if (!answer) return std::nullopt;
  return std::move(*answer).line();
}

std::optional<McpServer::Answer> McpServer::answerLine(std::string_view line) {
  Message m = decodeMessage(line);
  const auto whole = [](std::string text) { return Answer{std::move(text), std::nullopt, {}}; };
  switch (m.kind) {
    // Nothing is run for a notification, even one that names tools/call.
    case Message::Kind::notification:
    case Message::Kind::response:
      return std::nullopt;
    case Message::Kind::invalid:
      // The error is set whenever decodeMessage reports an invalid message, so it can be
      // dereferenced here.
      return whole(errorLine(m.idText, m.error->code(), m.error->what()));
    case Message::Kind::request:
      break;
  }
  try {
    // The catalogue answer is large and fixed: frame it without copying it first.
    if (m.method == "tools/list") return whole(resultLine(m.idText, toolListResult_));
    if (m.method == "tools/call") return callToolAnswer(m.idText, m.params);
    return whole(resultLine(m.idText, dispatch(m.method, m.params)));
  } catch (const RpcError& e) {
    return whole(errorLine(m.idText, e.code(), e.what()));
  } catch (const std::exception& e) {
    return whole(errorLine(m.idText, rpc_code::internalError, std::string("Internal error: ") + e.what()));
  }
}

// Each answer is written before the next line is read, so replies keep the order of the requests.
void McpServer::serve(LineReader& in, LineWriter& out) {
  std::string line;
  for (;;) {
    switch (in.next(line)) {
      case LineReader::Status::end:
        return;
      case LineReader::Status::tooLong:
        // The over-long line was discarded unread, so its id is unknown and the error goes out
        // with a null one.
        out.writeLine(errorLine("null", rpc_code::parseError, "Parse error: message too large"));
        continue;
      case LineReader::Status::line:
        break;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) continue;  // blank lines are skipped
    if (auto answer = answerLine(line)) write(std::move(*answer), out);
  }
}

}  // namespace velnor::mcp
