// The speed targets, each next to the floor: a plain `unzip -q` and
// `zip -q -6 -r` of the same file, measured in the same run. Every case
// drives the server as a client would (WordMCPServer::handleToolCall) on a
// scratch copy of the synthetic large documents and reports, as counters, the
// median time of one call, the target, the floor and the ratio to it.
//
//   OpenSaveClose   open + save + close of an untouched large-1000  <= 0.5 x floor
//   Open            open alone                                       <= 0.4 x floor
//                   (each open after a close, as a server reading one
//                   document after another does)
//   OpenFirst       the first open in a fresh server process, driven over
//                   stdio: every page the document needs is new to it
//                   (reported, no target)
//   GetTextDirect   get_text with source_path (Direct Mode)          <= 0.4 x floor
//   ReadOverStdio/<tool>
//                   export_markdown, get_text, get_document_text of the
//                   file and export_text of a session, timed by a client
//                   over stdio with the reply                        <= 0.25 x floor
//                   (and get_paragraphs of a session, whose long reply
//                   is most of what it costs: reported against the floor
//                   too, though its own budget is 10 ms)
//   EditToCheckpoint
//                   a one-paragraph edit with the default checkpoint, until
//                   the checkpoint is on disk (get_session_state waits for
//                   it): median <= 20 ms, and the server's processor time
//                   for both (cpu_ms, all threads) <= 10 ms
//   SaveAfterEdit   save_document after a one-paragraph edit           <= 0.15 x floor
//   Tool/<tool>/<autosave_every>/<document>
//                   one call on an open document: <= 10 ms without checkpoints
//                   (autosave_every 0), <= 50 ms with the default one (1); on
//                   large-10, -100 and -1000, where the cost per page shows
//                   that it grows linearly.
//
// The corpus is found through VELNOR_CORPUS_DIR, else beside the checkout.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/WordMCPServer.h"
#include "tessaro/reader/DocxReader.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using Clock = std::chrono::steady_clock;
using velnor::bench::largeDocument;
using velnor::bench::Scratch;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool commandExists(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The floor for one file, in milliseconds (median of three), measured once
// per run; empty when unzip or zip is missing.
std::optional<double> floorMilliseconds(const std::string& name) {
  static std::map<std::string, std::optional<double>> measured;
  if (auto it = measured.find(name); it != measured.end()) return it->second;
  std::optional<double> result;
  if (commandExists("unzip") && commandExists("zip")) {
    const Scratch scratch("targets");
    if (auto copy = scratch.copyOf(largeDocument(name))) {
      std::vector<double> times;
      for (int i = 0; i < 3; ++i) {
        const fs::path folder = scratch.dir() / ("unpacked" + std::to_string(i));
        const std::string command = "unzip -q '" + copy->string() + "' -d '" + folder.string() + "' && cd '" +
                                    folder.string() + "' && zip -q -6 -r ../repacked" + std::to_string(i) + ".zip .";
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) break;
        times.push_back(millisecondsSince(start));
      }
      if (times.size() == 3) result = median(times);
    }
  }
  measured[name] = result;
  return result;
}

// Calls the tool; false (and the benchmark marked failed) on an error reply.
bool call(WordMCPServer& server, const std::string& tool, const Json& args, benchmark::State& state) {
  const auto result = server.handleToolCall(tool, args);
  if (result.isError) state.SkipWithError((tool + ": " + result.text).c_str());
  return !result.isError;
}

// The timed call of one iteration, timed by hand so the median can be told.
template <typename Step>
void runTimed(benchmark::State& state, Step&& step, std::vector<double>& times) {
  for (auto _ : state) {
    double ms = -1;
    if (!step(ms)) break;
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
}

void reportAgainstFloor(benchmark::State& state, const std::string& name, const std::vector<double>& times,
                        double targetRatio) {
  const double med = median(times);
  state.counters["median_ms"] = med;
  state.counters["target_ratio"] = targetRatio;
  if (auto floor = floorMilliseconds(name)) {
    state.counters["floor_ms"] = *floor;
    state.counters["ratio"] = med / *floor;
  } else {
    state.SetLabel("floor not measured: unzip or zip missing");
  }
}

constexpr const char* kLarge1000 = "large-1000.docx";

// Times `timed` (then runs `untimed`) once per iteration on a copy of
// large-1000 and reports the median against the floor.
template <typename Timed, typename Untimed>
void againstFloor(benchmark::State& state, double targetRatio, Timed timed, Untimed untimed) {
  velnor::bench::tuneAllocatorAsTheServerDoes();
  const Scratch scratch("targets");
  const auto copy = scratch.copyOf(largeDocument(kLarge1000));
  if (!copy) return state.SkipWithError("large corpus missing");
  WordMCPServer server;
  std::vector<double> times;
  runTimed(state, [&](double& ms) {
    const auto start = Clock::now();
    const bool ok = timed(server, copy->string(), scratch.dir());
    ms = millisecondsSince(start);
    return ok && untimed(server);
  }, times);
  reportAgainstFloor(state, kLarge1000, times, targetRatio);
}

Json openArgs(const std::string& path) { return {{"path", path}, {"doc_id", "b"}, {"autosave_every", 0}}; }
const Json kCloseArgs = {{"doc_id", "b"}, {"discard_changes", true}};

void BM_OpenSaveClose(benchmark::State& state) {
  againstFloor(
      state, 0.5,
      [&state](WordMCPServer& server, const std::string& path, const fs::path& dir) {
        return call(server, "open_document", openArgs(path), state) &&
               call(server, "save_document", {{"doc_id", "b"}, {"path", (dir / "saved.docx").string()}}, state) &&
               call(server, "close_document", kCloseArgs, state);
      },
      [](WordMCPServer&) { return true; });
}
BENCHMARK(BM_OpenSaveClose)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  againstFloor(
      state, 0.4,
      [&state](WordMCPServer& server, const std::string& path, const fs::path&) {
        return call(server, "open_document", openArgs(path), state);
      },
      [&state](WordMCPServer& server) { return call(server, "close_document", kCloseArgs, state); });
}
BENCHMARK(BM_Open)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first open in a server process of its own: the server binary started
// afresh for each iteration and driven over stdio as a client drives it, the
// time taken from sending the call to reading its answer. Nothing freed by
// an earlier document is there to reuse.
class ServerProcess {
 public:
  ServerProcess() {
    int in[2];
    int out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      // VELNOR_BENCH_SERVER runs another build of the server (an older one,
      // to compare before and after in the same run).
      const char* binary = std::getenv("VELNOR_BENCH_SERVER");
      if (binary == nullptr || *binary == '\0') binary = VELNOR_SERVER_BINARY;
      ::execl(binary, binary, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toServer_ = in[1];
    fromServer_ = out[0];
  }
  ~ServerProcess() {
    if (toServer_ >= 0) ::close(toServer_);
    if (fromServer_ >= 0) ::close(fromServer_);
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }

  bool send(const Json& message) {
    const std::string line = message.dump() + "\n";
    return ::write(toServer_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  // The next message with this id; empty when the server stops first.
  // A long answer comes in many reads: only the bytes of each new read are
  // looked at for the line's end. `received`, when given, gets the moment
  // the line's last byte came in, before this client parses it.
  std::optional<Json> answerTo(int id, Clock::time_point* received = nullptr) {
    std::size_t searched = 0;
    for (;;) {
      const std::size_t newline = pending_.find('\n', searched);
      if (newline != std::string::npos) {
        if (received) *received = Clock::now();
        Json message = Json::parse(std::string_view(pending_).substr(0, newline), nullptr, false);
        pending_.erase(0, newline + 1);
        searched = 0;
        if (message.is_object() && message.value("id", -1) == id) return message;
        continue;
      }
      searched = pending_.size();
      char buffer[65536];
      const ssize_t n = ::read(fromServer_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string pending_;
};

// The MCP handshake a client starts with (its answer taken as id 1).
bool initialized(ServerProcess& server) {
  const Json initialize = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                           {"params", {{"protocolVersion", "2025-06-18"}, {"capabilities", Json::object()},
                                       {"clientInfo", {{"name", "bench"}, {"version", "1"}}}}}};
  return server.send(initialize) && server.answerTo(1) &&
         server.send({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
}

void BM_OpenFirst(benchmark::State& state) {
  const Scratch scratch("targets");
  const auto copy = scratch.copyOf(largeDocument(kLarge1000));
  if (!copy) return state.SkipWithError("large corpus missing");
  std::vector<double> times;
  runTimed(state, [&](double& ms) {
    ServerProcess server;
    if (!initialized(server)) return false;
    const Json open = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
                       {"params", {{"name", "open_document"}, {"arguments", openArgs(copy->string())}}}};
    const auto start = Clock::now();
    if (!server.send(open)) return false;
    const auto answer = server.answerTo(2);
    ms = millisecondsSince(start);
    const bool ok = answer && answer->contains("result") && !(*answer)["result"].value("isError", false);
    if (!ok) state.SkipWithError("open_document failed in the server");
    return ok;
  }, times);
  reportAgainstFloor(state, kLarge1000, times, 0);
}
BENCHMARK(BM_OpenFirst)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GetTextDirect(benchmark::State& state) {
  againstFloor(
      state, 0.4,
      [&state](WordMCPServer& server, const std::string& path, const fs::path&) {
        return call(server, "get_text", {{"source_path", path}}, state);
      },
      [](WordMCPServer&) { return true; });
}
BENCHMARK(BM_GetTextDirect)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same text through the whole model (the file read, the model built,
// its text taken and the model freed), the road get_text took before it
// streamed, for comparison.
void BM_GetTextWholeModel(benchmark::State& state) {
  againstFloor(
      state, 0,
      [](WordMCPServer&, const std::string& path, const fs::path&) {
        const std::string text = tessaro::DocxReader::read(path).getText();
        benchmark::DoNotOptimize(text.data());
        return !text.empty();
      },
      [](WordMCPServer&) { return true; });
}
BENCHMARK(BM_GetTextWholeModel)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// A file read over stdio, as a client sees it: one server process, the call
// timed from sending it to reading its whole answer (the reply text, the
// whole document's for get_text, included). export_text writes the text of
// a session, opened first (untimed), and get_paragraphs lists its
// paragraphs; the others read the file afresh.
void readOverStdio(benchmark::State& state, const std::string& tool) {
  const Scratch scratch("targets");
  const auto copy = scratch.copyOf(largeDocument(kLarge1000));
  if (!copy) return state.SkipWithError("large corpus missing");
  ServerProcess server;
  if (!initialized(server)) return state.SkipWithError("no server");
  int id = 2;
  Clock::time_point received{};
  const auto callTool = [&](const std::string& name, const Json& args) -> std::optional<Json> {
    const int callId = id++;
    if (!server.send({{"jsonrpc", "2.0"}, {"id", callId}, {"method", "tools/call"},
                      {"params", {{"name", name}, {"arguments", args}}}})) {
      return std::nullopt;
    }
    return server.answerTo(callId, &received);
  };
  Json args = {{"source_path", copy->string()}};
  if (tool == "export_markdown") args = {{"source_path", copy->string()}, {"path", (scratch.dir() / "out.md").string()}};
  if (tool == "export_text" || tool == "get_paragraphs") {
    if (!callTool("open_document", openArgs(copy->string()))) return state.SkipWithError("open_document failed");
    args = {{"doc_id", "b"}};
    if (tool == "export_text") args["path"] = (scratch.dir() / "out.txt").string();
  }
  std::vector<double> times;
  std::vector<double> parsedTimes;
  std::size_t replyBytes = 0;
  runTimed(state, [&](double& ms) {
    const auto start = Clock::now();
    const auto answer = callTool(tool, args);
    // Timed to the reply's last byte: how fast this client's JSON library
    // then parses a long reply is the client's own cost (reported apart).
    parsedTimes.push_back(millisecondsSince(start));
    ms = std::chrono::duration<double, std::milli>(received - start).count();
    const bool ok = answer && answer->contains("result") && !(*answer)["result"].value("isError", false);
    if (!ok) state.SkipWithError((tool + " failed in the server").c_str());
    if (ok) replyBytes = (*answer)["result"].dump().size();
    return ok;
  }, times);
  reportAgainstFloor(state, kLarge1000, times, 0.25);
  state.counters["reply_KiB"] = static_cast<double>(replyBytes) / 1024.0;
  std::sort(parsedTimes.begin(), parsedTimes.end());
  if (!parsedTimes.empty()) state.counters["parsed_median_ms"] = parsedTimes[parsedTimes.size() / 2];
}

const bool kReadsRegistered = [] {
  for (const char* tool : {"export_markdown", "get_text", "get_document_text", "export_text", "get_paragraphs"}) {
    const std::string name = std::string("BM_ReadOverStdio/") + tool;
    benchmark::RegisterBenchmark(name.c_str(), [tool](benchmark::State& state) { readOverStdio(state, tool); })
        ->Iterations(11)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();
// Processor time of the whole process (every thread) so far.
double processorMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Each iteration edits another paragraph: a different stretch of the main
// part changes each time, as in a session.
Json oneParagraphEdit(std::int64_t i) {
  return {{"doc_id", "b"}, {"index", (i * 37) % 1000}, {"text", "Edited paragraph " + std::to_string(i)}};
}

void BM_EditToCheckpoint(benchmark::State& state) {
  velnor::bench::tuneAllocatorAsTheServerDoes();
  const Scratch scratch("targets");
  const auto copy = scratch.copyOf(largeDocument(kLarge1000));
  if (!copy) return state.SkipWithError("large corpus missing");
  WordMCPServer server;
  Json open = openArgs(copy->string());
  open["autosave_every"] = 1;
  if (!call(server, "open_document", open, state)) return;
  // The first checkpoint deflates the whole main part: not what an edit costs.
  if (!call(server, "update_paragraph", oneParagraphEdit(0), state) ||
      !call(server, "update_paragraph", oneParagraphEdit(1), state) ||
      !call(server, "get_session_state", {{"doc_id", "b"}}, state)) {
    return;
  }
  std::vector<double> times;
  std::vector<double> processor;
  std::int64_t i = 2;
  runTimed(state, [&](double& ms) {
    const double cpuStart = processorMilliseconds();
    const auto start = Clock::now();
    const bool ok = call(server, "update_paragraph", oneParagraphEdit(i++), state) &&
                    call(server, "get_session_state", {{"doc_id", "b"}}, state);
    ms = millisecondsSince(start);
    processor.push_back(processorMilliseconds() - cpuStart);
    return ok;
  }, times);
  server.handleToolCall("close_document", kCloseArgs);
  state.counters["median_ms"] = median(times);
  state.counters["target_ms"] = 20;
  state.counters["cpu_ms"] = median(processor);
  state.counters["target_cpu_ms"] = 10;
}
BENCHMARK(BM_EditToCheckpoint)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveAfterEdit(benchmark::State& state) {
  velnor::bench::tuneAllocatorAsTheServerDoes();
  const Scratch scratch("targets");
  const auto copy = scratch.copyOf(largeDocument(kLarge1000));
  if (!copy) return state.SkipWithError("large corpus missing");
  WordMCPServer server;
  const Json save = {{"doc_id", "b"}, {"path", (scratch.dir() / "saved.docx").string()}};
  // The first save after an edit deflates the whole main part: not what an
  // edit costs.
  std::int64_t i = 0;
  if (!call(server, "open_document", openArgs(copy->string()), state) ||
      !call(server, "update_paragraph", oneParagraphEdit(i++), state) || !call(server, "save_document", save, state)) {
    return;
  }
  std::vector<double> times;
  runTimed(state, [&](double& ms) {
    if (!call(server, "update_paragraph", oneParagraphEdit(i++), state)) return false;
    const auto start = Clock::now();
    const bool ok = call(server, "save_document", save, state);
    ms = millisecondsSince(start);
    return ok;
  }, times);
  server.handleToolCall("close_document", kCloseArgs);
  reportAgainstFloor(state, kLarge1000, times, 0.15);
}
BENCHMARK(BM_SaveAfterEdit)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// One tool call on an open document; the calls that keep the document the
// same size (an insert before each delete, a delete after each insert) are
// not timed.
void toolCall(benchmark::State& state, const std::string& tool, const std::string& document, int autosaveEvery) {
  velnor::bench::tuneAllocatorAsTheServerDoes();
  const Scratch scratch("targets");
  const auto copy = scratch.copyOf(largeDocument(document));
  if (!copy) return state.SkipWithError("large corpus missing");
  WordMCPServer server;
  Json open = openArgs(copy->string());
  open["autosave_every"] = autosaveEvery;
  if (!call(server, "open_document", open, state)) return;
  const Json insert = {{"doc_id", "b"}, {"text", "Inserted paragraph"}, {"index", 3}};
  const Json remove = {{"doc_id", "b"}, {"index", 3}};
  Json args = {{"doc_id", "b"}};
  if (tool == "insert_paragraph") args = insert;
  if (tool == "update_paragraph") args = {{"doc_id", "b"}, {"text", "Updated paragraph"}, {"index", 3}};
  if (tool == "delete_paragraph") args = remove;
  std::vector<double> times;
  runTimed(state, [&](double& ms) {
    if (tool == "delete_paragraph" && !call(server, "insert_paragraph", insert, state)) return false;
    const auto start = Clock::now();
    const bool ok = call(server, tool, args, state);
    ms = millisecondsSince(start);
    return ok && (tool != "insert_paragraph" || call(server, "delete_paragraph", remove, state));
  }, times);
  server.handleToolCall("close_document", kCloseArgs);
  const double med = median(times);
  const double pages = document == "large-10.docx" ? 10 : document == "large-100.docx" ? 100 : 1000;
  state.counters["median_ms"] = med;
  state.counters["target_ms"] = autosaveEvery == 0 ? 10 : 50;
  state.counters["us_per_page"] = med * 1000 / pages;
  state.SetLabel(document);
}

const bool kRegistered = [] {
  const std::vector<std::string> tools = {"get_document_info", "get_paragraphs", "insert_paragraph",
                                          "update_paragraph", "delete_paragraph"};
  const std::vector<std::string> documents = {"large-10.docx", "large-100.docx", "large-1000.docx"};
  for (const int autosaveEvery : {0, 1}) {
    for (const auto& tool : tools) {
      for (const auto& document : documents) {
        const std::string name = "BM_Tool/" + tool + "/" + std::to_string(autosaveEvery) + "/" + document;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& state) { toolCall(state, tool, document, autosaveEvery); })
            ->Iterations(autosaveEvery == 0 ? 21 : 9)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return true;
}();

}  // namespace
