// What opening and saving a real document costs, next to the bare container
// work: the ten largest packages of the public corpus are each read and
// written back (DocxReader::read + DocxWriter::write), and separately
// unpacked and packed again with ZipHelper alone. Peak memory (ru_maxrss)
// is reported as a counter; it is the process's peak so far, so run one
// benchmark at a time (--benchmark_filter) for a clean figure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/zip/ZipHelper.h"

namespace {

namespace fs = std::filesystem;

// $VELNOR_CORPUS_DIR/public, else the shared corpus beside the checkout.
fs::path corpusFolder() {
  if (const char* dir = std::getenv("VELNOR_CORPUS_DIR")) return fs::path(dir) / "public";
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus" / "public";
}

// The ten largest .docx files, largest first.
const std::vector<fs::path>& largestPackages() {
  static const std::vector<fs::path> packages = [] {
    std::vector<std::pair<std::uintmax_t, fs::path>> all;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(corpusFolder(), error)) {
      if (entry.path().extension() == ".docx") all.emplace_back(entry.file_size(), entry.path());
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> out;
    for (std::size_t i = 0; i < all.size() && i < 10; ++i) out.push_back(all[i].second);
    return out;
  }();
  return packages;
}

double peakMemoryMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

fs::path outputPath() { return fs::temp_directory_path() / "velnor-bench-save.docx"; }

void BM_OpenAndSave(benchmark::State& state) {
  const auto& packages = largestPackages();
  if (static_cast<std::size_t>(state.range(0)) >= packages.size()) {
    state.SkipWithError("corpus not found");
    return;
  }
  const fs::path& package = packages[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(package.filename().string());
  for (auto _ : state) {
    tessaro::WordDocument document = tessaro::DocxReader::read(package.string());
    tessaro::DocxWriter::write(document, outputPath().string());
    document.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(package)));
  state.counters["peak_MiB"] = peakMemoryMiB();
  fs::remove(outputPath());
}
BENCHMARK(BM_OpenAndSave)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void BM_UnzipAndZip(benchmark::State& state) {
  const auto& packages = largestPackages();
  if (static_cast<std::size_t>(state.range(0)) >= packages.size()) {
    state.SkipWithError("corpus not found");
    return;
  }
  const fs::path& package = packages[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(package.filename().string());
  for (auto _ : state) {
    const std::string folder = tessaro::ZipHelper::unzip(package.string());
    tessaro::ZipHelper::zip(folder, outputPath().string());
    tessaro::ZipHelper::cleanup(folder);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(package)));
  state.counters["peak_MiB"] = peakMemoryMiB();
  fs::remove(outputPath());
}
BENCHMARK(BM_UnzipAndZip)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
