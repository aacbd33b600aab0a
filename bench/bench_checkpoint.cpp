// What an edit costs with the default checkpoint (a checkpoint of the state
// before the edit, written before every edit after the first) on the
// 1000-page document, next to the same edit without checkpoints. Each
// insert_paragraph call is timed on its own; "median_ms" is the median call.
// The last variant also reads the checkpoint's state after every edit, which
// waits for the checkpoint to be on disk.
//
// BM_FirstCheckpoint/<pause ms>/<edit> opens the document afresh in every
// iteration, edits one paragraph, lets the client think for the pause, and
// times the next edit until its checkpoint (the first one of the session, the
// state after the first edit) is on disk; edit 1 times the same after one
// more edit, as a later checkpoint. cpu_ms is the server's processor time in
// that window (all threads), faults the fresh pages it filled there, and
// quiet_cpu_ms what it spent during the pause.
// BM_PreparePieces/<from the file> times the preparation a session makes of
// its main part after an open (IncrementalDeflate::preparePieces): 0 deflates
// the whole part, 1 makes the pieces from the file's own deflate stream, 2
// offers the stream of a file that compressed less (passed over);
// cpu_ms is the processor time of all threads.
// A pause of a second or more lets the server give its free memory back
// (FreedMemory), so the checkpoint after it fills fresh pages; one of more
// than five seconds also lets the main part's kept text go, so the
// checkpoint after it deflates the pieces around its edit from the layout,
// without that text.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/WordMCPServer.h"
#include "tessaro/zip/DeflatePieces.h"
#include "tessaro/zip/PackageArchive.h"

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
  if (!calls.empty()) state.counters["median_ms"] = velnor::bench::median(calls);
}
BENCHMARK(BM_EditWithCheckpoint)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Minor page faults of the process so far: fresh pages filled.
double pageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

double processorMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_FirstCheckpoint(benchmark::State& state) {
  const PrivateCopy copy(largeDocument(), "first-checkpoint");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  const auto pause = std::chrono::milliseconds(state.range(0));
  const std::int64_t laterEdits = state.range(1);
  auto edit = [](std::int64_t i) {
    return Json{{"doc_id", "f"}, {"index", (i * 37) % 1000}, {"text", "Edited paragraph " + std::to_string(i)}};
  };
  std::vector<double> wall;
  std::vector<double> processor;
  std::vector<double> quiet;
  std::vector<double> faults;
  std::int64_t i = 0;
  for (auto _ : state) {
    WordMCPServer server;
    auto fail = [&](const char* tool, const auto& result) {
      if (result.isError) state.SkipWithError((std::string(tool) + ": " + result.text).c_str());
      return result.isError;
    };
    if (fail("open_document", server.handleToolCall("open_document", {{"path", copy.file().string()},
                                                                      {"doc_id", "f"},
                                                                      {"autosave_every", 1}}))) {
      break;
    }
    bool failed = false;
    for (std::int64_t k = 0; k <= laterEdits && !failed; ++k) {
      failed = fail("update_paragraph", server.handleToolCall("update_paragraph", edit(i++))) ||
               fail("get_session_state", server.handleToolCall("get_session_state", {{"doc_id", "f"}}));
    }
    const double quietStart = processorMilliseconds();
    std::this_thread::sleep_for(pause);
    quiet.push_back(processorMilliseconds() - quietStart);
    const double faultsStart = pageFaults();
    const double cpuStart = processorMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    failed = failed || fail("update_paragraph", server.handleToolCall("update_paragraph", edit(i++))) ||
             fail("get_session_state", server.handleToolCall("get_session_state", {{"doc_id", "f"}}));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    processor.push_back(processorMilliseconds() - cpuStart);
    faults.push_back(pageFaults() - faultsStart);
    state.SetIterationTime(elapsed.count());
    wall.push_back(elapsed.count() * 1000);
    server.handleToolCall("close_document", {{"doc_id", "f"}, {"discard_changes", true}});
    if (failed) break;
  }
  state.counters["median_ms"] = velnor::bench::median(wall);
  state.counters["cpu_ms"] = velnor::bench::median(processor);
  state.counters["quiet_cpu_ms"] = velnor::bench::median(quiet);
  state.counters["faults"] = velnor::bench::median(faults);
}
void BM_PreparePieces(benchmark::State& state) {
  // 2: a real file whose writer compressed less than we do, so that its
  // stream is weighed and passed over.
  const fs::path source = state.range(0) == 2 ? velnor::bench::corpusDir() / "public" / "poi__stress008.docx"
                                              : largeDocument();
  const PrivateCopy copy(source, "prepare-pieces");
  if (!copy) return state.SkipWithError("document missing");
  const tessaro::PackageArchive archive = tessaro::PackageArchive::readFile(copy.file().string());
  const std::string text = archive.read("word/document.xml").value_or("");
  const std::string stream = state.range(0) != 0 ? archive.deflatedData("word/document.xml").value_or("") : "";
  std::vector<double> wall;
  std::vector<double> processor;
  for (auto _ : state) {
    tessaro::IncrementalDeflate deflater;
    const std::atomic<bool> stop{false};
    std::string data = text;
    const double cpuStart = processorMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    const bool kept = deflater.preparePieces(std::move(data), stop, stream);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    processor.push_back(processorMilliseconds() - cpuStart);
    state.SetIterationTime(elapsed.count());
    wall.push_back(elapsed.count() * 1000);
    if (!kept) return state.SkipWithError("no pieces kept");
  }
  state.counters["median_ms"] = velnor::bench::median(wall);
  state.counters["cpu_ms"] = velnor::bench::median(processor);
}
BENCHMARK(BM_PreparePieces)->Arg(0)->Arg(1)->Arg(2)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstCheckpoint)
    ->Args({0, 0})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({1500, 0})
    ->Args({1500, 1})
    ->Args({6000, 0})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
