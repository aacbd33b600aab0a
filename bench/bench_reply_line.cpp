// What framing a long tool reply costs: the response line of a tools/call
// whose text is the whole of large-1000.docx, built the way the protocol
// layer does it against a dump of the same message by the JSON library.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "server/mcp/JsonRpc.h"
#include "server/mcp/McpServer.h"
#include "tessaro/reader/DocxReader.h"

namespace {

using velnor::mcp::Json;

const std::string& largeText() {
  static const std::string kText = [] {
    const velnor::bench::PrivateCopy copy(velnor::bench::largeDocument(), "reply-line");
    return copy ? tessaro::DocxReader::readText(copy.file().string()) : std::string();
  }();
  return kText;
}

void BM_ReplyLineFramed(benchmark::State& state) {
  const std::string& text = largeText();
  if (text.empty()) return state.SkipWithError("large corpus missing");
  velnor::mcp::McpServer server({"s", "1", ""});
  server.setToolCallHandler([&text](const std::string&, const Json&) { return velnor::mcp::ToolResult{text, false}; });
  const std::string request = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_text"}})";
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto line = server.handleLine(request);
    bytes = line->size();
    benchmark::DoNotOptimize(line->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReplyLineFramed)->Unit(benchmark::kMillisecond);

// The same line as the JSON library dumps it: the result object with the
// text, dumped, then framed (what the protocol layer did before).
void BM_ReplyLineLibraryDump(benchmark::State& state) {
  const std::string& text = largeText();
  if (text.empty()) return state.SkipWithError("large corpus missing");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string copy = text;  // the handler's reply, moved into the value
    Json result = Json::object();
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = std::move(copy);
    result["content"] = Json::array({std::move(item)});
    const std::string line = velnor::mcp::resultLine("7", velnor::mcp::toWire(result));
    bytes = line.size();
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReplyLineLibraryDump)->Unit(benchmark::kMillisecond);

}  // namespace
