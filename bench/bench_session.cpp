// A Session Mode round on the largest corpus documents: open, 100 paragraph
// inserts, save. Each tool call is timed on its own, so the numbers read as
// time per call. Files are copied to a scratch folder first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::corpusDir;
using velnor::bench::Scratch;

// The n largest .docx files of the corpus.
std::vector<fs::path> largestCorpusFiles(std::size_t n) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(corpusDir() / "public", ec)) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  if (files.size() > n) files.resize(n);
  return files;
}

// False (and the benchmark marked failed) when the tool answered an error.
bool call(WordMCPServer& server, const std::string& tool, const Json& args, benchmark::State& state) {
  auto result = server.handleToolCall(tool, args);
  if (result.isError) state.SkipWithError((tool + ": " + result.text).c_str());
  return !result.isError;
}

void BM_OpenDocument(benchmark::State& state) {
  const auto files = largestCorpusFiles(3);
  if (static_cast<std::size_t>(state.range(0)) >= files.size()) return state.SkipWithError("no corpus");
  const Scratch scratch("session");
  const auto copied = scratch.copyOf(files[static_cast<std::size_t>(state.range(0))]);
  if (!copied) return state.SkipWithError("could not copy the corpus file");
  const fs::path copy = *copied;
  WordMCPServer server;
  for (auto _ : state) {
    if (!call(server, "open_document", {{"path", copy.string()}, {"doc_id", "b"}}, state)) break;
    state.PauseTiming();
    call(server, "close_document", {{"doc_id", "b"}}, state);
    state.ResumeTiming();
  }
  state.SetLabel(copy.filename().string());
}
BENCHMARK(BM_OpenDocument)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One insert_paragraph call (each iteration appends to the same session,
// which holds at most ~100 more paragraphs per run of 100 iterations).
void BM_InsertParagraph(benchmark::State& state) {
  const auto files = largestCorpusFiles(3);
  if (static_cast<std::size_t>(state.range(0)) >= files.size()) return state.SkipWithError("no corpus");
  const Scratch scratch("session");
  const auto copied = scratch.copyOf(files[static_cast<std::size_t>(state.range(0))]);
  if (!copied) return state.SkipWithError("could not copy the corpus file");
  const fs::path copy = *copied;
  WordMCPServer server;
  // No checkpoints: the default interval of 1 writes the whole package
  // before every edit after the first, which BM_SessionRound/…/1 measures.
  call(server, "open_document", {{"path", copy.string()}, {"doc_id", "b"}, {"autosave_every", 0}}, state);
  std::int64_t i = 0;
  for (auto _ : state) {
    if (!call(server, "insert_paragraph", {{"doc_id", "b"}, {"text", "Paragraph " + std::to_string(i)}, {"index", i}},
              state)) {
      break;
    }
    ++i;
  }
  state.SetLabel(copy.filename().string());
}
BENCHMARK(BM_InsertParagraph)->DenseRange(0, 2)->Iterations(100)->Unit(benchmark::kMicrosecond);

// The whole round: open, 100 inserts, save; the time is for the round, and
// the counter gives the time per tool call.
void BM_SessionRound(benchmark::State& state) {
  const auto files = largestCorpusFiles(3);
  if (static_cast<std::size_t>(state.range(0)) >= files.size()) return state.SkipWithError("no corpus");
  const Scratch scratch("session");
  const fs::path source = files[static_cast<std::size_t>(state.range(0))];
  const fs::path copy = scratch.dir() / source.filename();
  WordMCPServer server;
  for (auto _ : state) {
    state.PauseTiming();
    scratch.copyOf(source);
    state.ResumeTiming();
    Json open = {{"path", copy.string()}, {"doc_id", "b"}};
    if (state.range(1) == 0) open["autosave_every"] = 0;
    bool ok = call(server, "open_document", open, state);
    for (int i = 0; ok && i < 100; ++i) {
      ok = call(server, "insert_paragraph", {{"doc_id", "b"}, {"text", "Paragraph " + std::to_string(i)}, {"index", i}},
                state);
    }
    if (!ok || !call(server, "save_document", {{"doc_id", "b"}}, state)) break;
    state.PauseTiming();
    server.handleToolCall("close_document", {{"doc_id", "b"}, {"discard_changes", true}});
    state.ResumeTiming();
  }
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * 102,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(source.filename().string());
}
// Second argument: 0 without checkpoints, 1 with the default interval.
BENCHMARK(BM_SessionRound)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
