// Link, bookmark and note tool calls on an open session of the 1000-page
// document of the large corpus, per call. Before the runs the session gets a
// link, an endnote, and its own first bookmark's name and footnote's id are noted, so that the
// changing and removing tools find something; edits run with the session's
// default checkpoint, and before each edit the session gets that document
// back (outside the timed part), so every call meets the same state.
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

// One server with large-1000.docx open as "b", prepared as told above.
struct Opened {
  // The session works on a copy in a folder of its own: an edit's autosave
  // writes beside the file it opened, never beside the shared corpus.
  PrivateCopy copy{largeDocument(), "links"};
  WordMCPServer server;
  std::optional<tessaro::WordDocument> prepared;
  std::string firstBookmark;
  std::string firstFootnote;
  std::string error;

  Opened() {
    if (!copy) {
      error = "no large-1000.docx";
      return;
    }
    const fs::path& file = copy.file();
    for (const auto& [tool, args] : {
             std::pair<const char*, Json>{"open_document", {{"path", file.string()}, {"doc_id", "b"}}},
             {"insert_hyperlink", {{"doc_id", "b"}, {"url", "https://example.com"}, {"text", "Ex"}, {"paragraph_index", 500}}},
             {"insert_endnote", {{"doc_id", "b"}, {"paragraph_index", 500}, {"text", "End"}}},
         }) {
      auto result = server.handleToolCall(tool, args);
      if (result.isError) {
        error = std::string(tool) + ": " + result.text;
        return;
      }
    }
    firstBookmark = firstListed("list_bookmarks", "\n[0] ", '\n');
    firstFootnote = firstListed("list_footnotes", "\n[", ']');
    if (firstBookmark.empty() || firstFootnote.empty()) {
      error = "no bookmark or no footnote to work on";
      return;
    }
    prepared = server.sessions().find("b")->document;
  }
  void restore() { server.sessions().find("b")->document = *prepared; }

  // What the first line of the listing holds between `start` and `end`;
  // empty when it lists nothing.
  std::string firstListed(const char* tool, std::string_view start, char end) {
    const std::string listing = server.handleToolCall(tool, {{"doc_id", "b"}}).text;
    const std::size_t at = listing.find(start);
    if (at == std::string::npos) return {};
    const std::size_t from = at + start.size();
    return listing.substr(from, listing.find(end, from) - from);
  }
};

Opened& opened() {
  static Opened instance;
  return instance;
}

struct Case {
  const char* name;
  const char* tool;
  const char* args;  // after "doc_id"; "$BOOKMARK" and "$FOOTNOTE" stand for the first bookmark and footnote
  bool edits;
};

const Case kCases[] = {
    {"ListHyperlinks", "list_hyperlinks", "", false},
    {"ListBookmarks", "list_bookmarks", "", false},
    {"ListFootnotes", "list_footnotes", "", false},
    {"ListEndnotes", "list_endnotes", "", false},
    {"GetFootnote", "get_footnote", R"("footnote_id":$FOOTNOTE)", false},
    {"GetEndnote", "get_endnote", R"("endnote_id":1)", false},
    {"InsertHyperlinkAtEnd", "insert_hyperlink", R"("url":"https://a.example","text":"A")", true},
    {"InsertHyperlink", "insert_hyperlink", R"("url":"https://a.example","text":"A","paragraph_index":2000)", true},
    {"InsertInternalLink", "insert_internal_link", R"("bookmark_name":"m","text":"M","paragraph_index":2000)", true},
    {"UpdateHyperlink", "update_hyperlink", R"("hyperlink_id":"hyperlink_1","text":"New","url":"https://n.example")",
     true},
    {"DeleteHyperlink", "delete_hyperlink", R"("hyperlink_id":"hyperlink_1")", true},
    {"InsertUrlHyperlink", "insert_url_hyperlink", R"("paragraph_index":2000,"url":"https://u.example","text":"U")",
     true},
    {"InsertBookmarkHyperlink", "insert_bookmark_hyperlink", R"("paragraph_index":2000,"anchor":"m","text":"M")",
     true},
    {"InsertEmailHyperlink", "insert_email_hyperlink",
     R"("paragraph_index":2000,"email":"a@b.c","text":"Mail","subject":"Q&A")", true},
    {"InsertBookmark", "insert_bookmark", R"("name":"bench mark","paragraph_index":2000)", true},
    {"DeleteBookmark", "delete_bookmark", R"("name":"$BOOKMARK")", true},
    {"InsertFootnote", "insert_footnote", R"("paragraph_index":2000,"text":"Note")", true},
    {"DeleteFootnote", "delete_footnote", R"("footnote_id":$FOOTNOTE)", true},
    {"InsertEndnote", "insert_endnote", R"("paragraph_index":2000,"text":"Note")", true},
    {"DeleteEndnote", "delete_endnote", R"("endnote_id":1)", true},
    {"UpdateFootnote", "update_footnote", R"("footnote_id":$FOOTNOTE,"text":"Changed")", true},
    {"UpdateEndnote", "update_endnote", R"("endnote_id":1,"text":"Changed")", true},
};

void runCase(benchmark::State& state, const Case& c) {
  Opened& o = opened();
  if (!o.error.empty()) return state.SkipWithError(o.error.c_str());
  std::string fields = c.args;
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"$BOOKMARK", o.firstBookmark},
                                    {"$FOOTNOTE", o.firstFootnote}}) {
    if (const auto at = fields.find(mark); at != std::string::npos) fields.replace(at, mark.size(), value);
  }
  std::string text = R"({"doc_id":"b")";
  if (!fields.empty()) text += "," + fields;
  const Json args = Json::parse(text + "}");
  o.restore();
  for (auto _ : state) {
    if (c.edits) {
      state.PauseTiming();
      o.restore();
      state.ResumeTiming();
    }
    auto result = o.server.handleToolCall(c.tool, args);
    if (result.isError) return state.SkipWithError(result.text.c_str());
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
