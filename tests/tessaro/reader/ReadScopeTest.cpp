#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/DocumentComparison.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/reader/DocxReader.h"

namespace tessaro {
namespace read_scope_test {

namespace fs = std::filesystem;

// What a report over the body and its comments sees of a document.
struct BodyView {
  std::vector<RevisionSummary> revisions;
  std::vector<std::string> comments;  // id, author and text of each
  WordDocument::Info info;
  std::vector<std::string> paragraphs;  // trimmed text and style of each
  ComparisonInfo comparison;

  explicit BodyView(const WordDocument& document)
      : revisions(getRevisions(document)), info(document.getInfo()) {
    for (const auto& c : getComments(document)) comments.push_back(std::to_string(c.id) + "|" + c.author + "|" + c.text);
    const auto snapshots = snapshotParagraphs(document, false);
    for (const auto& s : snapshots) paragraphs.push_back(std::string(s.text()) + "|" + std::string(s.style().value_or("-")));
    comparison = comparisonInfo(snapshots);
  }
};

void expectSameView(const BodyView& full, const BodyView& scoped, const std::string& file) {
  EXPECT_TRUE(full.revisions == scoped.revisions) << file;
  EXPECT_EQ(full.comments, scoped.comments) << file;
  EXPECT_EQ(full.info.paragraphCount, scoped.info.paragraphCount) << file;
  EXPECT_EQ(full.info.characterCount, scoped.info.characterCount) << file;
  EXPECT_EQ(full.info.wordCount, scoped.info.wordCount) << file;
  EXPECT_EQ(full.info.tableCount, scoped.info.tableCount) << file;
  EXPECT_EQ(full.paragraphs, scoped.paragraphs) << file;
  EXPECT_EQ(full.comparison, scoped.comparison) << file;
}

// A read of the body and comments only answers the body's revisions,
// comments, counts and paragraphs exactly as a full read does, on every
// sixteenth public file (all valid packages) and the large document.
TEST(ReadScopeTest, BodyAndCommentsReadAnswersAsAFullRead) {
  VELNOR_REQUIRE_CORPUS("public");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> sample;
  for (std::size_t i = 0; i < files.size(); i += 16) sample.push_back(files[i]);
  const fs::path large = velnor::testing::corpusFolder("large") / "large-1000.docx";
  if (fs::exists(large)) sample.push_back(large);

  std::size_t withComments = 0;
  std::size_t withRevisions = 0;
  for (const auto& file : sample) {
    const WordDocument full = DocxReader::read(file.string());
    const BodyView expected(full);
    const BodyView scoped(DocxReader::read(file.string(), {.scope = ReadScope::bodyAndComments}));
    expectSameView(expected, scoped, file.filename().string());
    withComments += expected.comments.empty() ? 0 : 1;
    withRevisions += expected.revisions.empty() ? 0 : 1;
  }
  EXPECT_GT(sample.size(), 50u);
  // The sample must exercise what the scope keeps.
  EXPECT_GT(withComments, 0u);
  EXPECT_GT(withRevisions, 0u);
}

}  // namespace read_scope_test
}  // namespace tessaro
