// Watermark, protection and layout property tools on an open session of the
// 1000-page document: each edit includes its default checkpoint (written in
// the background beside a private copy of the file, never beside the
// corpus). Saves compare a plain package with one encrypted for a password
// to open, whose key is derived once when the password is set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::openLarge;
using velnor::bench::PrivateCopy;

void tool(benchmark::State& state, const char* name, const char* arguments) {
  const PrivateCopy copy(largeDocument(), "protection");
  WordMCPServer server;
  if (!openLarge(server, copy, state)) return;
  Json args = Json::parse(arguments);
  args["doc_id"] = "b";
  for (auto _ : state) {
    auto result = server.handleToolCall(name, args);
    if (result.isError) return state.SkipWithError(result.text.c_str());
    benchmark::DoNotOptimize(result.text.data());
  }
}

#define TOOL_BENCH(Name, tool_name, args) \
  void BM_##Name(benchmark::State& state) { tool(state, tool_name, args); } \
  BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->UseRealTime()

TOOL_BENCH(InsertWatermark, "insert_watermark", R"({"text":"CONFIDENTIAL"})");
TOOL_BENCH(RemoveWatermark, "remove_watermark", "{}");
TOOL_BENCH(ProtectDocument, "protect_document", R"({"protection_type":"readOnly"})");
TOOL_BENCH(ProtectDocumentWithPassword, "protect_document", R"({"protection_type":"readOnly","password":"pw"})");
TOOL_BENCH(UnprotectDocument, "unprotect_document", "{}");
TOOL_BENCH(RestrictEditingRegion, "restrict_editing_region", R"({"start_paragraph":5,"end_paragraph":9})");
TOOL_BENCH(SetLineNumbers, "set_line_numbers", R"({"enable":true})");
TOOL_BENCH(SetPageBorders, "set_page_borders", R"({"style":"double"})");
TOOL_BENCH(SetTextDirectionOfParagraph, "set_text_direction", R"({"direction":"tbRl","paragraph_index":500})");
TOOL_BENCH(SetTextDirectionOfDocument, "set_text_direction", R"({"direction":"tbRl"})");
TOOL_BENCH(SetLanguageOfParagraph, "set_language", R"({"language":"de-DE","paragraph_index":500})");
TOOL_BENCH(SetLanguageOfDocument, "set_language", R"({"language":"de-DE","no_proofing":true})");
// The whole document's language changed on every call (alternating, so that
// no call finds it already set). Argument 1 opens with the default
// checkpoint, so each call after the first shares the processors with the
// checkpoint of a body whose every paragraph changed; 0 with none, the call
// alone.
void BM_SetLanguageOfDocumentAlternating(benchmark::State& state) {
  const PrivateCopy copy(largeDocument(), "protection");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  auto opened = server.handleToolCall(
      "open_document", {{"path", copy.file().string()}, {"doc_id", "b"}, {"autosave_every", state.range(0)}});
  if (opened.isError) return state.SkipWithError(opened.text.c_str());
  bool german = false;
  for (auto _ : state) {
    german = !german;
    auto result = server.handleToolCall(
        "set_language", {{"doc_id", "b"}, {"language", german ? "de-DE" : "fr-FR"}, {"no_proofing", german}});
    if (result.isError) return state.SkipWithError(result.text.c_str());
    benchmark::DoNotOptimize(result.text.data());
  }
}
BENCHMARK(BM_SetLanguageOfDocumentAlternating)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

TOOL_BENCH(InsertTabStop, "insert_tab_stop", R"({"paragraph_index":500,"position":720})");
TOOL_BENCH(ClearTabStops, "clear_tab_stops", R"({"paragraph_index":500})");
TOOL_BENCH(SetOutlineLevel, "set_outline_level", R"({"paragraph_index":500,"level":2})");
TOOL_BENCH(SetDocumentPassword, "set_document_password", R"({"password":"open sesame"})");

// A password set, then removed (timed).
void BM_RemoveDocumentPassword(benchmark::State& state) {
  const PrivateCopy copy(largeDocument(), "protection");
  WordMCPServer server;
  if (!openLarge(server, copy, state)) return;
  const Json set = {{"doc_id", "b"}, {"password", "open sesame"}};
  const Json remove = {{"doc_id", "b"}, {"current_password", "open sesame"}};
  for (auto _ : state) {
    state.PauseTiming();
    server.handleToolCall("set_document_password", set);
    state.ResumeTiming();
    auto result = server.handleToolCall("remove_document_password", remove);
    if (result.isError) return state.SkipWithError(result.text.c_str());
  }
}
BENCHMARK(BM_RemoveDocumentPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save of the open document after one edit, plain or encrypted.
void save(benchmark::State& state, bool encrypted) {
  const PrivateCopy copy(largeDocument(), "protection");
  WordMCPServer server;
  if (!openLarge(server, copy, state)) return;
  if (encrypted) server.handleToolCall("set_document_password", {{"doc_id", "b"}, {"password", "open sesame"}});
  const Json edit = {{"doc_id", "b"}, {"paragraph_index", 500}, {"level", 3}};
  const Json target = {{"doc_id", "b"}, {"path", (copy.dir() / "saved.docx").string()}};
  for (auto _ : state) {
    server.handleToolCall("set_outline_level", edit);
    auto result = server.handleToolCall("save_document", target);
    if (result.isError) return state.SkipWithError(result.text.c_str());
  }
}
void BM_SavePlain(benchmark::State& state) { save(state, false); }
void BM_SaveEncrypted(benchmark::State& state) { save(state, true); }
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
