#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/xml/MainPrefix.h"

namespace tessaro {
namespace round_trip_corpus_test {

namespace fs = std::filesystem;
using ziptest::Entries;

// The corpus packages this run checks, in name order: all of them with
// VELNOR_FULL_CORPUS=1, else every eighth (a fixed, spread-out subset that
// keeps the suite short under the sanitizers).
std::vector<fs::path> corpusPackages() {
  std::vector<fs::path> all;
  for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (entry.path().extension() == ".docx") all.push_back(entry.path());
  }
  std::sort(all.begin(), all.end());
  if (std::getenv("VELNOR_FULL_CORPUS") != nullptr) return all;
  std::vector<fs::path> subset;
  for (std::size_t i = 0; i < all.size(); i += 8) subset.push_back(all[i]);
  return subset;
}

// Runs `check` over the packages on a few threads; it returns a failure
// text or "" and counts what it did through the counters it captures.
template <typename Check>
std::vector<std::string> forEachPackage(const std::vector<fs::path>& packages, Check check) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::vector<std::string> failures;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const fs::path out = fs::temp_directory_path() /
                           ("velnor-roundtrip-" + std::to_string(::getpid()) + "-" + std::to_string(t) + ".docx");
      for (std::size_t i = next++; i < packages.size(); i = next++) {
        std::string failure;
        try {
          failure = check(packages[i], out);
        } catch (const std::exception& e) {
          failure = std::string("unexpected error: ") + e.what();
        }
        if (!failure.empty()) {
          std::lock_guard lock(mutex);
          failures.push_back(packages[i].filename().string() + ": " + failure);
        }
      }
      std::error_code ignored;
      fs::remove(out, ignored);
    });
  }
  for (auto& w : workers) w.join();
  std::sort(failures.begin(), failures.end());
  return failures;
}

// "" when the two packages hold the same entries in the same order, each
// byte for byte; else the first difference. Entries named in `except` may
// differ in content.
std::string compareEntries(const Entries& before, const Entries& after, const std::string& except = "") {
  if (ziptest::namesOf(before) != ziptest::namesOf(after)) {
    std::string text = "entry names differ: before";
    for (const auto& [name, bytes] : before) text += " " + name;
    text += "; after";
    for (const auto& [name, bytes] : after) text += " " + name;
    return text;
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].first != except && before[i].second != after[i].second) return "entry " + before[i].first + " differs";
  }
  return "";
}

// Each entry's compressed bytes as stored, with its method and time.
std::vector<std::tuple<std::string, std::string, zip_int32_t, time_t>> storedForm(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) throw std::runtime_error("cannot open " + path);
  std::vector<std::tuple<std::string, std::string, zip_int32_t, time_t>> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string data(stat.comp_size, '\0');
    if (zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED)) {
      data.resize(static_cast<std::size_t>(std::max<zip_int64_t>(0, zip_fread(file, data.data(), data.size()))));
      zip_fclose(file);
    }
    out.emplace_back(stat.name, std::move(data), stat.comp_method, stat.mtime);
  }
  zip_discard(archive);
  return out;
}

// Reads a package; packages the reader refuses are not the writer's to test.
std::optional<WordDocument> readable(const fs::path& package) {
  try {
    return DocxReader::read(package.string());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TEST(RoundTripCorpusTest, UnchangedPackagesAreWrittenBackByteForByte) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto packages = corpusPackages();
  std::atomic<int> written{0};
  std::atomic<int> refused{0};
  const auto failures = forEachPackage(packages, [&](const fs::path& package, const fs::path& out) -> std::string {
    auto document = readable(package);
    if (!document) {
      ++refused;
      return "";
    }
    DocxWriter::write(*document, out.string());
    document->close();
    ++written;
    return compareEntries(ziptest::entriesOfFile(package.string()), ziptest::entriesOfFile(out.string()));
  });
  std::cout << "[ corpus   ] " << written << " packages written back, " << refused << " refused by the reader\n";
  EXPECT_GT(written.load(), 0);
  for (const auto& f : failures) ADD_FAILURE() << f;
}

// The first top-level paragraph with text that refers to no relationship
// (replacing a picture's or a link's paragraph rightly drops its
// relationship), by its listed index (getParagraphs()).
std::optional<std::int64_t> firstParagraphWithText(const WordDocument& document) {
  const std::vector<const Paragraph*> listed = document.getParagraphs();
  for (const auto& child : document.body.children) {
    const Paragraph* p = child.asParagraph();
    if (!p) continue;
    if (!p->getText().empty() && p->source && relationshipIdsReferencedBy(std::string(p->source.text())).empty()) {
      return std::find(listed.begin(), listed.end(), p) - listed.begin();
    }
  }
  return std::nullopt;
}

TEST(RoundTripCorpusTest, EditingOneParagraphChangesOnlyThatParagraph) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto packages = corpusPackages();
  std::atomic<int> edited{0};
  const auto failures = forEachPackage(packages, [&](const fs::path& package, const fs::path& out) -> std::string {
    auto document = readable(package);
    if (!document) return "";
    const auto index = firstParagraphWithText(*document);
    if (!index || !document->documentPart.kept) {
      document->close();
      return "";
    }
    const std::size_t position = document->bodyPositionOfParagraph(*index);
    // The paragraph's bytes as read (a copy of the paragraph would not carry them).
    const SourceText& readSource = document->body.children[position].asParagraph()->source;
    const bool readWithSource = static_cast<bool>(readSource);
    const std::string beforeXML(readSource.text());
    document->updateParagraph(*index, "Edited by the round-trip test");
    const std::string newXML = xmlForBodyChild(document->body.children[position]);
    const std::string mainPath = document->documentPart.partPath;
    DocxWriter::write(*document, out.string());
    document->close();
    ++edited;

    const Entries original = ziptest::entriesOfFile(package.string());
    const Entries written = ziptest::entriesOfFile(out.string());
    if (auto difference = compareEntries(original, written, mainPath); !difference.empty()) return difference;
    // Every other entry is copied as stored: compressed bytes, method, time.
    const auto storedBefore = storedForm(package.string());
    const auto storedAfter = storedForm(out.string());
    if (storedBefore.size() != storedAfter.size()) return "entry count differs";
    for (std::size_t i = 0; i < storedBefore.size(); ++i) {
      if (std::get<0>(storedBefore[i]) != mainPath && storedBefore[i] != storedAfter[i]) {
        return "entry " + std::get<0>(storedBefore[i]) + " was not copied as stored";
      }
    }
    // A part under another prefix for the main namespace is held, and so
    // written, under w.
    std::string oldPart = *ziptest::entry(original, mainPath);
    if (auto renamed = underConventionalMainPrefix(oldPart)) oldPart = std::move(*renamed);
    const std::string newPart = *ziptest::entry(written, mainPath);
    if (!readWithSource) return "the paragraph was read without its source";
    // Some occurrence of the paragraph as read, replaced by the new one,
    // gives the whole new part.
    for (std::size_t at = oldPart.find(beforeXML); at != std::string::npos; at = oldPart.find(beforeXML, at + 1)) {
      if (newPart == oldPart.substr(0, at) + newXML + oldPart.substr(at + beforeXML.size())) return "";
    }
    return "the main part changed beyond the edited paragraph";
  });
  std::cout << "[ corpus   ] " << edited << " packages edited\n";
  EXPECT_GT(edited.load(), 0);
  for (const auto& f : failures) ADD_FAILURE() << f;
}

}  // namespace round_trip_corpus_test
}  // namespace tessaro
