// Content control, repeating section and equation tool calls on an open
// session of the 1000-page document of the large corpus, per call. Before
// timing, the session gets a control, a repeating section and two equations
// to work on; edits run with the session's default checkpoint, and before
// each edit the session gets that document back (outside the timed part), so
// every call meets the same body.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::PrivateCopy;

// One server with large-1000.docx open as "b", holding control 1 (text) at
// paragraph 100, repeating section 2 at body index 300, a display equation
// at index 600 and an inline one in paragraph 700; and that document.
struct Opened {
  // The session works on a copy in a folder of its own: an edit's checkpoint
  // is written beside the file it opened, never beside the shared corpus.
  PrivateCopy copy{largeDocument(), "controls"};
  WordMCPServer server;
  std::optional<tessaro::WordDocument> prepared;
  std::string error;

  Opened() {
    if (!copy) {
      error = "no large-1000.docx";
      return;
    }
    const std::pair<const char*, const char*> setup[] = {
        {"open_document", R"({"path":)" "\"\"" R"(,"doc_id":"b"})"},
        {"insert_content_control", R"({"doc_id":"b","paragraph_index":100,"type":"text","tag":"t","content":"x"})"},
        {"insert_repeating_section", R"({"doc_id":"b","tag":"rs","index":300,"items":["a","b","c"]})"},
        {"insert_equation", R"({"doc_id":"b","latex":"\\frac{a}{b}","paragraph_index":600})"},
        {"insert_equation", R"({"doc_id":"b","latex":"x^2","display_mode":false,"paragraph_index":700})"},
    };
    for (const auto& [tool, text] : setup) {
      Json args = Json::parse(text);
      if (args.contains("path")) args["path"] = copy.file().string();
      auto result = server.handleToolCall(tool, args);
      if (result.isError) {
        error = std::string(tool) + ": " + result.text;
        return;
      }
    }
    prepared = server.sessions().find("b")->document;
  }
  void restore() { server.sessions().find("b")->document = *prepared; }
};

Opened& opened() {
  static Opened instance;
  return instance;
}

struct Case {
  const char* name;
  const char* tool;
  const char* args;  // after "doc_id"
  bool edits;
  bool refused = false;
};

const Case kCases[] = {
    {"InsertContentControl", "insert_content_control", R"("paragraph_index":500,"type":"richText","tag":"n")", true},
    {"InsertRepeatingSection", "insert_repeating_section", R"("tag":"r","index":500,"items":["a","b"])", true},
    {"ListContentControls", "list_content_controls", "", false},
    {"GetContentControl", "get_content_control", R"("id":1)", false},
    {"ListCustomXmlParts", "list_custom_xml_parts", "", false},
    {"UpdateContentControlText", "update_content_control_text", R"("id":1,"text":"new")", true},
    {"ReplaceContentControlContent", "replace_content_control_content",
     R"("id":1,"content_xml":"<w:r><w:t>run</w:t></w:r>")", true},
    {"DeleteContentControl", "delete_content_control", R"("id":1)", true},
    {"ListRepeatingSectionItems", "list_repeating_section_items", R"("id":2)", false},
    {"UpdateRepeatingSectionItem", "update_repeating_section_item", R"("parent_id":2,"item_index":1,"text":"x")",
     true},
    {"InsertEquationDisplay", "insert_equation", R"("latex":"\\sqrt{x}+\\frac{1}{2}","paragraph_index":800)", true},
    {"InsertEquationInline", "insert_equation",
     R"("components":{"type":"run","text":"y"},"display_mode":false,"paragraph_index":800)", true},
    {"ListEquations", "list_equations", "", false},
    {"GetEquation", "get_equation", R"("index":0)", false},
    {"UpdateEquation", "update_equation", R"("index":0,"components":{"type":"run","text":"z"})", true},
    {"DeleteEquation", "delete_equation", R"("index":0)", true},
    // Refusals: the copy is dropped, nothing is stored.
    {"GetContentControlNotFound", "get_content_control", R"("id":99)", false, true},
    {"UpdateEquationBadTree", "update_equation", R"("index":0,"components":{"type":"Run"})", false, true},
};

void runCase(benchmark::State& state, const Case& c) {
  Opened& o = opened();
  if (!o.error.empty()) return state.SkipWithError(o.error.c_str());
  std::string text = R"({"doc_id":"b")";
  if (*c.args) text += std::string(",") + c.args;
  const Json args = Json::parse(text + "}");
  o.restore();
  for (auto _ : state) {
    if (c.edits) {
      state.PauseTiming();
      o.restore();
      state.ResumeTiming();
    }
    auto result = o.server.handleToolCall(c.tool, args);
    if (result.isError != c.refused) return state.SkipWithError(result.text.c_str());
    benchmark::DoNotOptimize(result.text.data());
  }
  o.restore();
}

const bool kRegistered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_") + c.name).c_str(),
                                 [&c](benchmark::State& state) { runCase(state, c); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
