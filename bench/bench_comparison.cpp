// compare_documents on two open copies of the 1000-page document, the second
// with 20 paragraphs rewritten, spread over the body. Each call is timed on
// its own; "median_ms" is the median call, "faults" the median count of
// pages a call touched for the first time and "peak_rss_mb" the process's
// peak resident memory after the calls. The corpus file is only copied:
// the sessions and their checkpoints live in a scratch folder.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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
  std::nth_element(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2), calls.end());
  state.counters["median_ms"] = calls[calls.size() / 2];
  std::nth_element(faults.begin(), faults.begin() + static_cast<std::ptrdiff_t>(faults.size() / 2), faults.end());
  state.counters["faults"] = faults[faults.size() / 2];
  state.counters["paragraphs"] = static_cast<double>(copies.paragraphs);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Two in-memory sessions of 30,000 paragraphs of which 20 were rewritten:
// the whole tool (snapshots, alignment, entries, report). "call_ms" is the
// median tool call; "align_ms" times the alignment and the entries alone,
// made after each call.
void BM_CompareThirtyThousand(benchmark::State& state) {
  tessaro::WordDocument older;
  for (int k = 0; k < 30000; ++k) {
    older.appendParagraph(tessaro::Paragraph("Paragraph number " + std::to_string(k) +
                                             " says a little about the market, the model and the data."));
  }
  tessaro::WordDocument newer = older;
  for (int k = 0; k < kChanges; ++k) newer.updateParagraph(k * 1499 + 11, "Rewritten paragraph");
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
  std::nth_element(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2), calls.end());
  state.counters["call_ms"] = calls[calls.size() / 2];
}

void BM_CompareText(benchmark::State& state) { compare(state, "text"); }
void BM_CompareFormatting(benchmark::State& state) { compare(state, "formatting"); }

BENCHMARK(BM_CompareThirtyThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareText)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareFormatting)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
