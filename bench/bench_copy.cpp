// What a handler's copy of an open document costs: a WordDocument read from
// ../shared/corpus/large/large-1000.docx (through VELNOR_CORPUS_DIR, else
// beside the checkout), copied whole; and a copy followed by one change of
// a style, which unshares only the style list and that style.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/DocxReader.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;

using velnor::bench::largeDocument;

// Read once for every benchmark of the run.
const tessaro::WordDocument* document() {
  static const std::optional<tessaro::WordDocument> read = []() -> std::optional<tessaro::WordDocument> {
    const fs::path file = largeDocument();
    if (!fs::exists(file)) return std::nullopt;
    return tessaro::DocxReader::read(file.string());
  }();
  return read ? &*read : nullptr;
}

void BM_CopyLargeDocument(benchmark::State& state) {
  const tessaro::WordDocument* original = document();
  if (original == nullptr) {
    state.SkipWithError("large-1000.docx not found");
    return;
  }
  for (auto _ : state) {
    tessaro::WordDocument copy = *original;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLargeDocument)->Unit(benchmark::kMicrosecond);

void BM_CopyLargeDocumentAndRenameAStyle(benchmark::State& state) {
  const tessaro::WordDocument* original = document();
  if (original == nullptr || original->styles.empty()) {
    state.SkipWithError("large-1000.docx not found");
    return;
  }
  for (auto _ : state) {
    tessaro::WordDocument copy = *original;
    copy.styles[0].edit().name = "Renamed";
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLargeDocumentAndRenameAStyle)->Unit(benchmark::kMicrosecond);

}  // namespace
