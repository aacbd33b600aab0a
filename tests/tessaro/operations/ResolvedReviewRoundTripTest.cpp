// Real documents with comments and tracked changes: every revision accepted
// or rejected, then a link, a bookmark, a comment and a content control
// added; saved, read again, and nothing the save refers to is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/HyperlinkOperations.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/PackageReferences.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace resolved_review_round_trip_test {

namespace fs = std::filesystem;

// Comments and insertions, deletions, moves, property changes and a comment
// inside a deletion inside an insertion; one Strict package.
const char* const kDocuments[] = {
    "docx-rs__comment_in_delete_in_insert.docx",
    "openxmlsdk__Comment024.docx",
    "openxmlsdk__Complex01.docx",
    "openxmlsdk__Strict01.docx",
    "pandoc-golden__track_changes_insertion.docx",
    "pandoc-golden__track_changes_move.docx",
    "powertools__HC031-Complicated-Document.docx",
};

enum class Resolution { accept, reject };

std::set<std::string> danglingIn(const fs::path& file) {
  const auto found = reftest::danglingReferences(ziptest::entriesOfFile(file.string()));
  return {found.begin(), found.end()};
}

// The revision marks a resolved body may no longer hold. Numbering changes
// (a mark inside w:numPr) are not resolved and not looked at.
std::vector<std::string> revisionMarksIn(std::string xml) {
  for (auto at = xml.find("<w:numPr>"); at != std::string::npos; at = xml.find("<w:numPr>", at)) {
    const auto end = xml.find("</w:numPr>", at);
    if (end == std::string::npos) break;
    xml.erase(at, end - at);
  }
  std::vector<std::string> marks;
  for (const char* mark : {"<w:ins ", "<w:del ", "<w:moveFrom ", "<w:moveTo "}) {
    if (xml.find(mark) != std::string::npos) marks.emplace_back(mark);
  }
  return marks;
}

// Changes inside text boxes live in drawing XML the model keeps whole; they
// are not resolved.
bool changesInTextBoxes(const std::string& xml) {
  for (auto at = xml.find("<w:txbxContent"); at != std::string::npos; at = xml.find("<w:txbxContent", at + 1)) {
    const auto end = xml.find("</w:txbxContent>", at);
    const std::string box = xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!revisionMarksIn(box).empty()) return true;
  }
  return false;
}

// The revisions left, one "id:kind" each, wrappers kept as read marked "*".
std::string describe(const RevisionList& revisions) {
  std::string out;
  for (const Revision& r : revisions) {
    out += std::to_string(r.id) + ":" + std::string(rawValue(r.type)) + (r.isMixedContentWrapper ? "* " : " ");
  }
  return out;
}

void resolveAndAnnotate(WordDocument& document, Resolution resolution) {
  if (resolution == Resolution::accept) acceptAllRevisions(document);
  else rejectAllRevisions(document);
  insertHyperlink(document, "https://example.com/review", "Review link", std::nullopt);
  insertBookmark(document, "review mark", std::nullopt);
  insertComment(document, "Round-trip comment", "Reviewer", 0);
  ContentControl control = ContentControl::plainText("review", "Review", "Control text");
  control.sdt.id = allocateSdtId(document);
  insertContentControl(document, control, 0);
}

// Resolves and annotates a copy, saves it, and checks the save: read again
// with what was added, no revision left in the body, and no reference the
// original did not already leave dangling.
fs::path expectRoundTrip(const fs::path& source, Resolution resolution, const fs::path& work) {
  const std::string name = source.filename().string();
  const std::string tag = resolution == Resolution::accept ? "accepted-" : "rejected-";
  WordDocument document = DocxReader::read(source.string());
  EXPECT_NO_THROW(resolveAndAnnotate(document, resolution)) << tag << name;
  EXPECT_EQ(describe(document.revisions.revisions.get()), "") << tag << name;
  const fs::path saved = work / (tag + name);
  DocxWriter::write(document, saved.string());
  document.close();

  WordDocument reread = DocxReader::read(saved.string());
  EXPECT_EQ(describe(reread.revisions.revisions.get()), "") << tag << name << " read again";
  const auto links = getHyperlinks(reread);
  EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const auto& l) { return l.text == "Review link"; }))
      << tag << name;
  const auto bookmarks = getBookmarks(reread);
  EXPECT_TRUE(std::any_of(bookmarks.begin(), bookmarks.end(), [](const auto& b) { return b.name == "review_mark"; }))
      << tag << name;
  const auto comments = getComments(reread);
  EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [](const auto& c) { return c.text == "Round-trip comment"; }))
      << tag << name;
  reread.close();

  const auto entries = ziptest::entriesOfFile(saved.string());
  for (const auto& [part, bytes] : entries) {
    if (part == "word/document.xml" && !changesInTextBoxes(bytes)) {
      EXPECT_EQ(revisionMarksIn(bytes), std::vector<std::string>{}) << tag << name;
    }
  }
  const std::set<std::string> before = danglingIn(source);
  for (const std::string& finding : reftest::danglingReferences(entries)) {
    EXPECT_TRUE(before.contains(finding)) << tag << name << ": " << finding;
  }
  return saved;
}

TEST(ResolvedReviewRoundTripTest, ResolvedAndAnnotatedDocumentsSaveWhole) {
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  for (const char* name : kDocuments) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    if (!fs::exists(source)) continue;
    for (Resolution resolution : {Resolution::accept, Resolution::reject}) {
      expectRoundTrip(source, resolution, root.base());
    }
  }
}

bool holdsReview(const fs::path& file) {
  try {
    for (const auto& [part, bytes] : ziptest::entriesOfFile(file.string())) {
      if (part == "word/comments.xml") return true;
      if (part == "word/document.xml" && !revisionMarksIn(bytes).empty()) return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

// Every corpus document with comments or revisions, with VELNOR_FULL_CORPUS=1.
TEST(ResolvedReviewRoundTripCorpusTest, EveryReviewedDocumentSavesWhole) {
  VELNOR_REQUIRE_CORPUS("public");
  if (std::getenv("VELNOR_FULL_CORPUS") == nullptr) GTEST_SKIP() << "set VELNOR_FULL_CORPUS=1 to run";
  packagetest::TemporaryRoot root;
  int reviewed = 0;
  for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (entry.path().extension() != ".docx" || !holdsReview(entry.path())) continue;
    WordDocument probe;
    try {
      probe = DocxReader::read(entry.path().string());
    } catch (const std::exception&) {
      continue;  // refused packages are the reader tests' business
    }
    probe.close();
    ++reviewed;
    for (Resolution resolution : {Resolution::accept, Resolution::reject}) {
      const fs::path saved = expectRoundTrip(entry.path(), resolution, root.base());
      fs::remove(saved);
    }
  }
  EXPECT_GT(reviewed, 0);
}

TEST(ResolvedReviewRoundTripLibreOfficeTest, ResolvedDocumentsConvertToPDF) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto soffice = officetest::office();
  if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  packagetest::TemporaryRoot root;
  std::vector<fs::path> written;
  for (const char* name : kDocuments) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    if (!fs::exists(source)) continue;
    written.push_back(expectRoundTrip(source, Resolution::accept, root.base()));
    written.push_back(expectRoundTrip(source, Resolution::reject, root.base()));
  }
  officetest::expectConvertToPDF(*soffice, written, root.input("office"));
}

}  // namespace resolved_review_round_trip_test
}  // namespace tessaro
