/*
 * Hands single JSON-RPC lines to a server with a stub tool handler and compares most answers byte
 * for byte, so key order and the spelling of numbers count too. handleLine returns an optional,
 * which is empty when a line is due no answer. The stub echoes the tool name and its arguments, so
 * a reply also shows what the handler received after parsing and repair. Tables of cases share one
 * server within a test, which shows as well that a bad line does not stop the next from being
 * answered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/mcp/McpServer.h"

namespace velnor::mcp {
namespace mcp_server_test {

McpServer makeServer() {
  // These three strings come back in the initialize reply as the server's name, its version and
  // the instructions.
  McpServer server({"velnor-word-mcp", "1.17.0", "Hello"});
  server.setToolList(Json::array({Json::object({{"name", "t"}})}));
  // The answer is the name, a space and the arguments as JSON, so a call of x without arguments
  // gives "x {}". The name boom gives a failed result instead.
  server.setToolCallHandler([](const std::string& name, const Json& args) {
    if (name == "boom") return ToolResult{"Error: it broke", true};
    return ToolResult{name + " " + toWire(args), false};
  });
  return server;
}

// An empty expected text can stand for silence, because a real answer is never an empty line.
struct LineCase {
  std::string input;
  std::string expected;  // empty: no answer at all
};

// An answer carries the request's id whenever one can be had, even for an invalid request. It is
// null when the line does not parse, is no object, or has an id that is neither string nor number.
// A line cut off after its id counts as unparsed, so the id 5 in it is not used.
TEST(McpServerTest, AnswersEachLineAsTheProtocolRequires) {
  // The number ids guard against a round trip through a numeric type: as a double, 1.50 would come
  // back as 1.5, and the thirty-digit id fits no 64-bit integer. A protocol version the server
  // does not speak is answered with its own, 2025-11-25. A failed tool gives a result with
  // isError, while a successful one leaves that key out.
  const std::vector<LineCase> cases = {
      // The handshake echoes a version we speak and offers only tools.
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
       R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{}},)"
       R"("serverInfo":{"name":"velnor-word-mcp","version":"1.17.0"},"instructions":"Hello"}})"},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})",
       R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{}},)"
       R"("serverInfo":{"name":"velnor-word-mcp","version":"1.17.0"},"instructions":"Hello"}})"},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize"})",
       R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{}},)"
       R"("serverInfo":{"name":"velnor-word-mcp","version":"1.17.0"},"instructions":"Hello"}})"},
      // Notifications, known or not, and responses are never answered.
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
      {R"({"jsonrpc":"2.0","method":"no/such/notification","params":{}})", ""},
      {R"({"jsonrpc":"2.0","id":9,"result":{}})", ""},
      // ping and ids echoed exactly, whatever their JSON shape.
      {R"({"jsonrpc":"2.0","id":"abc","method":"ping"})", R"({"jsonrpc":"2.0","id":"abc","result":{}})"},
      {R"({"jsonrpc":"2.0","id":-7,"method":"ping"})", R"({"jsonrpc":"2.0","id":-7,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":1.50,"method":"ping"})", R"({"jsonrpc":"2.0","id":1.50,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"result":{}})"},
      {R"({"id":2,"method":"ping","jsonrpc":"2.0","params":{"_meta":{}}})", R"({"jsonrpc":"2.0","id":2,"result":{}})"},
      // tools/list ignores a cursor and never pages.
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"cursor":"x"}})",
       R"({"jsonrpc":"2.0","id":3,"result":{"tools":[{"name":"t"}]}})"},
      // tools/call: arguments default to an empty object; errors are tool results.
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"x"}})",
       R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"x {}"}]}})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"boom","arguments":{}}})",
       R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"Error: it broke"}],"isError":true}})"},
      // Protocol errors.
      {"not json", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"ping")", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {"[1,2]", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"42", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":6})", R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or a number"}})"},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or a number"}})"},
      {R"({"jsonrpc":"1.0","id":7,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
      {R"({"jsonrpc":"2.0","id":7,"method":5})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid Request: method must be a string"}})"},
      {R"({"jsonrpc":"2.0","id":8,"method":"resources/list"})",
       R"({"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
      {R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":5}})",
       R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Invalid params: name must be a string"}})"},
      {R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"x","arguments":[1]}})",
       R"({"jsonrpc":"2.0","id":11,"error":{"code":-32602,"message":"Invalid params: arguments must be an object"}})"},
      {R"({"jsonrpc":"2.0","id":12,"method":"tools/call"})",
       R"({"jsonrpc":"2.0","id":12,"error":{"code":-32602,"message":"Invalid params: params must be an object"}})"},
  };
  McpServer server = makeServer();
  for (const auto& c : cases) {
    auto reply = server.handleLine(c.input);
    if (c.expected.empty()) {
      EXPECT_FALSE(reply.has_value()) << c.input << " -> " << reply.value_or("");
    } else {
      // Asserted rather than expected, since the next line dereferences the reply.
      ASSERT_TRUE(reply.has_value()) << c.input;
      EXPECT_EQ(*reply, c.expected) << c.input;
    }
  }
}

TEST(McpServerTest, IllFormedUtf8StillGetsAnAnswerToItsId) {
  McpServer server = makeServer();
  // FF and FE occur nowhere in valid UTF-8. The literal is split before the b because a hex escape
  // takes in every hex digit that follows, and b is one.
  auto reply = server.handleLine(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"x\",\"arguments\":{\"p\":\"a\xff\xfe"
      "b\"}}}");
  ASSERT_TRUE(reply);
  // Each bad byte becomes its own U+FFFD, the bytes EF BF BD, so two of them stand between a and
  // b. The quotes of the arguments are escaped since that JSON is here the text of a string.
  EXPECT_EQ(*reply, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"x "
                    "{\\\"p\\\":\\\"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\\\"}\"}]}}");
}

TEST(McpServerTest, LoneSurrogateEscapesAreRepairedAndAnsweredOnTheirId) {
  struct Case {
    std::string argument;  // the JSON text of argument "p"
    std::string echoed;    // how the handler sees it, as JSON text
  };
  const std::vector<Case> cases = {
      {R"("\ud800")", R"("\ufffd")"},
      {R"("a\udc00b")", R"("a\ufffdb")"},
      {R"("\udc00\ud800")", R"("\ufffd\ufffd")"},   // reversed pair
      {R"("\ud800\u0041")", R"("\ufffdA")"},
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},   // a real pair stays
      {R"("\\ud800")", R"("\\ud800")"},            // an escaped backslash, not an escape
      {R"("\ud800)", ""},                           // still broken JSON
  };
  McpServer server = makeServer();
  for (const auto& c : cases) {
    // The argument is spliced in as raw JSON text, so its escapes reach the server exactly as the
    // table spells them.
    const std::string line =
        R"({"jsonrpc":"2.0","id":"q","method":"tools/call","params":{"name":"x","arguments":{"p":)" + c.argument + "}}}";
    auto reply = server.handleLine(line);
    ASSERT_TRUE(reply) << c.argument;
    // The last case lacks its closing quote, so the string swallows the braces and never ends.
    // Repairing the surrogate cannot help, and the line is a parse error.
    if (c.echoed.empty()) {
      EXPECT_NE(reply->find("-32700"), std::string::npos) << *reply;
      continue;
    }
    // The expected text takes the same path as the real one: parsed, written as arguments, then
    // written again as a string. The table may therefore spell a character as an escape even where
    // the wire holds its bytes.
    const Json expected = Json::parse(R"({"p":)" + c.echoed + "}");
    EXPECT_EQ(*reply, R"({"jsonrpc":"2.0","id":"q","result":{"content":[{"type":"text","text":)" +
                          toWire(Json("x " + toWire(expected))) + "}]}}")
        << c.argument;
  }
}

// A client waits for the answer to each request's id: ids come back exactly
// as sent, and a number beyond a double is refused on the request's own id.
TEST(McpServerTest, IdsComeBackAsSentAndHugeNumbersAreRefusedOnTheirId) {
  // Left open after the arguments key. A case adds the value and then two braces, for params and
  // for the request; where the id comes last, it goes between those two.
  const std::string call = R"("method":"tools/call","params":{"name":"x","arguments":)";
  // Begins with the comma after the id, so that each case puts its own id in front.
  const std::string refused =
      R"(,"error":{"code":-32602,"message":"Invalid params: a number is beyond the range of a double"}})";
  // A lone surrogate in an id comes back as the escape that was sent, while the same escape in an
  // argument is replaced by U+FFFD. The largest double is about 1.8e308, so 1e400 is refused, also
  // deep in an array, negative, or placed before the id. 1e-400 is merely rounded to 0.0.
  const std::vector<LineCase> cases = {
      {R"({"jsonrpc":"2.0","id":"\ud800",)" + call + "{}}}",
       R"({"jsonrpc":"2.0","id":"\ud800","result":{"content":[{"type":"text","text":"x {}"}]}})"},
      {R"({"jsonrpc":"2.0","id":"a\udc00\u00e9",)" + call + R"({"p":"\ud800"}}})",
       R"({"jsonrpc":"2.0","id":"a\udc00\u00e9","result":{"content":[{"type":"text","text":"x {\"p\":\")"
       "\xEF\xBF\xBD"
       R"(\"}"}]}})"},
      {R"({"jsonrpc":"2.0","id":7,)" + call + R"({"n":1e400}}})", R"({"jsonrpc":"2.0","id":7)" + refused},
      {R"({"jsonrpc":"2.0","id":"s",)" + call + R"({"a":[{"n":-2E+999}]}}})", R"({"jsonrpc":"2.0","id":"s")" + refused},
      {R"({"jsonrpc":"2.0",)" + call + R"({"n":1e400}},"id":8})", R"({"jsonrpc":"2.0","id":8)" + refused},
      // An id beyond a double is still an id: it is answered as sent.
      {R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})", R"({"jsonrpc":"2.0","id":1e400,"result":{}})"},
      // Numbers inside strings are text, and a tiny one is a number.
      {R"({"jsonrpc":"2.0","id":9,)" + call + R"({"t":"1e400","n":1e-400}}})",
       R"({"jsonrpc":"2.0","id":9,"result":{"content":[{"type":"text","text":"x {\"t\":\"1e400\",\"n\":0.0}"}]}})"},
      // A notification carries no id to answer.
      {R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{"n":1e400}})", ""},
  };
  McpServer server = makeServer();
  for (const auto& c : cases) {
    auto reply = server.handleLine(c.input);
    if (c.expected.empty()) {
      EXPECT_FALSE(reply.has_value()) << c.input << " -> " << reply.value_or("");
    } else {
      ASSERT_TRUE(reply.has_value()) << c.input;
      EXPECT_EQ(*reply, c.expected) << c.input;
    }
  }
}

TEST(McpServerTest, HostileNestingIsRefusedNotRecursedInto) {
  McpServer server = makeServer();
  std::string deep = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":)";
  // The brackets balance and the two braces close params and the request, so the line is
  // well-formed and its depth is the only reason to refuse it. A parser that called itself for
  // each bracket could run out of stack here.
  deep += std::string(100000, '[') + std::string(100000, ']') + "}}";
  auto reply = server.handleLine(deep);
  ASSERT_TRUE(reply);
  // The id is null although the line gives 1 before the nesting starts, as for other lines that
  // fail to parse.
  EXPECT_EQ(*reply, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: nesting too deep"}})");
}

}  // namespace mcp_server_test
}  // namespace velnor::mcp
