// What opening and saving a real document costs, next to the bare container
// work: the ten largest packages of the public corpus and the large
// synthetic ones are each read and written back untouched (DocxReader::read
// + DocxWriter::write), read and written back with the main part
// regenerated, and separately opened and written with the container alone
// (PackageArchive::readFile, every entry checked, + AtomicFile::save). Peak memory (ru_maxrss)
// is reported as a counter; it is the process's peak so far, so run one
// benchmark at a time (--benchmark_filter) for a clean figure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaro/files/AtomicFile.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/zip/PackageArchive.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;

using velnor::bench::corpusDir;

// The ten largest public .docx files, largest first, then large-10, -100
// and -1000.
const std::vector<fs::path>& largestPackages() {
  static const std::vector<fs::path> packages = [] {
    std::vector<std::pair<std::uintmax_t, fs::path>> all;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(corpusDir() / "public", error)) {
      if (entry.path().extension() == ".docx") all.emplace_back(entry.file_size(), entry.path());
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> out;
    for (std::size_t i = 0; i < all.size() && i < 10; ++i) out.push_back(all[i].second);
    for (const char* name : {"large-10.docx", "large-100.docx", "large-1000.docx"}) {
      if (fs::exists(corpusDir() / "large" / name, error)) out.push_back(corpusDir() / "large" / name);
    }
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

// Runs `operation` on the package of the benchmark's index, counting bytes
// and peak memory.
template <typename Operation>
void onPackage(benchmark::State& state, Operation operation) {
  const auto& packages = largestPackages();
  if (static_cast<std::size_t>(state.range(0)) >= packages.size()) {
    state.SkipWithError("corpus not found");
    return;
  }
  const fs::path& package = packages[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(package.filename().string());
  for (auto _ : state) operation(package);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(package)));
  state.counters["peak_MiB"] = peakMemoryMiB();
  fs::remove(outputPath());
}

void BM_OpenAndSave(benchmark::State& state) {
  onPackage(state, [](const fs::path& package) {
    tessaro::WordDocument document = tessaro::DocxReader::read(package.string());
    tessaro::DocxWriter::write(document, outputPath().string());
    document.close();
  });
}
BENCHMARK(BM_OpenAndSave)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

void BM_OpenEditMainPartAndSave(benchmark::State& state) {
  onPackage(state, [](const fs::path& package) {
    tessaro::WordDocument document = tessaro::DocxReader::read(package.string());
    document.markPartDirty(document.documentPart.partPath);
    tessaro::DocxWriter::write(document, outputPath().string());
    document.close();
  });
}
BENCHMARK(BM_OpenEditMainPartAndSave)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

void BM_ArchiveOpenAndSave(benchmark::State& state) {
  onPackage(state, [](const fs::path& package) {
    const tessaro::PackageArchive archive = tessaro::PackageArchive::readFile(package.string());
    tessaro::AtomicFile::save(outputPath().string(), archive.bytes());
  });
}
BENCHMARK(BM_ArchiveOpenAndSave)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

}  // namespace
