// Read-only tool calls on an open session: they read the session's document
// in place, so their time is the tool's own work and does not grow with a
// copy of the document (get_text and get_document_text read the file). The document is the 1000-page one of the large corpus.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::openLarge;
using velnor::bench::PrivateCopy;

// The arguments besides "doc_id", given the copy.
Json noMore(const PrivateCopy&) { return Json::object(); }

void readTool(benchmark::State& state, const char* tool, Json (*more)(const PrivateCopy&) = noMore) {
  // Read tools edit nothing, but the session still works on a copy of
  // large-<pages>.docx in a folder of its own.
  const PrivateCopy copy(largeDocument("large-" + std::to_string(state.range(0)) + ".docx"), "read-tools");
  WordMCPServer server;
  if (!openLarge(server, copy, state)) return;
  Json args = more(copy);
  args["doc_id"] = "b";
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

// The text of the file (Direct Mode: read afresh, the session aside) and
// the session's text written to a file.
void BM_GetText(benchmark::State& state) {
  readTool(state, "get_text", [](const PrivateCopy& copy) { return Json{{"source_path", copy.file().string()}}; });
}
void BM_GetDocumentText(benchmark::State& state) {
  readTool(state, "get_document_text",
           [](const PrivateCopy& copy) { return Json{{"source_path", copy.file().string()}}; });
}
void BM_ExportText(benchmark::State& state) {
  readTool(state, "export_text", [](const PrivateCopy& copy) { return Json{{"path", (copy.dir() / "text.txt").string()}}; });
}

BENCHMARK(BM_GetText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDocumentText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDocumentInfo)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetParagraphs)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpenDocuments)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
