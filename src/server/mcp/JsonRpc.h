#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velnor::mcp {

using Json = nlohmann::ordered_json;

// JSON-RPC 2.0 error codes this server answers with.
namespace rpc_code {
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
inline constexpr int internalError = -32603;
}  // namespace rpc_code

// A protocol-level failure: answered as a JSON-RPC error, never as a tool result.
class RpcError : public std::runtime_error {
 public:
  RpcError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// One decoded line of the stream.
struct Message {
  enum class Kind { request, notification, response, invalid };
  Kind kind = Kind::invalid;
  // The request's id as JSON text, exactly as it is to be echoed ("null" when
  // the id is unknown or unusable).
  std::string idText = "null";
  std::string method;
  Json params;                    // null when the message carried none
  std::optional<RpcError> error;  // why the message is invalid
};

// Decodes one line. Never throws: bad input becomes Kind::invalid with the
// error to answer. Ill-formed UTF-8 is replaced by U+FFFD before decoding, so
// a request with a broken string still gets an answer to its own id.
Message decodeMessage(std::string_view line);

// One response line, without the line feed.
std::string resultLine(std::string_view idText, std::string_view resultJson);
std::string errorLine(std::string_view idText, int code, std::string_view message);

// Serialises a value for the wire: UTF-8, compact, invalid UTF-8 replaced.
std::string toWire(const Json& value);

}  // namespace velnor::mcp
