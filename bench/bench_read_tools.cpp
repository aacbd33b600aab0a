// Read-only tool calls on an open session: they read the session's document
// in place, so their time is the tool's own work and does not grow with a
// copy of the document. The document is the 1000-page one of the large corpus.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "server/WordMCPServer.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;

// The shared corpus lies beside the checkout: found by walking up from the
// program, since the source path the compiler records may be relative.
fs::path largeCorpus() {
  std::error_code ec;
  for (fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "shared/corpus/large", ec)) return dir / "shared/corpus/large";
    if (dir == dir.parent_path()) break;
  }
  return "shared/corpus/large";
}

// A server with large-<pages>.docx open as "b"; false when it could not be opened.
bool openLarge(WordMCPServer& server, std::int64_t pages, benchmark::State& state) {
  const fs::path file = largeCorpus() / ("large-" + std::to_string(pages) + ".docx");
  auto result = server.handleToolCall("open_document", {{"path", file.string()}, {"doc_id", "b"}});
  if (result.isError) state.SkipWithError(result.text.c_str());
  return !result.isError;
}

void readTool(benchmark::State& state, const char* tool) {
  WordMCPServer server;
  if (!openLarge(server, state.range(0), state)) return;
  const Json args = {{"doc_id", "b"}};
  for (auto _ : state) {
    auto result = server.handleToolCall(tool, args);
    if (result.isError) return state.SkipWithError(result.text.c_str());
    benchmark::DoNotOptimize(result.text.data());
  }
}

void BM_GetDocumentInfo(benchmark::State& state) { readTool(state, "get_document_info"); }
void BM_GetParagraphs(benchmark::State& state) { readTool(state, "get_paragraphs"); }
// What a call costs around the tool: dispatch, argument reading, reply.
void BM_ListOpenDocuments(benchmark::State& state) { readTool(state, "list_open_documents"); }

BENCHMARK(BM_GetDocumentInfo)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetParagraphs)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpenDocuments)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
