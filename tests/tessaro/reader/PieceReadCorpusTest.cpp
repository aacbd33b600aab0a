#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace piece_read_corpus_test {

namespace fs = std::filesystem;

struct Outcome {
  std::string error;
  WordDocument document;
};

Outcome readAs(const std::string& path, ReadScope scope, BodyReading body) {
  Outcome outcome;
  try {
    outcome.document = DocxReader::read(path, {.scope = scope, .body = body});
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// A comment read without a paragraph id is given a random one, and one
// without a date the time of reading, so two reads differ there whatever the
// road (the comments part is read alike on both).
bool sameComments(const CommentsCollection& a, const CommentsCollection& b) {
  if (a.comments.size() != b.comments.size()) return false;
  for (std::size_t i = 0; i < a.comments.size(); ++i) {
    Comment x = a.comments[i];
    Comment y = b.comments[i];
    x.paraId = y.paraId;
    x.date = y.date;
    if (!(x == y)) return false;
  }
  return true;
}

// A sample of the public corpus, then every damaged package and the large
// documents (bodies long enough to be read in stretches side by side).
std::vector<fs::path> sampleWithDamagedAndLarge(std::size_t count, std::size_t offset) {
  std::vector<fs::path> sample = velnor::testing::corpusSample("public", count, offset);
  if (fs::is_directory(velnor::testing::corpusFolder("malformed"))) {
    for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("malformed"))) {
      sample.push_back(entry.path());
    }
  }
  for (const char* name : {"large-100.docx", "large-1000.docx"}) {
    const fs::path large = velnor::testing::corpusFolder("large") / name;
    if (fs::exists(large)) sample.push_back(large);
  }
  return sample;
}

// Opening reads the main part's body a piece at a time; for real documents
// the model is exactly the one the whole part's DOM gives: every body child
// (with what it keeps as read), the final section, the part's frame, the
// revisions and comments, the notes, and the main part written back. A fixed sample of
// the public corpus keeps the test short (VELNOR_FULL_CORPUS=1 takes every
// file); damaged packages fail alike on both roads.
TEST(PieceReadCorpusTest, PiecesGiveTheModelTheWholePartGives) {
  VELNOR_REQUIRE_CORPUS("public");
  constexpr std::size_t kSample = 90;
  // Offset from the sample the export test takes, so the two see other files.
  const std::size_t sound = velnor::testing::corpusSample("public", kSample, 6).size();
  const std::vector<fs::path> sample = sampleWithDamagedAndLarge(kSample, 6);

  for (const fs::path& file : sample) {
    SCOPED_TRACE(file.filename().string());
    for (const ReadScope scope : {ReadScope::full, ReadScope::bodyAndComments}) {
      const Outcome pieces = readAs(file.string(), scope, BodyReading::inPieces);
      const Outcome whole = readAs(file.string(), scope, BodyReading::whole);
      ASSERT_EQ(pieces.error, whole.error);
      if (!whole.error.empty()) continue;
      const WordDocument& a = pieces.document;
      const WordDocument& b = whole.document;
      // A tracked change without a date is dated at the time of reading:
      // where a second whole read differs too, only what is written counts.
      const auto same = [](const WordDocument& x, const WordDocument& y) {
        return x.body == y.body && x.revisions == y.revisions && x.footnotes == y.footnotes &&
               x.endnotes == y.endnotes;
      };
      const bool timeless = same(a, b) || [&] {
        const Outcome again = readAs(file.string(), scope, BodyReading::whole);
        return same(again.document, b);
      }();
      if (timeless) {
        EXPECT_TRUE(a.body == b.body);
        EXPECT_TRUE(a.revisions == b.revisions);
        // Long notes parts are read in stretches side by side too.
        EXPECT_TRUE(a.footnotes == b.footnotes);
        EXPECT_TRUE(a.endnotes == b.endnotes);
      }
      EXPECT_TRUE(a.sectionProperties.get() == b.sectionProperties.get());
      EXPECT_TRUE(a.documentPart == b.documentPart);
      EXPECT_TRUE(sameComments(a.comments.get(), b.comments.get()));
      EXPECT_EQ(a.documentRootAttributes, b.documentRootAttributes);
      EXPECT_EQ(a.getInfo(), b.getInfo());
      if (scope == ReadScope::full) {
        EXPECT_EQ(DocxWriter::documentXML(a), DocxWriter::documentXML(b));
      }
    }
  }
  EXPECT_GE(sound, std::getenv("VELNOR_FULL_CORPUS") ? 1000u : kSample);
}

// The text of a file read in stretches side by side, a block at a time, is
// the text of the file read whole, and a file that cannot be read fails with
// the same error on both roads.
TEST(PieceReadCorpusTest, TextReadInStretchesIsTheWholeDocumentsText) {
  VELNOR_REQUIRE_CORPUS("public");
  constexpr std::size_t kSample = 60;
  const std::size_t sound = velnor::testing::corpusSample("public", kSample, 3).size();
  const std::vector<fs::path> sample = sampleWithDamagedAndLarge(kSample, 3);
  for (const fs::path& file : sample) {
    SCOPED_TRACE(file.filename().string());
    std::string streamed;
    std::string whole;
    std::string streamedError;
    std::string wholeError;
    try {
      streamed = DocxReader::readText(file.string());
    } catch (const std::exception& e) {
      streamedError = e.what();
    }
    try {
      whole = DocxReader::read(file.string()).getText();
    } catch (const std::exception& e) {
      wholeError = e.what();
    }
    EXPECT_EQ(streamedError, wholeError);
    EXPECT_EQ(streamed, whole);
  }
  EXPECT_GE(sound, std::getenv("VELNOR_FULL_CORPUS") ? 1000u : kSample);
}

}  // namespace piece_read_corpus_test
}  // namespace tessaro
