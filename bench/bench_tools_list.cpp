// How long the server takes to answer tools/list, how big the answer is, and
// what building the catalogue costs at start-up.
#include <benchmark/benchmark.h>

#include "server/Catalogue.h"
#include "server/WordMCPServer.h"

namespace {

using velnor::server::WordMCPServer;

void BM_ToolsListAnswer(benchmark::State& state) {
  WordMCPServer server;
  const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})";
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto reply = server.protocol().handleLine(request);
    bytes = reply->size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ToolsListAnswer);

void BM_CatalogueBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velnor::server::buildToolCatalogue());
}
BENCHMARK(BM_CatalogueBuild)->Unit(benchmark::kMillisecond);

void BM_ServerStartUp(benchmark::State& state) {
  for (auto _ : state) {
    WordMCPServer server;
    benchmark::DoNotOptimize(server.allTools().size());
  }
}
BENCHMARK(BM_ServerStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
