// Markdown export of the 1000-page document of the large corpus: the whole
// tool call (read the package, convert, write the Markdown), its peak memory
// beside the unpacked package's size, and pandoc's docx-to-gfm conversion of
// the same file as a reference when pandoc is installed.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mardale/WordConverter.h"
#include "server/WordMCPServer.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/zip/ZipHelper.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;

// VELNOR_CORPUS_DIR names the shared corpus; else it is looked for from the
// working directory.
fs::path largeCorpus() {
  const char* corpus = std::getenv("VELNOR_CORPUS_DIR");
  return fs::path(corpus ? corpus : "../shared/corpus") / "large";
}

fs::path largeFile() { return largeCorpus() / "large-1000.docx"; }

fs::path outputDirectory() {
  const fs::path dir = fs::temp_directory_path() / "velnor-bench-export";
  fs::create_directories(dir);
  return dir;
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

void BM_ExportMarkdown(benchmark::State& state) {
  WordMCPServer server;
  const fs::path dir = outputDirectory();
  const Json args = {{"source_path", largeFile().string()}, {"path", (dir / "large.md").string()}};
  const std::int64_t unpacked = unpackedBytes(largeFile());
  resetPeakResident();
  // What the process holds before the call (the server, its catalogue, ICU's
  // data): the export's own peak is what comes on top.
  const std::int64_t before = peakResidentBytes();
  for (auto _ : state) {
    auto result = server.handleToolCall("export_markdown", args);
    if (result.isError) return state.SkipWithError(result.text.c_str());
    benchmark::DoNotOptimize(result.text.data());
  }
  const double peak = static_cast<double>(peakResidentBytes() - before);
  state.counters["peak_over_baseline_MiB"] = peak / (1024.0 * 1024.0);
  state.counters["unpacked_MiB"] = static_cast<double>(unpacked) / (1024.0 * 1024.0);
  state.counters["baseline_MiB"] = static_cast<double>(before) / (1024.0 * 1024.0);
  state.counters["peak_per_unpacked"] = peak / static_cast<double>(unpacked);
  state.counters["markdown_KiB"] = static_cast<double>(fs::file_size(dir / "large.md")) / 1024.0;
}

// The conversion alone, on a document read once.
void BM_ConvertOnly(benchmark::State& state) {
  const tessaro::WordDocument document = tessaro::DocxReader::read(largeFile().string());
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
  resetPeakResident();
  const std::int64_t before = peakResidentBytes();
  for (auto _ : state) {
    tessaro::WordDocument document = tessaro::DocxReader::read(largeFile().string());
    benchmark::DoNotOptimize(&document);
    document.close();
  }
  state.counters["peak_over_baseline_MiB"] = static_cast<double>(peakResidentBytes() - before) / (1024.0 * 1024.0);
}

void BM_PandocDocxToGfm(benchmark::State& state) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) return state.SkipWithError("pandoc is not installed");
  const std::string command =
      "pandoc -f docx -t gfm '" + largeFile().string() + "' -o '" + (outputDirectory() / "pandoc.md").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pandoc failed");
  }
}

BENCHMARK(BM_ExportMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PandocDocxToGfm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
