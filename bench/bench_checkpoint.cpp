// What an edit costs with the default checkpoint (a checkpoint of the state
// before the edit, written before every edit after the first) on the
// 1000-page document, next to the same edit without checkpoints. Each
// insert_paragraph call is timed on its own; "median_ms" is the median call.
// The last variant also reads the checkpoint's state after every edit, which
// waits for the checkpoint to be on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::PrivateCopy;

// Arguments: the checkpoint interval (0: none), and 1 to ask for the session
// state (which looks at the checkpoint file) after every edit.
void BM_EditWithCheckpoint(benchmark::State& state) {
  const PrivateCopy copy(largeDocument(), "checkpoint");
  if (!copy) return state.SkipWithError("no large-1000.docx");

  WordMCPServer server;
  server.handleToolCall("open_document",
                        {{"path", copy.file().string()}, {"doc_id", "d"}, {"autosave_every", state.range(0)}});
  const bool lookAtState = state.range(1) != 0;
  std::vector<double> calls;
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall(
        "insert_paragraph", {{"doc_id", "d"}, {"text", "Paragraph " + std::to_string(i)}, {"index", i % 50}});
    if (lookAtState) server.handleToolCall("get_session_state", {{"doc_id", "d"}});
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError) {
      state.SkipWithError(result.text.c_str());
      break;
    }
    ++i;
  }
  server.handleToolCall("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  if (!calls.empty()) {
    std::nth_element(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2), calls.end());
    state.counters["median_ms"] = calls[calls.size() / 2];
  }
}
BENCHMARK(BM_EditWithCheckpoint)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
