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
#include "tessaro/reader/BodyBlockStream.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/zip/PackageArchive.h"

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
Outcome run(const fs::path& folder, bool headingHeuristic, Convert convert) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::markdownWithFigures;
  options.figuresDirectory = (folder / "figures").string();
  options.markdownDirectory = folder.string();
  options.includeFrontmatter = true;
  options.headingHeuristic = headingHeuristic;
  Outcome outcome;
  try {
    outcome.markdown = convert(options);
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  outcome.figures = filesIn(folder / "figures");
  return outcome;
}

// The export of the file (its body streamed) and the conversion of its whole
// model give the same Markdown, figures and error, with the heading
// heuristic and without.
void expectBothRoadsAlike(const std::string& path, const fs::path& scratch, bool sound = false) {
  const WordConverter converter;
  for (const bool heuristic : {false, true}) {
    SCOPED_TRACE(heuristic ? "heading heuristic" : "no heading heuristic");
    const Outcome streamed = run(scratch / "streamed", heuristic, [&](const bridlow::ConversionOptions& options) {
      return converter.convertToString(path, options);
    });
    const Outcome whole = run(scratch / "whole", heuristic, [&](const bridlow::ConversionOptions& options) {
      tessaro::WordDocument document = tessaro::DocxReader::read(path);
      std::string markdown = converter.convertToString(document, options);
      document.close();
      return markdown;
    });
    EXPECT_EQ(streamed.error, whole.error);
    if (sound) {
      EXPECT_EQ(streamed.error, "");
    }
    EXPECT_EQ(streamed.markdown, whole.markdown);
    EXPECT_EQ(streamed.figures, whole.figures);
  }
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
  for (const fs::path& file : sample) {
    SCOPED_TRACE(file.filename().string());
    expectBothRoadsAlike(file.string(), scratch);
  }
  fs::remove_all(scratch);
  EXPECT_GE(sound, std::getenv("VELNOR_FULL_CORPUS") ? 1000u : kSample);
}

// A body long enough to be read in stretches side by side, each converted
// apart and joined in order: pictures met in several stretches (named in
// order of first use, so converted in order), and paragraphs the heading
// heuristic decides by their size between list items, where the empty line
// after a list depends on its verdict.
TEST(StreamedConversionCorpusTest, LongBodyStreamedEqualsWholeModelExport) {
  VELNOR_REQUIRE_CORPUS("public");
  const fs::path scratch = fs::temp_directory_path() / ("velnor-streamed-long-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const std::string source =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "powertools__Document2.docx", scratch);
  const std::string xml = tessaro::PackageArchive::readFile(source).read("word/document.xml").value();
  const auto layout = tessaro::reader::BodyBlockStream::locate(xml);
  ASSERT_TRUE(layout);
  const tessaro::reader::BodyLayout::Span section = layout->spans.back();
  ASSERT_EQ(xml.compare(section.begin, 9, "<w:sectPr"), 0);
  const std::vector<std::string> inserted = {
      "<w:p><w:r><w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr><w:t>Sized *title*</w:t></w:r></w:p>",
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
      "<w:r><w:rPr><w:b/><w:sz w:val=\"36\"/></w:rPr><w:t>Sized item</w:t></w:r></w:p>",
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
      "<w:r><w:t>Plain item</w:t></w:r></w:p>",
      "<w:p><w:r><w:rPr><w:b/><w:sz w:val=\"30\"/></w:rPr><w:t>Two</w:t></w:r><w:r><w:br/></w:r>"
      "<w:r><w:rPr><w:b/><w:sz w:val=\"30\"/></w:rPr><w:t>lines # here</w:t></w:r></w:p>",
      "<w:p><w:r><w:rPr><w:b/><w:sz w:val=\"44\"/></w:rPr><w:t xml:space=\"preserve\">  </w:t></w:r></w:p>",
      "<w:p><w:r><w:rPr><w:b/><w:sz w:val=\"15\"/></w:rPr><w:t>Small and bold</w:t></w:r></w:p>",
      "<w:p><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr><w:t>Body text</w:t></w:r></w:p>",
      "<w:p><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr><w:t>More body text</w:t></w:r></w:p>",
  };
  // The body's blocks six times over, a few inserted ones after every
  // twentieth block; only the first and the last copy keep their pictures,
  // so the stretches between convert apart.
  std::string body;
  std::size_t next = 0;
  for (int copy = 0; copy < 6; ++copy) {
    for (std::size_t i = 0; i + 1 < layout->spans.size(); ++i) {
      const std::string_view block(xml.data() + layout->spans[i].begin, layout->spans[i].end - layout->spans[i].begin);
      const bool picture = block.find("<w:drawing") != std::string_view::npos ||
                           block.find("<w:pict") != std::string_view::npos;
      if (picture && copy > 0 && copy < 5) continue;
      body += block;
      if (i % 20 != 0) continue;
      for (int k = 0; k < 3; ++k) body += inserted[next++ % inserted.size()];
    }
  }
  const std::string longer = xml.substr(0, layout->spans.front().begin) + body + xml.substr(section.begin);
  ASSERT_GT(tessaro::reader::BodyBlockStream::locate(longer)->spans.size(), 6 * (layout->spans.size() - 1));
  tessaro::ziptest::replaceEntryOfFile(source, "word/document.xml", longer);
  expectBothRoadsAlike(source, scratch / "runs", /*sound=*/true);
  fs::remove_all(scratch);
}

}  // namespace streamed_conversion_corpus_test
}  // namespace mardale
