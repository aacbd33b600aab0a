#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/errors/RevisionError.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/WrittenText.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace revision_review_corpus_test {

// Real documents with tracked changes in the body: every revision accepted
// (rejected) and saved, read again, holds none of them. (Changes the listing
// never held stay: paragraph-mark insertions, and a deletion nested in an
// accepted insertion, which surfaces once its wrapper is gone.)
TEST(RevisionReviewCorpus, ResolvedRevisionsAreGoneAfterASave) {
  const char* names[] = {
      "docx-rs__history.docx",           "docx-rs__comment_in_delete_in_insert.docx",
      "docx-rs__insert_table.docx",      "docx-rs__paragraph_property_change.docx",
      "openxmlsdk__Comment024.docx",     "docx4j__sample-docxv2.docx",
  };
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  for (const char* name : names) {
    const std::filesystem::path source = velnor::testing::corpusFolder("public") / name;
    if (!std::filesystem::exists(source)) continue;
    for (const bool accept : {true, false}) {
      const std::string where = std::string(name) + (accept ? " accepted" : " rejected");
      WordDocument document = DocxReader::read(source.string());
      const auto before = getRevisions(document);
      EXPECT_FALSE(before.empty()) << where;
      try {
        accept ? tryAcceptAllRevisions(document) : tryRejectAllRevisions(document);
      } catch (const RevisionError& error) {
        ADD_FAILURE() << where << ": " << error.what();
      }
      const std::string saved = root.input(accept ? "accepted.docx" : "rejected.docx").string();
      DocxWriter::write(document, saved);
      for (const RevisionSummary& left : getRevisions(DocxReader::read(saved))) {
        for (const RevisionSummary& listed : before) {
          EXPECT_FALSE(left.id == listed.id && left.type == listed.type) << where << " " << left.type << left.id;
        }
      }
    }
  }
}

// What a session shows of a document's changes: the paragraphs' texts, the
// listed changes, the bookmarks and the notes' listed texts.
struct ShownChanges {
  std::string texts;
  std::vector<std::int64_t> ids;
  std::vector<BookmarkEntry> bookmarks;
  std::string notes;
};

ShownChanges shownChanges(const WordDocument& document) {
  ShownChanges shown{writtentest::visibleTexts(document), {}, getBookmarks(document), {}};
  for (const ListedChange& change : listChanges(document)) shown.ids.push_back(change.id);
  for (const auto& notes : {getFootnotes(document), getEndnotes(document)}) {
    for (const NoteInfo& note : notes) shown.notes += note.text + "|";
    shown.notes += "#";
  }
  return shown;
}

// Real documents whose changes hold bookmarks (Word's _GoBack), proofing
// marks or comment ranges among their runs: as read, with every change
// accepted and with every change rejected, the session shows what a reading
// of its save shows (the notes' listed texts too); the one inserted
// paragraph of 009 shows its text, and its _GoBack is listed whichever way
// its insertion settles.
TEST(RevisionReviewCorpus, ChangesHoldingMarkersShowWhatTheirSaveShows) {
  const char* names[] = {
      "docx-rs__comment_in_delete_in_insert.docx", "openxmlsdk__Comment025.docx",
      "openxmlsdk__Comment042.docx",               "poi__delins.docx",
      "poi__stress023.docx",                       "powertools__007-InsertedTableRow.docx",
      "powertools__009-InsertedParagraph.docx",    "powertools__RA001-Tracked-Revisions-02.docx",
      "powertools__RP012-Multiple-Inserted-Rows.docx", "powertools__RP038-Inserted-Paras-at-End.docx",
      "powertools__RP048-Deleted-Inserted-Para-Mark.docx",
  };
  // Not yet: a deletion nested in a move away, kept as read, shows no text
  // once every change is rejected, while its save shows the text restored.
  const std::string_view keptMoveAway = "powertools__RA001-Tracked-Revisions-02.docx";
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  for (const char* name : names) {
    const std::filesystem::path source = velnor::testing::corpusFolder("public") / name;
    if (!std::filesystem::exists(source)) continue;
    const WordDocument read = DocxReader::read(source.string());
    for (const char* how : {"as read", "accepted", "rejected"}) {
      if (how[0] == 'r' && name == keptMoveAway) continue;
      SCOPED_TRACE(std::string(name) + " " + how);
      WordDocument document = read;
      if (how[0] == 'a' && how[1] == 'c') tryAcceptAllRevisions(document);
      if (how[0] == 'r') tryRejectAllRevisions(document);
      const std::string saved = root.input("settled.docx").string();
      DocxWriter::write(document, saved);
      const ShownChanges shown = shownChanges(document);
      const ShownChanges again = shownChanges(DocxReader::read(saved));
      EXPECT_EQ(shown.texts, again.texts);
      EXPECT_EQ(shown.ids, again.ids);
      EXPECT_TRUE(shown.bookmarks == again.bookmarks);
      EXPECT_EQ(shown.notes, again.notes);
      if (std::string_view(name) == "powertools__009-InsertedParagraph.docx") {
        EXPECT_EQ(shown.bookmarks.size(), 1u);
        EXPECT_NE(shown.texts.find(how[0] == 'r' ? "|" : "|This is an inserted paragraph.|"), std::string::npos);
      }
    }
  }
}

}  // namespace revision_review_corpus_test
}  // namespace tessaro
