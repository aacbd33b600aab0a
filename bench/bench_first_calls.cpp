// The first call of a session on the 1000-page document just opened: what a
// tool works out once and keeps (searchable texts, counts, listings) is made
// by this call. The argument is the pause in milliseconds between the open
// and the call: with none, the open's background work (the main part
// deflated in pieces) still runs beside it. "median_ms" is the median call,
// "open_ms" the median open beside it. Edits run with the session's default
// checkpoint; each session is closed unsaved.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

using velnor::bench::largeDocument;
using velnor::bench::median;
using velnor::bench::PrivateCopy;
using velnor::server::Json;
using velnor::server::WordMCPServer;

// Each iteration opens a fresh session under the id "f", waits, times one call and closes the
// session again, so every sample is a first call and not a repeat on a warm session. The server
// itself lives through all the iterations.
void firstCall(benchmark::State& state, const char* tool, const char* more) {
  const PrivateCopy copy(largeDocument(), "first-calls");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  // `more` must be the text of a JSON object, because "doc_id" is added to it as a member; a tool
  // with no arguments of its own passes "{}".
  Json args = Json::parse(more);
  args["doc_id"] = "f";
  std::vector<double> calls;
  std::vector<double> opens;
  for (auto _ : state) {
    const auto opening = std::chrono::steady_clock::now();
    const auto opened = server.handleToolCall("open_document", {{"path", copy.file().string()}, {"doc_id", "f"}});
    if (opened.isError) return state.SkipWithError(opened.text.c_str());
    opens.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count());
    // The pause lies after the open's clock has been read and before the call's clock starts, so
    // it counts in neither median. range(0) is the 0 or 300 given by the macro below.
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall(tool, args);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // With manual time only this value reaches the benchmark's own figure; the open, the pause and
    // the close stay out of it. It is in seconds, while the counters take milliseconds: 0.0125 s
    // is stored as 12.5.
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    // The close comes before the error check, so a failed call does not leave "f" open. Discarding
    // the changes lets the next iteration open the same file content even after an editing tool.
    server.handleToolCall("close_document", {{"doc_id", "f"}, {"discard_changes", true}});
    if (result.isError) return state.SkipWithError(result.text.c_str());
  }
  state.counters["median_ms"] = median(calls);
  state.counters["open_ms"] = median(opens);
}

}  // namespace

// Registers one tool twice, with no pause and with 300 ms. The count is fixed at 12, since each
// iteration costs a whole open, and so each median rests on 12 sessions. `name` is pasted unquoted
// into the benchmark's name.
#define FIRST_CALL(name, tool, more)                                                   \
  BENCHMARK_CAPTURE(firstCall, name, tool, more)                                       \
      ->Arg(0)                                                                         \
      ->Arg(300)                                                                       \
      ->Iterations(12)                                                                 \
      ->UseManualTime()                                                                \
      ->Unit(benchmark::kMillisecond)

FIRST_CALL(search_text, "search_text", R"({"query":"Section"})");
// The batch mixes both forms of query: plain strings, and an object that carries its own case
// setting.
FIRST_CALL(search_text_batch, "search_text_batch", R"({"queries":["Chapter 7","zzz",{"query":"naïve","case_sensitive":true}]})");
FIRST_CALL(replace_text, "replace_text", R"({"find":"Section 500","replace":"Part 500"})");
FIRST_CALL(get_paragraphs, "get_paragraphs", "{}");
FIRST_CALL(get_document_info, "get_document_info", "{}");
FIRST_CALL(get_word_count_by_section, "get_word_count_by_section", "{}");
FIRST_CALL(get_revisions, "get_revisions", "{}");
FIRST_CALL(list_comments, "list_comments", "{}");
FIRST_CALL(get_tables, "get_tables", "{}");
FIRST_CALL(list_bookmarks, "list_bookmarks", "{}");
FIRST_CALL(format_text, "format_text", R"({"paragraph_index":4500,"bold":true})");
FIRST_CALL(insert_paragraph, "insert_paragraph", R"({"text":"A new paragraph.","index":4500})");
FIRST_CALL(search_by_formatting, "search_by_formatting", R"({"bold":true})");
FIRST_CALL(get_text_with_formatting, "get_text_with_formatting", "{}");
FIRST_CALL(list_all_formatted_text, "list_all_formatted_text", R"({"format_type":"bold"})");
FIRST_CALL(search_text_with_formatting, "search_text_with_formatting", R"({"query":"the"})");
FIRST_CALL(list_footnotes, "list_footnotes", "{}");
FIRST_CALL(list_hyperlinks, "list_hyperlinks", "{}");
FIRST_CALL(list_styles, "list_styles", "{}");
FIRST_CALL(get_all_sections, "get_all_sections", "{}");
FIRST_CALL(list_images, "list_images", "{}");
FIRST_CALL(list_headers, "list_headers", "{}");
FIRST_CALL(insert_text, "insert_text", R"({"paragraph_index":4500,"text":" more","position":"end"})");
FIRST_CALL(insert_table, "insert_table", R"({"rows":3,"cols":3,"index":4500})");
FIRST_CALL(insert_comment, "insert_comment", R"({"paragraph_index":4500,"text":"A note","author":"A"})");
FIRST_CALL(insert_footnote, "insert_footnote", R"({"paragraph_index":4500,"text":"A footnote"})");
