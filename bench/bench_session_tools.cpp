// Session tools on an open copy of the 1000-page document, opened with the
// default checkpoint interval: creating, opening again, saving, finalizing,
// reverting, reloading (the file unchanged, and changed), checkpointing,
// closing and recovering a session, and the state and drift reports. Each call is timed
// on its own ("median_ms" the median call, "min_ms" the fastest); what a call
// needs first (an edit, a checkpoint, a session to finalize) is done before
// the clock starts, and what it leaves (a created or finalized session)
// cleared after it stops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::PrivateCopy;

// The session: a private copy open as "d". The copy is declared before the
// server so that the checkpoints the server writes beside it go with it.
struct Bench {
  PrivateCopy copy{largeDocument(), "session-tools"};
  WordMCPServer server;
  bool ready = false;

  explicit Bench(benchmark::State& state) {
    if (!copy) {
      state.SkipWithError("no large-1000.docx");
      return;
    }
    ready = call("open_document", {{"path", copy.file().string()}, {"doc_id", "d"}}, state);
  }

  bool call(const std::string& tool, const Json& args, benchmark::State& state) {
    const auto result = server.handleToolCall(tool, args);
    if (result.isError) state.SkipWithError((tool + ": " + result.text).c_str());
    return !result.isError;
  }
};

using Step = std::function<bool(Bench&, std::int64_t, benchmark::State&)>;

bool nothing(Bench&, std::int64_t, benchmark::State&) { return true; }

// One paragraph changed, so the session has something to revert or reload.
bool edit(Bench& bench, std::int64_t i, benchmark::State& state) {
  return bench.call("update_paragraph",
                    {{"doc_id", "d"}, {"index", (i * 37) % 2000}, {"text", "Edited " + std::to_string(i)}}, state);
}

void timeCalls(benchmark::State& state, const std::string& tool, const std::function<Json(std::int64_t)>& args,
               const Step& before = nothing, const Step& after = nothing) {
  velnor::bench::tuneAllocatorAsTheServerDoes();
  Bench bench(state);
  if (!bench.ready) return;
  std::vector<double> calls;
  std::int64_t i = 0;
  for (auto _ : state) {
    if (!before(bench, i, state)) break;
    const Json callArgs = args(i);
    const auto start = std::chrono::steady_clock::now();
    const auto result = bench.server.handleToolCall(tool, callArgs);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (result.isError) {
      state.SkipWithError((tool + ": " + result.text).c_str());
      break;
    }
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (!after(bench, i, state)) break;
    ++i;
  }
  if (calls.empty()) return;
  state.counters["median_ms"] = velnor::bench::median(calls);
  state.counters["min_ms"] = *std::min_element(calls.begin(), calls.end());
}

Json doc(Json extra = Json::object()) {
  extra["doc_id"] = "d";
  return extra;
}

void BM_GetDocumentSessionState(benchmark::State& s) {
  timeCalls(s, "get_document_session_state", [](auto) { return doc(); });
}
void BM_CheckDiskDrift(benchmark::State& s) { timeCalls(s, "check_disk_drift", [](auto) { return doc(); }); }
// A new empty document beside the open one, closed again untimed.
void BM_CreateDocument(benchmark::State& s) {
  timeCalls(
      s, "create_document", [](std::int64_t i) { return Json{{"doc_id", "new" + std::to_string(i)}}; }, nothing,
      [](Bench& bench, std::int64_t i, benchmark::State& state) {
        return bench.call("close_document", {{"doc_id", "new" + std::to_string(i)}, {"discard_changes", true}}, state);
      });
}
// The measure of the re-reads below: the same file opened again after a
// close, as a client would.
void BM_OpenDocument(benchmark::State& s) {
  std::string path;
  timeCalls(
      s, "open_document", [&](auto) { return Json{{"path", path}, {"doc_id", "d"}}; },
      [&](Bench& bench, std::int64_t, benchmark::State& state) {
        path = bench.copy.file().string();
        return bench.call("close_document", {{"doc_id", "d"}, {"discard_changes", true}}, state);
      });
}
// The file unchanged since the session read it: the read it keeps is
// served again.
void BM_RevertToDisk(benchmark::State& s) { timeCalls(s, "revert_to_disk", [](auto) { return doc(); }, edit); }
void BM_ReloadFromDisk(benchmark::State& s) {
  timeCalls(s, "reload_from_disk", [](auto) { return doc({{"force", true}}); }, edit);
}
// The file changed on disk before each reload (another version and back):
// the file is read again.
void BM_ReloadChangedFile(benchmark::State& s) {
  std::string other;
  std::string asOpened;
  timeCalls(s, "reload_from_disk", [](auto) { return doc({{"force", true}}); },
            [&](Bench& bench, std::int64_t i, benchmark::State& state) {
              const std::string file = bench.copy.file().string();
              if (i == 0) {
                other = (bench.copy.dir() / "other-version.docx").string();
                asOpened = (bench.copy.dir() / "as-opened.docx").string();
                std::filesystem::copy_file(file, asOpened, std::filesystem::copy_options::overwrite_existing);
                if (!edit(bench, i, state) || !bench.call("save_document", doc({{"path", other}}), state) ||
                    !bench.call("close_document", doc(), state) ||
                    !bench.call("open_document", {{"path", file}, {"doc_id", "d"}}, state)) {
                  return false;
                }
              }
              std::filesystem::copy_file(i % 2 == 0 ? other : asOpened, file,
                                         std::filesystem::copy_options::overwrite_existing);
              return edit(bench, i, state);
            });
}
// The checkpoint of an edit read back in place of the session.
void BM_RecoverFromAutosave(benchmark::State& s) {
  timeCalls(s, "recover_from_autosave", [](auto) { return doc({{"discard_changes", true}}); },
            [](Bench& bench, std::int64_t i, benchmark::State& state) {
              return edit(bench, i, state) && bench.call("checkpoint", doc(), state);
            });
}
// A checkpoint asked for after an edit, until it is on disk.
void BM_Checkpoint(benchmark::State& s) { timeCalls(s, "checkpoint", [](auto) { return doc(); }, edit); }
// An edited session closed with its changes dropped; the copy is opened
// again untimed.
void BM_CloseDocument(benchmark::State& s) {
  timeCalls(s, "close_document", [](auto) { return doc({{"discard_changes", true}}); }, edit,
            [](Bench& bench, std::int64_t, benchmark::State& state) {
              return bench.call("open_document", {{"path", bench.copy.file().string()}, {"doc_id", "d"}}, state);
            });
}
// A save of the same fresh session as finalize's below, closed and opened
// again untimed: what finalize adds is the difference.
void BM_SaveDocument(benchmark::State& s) {
  timeCalls(s, "save_document", [](auto) { return doc(); }, edit,
            [](Bench& bench, std::int64_t, benchmark::State& state) {
              return bench.call("close_document", doc(), state) &&
                     bench.call("open_document", {{"path", bench.copy.file().string()}, {"doc_id", "d"}}, state);
            });
}
// A save and a close; the copy is opened again untimed.
void BM_FinalizeDocument(benchmark::State& s) {
  timeCalls(s, "finalize_document", [](auto) { return doc(); }, edit,
            [](Bench& bench, std::int64_t, benchmark::State& state) {
              return bench.call("open_document", {{"path", bench.copy.file().string()}, {"doc_id", "d"}}, state);
            });
}

#define SESSION_BENCH(name, calls) BENCHMARK(name)->Iterations(calls)->UseManualTime()->Unit(benchmark::kMillisecond)
SESSION_BENCH(BM_GetDocumentSessionState, 40);
SESSION_BENCH(BM_CheckDiskDrift, 40);
SESSION_BENCH(BM_CreateDocument, 40);
SESSION_BENCH(BM_OpenDocument, 15);
SESSION_BENCH(BM_RevertToDisk, 15);
SESSION_BENCH(BM_ReloadFromDisk, 15);
SESSION_BENCH(BM_ReloadChangedFile, 15);
SESSION_BENCH(BM_RecoverFromAutosave, 15);
SESSION_BENCH(BM_Checkpoint, 15);
SESSION_BENCH(BM_CloseDocument, 15);
SESSION_BENCH(BM_SaveDocument, 15);
SESSION_BENCH(BM_FinalizeDocument, 15);

}  // namespace
