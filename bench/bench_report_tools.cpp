// Report, part and reference tools on an open copy of the 1000-page
// document, opened with the default checkpoint interval, so every model edit
// pays for its checkpoint. Each call is timed on its own; "median_ms" is the
// median call, "min_ms" the fastest (steadier on a busy machine), "cpu_ms"
// the median CPU time of a call over all threads and "faults" the median
// count of pages it touched for the first time. The session holds
// 40 comments (every other one answered) before the first timed call. The
// change timeline reads two versions of the file per call, the second with
// 20 paragraphs rewritten.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"
#include "tessaro/operations/ArchiveParts.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/DocumentComparison.h"
#include "tessaro/operations/VersionDigests.h"
#include "tessaro/reader/DocxReader.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::bench::processCpuMs;
using velnor::server::Json;
using velnor::server::WordMCPServer;

// The session: a scratch copy open as "d", removed with the server's
// checkpoints once the server is gone (declared first, destroyed last).
struct Bench {
  velnor::bench::Scratch folder{"report"};
  WordMCPServer server;
  fs::path copy = folder.dir() / "large-1000.docx";
  bool ready = false;

  explicit Bench(benchmark::State& state) {
    velnor::bench::tuneAllocatorAsTheServerDoes();
    if (folder.dir().empty() || !fs::exists(velnor::bench::largeDocument())) {
      state.SkipWithError("no large-1000.docx");
      return;
    }
    fs::copy_file(velnor::bench::largeDocument(), copy);
    if (!makeSecondVersion(state)) return;
    const auto opened = server.handleToolCall("open_document", {{"path", copy.string()}, {"doc_id", "d"}});
    if (opened.isError) {
      state.SkipWithError(opened.text.c_str());
      return;
    }
    for (int i = 0; i < 40; ++i) {
      server.handleToolCall("insert_comment", {{"doc_id", "d"}, {"text", "Old: x\ny " + std::to_string(i)},
                                               {"author", i % 3 == 0 ? "Ann" : "Bob"}, {"paragraph_index", i * 41}});
      if (i % 2 == 1) {
        server.handleToolCall("reply_to_comment",
                              {{"doc_id", "d"}, {"parent_comment_id", i}, {"text", "Old: a\nb"}, {"author", "Cy"}});
      }
    }
    // The bookmark the cross-references point at.
    const auto marked = server.handleToolCall("insert_bookmark", {{"doc_id", "d"}, {"name", "m"}, {"paragraph_index", 1500}});
    if (marked.isError) {
      state.SkipWithError(marked.text.c_str());
      return;
    }
    // The file's web settings bind the main namespace to "ns0", which the
    // web-settings tools refuse to edit; the usual "w" form is timed.
    auto& document = server.sessions().find("d")->document;
    tessaro::writeArchivePart(document, "word/webSettings.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:webSettings xmlns:w=\""
                              "http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n  <w:allowPNG />\n"
                              "  <w:doNotSaveAsSingleFile />\n</w:webSettings>");
    ready = true;
  }

  // v2.docx: the file with 20 paragraphs spread over the body rewritten.
  bool makeSecondVersion(benchmark::State& state) {
    const fs::path v2 = folder.dir() / "v2.docx";
    fs::copy_file(velnor::bench::largeDocument(), v2);
    fs::permissions(v2, fs::perms::owner_write, fs::perm_options::add);
    const auto opened = server.handleToolCall("open_document", {{"path", v2.string()}, {"doc_id", "v2"}});
    if (opened.isError) {
      state.SkipWithError(opened.text.c_str());
      return false;
    }
    const auto paragraphs = static_cast<std::int64_t>(server.sessions().find("v2")->document.getParagraphs().size());
    for (std::int64_t k = 0; k < 20; ++k) {
      server.handleToolCall("update_paragraph",
                            {{"doc_id", "v2"}, {"index", paragraphs * k / 20 + 3}, {"text", "Rewritten paragraph"}});
    }
    const auto saved = server.handleToolCall("save_document", {{"doc_id", "v2"}});
    server.handleToolCall("close_document", {{"doc_id", "v2"}});
    if (saved.isError) state.SkipWithError(saved.text.c_str());
    return !saved.isError;
  }
};

// Minor page faults of the process so far: memory touched for the first
// time, which costs on this kind of machine far more than the work in it.
double processFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

// Times work(bench, i) for each iteration i: prepare (untimed) then run,
// which returns an error text, empty when it went well.
struct TimedWork {
  std::function<void(Bench&, std::int64_t)> prepare;
  std::function<std::string()> run;
};
void timeWork(benchmark::State& state, const std::function<TimedWork(Bench&)>& make) {
  Bench bench(state);
  if (!bench.ready) return;
  std::vector<double> calls;
  std::vector<double> cpu;
  std::vector<double> faults;
  const TimedWork work = make(bench);
  std::int64_t i = 0;
  for (auto _ : state) {
    work.prepare(bench, i);
    const double faultsStart = processFaults();
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const std::string error = work.run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    cpu.push_back(processCpuMs() - cpuStart);
    faults.push_back(processFaults() - faultsStart);
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    ++i;
  }
  if (calls.empty()) return;
  state.counters["median_ms"] = velnor::bench::median(calls);
  state.counters["min_ms"] = *std::min_element(calls.begin(), calls.end());
  state.counters["cpu_ms"] = velnor::bench::median(cpu);
  state.counters["faults"] = velnor::bench::median(faults);
}

void timeCalls(benchmark::State& state, const std::string& tool, const std::function<Json(Bench&, std::int64_t)>& args) {
  timeWork(state, [&](Bench& bench) {
    auto callArgs = std::make_shared<Json>();
    return TimedWork{[&args, callArgs](Bench& b, std::int64_t i) { *callArgs = args(b, i); },
                     [&bench, &tool, callArgs]() -> std::string {
                       const auto result = bench.server.handleToolCall(tool, *callArgs);
                       return result.isError ? tool + ": " + result.text : "";
                     }};
  });
}

Json doc(Json extra = Json::object()) {
  extra["doc_id"] = "d";
  return extra;
}

void BM_RevisionSummary(benchmark::State& s) {
  timeCalls(s, "export_revision_summary_markdown", [](Bench&, auto) { return doc(); });
}
void BM_CommentThreads(benchmark::State& s) {
  timeCalls(s, "export_comment_threads_markdown",
            [](Bench&, auto) { return doc({{"format", "narrative"}, {"detect_old_pattern", true}}); });
}
void BM_ListPeople(benchmark::State& s) { timeCalls(s, "list_people", [](Bench&, auto) { return doc(); }); }
void BM_AddPerson(benchmark::State& s) {
  timeCalls(s, "add_person", [](Bench&, std::int64_t i) { return doc({{"display_name", "P" + std::to_string(i % 7)}}); });
}
void BM_UpdatePerson(benchmark::State& s) {
  timeCalls(s, "update_person", [](Bench& bench, std::int64_t i) {
    if (i == 0) bench.server.handleToolCall("add_person", doc({{"display_name", "P"}}));
    return doc({{"person_id", i % 2 == 0 ? "P" : "Q"}, {"display_name", i % 2 == 0 ? "Q" : "P"}});
  });
}
// A person added, then deleted (timed).
void BM_DeletePerson(benchmark::State& s) {
  timeCalls(s, "delete_person", [](Bench& bench, std::int64_t i) {
    const std::string name = "Gone " + std::to_string(i);
    bench.server.handleToolCall("add_person", doc({{"display_name", name}}));
    return doc({{"person_id", name}});
  });
}
void BM_GetWebSettings(benchmark::State& s) { timeCalls(s, "get_web_settings", [](Bench&, auto) { return doc(); }); }
void BM_UpdateWebSettings(benchmark::State& s) {
  timeCalls(s, "update_web_settings", [](Bench&, std::int64_t i) { return doc({{"allow_png", i % 2 == 0}}); });
}
void BM_InsertCrossReference(benchmark::State& s) {
  timeCalls(s, "insert_cross_reference", [](Bench&, std::int64_t i) {
    return doc({{"paragraph_index", (i * 37) % 2000}, {"reference_type", "bookmark"}, {"reference_target", "m"}});
  });
}
void BM_InsertIndexEntry(benchmark::State& s) {
  timeCalls(s, "insert_index_entry",
            [](Bench&, std::int64_t i) { return doc({{"paragraph_index", (i * 37) % 2000}, {"main_entry", "cats"}}); });
}
void BM_InsertIndex(benchmark::State& s) {
  timeCalls(s, "insert_index", [](Bench&, std::int64_t i) { return doc({{"paragraph_index", (i * 37) % 2000}}); });
}
void BM_InsertTableOfFigures(benchmark::State& s) {
  timeCalls(s, "insert_table_of_figures", [](Bench&, std::int64_t i) {
    return doc({{"paragraph_index", (i * 37) % 2000}, {"caption_label", "Figure"}});
  });
}
Json timeline(Bench& bench, bool pairs) {
  return Json{{"include_per_pair_diff", pairs},
              {"documents",
               {{{"path", bench.copy.string()}, {"label", "v1"}},
                {{"path", (bench.folder.dir() / "v2.docx").string()}, {"label", "v2"}}}}};
}
void BM_CompareDocumentsMarkdown(benchmark::State& s) {
  timeCalls(s, "compare_documents_markdown", [](Bench& bench, auto) { return timeline(bench, true); });
}
// Reading the two files and the versions table alone.
void BM_TimelineVersionsOnly(benchmark::State& s) {
  timeCalls(s, "compare_documents_markdown", [](Bench& bench, auto) { return timeline(bench, false); });
}
// The floor of a timeline call: one of its versions read alone, as the
// tool read versions before it digested bodies as they are read (body and
// comments), and dropped; the same counters as a call's.
void BM_TimelineOneReadAlone(benchmark::State& s) {
  timeWork(s, [](Bench& bench) {
    return TimedWork{[](Bench&, std::int64_t) {}, [&bench]() -> std::string {
                       const auto document =
                           tessaro::DocxReader::read(bench.copy.string(), {.scope = tessaro::ReadScope::bodyAndComments});
                       benchmark::DoNotOptimize(document.body.children.size());
                       return "";
                     }};
  });
}

// Where a timeline call's time goes, each step done for both versions in
// turn on one thread (the tool reads the versions side by side): reading
// the packages in full, for comparison; reading and digesting them as the
// tool does (each body digested on the threads that read it, its blocks
// dropped as they go); then the road it took before, step by step: reading
// the packages (body and comments), the one walk for the versions-table
// counts and the snapshots, the alignment, the entries and the report text,
// dropping the documents.
// Counters are the median of each step in ms.
void BM_TimelineSplit(benchmark::State& state) {
  Bench bench(state);
  if (!bench.ready) return;
  const std::vector<std::string> paths = {bench.copy.string(), (bench.folder.dir() / "v2.docx").string()};
  std::map<std::string, std::vector<double>> steps;
  auto clock = std::chrono::steady_clock::now();
  const auto lap = [&](const char* step) {
    const auto now = std::chrono::steady_clock::now();
    steps[step].push_back(std::chrono::duration<double, std::milli>(now - clock).count());
    clock = now;
  };
  for (auto _ : state) {
    clock = std::chrono::steady_clock::now();
    for (const auto& path : paths) benchmark::DoNotOptimize(tessaro::DocxReader::read(path).body.children.size());
    lap("full_read_and_drop_ms");
    // The road the tool takes: each body digested as it is read.
    for (const auto& path : paths) {
      const auto digests = tessaro::digestVersions(
          {path}, true, [](const std::string&) -> tessaro::WordDocument { throw std::runtime_error("unused"); },
          [](const std::string& p, std::optional<tessaro::reader::BodyBlockStream>& body,
             const tessaro::BodyBeside& beside) {
            return tessaro::DocxReader::readLeavingBody(p, body, beside, tessaro::ReadScope::bodyAndComments);
          });
      benchmark::DoNotOptimize(digests.front().body.snapshots.size());
    }
    lap("streamed_read_and_digest_ms");
    const auto start = clock;
    auto versions = std::make_unique<std::vector<tessaro::WordDocument>>();
    for (const auto& path : paths) {
      versions->push_back(tessaro::DocxReader::read(path, {.scope = tessaro::ReadScope::bodyAndComments}));
    }
    lap("read_ms");
    std::vector<tessaro::BodyDigest> digests;
    std::size_t counts = 0;
    for (const auto& document : *versions) {
      counts += tessaro::getRevisionsFull(document).size() + tessaro::getCommentsFull(document).size();
      digests.push_back(tessaro::digestBody(document, true));
    }
    benchmark::DoNotOptimize(counts);
    lap("digest_ms");
    const auto& a = digests.front().snapshots;
    const auto& b = digests.back().snapshots;
    const auto alignment = tessaro::alignParagraphs(a, b);
    lap("align_ms");
    const auto entries = tessaro::buildDiffEntries(a, b, alignment, "text");
    const auto report =
        tessaro::formatComparisonResult("v1", "v2", digests.front().info, digests.back().info, entries, {});
    benchmark::DoNotOptimize(report.data());
    lap("report_ms");
    versions.reset();
    lap("drop_ms");
    state.SetIterationTime(std::chrono::duration<double>(clock - start).count());
  }
  for (auto& [step, times] : steps) {
    state.counters[step] = velnor::bench::median(times);
  }
}

#define REPORT_BENCH(name, calls) BENCHMARK(name)->Iterations(calls)->UseManualTime()->Unit(benchmark::kMillisecond)
REPORT_BENCH(BM_RevisionSummary, 40);
REPORT_BENCH(BM_CommentThreads, 40);
REPORT_BENCH(BM_ListPeople, 40);
REPORT_BENCH(BM_AddPerson, 40);
REPORT_BENCH(BM_UpdatePerson, 40);
REPORT_BENCH(BM_DeletePerson, 40);
REPORT_BENCH(BM_GetWebSettings, 40);
REPORT_BENCH(BM_UpdateWebSettings, 40);
REPORT_BENCH(BM_InsertCrossReference, 40);
REPORT_BENCH(BM_InsertIndexEntry, 40);
REPORT_BENCH(BM_InsertIndex, 40);
REPORT_BENCH(BM_InsertTableOfFigures, 40);
REPORT_BENCH(BM_TimelineOneReadAlone, 40);
REPORT_BENCH(BM_TimelineVersionsOnly, 40);
REPORT_BENCH(BM_CompareDocumentsMarkdown, 40);
REPORT_BENCH(BM_TimelineSplit, 10);

}  // namespace
