// Comments, replies, done flags and tracked insertions added to real
// documents (some with comments and revisions of their own), saved and read
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/Corpus.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/CommentThreads.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace review_round_trip_test {

namespace fs = std::filesystem;

const char* const kDocuments[] = {
    "docx-rs__extended_comments.docx",
    "docx-rs__comment_in_delete_in_insert.docx",
    "openxmlsdk__2_Comments.docx",
    "mammoth__strikethrough.docx",
};

// Throws instead of returning null, so callers can use the reference unchecked and a lost comment
// fails the test with its id. The reference is meant for use while `document` is alive.
const Comment& commentWithId(const WordDocument& document, std::int64_t id) {
  const Comment* found = findCommentById(document, id);
  if (!found) throw std::runtime_error("no comment " + std::to_string(id));
  return *found;
}

// Counts what the file held before, so the caller knows read comments and
// revisions were among those checked.
void expectReviewSurvives(const fs::path& source, const fs::path& work, std::size_t& readComments,
                          std::size_t& readRevisions) {
  const std::string name = source.filename().string();
  const fs::path copy = work / ("copy-" + name);
  // Works on a copy, leaving the corpus file untouched. The copy does not create folders, so
  // `work` has to exist already.
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  WordDocument document = DocxReader::read(copy.string());
  const auto commentsBefore = getComments(document);
  const auto revisionsBefore = getRevisions(document);
  // Added to the caller's totals before the first assertion, so a failure further down does not
  // lose the counts.
  readComments += commentsBefore.size();
  readRevisions += revisionsBefore.size();

  // The comment and the tracked insertion below both address paragraph 0, which a document without
  // listed paragraphs would not have.
  if (document.getParagraphs().empty()) document.appendParagraph(Paragraph("added"));
  const std::int64_t root = insertComment(document, "Review \"this\"", "Ann", 0);
  const auto reply = replyToComment(document, root, "User", "Done");
  // `reply` is dereferenced after the save, so an empty result has to end this function here.
  ASSERT_TRUE(reply) << name;
  resolveComment(document, root, true);
  enableTrackChanges(document, "Bob");
  const std::int64_t revision = insertTextAsRevision(document, "Tracked ", 0, 0, "Bob");
  // Copied out before the document is closed, to show that the saved comment returns under the
  // same paragraph id. Replies and done flags are tied to their comment through that id in the
  // file format.
  const std::string paraId = *commentWithId(document, root).paraId;

  const fs::path saved = work / ("saved-" + name);
  DocxWriter::write(document, saved.string());
  document.close();

  WordDocument reread = DocxReader::read(saved.string());
  // What the file held before is still there, in the same order.
  const auto commentsAfter = getComments(reread);
  // Two more than before: the comment and its reply. The loop below indexes the new list by the
  // old length, so a shorter list must stop here.
  ASSERT_EQ(commentsAfter.size(), commentsBefore.size() + 2) << name;
  for (std::size_t i = 0; i < commentsBefore.size(); ++i) {
    EXPECT_EQ(commentsAfter[i].id, commentsBefore[i].id) << name;
    EXPECT_EQ(commentsAfter[i].text, commentsBefore[i].text) << name;
  }
  const Comment& head = commentWithId(reread, root);
  // The quotes in the text show that it comes back from the XML unchanged.
  EXPECT_EQ(head.text, "Review \"this\"") << name;
  EXPECT_EQ(head.author, "Ann") << name;
  EXPECT_TRUE(head.done) << name;
  EXPECT_EQ(head.paraId, paraId) << name;
  EXPECT_EQ(head.paragraphIndex, 0) << name;
  const Comment& answer = commentWithId(reread, *reply);
  EXPECT_EQ(answer.parentId, root) << name;
  EXPECT_EQ(answer.text, "Done") << name;
  const auto threads = listCommentThreads(reread);
  // The reply is checked twice, by its own parent id above and here through the thread built from
  // the reread document, which must hold that one reply and no other.
  const auto thread = std::find_if(threads.begin(), threads.end(), [&](const auto& t) { return t.root->id == root; });
  ASSERT_NE(thread, threads.end()) << name;
  EXPECT_EQ(thread->replyIds, std::vector<std::int64_t>{*reply}) << name;

  const auto revisionsAfter = getRevisions(reread);
  // Just one more than before: turning on change tracking and adding comments must not add
  // revisions of their own.
  ASSERT_EQ(revisionsAfter.size(), revisionsBefore.size() + 1) << name;
  const auto tracked = std::find_if(revisionsAfter.begin(), revisionsAfter.end(),
                                    [&](const RevisionSummary& r) { return r.id == revision; });
  ASSERT_NE(tracked, revisionsAfter.end()) << name;
  EXPECT_EQ(tracked->type, "ins") << name;
  EXPECT_EQ(tracked->author, "Bob") << name;
  EXPECT_EQ(tracked->newText, "Tracked ") << name;
  // The insertion went in at offset 0 of paragraph 0, so its text has to lead the paragraph, ahead
  // of whatever the file held there.
  EXPECT_TRUE(reread.getParagraphs()[0]->getText().starts_with("Tracked ")) << name;
  reread.close();
}

TEST(ReviewRoundTripTest, CommentsRepliesAndRevisionsReopenInPlace) {
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  std::size_t readComments = 0;
  std::size_t readRevisions = 0;
  for (const char* name : kDocuments) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    if (fs::exists(source)) expectReviewSurvives(source, root.base() / "in", readComments, readRevisions);
  }
  // Absent files are skipped, so the loop alone could pass without checking anything. These totals
  // require that at least one comment and one revision came from the files themselves rather than
  // from the additions.
  EXPECT_GT(readComments, 0u);
  EXPECT_GT(readRevisions, 0u);
}

}  // namespace review_round_trip_test
}  // namespace tessaro
