// What inserting into one very long paragraph costs: insert_text's library
// operation on a copy of a document whose only paragraph holds 1, 2, 4 or 8 MB
// of text (mixed Latin, accented and CJK characters, so the character walk
// meets code points that need the break iterator), at the end, in the middle
// and near the start. The paragraph megabytes handled per second are reported: flat
// across sizes means linear, and the near-start case shows the walk stopping at the cut.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/TextInsertion.h"
#include "tessaro/models/WordDocument.h"

namespace {

std::string longText(std::int64_t megabytes) {
  const std::string piece = "Lorem ipsum caf\u00e9 e\u0301t\u00e9 \u4e2d\u6587\u6bb5\u843d dolor sit amet. ";
  std::string text;
  text.reserve(static_cast<std::size_t>(megabytes) << 20);
  while (text.size() < (static_cast<std::size_t>(megabytes) << 20)) text += piece;
  return text;
}

void insertInto(benchmark::State& state, bool plain, std::optional<std::int64_t> (*where)(std::int64_t)) {
  const std::int64_t megabytes = state.range(0);
  tessaro::WordDocument original;
  tessaro::Paragraph paragraph(longText(megabytes));
  if (!plain) paragraph.children.emplace_back(tessaro::Hyperlink{});  // keeps its pieces through the splice
  original.appendParagraph(std::move(paragraph));
  const std::int64_t characters = megabytes << 20;  // about: bytes, not characters, is enough for the cut
  for (auto _ : state) {
    tessaro::WordDocument copy = original;
    tessaro::insertTextInParagraph(copy, 0, "inserted", where(characters));
    benchmark::DoNotOptimize(copy);
  }
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(megabytes), benchmark::Counter::kIsIterationInvariantRate);
}

std::optional<std::int64_t> atEnd(std::int64_t) { return std::nullopt; }
std::optional<std::int64_t> inMiddle(std::int64_t characters) { return characters / 4; }
std::optional<std::int64_t> nearStart(std::int64_t) { return 10; }

void BM_InsertTextPlainAtEnd(benchmark::State& state) { insertInto(state, true, atEnd); }
void BM_InsertTextPlainInMiddle(benchmark::State& state) { insertInto(state, true, inMiddle); }
void BM_InsertTextPlainNearStart(benchmark::State& state) { insertInto(state, true, nearStart); }
void BM_InsertTextKeepingContentInMiddle(benchmark::State& state) { insertInto(state, false, inMiddle); }

BENCHMARK(BM_InsertTextPlainAtEnd)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertTextPlainInMiddle)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertTextPlainNearStart)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertTextKeepingContentInMiddle)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMillisecond);

}  // namespace
