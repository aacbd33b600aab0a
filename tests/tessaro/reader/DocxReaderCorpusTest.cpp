/*
 * Runs the reader over three folders of .docx files and checks what each must give: valid packages
 * read and rebuild their main part byte for byte, nonstandard ones are found through their
 * relationships, malformed ones are refused with a typed error. The valid folder is read on
 * several threads, which hand back one outcome per file; the other two are read one file at a
 * time. Each test makes its TemporaryRoot before the first read and asks it afterwards whether a
 * package folder was left, so the documents must be gone by then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/xml/MainPrefix.h"

namespace tessaro {
namespace docx_reader_corpus_test {

namespace fs = std::filesystem;
using packagetest::TemporaryRoot;

// Sorted because a directory iterator gives no fixed order. The extension is compared by case, so
// a name ending in ".DOCX" is passed over, and subfolders are not entered.
std::vector<fs::path> docxFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Outcome {
  std::string file;
  std::string error;  // empty when read
};

// Reads every file on a few threads (reads share nothing).
std::vector<Outcome> readAll(const std::vector<fs::path>& files,
                             const std::function<void(const fs::path&, const WordDocument&)>& check = {}) {
  // Sized before the threads start: each thread writes only the slots whose index it drew, so the
  // vector needs no lock.
  std::vector<Outcome> outcomes(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic increment gives each index to one thread. Every thread draws one index past the
    // end before it stops: 10 files on 4 threads leave next at 14.
    for (std::size_t i = next++; i < files.size(); i = next++) {
      outcomes[i].file = files[i].filename().string();
      try {
        WordDocument document = DocxReader::read(files[i].string());
        // The check runs on the worker thread, so it must guard what it shares. What it throws is
        // recorded as this file's error.
        if (check) check(files[i], document);
      } catch (const std::exception& e) {
        outcomes[i].error = std::string(e.what()).empty() ? "(no message)" : e.what();
      }
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0, which the outer max lifts to 1; 16 cores are held to 8
  // threads.
  const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
  for (auto& thread : threads) thread.join();
  return outcomes;
}

// The public corpus holds valid packages only: none may be refused.
TEST(DocxReaderCorpusTest, EveryValidPackageIsRead) {
  VELNOR_REQUIRE_CORPUS("public");
  TemporaryRoot root;
  std::vector<fs::path> files = docxFiles(velnor::testing::corpusFolder("public"));
  // Every eighth file keeps the default run short; VELNOR_FULL_CORPUS=1 reads them all.
  if (std::getenv("VELNOR_FULL_CORPUS") == nullptr) {
    std::vector<fs::path> subset;
    // Starts at index 0, so a folder with files keeps at least one: 20 files give 0, 8 and 16.
    for (std::size_t i = 0; i < files.size(); i += 8) subset.push_back(files[i]);
    files = subset;
  }
  std::mutex mutex;
  std::vector<std::string> problems;
  std::atomic<int> framed{0};
  const auto outcomes = readAll(files, [&](const fs::path& file, const WordDocument& document) {
    std::string problem;
    if (!document.modifiedParts.empty()) problem = "modified parts after a read";
    if (!document.packageArchive) problem = "no package archive";
    // The frame and the unchanged blocks give the main part back byte for byte.
    if (problem.empty() && document.documentPart.kept) {
      std::vector<std::string> children;
      for (const auto& child : document.body.children) children.push_back(xmlForBodyChild(child));
      std::optional<std::string> section;
      // Without a final section in the part, the model's section properties have no source text
      // and must not be composed in.
      if (document.documentPart.hasFinalSection) section = document.sectionProperties->toXML();
      const std::string composed = document.documentPart.compose(children, section);
      // A part under another prefix for the main namespace is held under w.
      std::string asRead = document.packageEntry(document.documentPart.partPath).value_or("");
      if (auto renamed = underConventionalMainPrefix(asRead)) asRead = std::move(*renamed);
      if (composed != asRead) problem = "main part not rebuilt byte for byte";
      ++framed;
    }
    if (!problem.empty()) {
      std::lock_guard lock(mutex);
      problems.push_back(file.filename().string() + ": " + problem);
    }
  });
  std::size_t refused = 0;
  for (const auto& outcome : outcomes) {
    if (outcome.error.empty()) continue;
    ++refused;
    std::cout << "refused " << outcome.file << ": " << outcome.error << "\n";
  }
  std::cout << "read " << outcomes.size() - refused << " of " << outcomes.size() << " packages; " << framed
            << " main parts rebuilt from their frame\n";
  EXPECT_EQ(refused, 0u);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // Every document was dropped, so every package folder is gone.
  EXPECT_TRUE(root.packageFolders().empty());
}

// Packages written by Word for the web name their main part otherwise; the
// package relationships say which.
TEST(DocxReaderCorpusTest, NonstandardMainPartsAreRead) {
  VELNOR_REQUIRE_CORPUS("nonstandard");
  TemporaryRoot root;
  for (const auto& file : docxFiles(velnor::testing::corpusFolder("nonstandard"))) {
    SCOPED_TRACE(file.filename().string());
    const WordDocument document = DocxReader::read(file.string());
    EXPECT_NE(document.documentPart.partPath, "word/document.xml");
    EXPECT_TRUE(document.packageEntry(document.documentPart.partPath));
    EXPECT_TRUE(document.documentPart.kept);
    EXPECT_FALSE(document.body.children.empty());
    EXPECT_FALSE(document.documentRootAttributes.empty());
  }
  EXPECT_TRUE(root.packageFolders().empty());
}

TEST(DocxReaderCorpusTest, EveryMalformedPackageIsRefusedCleanly) {
  VELNOR_REQUIRE_CORPUS("malformed");
  TemporaryRoot root;
  for (const auto& file : docxFiles(velnor::testing::corpusFolder("malformed"))) {
    SCOPED_TRACE(file.filename().string());
    try {
      DocxReader::read(file.string());
      // Does not leave the loop, so the remaining files are still tried.
      ADD_FAILURE() << "read";
    } catch (const WordError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      std::cout << file.filename().string() << ": " << e.what() << "\n";
    } catch (const XMLHardeningError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      std::cout << file.filename().string() << ": " << e.what() << "\n";
    }
    EXPECT_TRUE(root.packageFolders().empty());
  }
}

}  // namespace docx_reader_corpus_test
}  // namespace tessaro
