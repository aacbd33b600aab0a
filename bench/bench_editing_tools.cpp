// The formatting, search, replace, text insertion and tracked edit tools on an open copy of
// the 1000-page document, each call timed on its own; "median_ms" is the
// median call, "cpu_ms" the median processor time of the process during a
// call (every thread: the stretches a long search runs side by side, and a
// checkpoint written meanwhile). Edits run with the session's default checkpoint. The copy
// lives in a private folder, so checkpoints never land beside the corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

using velnor::bench::largeDocument;
using velnor::bench::PrivateCopy;
using velnor::server::Json;
using velnor::server::WordMCPServer;

// Calls the tool with the arguments of each iteration (given its number) on
// a fresh session, optionally tracking changes, after the untimed calls of
// `prepare` and, before each call, the untimed call `before` gives (when it
// gives one).
using Call = std::pair<std::string, Json>;
void timeTool(benchmark::State& state, const std::string& tool, const std::function<Json(std::int64_t)>& args,
              bool tracking = false, const std::vector<Call>& prepare = {},
              const std::function<Call(std::int64_t)>& before = {}) {
  // Declared before the server, so its folder outlives the session's checkpoints.
  const PrivateCopy copy(largeDocument(), "editing");
  if (!copy) return state.SkipWithError("no large-1000.docx");

  WordMCPServer server;
  auto opened = server.handleToolCall("open_document",
                                      {{"path", copy.file().string()}, {"doc_id", "d"}, {"track_changes", tracking}});
  if (opened.isError) return state.SkipWithError(opened.text.c_str());
  for (const auto& [name, call] : prepare) {
    const auto prepared = server.handleToolCall(name, call);
    if (prepared.isError) return state.SkipWithError(prepared.text.c_str());
  }
  std::vector<double> calls;
  std::vector<double> cpu;
  std::int64_t i = 0;
  for (auto _ : state) {
    if (before) {
      const auto [name, call] = before(i);
      const auto prepared = server.handleToolCall(name, call);
      if (prepared.isError) {
        state.SkipWithError(prepared.text.c_str());
        break;
      }
    }
    const Json call = args(i++);
    const double cpuStart = velnor::bench::processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall(tool, call);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    cpu.push_back(velnor::bench::processCpuMs() - cpuStart);
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError) {
      state.SkipWithError(result.text.c_str());
      break;
    }
  }
  server.handleToolCall("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  if (calls.empty()) return;
  state.counters["median_ms"] = velnor::bench::median(calls);
  state.counters["cpu_ms"] = velnor::bench::median(cpu);
}

// A paragraph index that walks the document, so no paragraph grows without end.
std::int64_t spread(std::int64_t i) { return (i * 97) % 9000; }

void BM_FormatText(benchmark::State& state) {
  timeTool(state, "format_text", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"bold", true}, {"font_size", 12}};
  });
}
void BM_FormatTextAsRevision(benchmark::State& state) {
  timeTool(
      state, "format_text",
      [](std::int64_t i) {
        return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"italic", true}, {"as_revision", true}};
      },
      true);
}
void BM_SetParagraphFormat(benchmark::State& state) {
  timeTool(state, "set_paragraph_format", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"alignment", "center"}, {"line_spacing", 1.5}};
  });
}
void BM_ApplyStyle(benchmark::State& state) {
  timeTool(state, "apply_style", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"style", "Heading2"}};
  });
}
void BM_SearchText(benchmark::State& state) {
  timeTool(state, "search_text", [](std::int64_t) { return Json{{"doc_id", "d"}, {"query", "Section"}}; });
}
// The same after an edit of every paragraph that holds the word: edited
// paragraphs keep nothing from earlier searches.
void BM_SearchTextAfterEdits(benchmark::State& state) {
  timeTool(
      state, "search_text", [](std::int64_t) { return Json{{"doc_id", "d"}, {"query", "Section"}}; }, false,
      {{"replace_text", Json{{"doc_id", "d"}, {"find", "Section"}, {"replace", "Section"}, {"match_case", false}}}});
}
void BM_SearchTextCaseSensitive(benchmark::State& state) {
  timeTool(state, "search_text",
           [](std::int64_t) { return Json{{"doc_id", "d"}, {"query", "résumé"}, {"case_sensitive", true}}; });
}
// Pattern characters are searched as they are.
void BM_SearchTextPatternLike(benchmark::State& state) {
  timeTool(state, "search_text", [](std::int64_t) { return Json{{"doc_id", "d"}, {"query", "(\\w+) [0-9]+"}}; });
}
void BM_SearchTextBatch(benchmark::State& state) {
  timeTool(state, "search_text_batch", [](std::int64_t) {
    return Json{{"doc_id", "d"}, {"queries", {"Chapter 7", "zzz", Json{{"query", "naïve"}, {"case_sensitive", true}}}}};
  });
}
// The same batch on the file (source_path), not on a session: three
// queries, two of them words on nearly every page, against one of them
// alone. "median_ms" is the three; "one_query_ms" the one, which reads the
// package as much, so the two stay close when the package is read once for
// all; "reply_KiB" is the three's reply, bounded by the batch's listing
// limit however often the words occur.
void BM_SearchTextBatchFromFile(benchmark::State& state) {
  const PrivateCopy copy(largeDocument(), "editing");
  if (!copy) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  const Json three = {{"source_path", copy.file().string()}, {"queries", {"the", "Section", "zzz"}}};
  const Json one = {{"source_path", copy.file().string()}, {"queries", {"the"}}};
  std::vector<double> threeMs;
  std::vector<double> oneMs;
  std::size_t replyBytes = 0;
  const auto timed = [&](const Json& args, std::vector<double>& times) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall("search_text_batch", args);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (result.isError) state.SkipWithError(result.text.c_str());
    times.push_back(elapsed.count() * 1000);
    return result.isError ? std::string() : result.text;
  };
  for (auto _ : state) {
    replyBytes = timed(three, threeMs).size();
    state.SetIterationTime(threeMs.back() / 1000);
    timed(one, oneMs);
  }
  if (threeMs.empty()) return;
  state.counters["median_ms"] = velnor::bench::median(threeMs);
  state.counters["one_query_ms"] = velnor::bench::median(oneMs);
  state.counters["reply_KiB"] = static_cast<double>(replyBytes) / 1024;
}
// A word on every page, replaced by itself so every call does the same work.
void BM_ReplaceTextEveryPage(benchmark::State& state) {
  timeTool(state, "replace_text",
           [](std::int64_t) { return Json{{"doc_id", "d"}, {"find", "Section"}, {"replace", "Section"}}; });
}
void BM_ReplaceTextNoMatch(benchmark::State& state) {
  timeTool(state, "replace_text",
           [](std::int64_t) { return Json{{"doc_id", "d"}, {"find", "zebra"}, {"replace", "x"}}; });
}
void BM_ReplaceTextRegex(benchmark::State& state) {
  timeTool(state, "replace_text", [](std::int64_t) {
    return Json{{"doc_id", "d"}, {"find", "Chapter ([0-9]+)"}, {"replace", "Chapter $1"}, {"regex", true}};
  });
}
// A pattern given as it is on every call.
void replacePattern(benchmark::State& state, const std::string& find, const std::string& with) {
  timeTool(state, "replace_text", [find, with](std::int64_t) {
    return Json{{"doc_id", "d"}, {"find", find}, {"replace", with}, {"regex", true}};
  });
}
// A pattern that matches nothing in the document; the same with a branch
// that never matches, so that no text is required of a match and the engine
// runs over every paragraph.
void BM_ReplaceTextRegexNoMatch(benchmark::State& state) { replacePattern(state, "(\\w+)ing\\b", "$1ed"); }
void BM_ReplaceTextRegexNoMatchNothingRequired(benchmark::State& state) {
  replacePattern(state, "(\\w+)ing\\b|(?!)", "$1ed");
}
// Patterns that require no text, read by the characters a match begins with
// or through their alternation: four digits (about 1,000 matches, each
// replaced by itself), six digits (none), a capital word ending in "ing"
// (none) and two alternatives (none).
void BM_ReplaceTextRegexFourDigits(benchmark::State& state) { replacePattern(state, "\\d{4}", "$0"); }
void BM_ReplaceTextRegexSixDigitsNoMatch(benchmark::State& state) { replacePattern(state, "[0-9]{6}", "x"); }
void BM_ReplaceTextRegexClassNoMatch(benchmark::State& state) { replacePattern(state, "[A-Z]\\w+ing", "x"); }
void BM_ReplaceTextRegexAlternationNoMatch(benchmark::State& state) { replacePattern(state, "foo|bar\\d", "x"); }
// Patterns that require no text and that most characters may begin, so
// that nearly every paragraph goes to the engine: runs of white space, of
// capitals, long words (none of them in the document), and capital words
// (about 40,000, each replaced by itself, so nothing changes).
void BM_ReplaceTextRegexSpacesNoMatch(benchmark::State& state) { replacePattern(state, "\\s{2,}", " "); }
void BM_ReplaceTextRegexCapitalsNoMatch(benchmark::State& state) { replacePattern(state, "[A-Z]{2,}", "x"); }
void BM_ReplaceTextRegexLongWordsNoMatch(benchmark::State& state) { replacePattern(state, "\\b\\w{15,}\\b", "x"); }
void BM_ReplaceTextRegexCapitalWords(benchmark::State& state) { replacePattern(state, "[A-Z]\\w+", "$0"); }
// A word the document holds about 11,000 times, split and joined again by
// turns, so that every call changes every one of them.
void BM_ReplaceTextRegexManyMatches(benchmark::State& state) {
  timeTool(state, "replace_text", [](std::int64_t i) {
    return Json{{"doc_id", "d"},
                {"find", i % 2 == 0 ? "\\b(gro)(wth)\\b" : "\\b(gro)-(wth)\\b"},
                {"replace", i % 2 == 0 ? "$1-$2" : "$1$2"},
                {"regex", true}};
  });
}
// A word the document holds about 11,000 times, swapped back and forth so
// that every call changes every one of them.
void BM_ReplaceTextManyMatches(benchmark::State& state) {
  timeTool(state, "replace_text", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"find", i % 2 == 0 ? "data" : "DATA"}, {"replace", i % 2 == 0 ? "DATA" : "data"}};
  });
}
// 10,000 matches in one paragraph, swapped back and forth, as text or as
// a pattern with a group.
std::string manyWords(const std::string& word, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + " ";
  return text;
}
void swapInOneParagraph(benchmark::State& state, bool regex) {
  timeTool(
      state, "replace_text",
      [regex](std::int64_t i) {
        const bool even = i % 2 == 0;
        return Json{{"doc_id", "d"},
                    {"find", regex ? (even ? "(qwe)rty" : "(QWE)RTY") : (even ? "qwerty" : "QWERTY")},
                    {"replace", even ? "QWERTY" : "qwerty"},
                    {"regex", regex}};
      },
      false, {{"insert_paragraph", Json{{"doc_id", "d"}, {"text", manyWords("qwerty", 10000)}, {"index", 5}}}});
}
void BM_ReplaceTextManyMatchesInOneParagraph(benchmark::State& state) { swapInOneParagraph(state, false); }
void BM_ReplaceTextRegexManyMatchesInOneParagraph(benchmark::State& state) { swapInOneParagraph(state, true); }
// The same while changes are tracked: every match becomes a deletion and an
// insertion. A tracked replacement keeps the text it deletes, so each call
// gets a paragraph of its own, with a word of its own.
void BM_ReplaceTextTrackedManyMatchesInOneParagraph(benchmark::State& state) {
  const auto word = [](std::int64_t i) { return "qw" + std::to_string(i) + "z"; };
  timeTool(
      state, "replace_text",
      [word](std::int64_t i) { return Json{{"doc_id", "d"}, {"find", word(i)}, {"replace", "QWERTY"}}; }, true, {},
      [word](std::int64_t i) {
        return Call{"insert_paragraph", Json{{"doc_id", "d"}, {"text", manyWords(word(i), 10000)}, {"index", 5}}};
      });
}
// Reads of a document whose one paragraph holds the 20,000 records of
// 10,000 tracked matches: each read walks that paragraph's runs once, not
// its records once for every run.
std::vector<Call> trackedParagraphOfManyMatches() {
  return {{"insert_paragraph", Json{{"doc_id", "d"}, {"text", manyWords("qw0z", 10000)}, {"index", 5}}},
          {"replace_text", Json{{"doc_id", "d"}, {"find", "qw0z"}, {"replace", "QWERTY"}}}};
}
void BM_SearchTextBesideManyTrackedMatches(benchmark::State& state) {
  timeTool(state, "search_text", [](std::int64_t) { return Json{{"doc_id", "d"}, {"query", "zebra"}}; }, true,
           trackedParagraphOfManyMatches());
}
void BM_GetParagraphsBesideManyTrackedMatches(benchmark::State& state) {
  timeTool(state, "get_paragraphs", [](std::int64_t) { return Json{{"doc_id", "d"}}; }, true,
           trackedParagraphOfManyMatches());
}
// A word the document holds about 11,000 times, swapped back and forth
// while changes are tracked: each match becomes a deletion and an
// insertion, so the document gathers about 22,000 records a call.
void BM_ReplaceTextTrackedManyMatches(benchmark::State& state) {
  timeTool(
      state, "replace_text",
      [](std::int64_t i) {
        return Json{{"doc_id", "d"}, {"find", i % 2 == 0 ? "data" : "DATA"}, {"replace", i % 2 == 0 ? "DATA" : "data"}};
      },
      true);
}
void BM_ReplaceTextBatch(benchmark::State& state) {
  timeTool(state, "replace_text_batch", [](std::int64_t) {
    return Json{{"doc_id", "d"},
                {"replacements", {Json{{"find", "Note"}, {"replace", "Note"}}, Json{{"find", "zebra"}, {"replace", "x"}}}}};
  });
}
void BM_InsertText(benchmark::State& state) {
  timeTool(state, "insert_text", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"text", " added"}, {"position", 3}};
  });
}

void BM_InsertTextAsRevision(benchmark::State& state) {
  timeTool(
      state, "insert_text_as_revision",
      [](std::int64_t i) {
        return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"position", 0}, {"text", "new "}};
      },
      true);
}
void BM_DeleteTextAsRevision(benchmark::State& state) {
  timeTool(
      state, "delete_text_as_revision",
      [](std::int64_t i) { return Json{{"doc_id", "d"}, {"paragraph_index", spread(i)}, {"start", 0}, {"end", 1}}; },
      true);
}
void BM_MoveTextAsRevision(benchmark::State& state) {
  timeTool(
      state, "move_text_as_revision",
      [](std::int64_t i) {
        return Json{{"doc_id", "d"}, {"from_paragraph_index", spread(i)}, {"from_start", 0}, {"from_end", 1},
                    {"to_paragraph_index", spread(i) + 1}, {"to_position", 0}};
      },
      true);
}

#define EDITING_BENCHMARK(name) BENCHMARK(name)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond)
EDITING_BENCHMARK(BM_FormatText);
EDITING_BENCHMARK(BM_FormatTextAsRevision);
EDITING_BENCHMARK(BM_SetParagraphFormat);
EDITING_BENCHMARK(BM_ApplyStyle);
EDITING_BENCHMARK(BM_SearchText);
EDITING_BENCHMARK(BM_SearchTextAfterEdits);
EDITING_BENCHMARK(BM_SearchTextCaseSensitive);
EDITING_BENCHMARK(BM_SearchTextPatternLike);
EDITING_BENCHMARK(BM_SearchTextBatch);
BENCHMARK(BM_SearchTextBatchFromFile)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
EDITING_BENCHMARK(BM_ReplaceTextEveryPage);
EDITING_BENCHMARK(BM_ReplaceTextNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegex);
EDITING_BENCHMARK(BM_ReplaceTextRegexNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexNoMatchNothingRequired);
EDITING_BENCHMARK(BM_ReplaceTextRegexFourDigits);
EDITING_BENCHMARK(BM_ReplaceTextRegexSixDigitsNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexClassNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexAlternationNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexSpacesNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexCapitalsNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexLongWordsNoMatch);
EDITING_BENCHMARK(BM_ReplaceTextRegexCapitalWords);
EDITING_BENCHMARK(BM_ReplaceTextRegexManyMatches);
EDITING_BENCHMARK(BM_ReplaceTextManyMatches);
EDITING_BENCHMARK(BM_ReplaceTextManyMatchesInOneParagraph);
EDITING_BENCHMARK(BM_ReplaceTextRegexManyMatchesInOneParagraph);
EDITING_BENCHMARK(BM_ReplaceTextTrackedManyMatchesInOneParagraph);
BENCHMARK(BM_ReplaceTextTrackedManyMatches)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
EDITING_BENCHMARK(BM_SearchTextBesideManyTrackedMatches);
EDITING_BENCHMARK(BM_GetParagraphsBesideManyTrackedMatches);
EDITING_BENCHMARK(BM_ReplaceTextBatch);
EDITING_BENCHMARK(BM_InsertText);
EDITING_BENCHMARK(BM_InsertTextAsRevision);
EDITING_BENCHMARK(BM_DeleteTextAsRevision);
EDITING_BENCHMARK(BM_MoveTextAsRevision);

}  // namespace
