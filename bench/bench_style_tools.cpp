// Style and list tool calls on the 1000-page document, opened with the
// default checkpoint interval, so every edit after the first also writes a
// checkpoint of the state before it. Each call is timed on its own;
// "median_ms" is the median call. Calls a tool needs before it (a style to
// delete, a list paragraph) are made outside the timing.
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

// The iteration and the list made for every case: its numId and definition.
struct Round {
  std::int64_t i = 0;
  // Both ids stay 0 until the setup has succeeded; BM_StyleTool then reads them from the numbering
  // list.
  std::int64_t numId = 0;
  std::int64_t abstractNumId = 0;
};

// One tool: the call to time, and an untimed call to make before it (none
// when null).
struct ToolCase {
  std::string tool;
  std::function<Json(const Round&)> args;
  // Gives the tool name and its arguments; the empty default tests false, which skips the extra
  // call.
  std::function<std::pair<std::string, Json>(const Round&)> before = nullptr;
};

// An array holding one object, the single level 0. Json::array keeps the outer braces from being
// read as anything but a list.
const Json kOneLevel = Json::array({{{"ilvl", 0}, {"num_format", "decimal"}, {"lvl_text", "%1."}}});

// Styles "BenchPara" and "BenchChar" and a bullet list (its paragraph at
// index 0) exist for every case.
const std::vector<std::pair<std::string, Json>> kCommonSetup = {
    {"create_style", {{"doc_id", "d"}, {"style_id", "BenchPara"}, {"name", "Bench Para"}}},
    {"create_style", {{"doc_id", "d"}, {"style_id", "BenchChar"}, {"name", "Bench Char"}, {"type", "character"}}},
    {"insert_bullet_list", {{"doc_id", "d"}, {"items", {"first item"}}, {"index", 0}}},
};

// A case's position here is the benchmark argument that selects it, so the range registered at the
// end has to cover the same positions.
std::vector<ToolCase> toolCases() {
  // Takes its argument by value and adds the session id. The lambdas below capture it by copy
  // because they outlive this function.
  const auto doc = [](Json more) {
    more["doc_id"] = "d";
    return more;
  };
  return {
      {"list_styles", [=](const Round&) { return doc(Json::object()); }},
      {"get_style_inheritance_chain",
       [=](const Round&) {
         return doc({{"style_id", "Heading1"}});
       }},
      {"create_style",
       [=](const Round& r) {
         // A new id each round, S0, S1 and so on, so a call never asks for a style an earlier
         // round made.
         return doc({{"style_id", "S" + std::to_string(r.i)}, {"name", "s"}, {"font_size", 12}, {"bold", true}});
       }},
      {"update_style",
       [=](const Round& r) {
         // Cycles the size through 10 to 14 (round 4 gives 14, round 5 gives 10), so consecutive
         // calls ask for different values.
         return doc({{"style_id", "BenchPara"}, {"font_size", 10 + r.i % 5}});
       }},
      {"delete_style",
       [=](const Round& r) {
         return doc({{"style_id", "Del" + std::to_string(r.i)}});
       },
       [=](const Round& r) {
         // Uses the same round number as the timed call, so in round 3 "Del3" is created here and
         // then deleted.
         return std::pair<std::string, Json>("create_style",
                                             doc({{"style_id", "Del" + std::to_string(r.i)}, {"name", "x"}}));
       }},
      {"link_styles",
       [=](const Round&) {
         return doc({{"paragraph_style_id", "BenchPara"}, {"character_style_id", "BenchChar"}});
       }},
      {"set_latent_styles",
       [=](const Round& r) {
         return doc({{"latent_styles", Json::array({{{"name", "Quote"}, {"ui_priority", r.i}}})}});
       }},
      {"add_style_name_alias",
       [=](const Round& r) {
         return doc({{"style_id", "BenchPara"}, {"lang", "de-DE"}, {"name", "N" + std::to_string(r.i)}});
       }},
      {"insert_bullet_list",
       [=](const Round&) {
         return doc({{"items", {"a", "b", "c"}}, {"index", 10}});
       }},
      {"insert_numbered_list",
       [=](const Round&) {
         return doc({{"items", {"a", "b", "c"}}, {"index", 10}});
       }},
      {"set_list_level",
       [=](const Round& r) {
         // Paragraph 0 is the bullet item from the setup; the level runs from 0 to 8 and starts
         // over at round 9.
         return doc({{"paragraph_index", 0}, {"level", r.i % 9}});
       }},
      {"list_numbering_definitions", [=](const Round&) { return doc(Json::object()); }},
      {"get_numbering_definition",
       [=](const Round& r) {
         return doc({{"num_id", r.numId}});
       }},
      {"create_numbering_definition",
       [=](const Round&) {
         return doc({{"levels", kOneLevel}});
       }},
      {"override_numbering_level",
       [=](const Round& r) {
         return doc({{"num_id", r.numId}, {"ilvl", r.i % 9}, {"start_value", r.i}});
       }},
      {"assign_numbering_to_paragraph",
       [=](const Round& r) {
         // Starts at 1 to leave the setup's list paragraph alone, and moves to another paragraph
         // each round: 30 rounds touch 1 to 30.
         return doc({{"paragraph_index", 1 + r.i % 500}, {"num_id", r.numId}, {"level", 1}});
       }},
      {"continue_list",
       [=](const Round& r) {
         return doc({{"paragraph_index", 1 + r.i % 500}, {"previous_list_num_id", r.numId}});
       }},
      {"start_new_list",
       [=](const Round& r) {
         return doc({{"paragraph_index", 1 + r.i % 500}, {"abstract_num_id", r.abstractNumId}});
       }},
      {"gc_orphan_numbering", [=](const Round&) { return doc(Json::object()); },
       [=](const Round&) {
         // Adds a definition without assigning it to a paragraph, so each timed collection has a
         // fresh orphan to find.
         return std::pair<std::string, Json>("create_numbering_definition", doc({{"levels", kOneLevel}}));
       }},
  };
}

void BM_StyleTool(benchmark::State& state) {
  const ToolCase c = toolCases().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.tool);
  // Declared before the server so that it is destroyed after it, while the server no longer uses
  // the file.
  const PrivateCopy copy(largeDocument(), "style");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  // For the untimed calls: an error marks the benchmark as failed and returns false.
  const auto run = [&](const std::string& tool, const Json& args) {
    const auto result = server.handleToolCall(tool, args);
    if (result.isError) state.SkipWithError((tool + ": " + result.text).c_str());
    return !result.isError;
  };
  bool ok = run("open_document", {{"path", copy.file().string()}, {"doc_id", "d"}});
  // Stops calling at the first failure, since later steps and the timed calls count on the earlier
  // ones.
  for (const auto& [tool, args] : kCommonSetup) ok = ok && run(tool, args);
  Round round;
  if (ok) {
    // The last definition listed is taken as that of the setup's bullet list, the last setup step.
    const Json lists = Json::parse(server.handleToolCall("list_numbering_definitions", {{"doc_id", "d"}}).text);
    round.numId = lists.back()["num_id"].get<std::int64_t>();
    round.abstractNumId = lists.back()["abstract_num_id"].get<std::int64_t>();
  }
  std::vector<double> calls;
  for (auto _ : state) {
    if (!ok) break;
    if (c.before) {
      const auto [tool, args] = c.before(round);
      ok = run(tool, args);
    }
    // Built before the clock starts, so that making the JSON isn't counted.
    const Json args = c.args(round);
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall(c.tool, args);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The registration uses manual time, so each iteration has to report its own seconds.
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError) {
      state.SkipWithError((c.tool + ": " + result.text).c_str());
      break;
    }
    // Advanced last, so the preparing call and the timed call of a round see the same number.
    ++round.i;
  }
  server.handleToolCall("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  if (!calls.empty()) {
    state.counters["median_ms"] = velnor::bench::median(calls);
  }
}

// 0 to 18 matches the nineteen entries of toolCases; a new entry isn't run until the upper bound
// is raised, and a bound too high makes at() throw.
BENCHMARK(BM_StyleTool)->DenseRange(0, 18)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
