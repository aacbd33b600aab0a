// Markdown export of the 1000-page document of the large corpus: the whole
// tool call (read the package, convert, write the Markdown), its peak memory
// beside the unpacked package's size, and pandoc's docx-to-gfm conversion of
// the same file as a reference when pandoc is installed; and the tool call on
// a public document of many pictures, each written to a file of its own.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mardale/WordConverter.h"
#include "server/WordMCPServer.h"
#include "tessaro/files/AtomicFile.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/zip/ZipHelper.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::bench::largeDocument;
using velnor::bench::Scratch;
using velnor::server::Json;
using velnor::server::WordMCPServer;

// The corpus file is only read here (no session edits it), so it is read
// where it lies; what the runs write goes to a folder of their own, removed
// at exit (empty when it could not be made).
const fs::path& outputDirectory() {
  static const Scratch scratch{"export"};
  return scratch.dir();
}

// False, with the benchmark skipped, when the document or the output folder
// is missing.
bool ready(benchmark::State& state) {
  if (!fs::is_regular_file(largeDocument())) {
    state.SkipWithError("no large-1000.docx");
    return false;
  }
  if (outputDirectory().empty()) {
    state.SkipWithError("no scratch folder");
    return false;
  }
  return true;
}

// The process's peak resident size in bytes since the last reset.
std::int64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;  // NOLINT: /proc's own number
  }
  return 0;
}

// Returns what the allocator holds free to the system first, so that the
// peak measured next is the work's own and not a previous run's leftovers.
void resetPeakResident() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::int64_t unpackedBytes(const fs::path& file) {
  const std::string bytes = tessaro::ZipHelper::readPackageFile(file.string());
  const auto archive = tessaro::ZipHelper::open(bytes, file.string(), false);
  std::int64_t total = 0;
  for (const auto& entry : archive->entries()) total += static_cast<std::int64_t>(entry.size);
  return total;
}

// Seconds one pandoc docx-to-gfm conversion of the file takes (the median of
// three), measured once; 0 when pandoc is not installed or fails.
double pandocSeconds() {
  static const double seconds = [] {
    if (std::system("command -v pandoc >/dev/null 2>&1") != 0) return 0.0;
    const std::string command =
        "pandoc -f docx -t gfm '" + largeDocument().string() + "' -o '" + (outputDirectory() / "pandoc.md").string() + "'";
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) != 0) return 0.0;
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
  }();
  return seconds;
}

// Runs `call` as the benchmark's body and reports its peak memory over the
// process's baseline beside the unpacked package, and how many times faster
// than pandoc one call is.
template <typename Call>
void measureExport(benchmark::State& state, const fs::path& markdown, Call call) {
  if (!ready(state)) return;
  const std::int64_t unpacked = unpackedBytes(largeDocument());
  const double pandoc = pandocSeconds();
  resetPeakResident();
  // What the process holds before the call (the server, its catalogue, ICU's
  // data): the export's own peak is what comes on top.
  const std::int64_t before = peakResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t calls = 0;
  for (auto _ : state) {
    if (!call()) return;
    ++calls;
  }
  const double perCall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(calls);
  const double peak = static_cast<double>(peakResidentBytes() - before);
  state.counters["peak_over_baseline_MiB"] = peak / (1024.0 * 1024.0);
  state.counters["unpacked_MiB"] = static_cast<double>(unpacked) / (1024.0 * 1024.0);
  state.counters["baseline_MiB"] = static_cast<double>(before) / (1024.0 * 1024.0);
  state.counters["peak_per_unpacked"] = peak / static_cast<double>(unpacked);
  state.counters["markdown_KiB"] = static_cast<double>(fs::file_size(markdown)) / 1024.0;
  if (pandoc > 0) state.counters["times_faster_than_pandoc"] = pandoc / perCall;
}

// The tool call: the body read a block at a time.
void BM_ExportMarkdown(benchmark::State& state) {
  WordMCPServer server;
  const fs::path markdown = outputDirectory() / "large.md";
  const Json args = {{"source_path", largeDocument().string()}, {"path", markdown.string()}};
  measureExport(state, markdown, [&] {
    auto result = server.handleToolCall("export_markdown", args);
    if (result.isError) {
      state.SkipWithError(result.text.c_str());
      return false;
    }
    benchmark::DoNotOptimize(result.text.data());
    return true;
  });
}

// The same export through the whole model (the road a session's document
// takes, and the tool's road before the body was streamed), for comparison.
void BM_ExportMarkdownWholeModel(benchmark::State& state) {
  const fs::path markdown = outputDirectory() / "large-whole.md";
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::markdownWithFigures;
  options.figuresDirectory = (outputDirectory() / "figures").string();
  options.markdownDirectory = outputDirectory().string();
  const mardale::WordConverter converter;
  measureExport(state, markdown, [&] {
    tessaro::WordDocument document = tessaro::DocxReader::read(largeDocument().string());
    tessaro::AtomicFile::save(markdown.string(), converter.convertToString(document, options));
    document.close();
    return true;
  });
}

// The conversion alone, on a document read once.
void BM_ConvertOnly(benchmark::State& state) {
  if (!ready(state)) return;
  const tessaro::WordDocument document = tessaro::DocxReader::read(largeDocument().string());
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::markdownWithFigures;
  options.figuresDirectory = (outputDirectory() / "figures").string();
  const mardale::WordConverter converter;
  resetPeakResident();
  const std::int64_t before = peakResidentBytes();
  for (auto _ : state) {
    std::string markdown = converter.convertToString(document, options);
    benchmark::DoNotOptimize(markdown.data());
  }
  state.counters["peak_over_baseline_MiB"] = static_cast<double>(peakResidentBytes() - before) / (1024.0 * 1024.0);
}

// Reading the package alone.
void BM_ReadOnly(benchmark::State& state) {
  if (!ready(state)) return;
  resetPeakResident();
  const std::int64_t before = peakResidentBytes();
  for (auto _ : state) {
    tessaro::WordDocument document = tessaro::DocxReader::read(largeDocument().string());
    benchmark::DoNotOptimize(&document);
    document.close();
  }
  state.counters["peak_over_baseline_MiB"] = static_cast<double>(peakResidentBytes() - before) / (1024.0 * 1024.0);
}

// Reading the package without the body's blocks, then one pass over them.
void BM_ReadLeavingBody(benchmark::State& state) {
  if (!ready(state)) return;
  resetPeakResident();
  const std::int64_t before = peakResidentBytes();
  std::int64_t framePeak = 0;
  for (auto _ : state) {
    std::optional<tessaro::reader::BodyBlockStream> body;
    tessaro::WordDocument document = tessaro::DocxReader::readLeavingBody(largeDocument().string(), body);
    framePeak = std::max(framePeak, peakResidentBytes() - before);
    std::int64_t blocks = 0;
    if (body) body->forEach([&](tessaro::reader::ParsedBody& block) { blocks += static_cast<std::int64_t>(block.children.size()); });
    benchmark::DoNotOptimize(blocks);
    document.close();
  }
  state.counters["frame_peak_over_baseline_MiB"] = static_cast<double>(framePeak) / (1024.0 * 1024.0);
  state.counters["peak_over_baseline_MiB"] = static_cast<double>(peakResidentBytes() - before) / (1024.0 * 1024.0);
}

// The tool call on a document of 62 pictures (the public corpus's
// powertools__Document2.docx, copied first): most of its time is the
// figure files' writes and flushes. Median milliseconds per call.
void BM_ExportMarkdownWithFigures(benchmark::State& state) {
  const velnor::bench::PrivateCopy copy(velnor::bench::corpusDir() / "public" / "powertools__Document2.docx",
                                        "export-figures");
  if (!copy) return state.SkipWithError("no powertools__Document2.docx");
  WordMCPServer server;
  const Json args = {{"source_path", copy.file().string()}, {"path", (copy.dir() / "out.md").string()}};
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = server.handleToolCall("export_markdown", args);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (result.isError) return state.SkipWithError(result.text.c_str());
  }
  state.counters["median_ms"] = velnor::bench::median(times);
}

void BM_PandocDocxToGfm(benchmark::State& state) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) return state.SkipWithError("pandoc is not installed");
  if (!ready(state)) return;
  const std::string command =
      "pandoc -f docx -t gfm '" + largeDocument().string() + "' -o '" + (outputDirectory() / "pandoc.md").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pandoc failed");
  }
}

BENCHMARK(BM_ExportMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdownWholeModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLeavingBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdownWithFigures)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PandocDocxToGfm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
