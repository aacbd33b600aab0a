// Field and caption tool calls on the 1000-page document, opened with the
// default checkpoint interval, so every edit after the first also writes a
// checkpoint of the state before it. Each call is timed on its own (to its
// reply, or with argument 1 until its checkpoint is on disk);
// "median_ms" is the median call. Calls a tool needs before it (a caption to
// delete) are made outside the timing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// One tool: the call to time, and an untimed call to make before it (none
// when null).
struct ToolCase {
  std::string tool;
  std::function<Json(std::int64_t)> args;
  std::function<std::pair<std::string, Json>(std::int64_t)> before = nullptr;
};

Json doc(Json more) {
  more["doc_id"] = "d";
  return more;
}

// Two captions near the start of the body exist for every case.
const std::vector<std::pair<std::string, Json>> kCommonSetup = {
    {"insert_caption", doc({{"label", "Figure"}, {"caption_text", "First"}, {"paragraph_index", 0}})},
    {"insert_caption", doc({{"label", "Table"}, {"caption_text", "Second"}, {"paragraph_index", 2}})},
};

Json atParagraph(std::int64_t i, Json more) {
  more["paragraph_index"] = 10 + i % 500;
  return doc(std::move(more));
}

std::vector<ToolCase> toolCases() {
  return {
      {"insert_if_field",
       [](std::int64_t i) {
         return atParagraph(i, {{"left_operand", "a"}, {"operator", "<"}, {"right_operand", "b"}, {"true_text", "t"},
                                {"false_text", "f"}});
       }},
      {"insert_calculation_field", [](std::int64_t i) { return atParagraph(i, {{"expression", "SUM(ABOVE)"}}); }},
      {"insert_date_field", [](std::int64_t i) { return atParagraph(i, {{"type", "TIME"}}); }},
      {"insert_page_field", [](std::int64_t i) { return atParagraph(i, {{"type", "NUMPAGES"}}); }},
      {"insert_merge_field", [](std::int64_t i) { return atParagraph(i, {{"field_name", "Name"}}); }},
      {"insert_sequence_field",
       [](std::int64_t i) { return atParagraph(i, {{"identifier", "Figure"}, {"format", "roman"}}); }},
      {"insert_toc", [](std::int64_t i) { return doc({{"index", i}, {"title", "Contents"}}); }},
      {"insert_text_field", [](std::int64_t i) { return atParagraph(i, {{"name", "t"}}); }},
      {"insert_checkbox", [](std::int64_t i) { return atParagraph(i, {{"name", "c"}, {"checked", true}}); }},
      {"insert_dropdown",
       [](std::int64_t i) { return atParagraph(i, {{"name", "d"}, {"options", {"x", "y"}}}); }},
      {"update_all_fields", [](std::int64_t) { return doc(Json::object()); }},
      {"insert_caption",
       [](std::int64_t i) { return doc({{"label", "Figure"}, {"caption_text", "c"}, {"paragraph_index", 5 + i}}); }},
      {"wrap_caption_seq",
       [](std::int64_t) { return doc({{"pattern", "Figure (\\d+)\\."}, {"sequence_name", "Figure"}}); }},
      {"list_captions", [](std::int64_t) { return doc(Json::object()); }},
      {"get_caption", [](std::int64_t i) { return doc({{"index", i % 2}}); }},
      {"update_caption", [](std::int64_t i) { return doc({{"index", i % 2}, {"new_caption_text", "n"}}); }},
      {"delete_caption", [](std::int64_t) { return doc({{"index", 0}}); },
       [](std::int64_t) {
         return std::pair<std::string, Json>("insert_caption",
                                             doc({{"label", "Figure"}, {"paragraph_index", 0}, {"position", "above"}}));
       }},
  };
}

// Argument 1: each call's time runs until its checkpoint is on disk (the
// session state is read, which waits for it).
void BM_FieldTool(benchmark::State& state) {
  const ToolCase c = toolCases().at(static_cast<std::size_t>(state.range(0)));
  const bool toDisk = state.range(1) != 0;
  state.SetLabel(c.tool + (toDisk ? " to disk" : ""));
  const PrivateCopy copy(largeDocument(), "field");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  const auto run = [&](const std::string& tool, const Json& args) {
    const auto result = server.handleToolCall(tool, args);
    if (result.isError) state.SkipWithError((tool + ": " + result.text).c_str());
    return !result.isError;
  };
  bool ok = run("open_document", {{"path", copy.file().string()}, {"doc_id", "d"}});
  for (const auto& [tool, args] : kCommonSetup) ok = ok && run(tool, args);
  std::int64_t i = 0;
  std::vector<double> calls;
  for (auto _ : state) {
    if (!ok) break;
    if (c.before) {
      const auto [tool, args] = c.before(i);
      ok = run(tool, args);
    }
    const Json args = c.args(i);
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall(c.tool, args);
    if (toDisk) server.handleToolCall("get_session_state", doc(Json::object()));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError) {
      state.SkipWithError((c.tool + ": " + result.text).c_str());
      break;
    }
    ++i;
  }
  server.handleToolCall("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  if (!calls.empty()) {
    state.counters["median_ms"] = velnor::bench::median(calls);
  }
}

BENCHMARK(BM_FieldTool)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 16, 1), {0, 1}})
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
