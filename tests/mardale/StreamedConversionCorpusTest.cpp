#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "mardale/WordConverter.h"
#include "support/Corpus.h"
#include "tessaro/reader/DocxReader.h"

namespace mardale {
namespace streamed_conversion_corpus_test {

namespace fs = std::filesystem;

// Every file directly in a folder, by name, with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

struct Outcome {
  std::string markdown;
  std::string error;
  std::map<std::string, std::string> figures;
};

// One conversion into its own folder (the figures beside the Markdown), so
// both roads link their figures alike.
template <typename Convert>
Outcome run(const fs::path& folder, Convert convert) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::markdownWithFigures;
  options.figuresDirectory = (folder / "figures").string();
  options.markdownDirectory = folder.string();
  options.includeFrontmatter = true;
  // The heading heuristic needs the whole body before the first line, so an
  // export with it reads the file whole: the streamed road is the one without.
  options.headingHeuristic = false;
  Outcome outcome;
  try {
    outcome.markdown = convert(options);
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  outcome.figures = filesIn(folder / "figures");
  return outcome;
}

// The export of a file reads its body a block at a time; for real documents
// it writes exactly what converting the whole model writes (Markdown, figures
// and errors). A fixed sample of the public corpus (every file whose place
// in name order is a multiple of the step) keeps the test short;
// VELNOR_FULL_CORPUS=1 takes every file.
TEST(StreamedConversionCorpusTest, StreamedExportEqualsWholeModelExport) {
  VELNOR_REQUIRE_CORPUS("public");
  constexpr std::size_t kSample = 60;
  std::vector<fs::path> sample = velnor::testing::corpusSample("public", kSample);
  // Damaged packages fail alike on both roads: all of them, they are few.
  const std::size_t sound = sample.size();
  if (fs::is_directory(velnor::testing::corpusFolder("malformed"))) {
    for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("malformed"))) {
      sample.push_back(entry.path());
    }
  }

  const fs::path scratch = fs::temp_directory_path() / ("velnor-streamed-export-" + std::to_string(::getpid()));
  const WordConverter converter;
  for (const fs::path& file : sample) {
    const std::string path = file.string();
    SCOPED_TRACE(file.filename().string());
    const Outcome streamed = run(scratch / "streamed", [&](const bridlow::ConversionOptions& options) {
      return converter.convertToString(path, options);
    });
    const Outcome whole = run(scratch / "whole", [&](const bridlow::ConversionOptions& options) {
      tessaro::WordDocument document = tessaro::DocxReader::read(path);
      std::string markdown = converter.convertToString(document, options);
      document.close();
      return markdown;
    });
    EXPECT_EQ(streamed.error, whole.error);
    EXPECT_EQ(streamed.markdown, whole.markdown);
    EXPECT_EQ(streamed.figures, whole.figures);
  }
  fs::remove_all(scratch);
  EXPECT_GE(sound, std::getenv("VELNOR_FULL_CORPUS") ? 1000u : kSample);
}

}  // namespace streamed_conversion_corpus_test
}  // namespace mardale
