#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "mardale/ReportFixture.h"
#include "mardale/WordConverter.h"
#include "server/support/FakePackageIO.h"
#include "support/Corpus.h"
#include "tessaro/files/AtomicFile.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/zip/PackageArchive.h"

namespace mardale {
namespace file_conversion_test {

namespace fs = std::filesystem;
using velnor::server::testing::TempDir;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under the folder, by its path there, with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = slurp(entry.path());
  }
  return files;
}

// A document of 62 pictures after some 350 KB of text, so that much of its
// Markdown is written to the file before the pictures are met.
struct LongPictureDocument {
  TempDir dir;
  std::string path;
  std::string xml;

  // Leaves `path` empty when the corpus is missing.
  LongPictureDocument() {
    if (!fs::is_directory(velnor::testing::corpusFolder("public"))) return;
    path = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "powertools__Document2.docx",
                                       dir.path);
    xml = tessaro::PackageArchive::readFile(path).read("word/document.xml").value();
    std::string filler;
    for (int i = 0; i < 4000; ++i) {
      filler += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) +
                " holds words enough for a line of a long body, read ahead of its pictures.</w:t></w:r></w:p>";
    }
    const std::size_t body = xml.find('>', xml.find("<w:body")) + 1;
    xml.insert(body, filler);
    tessaro::ziptest::replaceEntryOfFile(path, "word/document.xml", xml);
  }
};

bridlow::ConversionOptions optionsFor(const fs::path& folder) {
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::markdownWithFigures;
  options.figuresDirectory = (folder / "figures").string();
  options.markdownDirectory = folder.string();
  return options;
}

// What converting with convertToFile leaves in a folder, against what
// convertAndSave with AtomicFile::save leaves in another prepared the same
// way: the same Markdown file, the same figures, nothing else beside them.
TEST(FileConversionTest, TheFileAndFiguresAreThoseOfTheSavedMarkdown) {
  LongPictureDocument document;
  if (document.path.empty()) GTEST_SKIP() << "no corpus";
  const WordConverter converter;
  struct Case {
    const char* name;
    bool figureBlocked;  // a folder where a figure goes: converted again from the whole model
  };
  for (const Case& c : {Case{"intact", false}, Case{"a figure that cannot be written", true}}) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> left[2];
    for (const bool toFile : {true, false}) {
      const fs::path folder = document.dir.path / (std::string(c.name) + (toFile ? " file" : " saved"));
      fs::create_directories(folder);
      if (c.figureBlocked) fs::create_directories(folder / "figures" / "image10.png" / "inside");
      const std::string out = (folder / "out.md").string();
      if (toFile) {
        converter.convertToFile(document.path, optionsFor(folder), out);
      } else {
        converter.convertAndSave(document.path, optionsFor(folder),
                                 [&out](const std::string& markdown) { tessaro::AtomicFile::save(out, markdown); });
      }
      left[toFile ? 0 : 1] = filesIn(folder);
    }
    EXPECT_EQ(left[0], left[1]);
    const std::string& markdown = left[0]["out.md"];
    EXPECT_GT(markdown.size(), 350'000u);
    EXPECT_NE(markdown.find("Paragraph 3999 holds words"), std::string::npos);
    EXPECT_EQ(markdown.find("figures/image10.png") == std::string::npos, c.figureBlocked);
    EXPECT_EQ(left[0].size(), 63u - (c.figureBlocked ? 1 : 0));
  }
}

TEST(FileConversionTest, FailuresLeaveWhatTheSavedMarkdownLeaves) {
  LongPictureDocument document;
  if (document.path.empty()) GTEST_SKIP() << "no corpus";
  const WordConverter converter;

  // A block nested deeper than the reader allows, before the last
  // paragraph: the reader's error, and nothing written, the file's start
  // written ahead included.
  const std::string damaged = (document.dir.path / "damaged.docx").string();
  const std::string expected =
      testing::readErrorOfCopy(document.path, damaged, testing::withDeepBlockBeforeTheEnd(document.xml));
  ASSERT_FALSE(expected.empty());
  const fs::path fresh = document.dir.path / "fresh";
  fs::create_directories(fresh);
  try {
    converter.convertToFile(damaged, optionsFor(fresh), (fresh / "out.md").string());
    ADD_FAILURE() << "converted";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  EXPECT_TRUE(fs::is_empty(fresh));

  // A target the save refuses: refused once the pictures are written.
  const fs::path taken = document.dir.path / "taken";
  fs::create_directories(taken / "out.md");
  try {
    converter.convertToFile(document.path, optionsFor(taken), (taken / "out.md").string());
    ADD_FAILURE() << "saved over a folder";
  } catch (const fs::filesystem_error& e) {
    EXPECT_NE(std::string(e.what()).find("the target is a folder"), std::string::npos) << e.what();
  }
  EXPECT_EQ(filesIn(taken / "figures").size(), 62u);
  EXPECT_TRUE(fs::is_empty(taken / "out.md"));
}

}  // namespace file_conversion_test
}  // namespace mardale
