// The page layout, section, header and footer, paragraph layout and theme
// tools on an open session of the 1000-page document of the large corpus.
// Each call is timed on its own (an edit with the store and its default
// checkpoint); the counter median_ms is the median call.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

// The id quoted in an "Added ... with id 'rId7' ..." reply.
std::string idIn(const std::string& reply) {
  // The search includes the opening quote, so start + 1 is the first character of the id; for
  // 'rId7' the length comes out as 4. A reply without such an id, an error text for one, gives an
  // empty string.
  const std::size_t start = reply.find("'rId");
  if (start == std::string::npos) return {};
  return reply.substr(start + 1, reply.find('\'', start + 1) - start - 1);
}

// `text` with every "{H}" and "{F}" replaced by the ids.
std::string withIds(std::string text, const std::string& header, const std::string& footer) {
  // Each search starts again from the front of the text, so the loop ends only because an id does
  // not contain the mark it replaces. 3 is the length of a mark.
  for (const auto& [mark, id] : {std::pair{std::string("{H}"), header}, std::pair{std::string("{F}"), footer}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, 3, id);
  }
  return text;
}

// Times `tool` with `args` (a JSON object text, "{H}" and "{F}" standing for
// a header and a footer added first). With `fresh`, each call works on a part
// of that kind ("add_header" or "add_footer") added just before it, untimed,
// whose id stands for "{X}".
void layoutTool(benchmark::State& state, const char* tool, const char* args, const char* fresh) {
  // A copy in a folder of its own, so that nothing the session writes beside
  // its file lands in the corpus.
  const PrivateCopy copy(largeDocument(), "layout");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  // Short form used for the preparation, the untimed helper calls and the timed call alike, all on
  // the one server.
  auto call = [&](const std::string& name, const Json& arguments) { return server.handleToolCall(name, arguments); };
  auto opened = call("open_document", {{"path", copy.file().string()}, {"doc_id", "b"}});
  if (opened.isError) return state.SkipWithError(opened.text.c_str());
  // A second section, so that the tools that act on a later section have one.
  call("insert_section_break", {{"doc_id", "b"}, {"type", "nextPage"}, {"at_index", 900}});
  // The header and footer are added once, after the section break, and their ids serve the whole
  // run. Tools that name "{H}" or "{F}" would otherwise have no part they can count on.
  const std::string header = idIn(call("add_header", {{"doc_id", "b"}, {"text", "Top"}}).text);
  const std::string footer = idIn(call("add_footer", {{"doc_id", "b"}, {"text", "Bottom"}}).text);
  // Done once, as these two ids stay the same; a "{X}" is left in the text for the loop to fill.
  const std::string argsText = withIds(args, header, footer);

  std::vector<double> millis;
  for (auto _ : state) {
    // A new copy for each call, because replacing "{X}" uses the mark up and the next call needs
    // it again for another id.
    std::string text = argsText;
    if (fresh != nullptr) {
      // Makes the part that the timed call will use up. A delete tool could otherwise succeed only
      // once, since its target would be gone at the second call.
      const std::string id = idIn(call(fresh, {{"doc_id", "b"}, {"text", "x"}}).text);
      for (std::size_t at = text.find("{X}"); at != std::string::npos; at = text.find("{X}")) text.replace(at, 3, id);
    }
    // Parsed before the clock starts, so only the tool call is timed. The argument text must name
    // "doc_id" itself; unlike the fresh part's id, it is not filled in here.
    const Json arguments = Json::parse(text);
    const auto start = std::chrono::steady_clock::now();
    auto result = call(tool, arguments);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Stops at the first failing call, before its time is recorded, and puts the tool's name in
    // front of the message. The median counter is then not set.
    if (result.isError) return state.SkipWithError((std::string(tool) + ": " + result.text).c_str());
    state.SetIterationTime(took.count());
    // The session is not reset between calls, so edits pile up: by the last of 30 calls the
    // document holds the changes of the 29 before it.
    millis.push_back(took.count() * 1000.0);
  }
  if (!millis.empty()) state.counters["median_ms"] = velnor::bench::median(millis);
}

// Reading tools leave the document alone and run 100 times; editing ones run 30 times. Both pass a
// null `fresh`, so nothing is added ahead of a call. Manual time is needed because layoutTool
// reports only the tool call.
#define LAYOUT_READ(name, tool, args) \
  BENCHMARK_CAPTURE(layoutTool, name, tool, args, nullptr)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond)
#define LAYOUT_EDIT(name, tool, args) \
  BENCHMARK_CAPTURE(layoutTool, name, tool, args, nullptr)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond)
// `fresh` names the tool that adds a new part before each call; its id replaces "{X}" in `args`.
#define LAYOUT_FRESH(name, tool, args, fresh) \
  BENCHMARK_CAPTURE(layoutTool, name, tool, args, fresh)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond)

LAYOUT_READ(get_section_properties, "get_section_properties", R"({"doc_id":"b"})");
LAYOUT_READ(get_all_sections, "get_all_sections", R"({"doc_id":"b"})");
LAYOUT_READ(get_section_header_map, "get_section_header_map", R"({"doc_id":"b"})");
LAYOUT_READ(list_headers, "list_headers", R"({"doc_id":"b"})");
// "{H}" becomes the id of the header added during preparation, so the call does not depend on
// which headers the document brings along.
LAYOUT_READ(get_header, "get_header", R"({"doc_id":"b","header_id":"{H}"})");
LAYOUT_READ(list_watermarks, "list_watermarks", R"({"doc_id":"b"})");
LAYOUT_READ(get_watermark, "get_watermark", R"({"doc_id":"b","header_id":"{H}"})");
LAYOUT_READ(list_footers, "list_footers", R"({"doc_id":"b"})");
LAYOUT_READ(get_footer, "get_footer", R"({"doc_id":"b","footer_id":"{F}"})");
LAYOUT_READ(get_theme, "get_theme", R"({"doc_id":"b"})");

// The setters repeat the same values on every call, so from the second call on they set what is
// already there.
LAYOUT_EDIT(set_page_size, "set_page_size", R"({"doc_id":"b","size":"a4"})");
LAYOUT_EDIT(set_page_margins, "set_page_margins", R"({"doc_id":"b","top":1000})");
LAYOUT_EDIT(set_page_orientation, "set_page_orientation", R"({"doc_id":"b","orientation":"landscape"})");
LAYOUT_EDIT(set_columns, "set_columns", R"({"doc_id":"b","columns":2,"separator":true})");
// Each call puts one more break at the same index, so the document grows during the run.
LAYOUT_EDIT(insert_page_break, "insert_page_break", R"({"doc_id":"b","at_index":5})");
LAYOUT_EDIT(insert_section_break, "insert_section_break", R"({"doc_id":"b","at_index":5})");
LAYOUT_EDIT(insert_continuous_section_break, "insert_continuous_section_break", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(insert_column_break, "insert_column_break", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(set_line_numbers_for_section, "set_line_numbers_for_section",
            R"({"doc_id":"b","section_index":0,"count_by":5})");
LAYOUT_EDIT(set_section_vertical_alignment, "set_section_vertical_alignment",
            R"({"doc_id":"b","section_index":0,"alignment":"center"})");
LAYOUT_EDIT(set_page_number_format, "set_page_number_format",
            R"({"doc_id":"b","section_index":0,"format":"lowerRoman"})");
LAYOUT_EDIT(set_section_break_type, "set_section_break_type", R"({"doc_id":"b","section_index":0,"type":"oddPage"})");
LAYOUT_EDIT(set_title_page_distinct, "set_title_page_distinct", R"({"doc_id":"b","section_index":0,"enabled":true})");
// Points the first-page header and the even-page footer of section 0 at the two prepared parts, so
// both marks are filled in one text.
LAYOUT_EDIT(set_section_header_footer_references, "set_section_header_footer_references",
            R"({"doc_id":"b","section_index":0,"references":{"header_first":"{H}","footer_even":"{F}"}})");
LAYOUT_EDIT(add_header, "add_header", R"({"doc_id":"b","text":"Top"})");
LAYOUT_EDIT(update_header, "update_header", R"({"doc_id":"b","header_id":"{H}","text":"New"})");
LAYOUT_EDIT(add_footer, "add_footer", R"({"doc_id":"b","text":"Bottom"})");
LAYOUT_EDIT(update_footer, "update_footer", R"({"doc_id":"b","footer_id":"{F}","text":"New"})");
LAYOUT_EDIT(insert_page_number, "insert_page_number", R"({"doc_id":"b","format":"pageOfTotal"})");
LAYOUT_EDIT(enable_even_odd_headers, "enable_even_odd_headers", R"({"doc_id":"b","enabled":true})");
// Section 1 exists because of the break inserted during preparation; this tool and the next need a
// section that has one before it.
LAYOUT_EDIT(link_section_header_to_previous, "link_section_header_to_previous",
            R"({"doc_id":"b","section_index":1,"type":"default"})");
LAYOUT_EDIT(unlink_section_header_from_previous, "unlink_section_header_from_previous",
            R"({"doc_id":"b","section_index":1,"type":"default"})");
// The character is given as hexadecimal text, not as a number. F0A7 lies in Unicode's private use
// area, so its look depends on the font named with it.
LAYOUT_EDIT(insert_symbol, "insert_symbol", R"({"doc_id":"b","paragraph_index":500,"char":"F0A7","font":"Wingdings"})");
LAYOUT_EDIT(insert_drop_cap, "insert_drop_cap", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(insert_horizontal_line, "insert_horizontal_line", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(set_widow_orphan, "set_widow_orphan", R"({"doc_id":"b","paragraph_index":500})");
// The same tool as the line above but without a paragraph index, hence the separate benchmark
// name.
LAYOUT_EDIT(set_widow_orphan_all, "set_widow_orphan", R"({"doc_id":"b"})");
LAYOUT_EDIT(set_keep_with_next, "set_keep_with_next", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(set_keep_lines, "set_keep_lines", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(set_page_break_before, "set_page_break_before", R"({"doc_id":"b","paragraph_index":500})");
LAYOUT_EDIT(update_theme_fonts, "update_theme_fonts", R"({"doc_id":"b","major":{"latin":"Cambria"}})");
LAYOUT_EDIT(update_theme_color, "update_theme_color", R"({"doc_id":"b","slot":"accent1","hex":"5b9bd5"})");
// In a raw string the backslashes reach the JSON parser unchanged, where they escape the quotes
// inside the XML value.
LAYOUT_EDIT(set_theme, "set_theme",
            R"({"doc_id":"b","full_xml":"<a:theme xmlns:a=\"urn:a\"><a:themeElements/></a:theme>"})");
// Deleting removes the target, so these two get a new header or footer before every call instead
// of using "{H}" or "{F}".
LAYOUT_FRESH(delete_header, "delete_header", R"({"doc_id":"b","header_id":"{X}"})", "add_header");
LAYOUT_FRESH(delete_footer, "delete_footer", R"({"doc_id":"b","footer_id":"{X}"})", "add_footer");

}  // namespace
