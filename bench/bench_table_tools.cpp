// Table tool calls on an open session of the 1000-page document of the large
// corpus, per call. Edits run with the session's default checkpoint; before
// each edit the session gets its document as opened back (outside the timed
// part), so every call meets the same table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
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

// One server with large-1000.docx open as "b", and the document as opened.
struct Opened {
  // The session works on a copy in a folder of its own: an edit's autosave
  // writes beside the file it opened, never beside the shared corpus.
  PrivateCopy copy{largeDocument(), "tables"};
  WordMCPServer server;
  std::optional<tessaro::WordDocument> pristine;
  std::string error;

  Opened() {
    if (!copy) {
      error = "no large-1000.docx";
      return;
    }
    const fs::path& file = copy.file();
    auto result = server.handleToolCall("open_document", {{"path", file.string()}, {"doc_id", "b"}});
    if (result.isError) {
      error = result.text;
      return;
    }
    pristine = server.sessions().find("b")->document;
  }
  void restore() { server.sessions().find("b")->document = *pristine; }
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
};

// Table 0 of the document; the merges and deletions need two rows of two cells.
const Case kCases[] = {
    {"GetTables", "get_tables", "", false},
    {"InsertTable", "insert_table", R"("rows":5,"cols":4,"index":100,"data":[["a","b"],["c"]])", true},
    {"UpdateCell", "update_cell", R"("table_index":0,"row":0,"col":0,"text":"new")", true},
    {"DeleteTable", "delete_table", R"("table_index":0)", true},
    {"MergeCellsHorizontal", "merge_cells", R"("table_index":0,"direction":"horizontal","row":0,"col":0,"end_col":1)",
     true},
    {"MergeCellsVertical", "merge_cells", R"("table_index":0,"direction":"vertical","row":0,"col":0,"end_row":1)",
     true},
    {"SetTableStyle", "set_table_style",
     R"("table_index":0,"border_style":"double","cell_row":0,"cell_col":0,"shading_color":"EEEEEE")", true},
    {"AddRowToTable", "add_row_to_table", R"("table_index":0,"position":"start","data":["x"])", true},
    {"AddColumnToTable", "add_column_to_table", R"("table_index":0,"position":"after_col","col_index":0)", true},
    {"DeleteRowFromTable", "delete_row_from_table", R"("table_index":0,"row_index":0)", true},
    {"DeleteColumnFromTable", "delete_column_from_table", R"("table_index":0,"col_index":0)", true},
    {"SetTableConditionalStyle", "set_table_conditional_style",
     R"("table_index":0,"type":"firstRow","properties":{"bold":true})", true},
    {"InsertNestedTable", "insert_nested_table",
     R"("parent_table_index":0,"row_index":0,"col_index":0,"rows":2,"cols":2)", true},
    {"SetTableLayout", "set_table_layout", R"("table_index":0,"type":"fixed")", true},
    {"SetHeaderRow", "set_header_row", R"("table_index":0)", true},
    {"SetTableIndent", "set_table_indent", R"("table_index":0,"value":720)", true},
    {"SetCellWidth", "set_cell_width", R"("table_index":0,"row":0,"col":0,"width":2400)", true},
    {"SetRowHeight", "set_row_height", R"("table_index":0,"row_index":0,"height":400)", true},
    {"SetTableAlignment", "set_table_alignment", R"("table_index":0,"alignment":"center")", true},
    {"SetCellVerticalAlignment", "set_cell_vertical_alignment",
     R"("table_index":0,"row":0,"col":0,"alignment":"center")", true},
    // A refusal: the copy is dropped, nothing is stored.
    {"SetTableIndentOutOfBounds", "set_table_indent", R"("table_index":100000,"value":720)", false},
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
    if (result.isError != (std::string_view(c.name) == "SetTableIndentOutOfBounds")) {
      return state.SkipWithError(result.text.c_str());
    }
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
