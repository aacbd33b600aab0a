// Picture and document-property tool calls on an open large-1000.docx, each
// call timed on its own (median in the counters). The session is opened
// with its default checkpoint interval, so every edit includes its
// checkpoint; "cpu_ms" is the median processor time of the whole process
// during a call. The pictures are small PNGs, so export_all_images is timed by
// the files it writes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::bench::processCpuMs;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::Scratch;

// A 64-by-64 PNG as Base64 (header and end chunks, 1 KB of filler).
std::string pngBytes() {
  // Writes the number high byte first, as PNG stores its integers: 13 becomes the bytes 00 00 00
  // 0D. The casts keep the low eight bits of each shifted value.
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // Returns the raw bytes, 1081 of them: 8 of signature, 25 for IHDR, 1036 for teXt and 12 for
  // IEND. Callers that need text pass them through base64(). The explicit length 5 matters,
  // because the literal holds zero bytes and a string built from the bare pointer would end after
  // the first two.
  return "\x89PNG\r\n\x1a\n" + u32(13) + "IHDR" + u32(64) + u32(64) + std::string("\x08\x06\0\0\0", 5) + u32(0) +
         u32(1024) + "teXt" + std::string(1024, 'x') + u32(0) + u32(0) + "IEND" + u32(0xAE426082);
}

// Packs three bytes into 24 bits and writes them as four 6-bit letters: "Man" is 4D 61 6E, which
// splits into 19, 22, 5, 46 and gives "TWFu". Empty input gives an empty string.
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size() rather than i < size() - 2, because the size is unsigned and the
  // subtraction would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to an unsigned byte come before the shifts, since char may be signed: a byte such
    // as 89 would otherwise turn negative and set the bits of its neighbours.
    const unsigned n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(n >> s) & 63];
  }
  // Zero, one or two bytes are left over here. One byte gives two letters and "==", two bytes give
  // three letters and "=", so the length stays a multiple of four: "M" becomes "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const unsigned n = (std::uint8_t(bytes[i]) << 16) | (rest == 2 ? std::uint8_t(bytes[i + 1]) << 8 : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A private folder with a copy of the large document (empty when missing)
// and a picture file.
struct Workspace {
  // Declared first, so that the folder exists before the constructor puts the document and the
  // picture into it, and goes last, after both paths.
  Scratch scratch{"images"};
  fs::path document;
  fs::path picture;
  Workspace() {
    // A failed copy leaves an empty path instead of throwing; timeTool checks for that and skips
    // the benchmark.
    document = scratch.copyOf(largeDocument()).value_or(fs::path());
    picture = scratch.dir() / "picture.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a tool can read it. Binary mode keeps the line-end bytes of the signature as they
    // are.
    std::ofstream(picture, std::ios::binary) << pngBytes();
  }
};

// Times `tool` with the arguments `args(i)` gives for call i; `before(i)`
// runs untimed ahead of each call.
void timeTool(benchmark::State& state, const char* tool, const std::function<Json(std::int64_t)>& args,
              const std::function<void(WordMCPServer&, std::int64_t)>& before = {}) {
  // This workspace holds the document that is opened. A benchmark that needs a picture path or an
  // output folder makes a second one of its own, which outlives this call.
  Workspace ws;
  if (ws.document.empty()) return state.SkipWithError("no large-1000.docx");
  WordMCPServer server;
  auto opened = server.handleToolCall("open_document", {{"path", ws.document.string()}, {"doc_id", "b"}});
  if (opened.isError) return state.SkipWithError(opened.text.c_str());
  // One picture to resize, restyle, list and export.
  server.handleToolCall("insert_image", {{"doc_id", "b"},
                                         {"base64", base64(pngBytes())},
                                         {"file_name", "seed.png"},
                                         {"width", 64},
                                         {"height", 64},
                                         {"index", 0}});
  std::vector<double> calls;
  std::vector<double> cpu;  // process processor time of each call
  std::int64_t i = 0;
  for (auto _ : state) {
    // The default `before` is an empty std::function, and calling that would throw.
    if (before) before(server, i);
    // The arguments are built after `before` has run, and the order matters: the benchmarks that
    // work on a picture id set it in `before` and read it in `args`.
    Json callArgs = args(i);
    // Added here so that the callers list only the tool's own arguments. Building the JSON stays
    // ahead of both clocks.
    callArgs["doc_id"] = "b";
    // The processor clock is read outside the wall clock on both sides, so its own cost does not
    // enter the call's time. It counts all threads of the process, so cpu_ms can exceed median_ms.
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall(tool, callArgs);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    cpu.push_back(processCpuMs() - cpuStart);
    // Leaves the loop with a break, not a return, so that the session is still closed below.
    if (result.isError) {
      state.SkipWithError(result.text.c_str());
      break;
    }
    ++i;
  }
  server.handleToolCall("close_document", {{"doc_id", "b"}, {"discard_changes", true}});
  // Keeps median() from being given an empty list when no call was made.
  if (!calls.empty()) {
    state.counters["median_ms"] = velnor::bench::median(calls);
    state.counters["cpu_ms"] = velnor::bench::median(cpu);
  }
}

// The seed picture's id in a freshly opened copy.
std::string seedId(WordMCPServer& server) {
  // Takes the text between "- id: " (6 characters) and the next comma, so "- id: abc, ..." gives
  // "abc". The listing must hold a picture; the first one listed is taken.
  const std::string listed = server.handleToolCall("list_images", {{"doc_id", "b"}}).text;
  const auto at = listed.find("- id: ");
  return listed.substr(at + 6, listed.find(',', at) - at - 6);
}

void BM_InsertImage(benchmark::State& state) {
  // Encoded once, outside the timed calls. Each call then adds another picture to the same
  // session, at index 0 to 39 over the 40 iterations.
  const std::string data = base64(pngBytes());
  timeTool(state, "insert_image", [&](std::int64_t i) {
    return Json{{"base64", data}, {"file_name", "chart.png"}, {"width", 64}, {"height", 64}, {"index", i % 50}};
  });
}

void BM_InsertImageFromPath(benchmark::State& state) {
  Workspace ws;
  timeTool(state, "insert_image_from_path", [&](std::int64_t i) {
    return Json{{"path", ws.picture.string()}, {"index", i % 50}};
  });
}

void BM_InsertFloatingImage(benchmark::State& state) {
  Workspace ws;
  timeTool(state, "insert_floating_image", [&](std::int64_t i) {
    return Json{{"path", ws.picture.string()}, {"paragraph_index", i % 50}};
  });
}

void BM_UpdateImage(benchmark::State& state) {
  // Empty until the first untimed step looks it up; later calls reuse it. Both lambdas hold it by
  // reference, so the arguments see the value. The width runs from 10 to 49, so that no call
  // repeats the width before it.
  std::string id;
  timeTool(
      state, "update_image", [&](std::int64_t i) { return Json{{"image_id", id}, {"width", 10 + i % 50}}; },
      [&](WordMCPServer& server, std::int64_t) {
        if (id.empty()) id = seedId(server);
      });
}

void BM_SetImageStyle(benchmark::State& state) {
  // The same lazy lookup as in BM_UpdateImage. The border is switched on in even calls and off in
  // odd ones, so each call changes the setting the last one left.
  std::string id;
  timeTool(
      state, "set_image_style", [&](std::int64_t i) { return Json{{"image_id", id}, {"has_border", i % 2 == 0}}; },
      [&](WordMCPServer& server, std::int64_t) {
        if (id.empty()) id = seedId(server);
      });
}

// Each call deletes a picture inserted just before it, untimed.
void BM_DeleteImage(benchmark::State& state) {
  const std::string data = base64(pngBytes());
  std::string id;
  timeTool(
      state, "delete_image", [&](std::int64_t) { return Json{{"image_id", id}}; },
      [&](WordMCPServer& server, std::int64_t i) {
        const std::string reply = server
                                      .handleToolCall("insert_image", {{"doc_id", "b"},
                                                                       {"base64", data},
                                                                       {"file_name", "gone.png"},
                                                                       {"width", 8},
                                                                       {"height", 8},
                                                                       {"index", i % 50}})
                                      .text;
        // 9 is the length of "with id '", and the id runs up to the next quote: a reply with "with
        // id 'abc'" gives "abc". This relies on the wording of the insert reply.
        const auto at = reply.find("with id '") + 9;
        id = reply.substr(at, reply.find('\'', at) - at);
      });
}

void BM_ListImages(benchmark::State& state) {
  timeTool(state, "list_images", [](std::int64_t) { return Json::object(); });
}

void BM_ExportImage(benchmark::State& state) {
  // Its folder receives the exported file; every call writes to the same path.
  Workspace ws;
  std::string id;
  timeTool(
      state, "export_image",
      [&](std::int64_t) { return Json{{"image_id", id}, {"save_path", (ws.scratch.dir() / "out" / "seed.png").string()}}; },
      [&](WordMCPServer& server, std::int64_t) {
        if (id.empty()) id = seedId(server);
      });
}

void BM_ExportAllImages(benchmark::State& state) {
  Workspace ws;
  timeTool(state, "export_all_images", [&](std::int64_t) { return Json{{"output_dir", (ws.scratch.dir() / "all").string()}}; });
}

// The picture file as the page's watermark (replacing the last one).
void BM_InsertImageWatermark(benchmark::State& state) {
  Workspace ws;
  timeTool(state, "insert_image_watermark", [&](std::int64_t) { return Json{{"image_path", ws.picture.string()}}; });
}

void BM_SetDocumentProperties(benchmark::State& state) {
  // The title carries the call number ("Title 0", "Title 1"), so no call sets the value that is
  // already there.
  timeTool(state, "set_document_properties",
           [](std::int64_t i) { return Json{{"title", "Title " + std::to_string(i)}}; });
}

void BM_GetDocumentProperties(benchmark::State& state) {
  timeTool(state, "get_document_properties", [](std::int64_t) { return Json::object(); });
}

// UseManualTime is required throughout, as timeTool reports its times through SetIterationTime.
// The editing tools run 40 times, the two listing tools and export_image 200 times,
// export_all_images 100 times.
BENCHMARK(BM_InsertImage)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertImageFromPath)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertFloatingImage)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateImage)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetImageStyle)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteImage)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListImages)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportImage)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAllImages)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertImageWatermark)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetDocumentProperties)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDocumentProperties)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
