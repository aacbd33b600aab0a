// The read-back, formatted search, word count and paragraph decoration tools
// on the open 1000-page document. Each call is timed on its own;
// "median_ms" is the median call. The decoration edits run with the default
// checkpoint interval, so each edit after the first also writes a
// checkpoint of the state before it. "cpu_ms" is the median processor time of
// the whole process during a call (every thread, checkpoints included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::bench::processCpuMs;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::PrivateCopy;

// A copy of the document in a folder of its own, open as "d" with the
// default checkpoint interval; removed at the end.
class OpenCopy {
  // Before the server, so that it outlives the session working in it.
  PrivateCopy copy_{largeDocument(), "readback"};

 public:
  explicit OpenCopy(benchmark::State& state) {
    if (!copy_) {
      state.SkipWithError("no large-1000.docx");
      return;
    }
    const auto result = server.handleToolCall("open_document", {{"path", copy_.file().string()}, {"doc_id", "d"}});
    if (result.isError) state.SkipWithError(result.text.c_str());
    opened_ = !result.isError;
  }
  ~OpenCopy() {
    if (opened_) server.handleToolCall("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  }
  OpenCopy(const OpenCopy&) = delete;
  OpenCopy& operator=(const OpenCopy&) = delete;

  bool opened() const { return opened_; }
  WordMCPServer server;

 private:
  bool opened_ = false;
};

// Arguments of one tool call; "doc_id" is added. The paragraph index, where
// the tool takes one, moves along with the iteration so that edits do not
// land on one paragraph only.
void timeTool(benchmark::State& state, const char* tool, Json args, bool indexed) {
  OpenCopy open(state);
  if (!open.opened()) return;
  args["doc_id"] = "d";
  std::vector<double> calls;
  std::vector<double> cpu;  // process processor time of each call
  std::int64_t i = 0;
  for (auto _ : state) {
    if (indexed) args["paragraph_index"] = (i * 37) % 500;
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const auto result = open.server.handleToolCall(tool, args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.isError) return state.SkipWithError(result.text.c_str());
    state.SetIterationTime(seconds);
    calls.push_back(seconds * 1000);
    cpu.push_back(processCpuMs() - cpuStart);
    ++i;
  }
  if (!calls.empty()) {
    state.counters["median_ms"] = velnor::bench::median(calls);
    state.counters["cpu_ms"] = velnor::bench::median(cpu);
  }
}

#define VELNOR_TOOL_BENCH(NAME, TOOL, ARGS, INDEXED)                                             \
  void BM_##NAME(benchmark::State& state) { timeTool(state, TOOL, Json::parse(ARGS), INDEXED); } \
  BENCHMARK(BM_##NAME)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond)

VELNOR_TOOL_BENCH(GetParagraphRuns, "get_paragraph_runs", "{}", true);
VELNOR_TOOL_BENCH(GetTextWithFormattingOne, "get_text_with_formatting", "{}", true);
VELNOR_TOOL_BENCH(GetTextWithFormattingAll, "get_text_with_formatting", "{}", false);
VELNOR_TOOL_BENCH(ListAllFormattedText, "list_all_formatted_text", R"({"format_type":"bold"})", false);
VELNOR_TOOL_BENCH(SearchByFormatting, "search_by_formatting", R"({"bold":true})", false);
VELNOR_TOOL_BENCH(SearchTextWithFormatting, "search_text_with_formatting", R"({"query":"the"})", false);
VELNOR_TOOL_BENCH(WordCountSummary, "get_word_count_by_section", "{}", false);
VELNOR_TOOL_BENCH(WordCountBySection, "get_word_count_by_section",
                  R"({"section_markers":["Introduction","Chapter","References"],"exclude_sections":["References"]})",
                  false);
VELNOR_TOOL_BENCH(SetParagraphBorder, "set_paragraph_border", "{}", true);
VELNOR_TOOL_BENCH(SetParagraphShading, "set_paragraph_shading", R"({"fill":"FFFF00","pattern":"solid"})", true);
VELNOR_TOOL_BENCH(SetCharacterSpacing, "set_character_spacing", R"({"spacing":40,"kern":24})", true);
VELNOR_TOOL_BENCH(SetTextEffect, "set_text_effect", R"({"effect":"shimmer"})", true);

}  // namespace
