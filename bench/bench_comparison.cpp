// compare_documents on two open copies of the 1000-page document, the second
// with 20 paragraphs rewritten, spread over the body. Each call is timed on
// its own; "median_ms" is the median call, "faults" the median count of
// pages a call touched for the first time and "peak_rss_mb" the process's
// peak resident memory after the calls. The corpus file is only copied:
// the sessions and their checkpoints live in a scratch folder.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/WordMCPServer.h"
#include "tessaro/operations/DocumentComparison.h"

#include "BenchSupport.h"

namespace {

using velnor::bench::largeDocument;
using velnor::bench::PrivateCopy;
using velnor::server::Json;
using velnor::server::WordMCPServer;

constexpr int kChanges = 20;

// The CPU time of the calling thread so far, in ms.
double threadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct ComparedCopies {
  // Each in a folder of its own, and before the server, so that the folders
  // are removed after the server has finished its checkpoints there.
  PrivateCopy a{largeDocument(), "compare"};
  PrivateCopy b{largeDocument(), "compare"};
  WordMCPServer server;
  std::int64_t paragraphs = 0;
  bool ready = false;

  explicit ComparedCopies(benchmark::State& state) {
    if (!a || !b) {
      state.SkipWithError(("cannot copy " + largeDocument().string()).c_str());
      return;
    }
    for (const auto& [id, copy] : {std::pair{"a", &a}, std::pair{"b", &b}}) {
      const auto opened = server.handleToolCall("open_document", {{"path", copy->file().string()}, {"doc_id", id}});
      if (opened.isError) {
        state.SkipWithError(opened.text.c_str());
        return;
      }
    }
    paragraphs = static_cast<std::int64_t>(server.sessions().find("a")->document.getParagraphs().size());
    for (int k = 0; k < kChanges; ++k) {
      const std::int64_t index = (paragraphs * k) / kChanges + 3;
      server.handleToolCall("update_paragraph", {{"doc_id", "b"}, {"index", index}, {"text", "Rewritten paragraph"}});
    }
    ready = true;
  }
};

void compare(benchmark::State& state, const char* mode) {
  ComparedCopies copies(state);
  if (!copies.ready) return;
  const Json args = {{"doc_id_a", "a"}, {"doc_id_b", "b"}, {"mode", mode}};
  std::vector<double> calls;
  std::vector<double> faults;
  const auto faultsSoFar = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
  };
  for (auto _ : state) {
    const double faultsBefore = faultsSoFar();
    const auto start = std::chrono::steady_clock::now();
    const auto result = copies.server.handleToolCall("compare_documents", args);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    faults.push_back(faultsSoFar() - faultsBefore);
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError || result.text.find("--- Differences ---") == std::string::npos) {
      state.SkipWithError(result.text.substr(0, 300).c_str());
      break;
    }
  }
  if (calls.empty()) return;
  state.counters["median_ms"] = velnor::bench::median(calls);
  state.counters["faults"] = velnor::bench::median(faults);
  state.counters["paragraphs"] = static_cast<double>(copies.paragraphs);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Two in-memory sessions of 30,000 paragraphs of which 20 were rewritten:
// the whole tool (snapshots, alignment, entries, report). "call_ms" is the
// median tool call; "align_ms" times the alignment and the entries alone,
// made after each call.
std::pair<tessaro::WordDocument, tessaro::WordDocument> thirtyThousand() {
  tessaro::WordDocument older;
  for (int k = 0; k < 30000; ++k) {
    older.appendParagraph(tessaro::Paragraph("Paragraph number " + std::to_string(k) +
                                             " says a little about the market, the model and the data."));
  }
  tessaro::WordDocument newer = older;
  for (int k = 0; k < kChanges; ++k) newer.updateParagraph(k * 1499 + 11, "Rewritten paragraph");
  return {std::move(older), std::move(newer)};
}

void BM_CompareThirtyThousand(benchmark::State& state) {
  const auto [older, newer] = thirtyThousand();
  const auto a = tessaro::snapshotParagraphs(older, false);
  const auto b = tessaro::snapshotParagraphs(newer, false);
  WordMCPServer server;
  for (auto& [id, document] : {std::pair{"a", older}, std::pair{"b", newer}}) {
    velnor::server::Session session;
    session.document = document;
    server.sessions().insert(id, std::move(session));
  }
  const Json args = {{"doc_id_a", "a"}, {"doc_id_b", "b"}};
  double alignMs = 0;
  std::vector<double> calls;
  for (auto _ : state) {
    const auto callStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(server.handleToolCall("compare_documents", args).text.data());
    calls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - callStart).count());
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tessaro::buildDiffEntries(a, b, tessaro::alignParagraphs(a, b), "text").data());
    alignMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["align_ms"] = alignMs / static_cast<double>(state.iterations());
  state.counters["call_ms"] = velnor::bench::median(calls);
}

// Where a call's time goes on the two sessions of the 1000-page document,
// step by step as the tool takes them: the snapshots of both, the alignment,
// the report along it and freeing the snapshots. Counters are the median of
// each step in ms; "_cpu" the calling thread's CPU time of the step.
void timeSteps(benchmark::State& state, const tessaro::WordDocument& documentA, const tessaro::WordDocument& documentB,
               bool withMarkup) {
  std::map<std::string, std::vector<double>> steps;
  auto clock = std::chrono::steady_clock::now();
  double cpu = threadCpuMs();
  const auto lap = [&](const std::string& step) {
    const auto now = std::chrono::steady_clock::now();
    const double cpuNow = threadCpuMs();
    steps[step + "_ms"].push_back(std::chrono::duration<double, std::milli>(now - clock).count());
    steps[step + "_cpu"].push_back(cpuNow - cpu);
    clock = now;
    cpu = cpuNow;
  };
  for (auto _ : state) {
    clock = std::chrono::steady_clock::now();
    cpu = threadCpuMs();
    const auto start = clock;
    auto pair = std::make_unique<tessaro::SnapshotPair>(tessaro::snapshotParagraphs(documentA, documentB, withMarkup));
    lap("snapshot");
    const auto alignment = tessaro::alignParagraphs(pair->a, pair->b);
    lap("align");
    tessaro::ComparisonReportOptions options;
    options.mode = withMarkup ? "formatting" : "text";
    const auto report =
        tessaro::formatComparison("a", "b", pair->infoA, pair->infoB, pair->a, pair->b, alignment, options);
    benchmark::DoNotOptimize(report.data());
    lap("report");
    pair.reset();
    lap("free");
    state.SetIterationTime(std::chrono::duration<double>(clock - start).count());
  }
  for (auto& [step, times] : steps) {
    state.counters[step] = velnor::bench::median(times);
  }
}

void compareSplit(benchmark::State& state, bool withMarkup) {
  ComparedCopies copies(state);
  if (!copies.ready) return;
  timeSteps(state, copies.server.sessions().find("a")->document, copies.server.sessions().find("b")->document,
            withMarkup);
}

// The first call on two sessions just opened, before their paragraphs keep
// what a comparison takes of them: the sessions are opened afresh for each
// call (not timed).
void BM_CompareTextFirstCall(benchmark::State& state) {
  std::vector<double> calls;
  for (auto _ : state) {
    ComparedCopies copies(state);
    if (!copies.ready) return;
    const auto start = std::chrono::steady_clock::now();
    const auto result = copies.server.handleToolCall("compare_documents", {{"doc_id_a", "a"}, {"doc_id_b", "b"}});
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError) {
      state.SkipWithError(result.text.substr(0, 300).c_str());
      break;
    }
  }
  if (calls.empty()) return;
  state.counters["median_ms"] = velnor::bench::median(calls);
}

void BM_CompareText(benchmark::State& state) { compare(state, "text"); }
void BM_CompareThirtyThousandSplit(benchmark::State& state) {
  const auto [older, newer] = thirtyThousand();
  timeSteps(state, older, newer, false);
}
void BM_CompareTextSplit(benchmark::State& state) { compareSplit(state, false); }
void BM_CompareFormattingSplit(benchmark::State& state) { compareSplit(state, true); }
void BM_CompareFormatting(benchmark::State& state) { compare(state, "formatting"); }

BENCHMARK(BM_CompareThirtyThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareText)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareFormatting)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareTextFirstCall)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareThirtyThousandSplit)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareTextSplit)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareFormattingSplit)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
