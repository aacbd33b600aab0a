/*
 * These tests pin down how tracked changes are switched on, attributed, numbered and listed, and
 * how paragraphs are counted through nested body content. Small builders make revision records and
 * a mixed body, and each test works on its own document. Ids and listings are both derived from
 * the document's revision records, but they differ in scope: numbering looks at the records of
 * every part, listing only at those of the body.
 */
#include "tessaro/operations/TrackChanges.h"

#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Table.h"

namespace tessaro {
namespace track_changes_test {

Revision revision(std::int64_t id, RevisionSource source = RevisionSource::body()) {
  Revision r = Revision::make(id, RevisionType::insertion, "A", 0, std::nullopt, "x", {});
  r.source = std::move(source);
  return r;
}

// Builds a single row: each inner vector becomes one cell, and each string in it one paragraph of
// that cell.
BodyChild cellsTable(std::vector<std::vector<std::string>> cellTexts) {
  std::vector<Shared<TableCell>> cells;
  for (const auto& texts : cellTexts) {
    std::vector<Paragraph> paragraphs;
    for (const auto& text : texts) paragraphs.emplace_back(text);
    cells.emplace_back(TableCell(std::move(paragraphs), {}));
  }
  return BodyChild::table(Table({Shared<TableRow>(TableRow(std::move(cells), {}))}, {}));
}

// Paragraph "p0"; a table of two cells holding "t1", "t2" and "t3"; a
// content control holding "c4"; paragraph "p5".
WordDocument mixedBody() {
  WordDocument document;
  document.appendParagraph(Paragraph(std::string("p0")));
  document.body.children.push_back(cellsTable({{"t1", "t2"}, {"t3"}}));
  document.body.children.push_back(
      BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph(std::string("c4")))}));
  document.appendParagraph(Paragraph(std::string("p5")));
  // Starts the fixture with no part marked as modified.
  document.modifiedParts.clear();
  return document;
}

TEST(TrackChanges, SettingAndAuthorResolution) {
  WordDocument document;
  EXPECT_FALSE(isTrackChangesEnabled(document));
  EXPECT_EQ(resolveAuthor(document, std::nullopt), "Unknown");
  enableTrackChanges(document, "");
  EXPECT_TRUE(isTrackChangesEnabled(document));
  // An empty name counts as no name, both as the stored setting and as the argument.
  EXPECT_EQ(resolveAuthor(document, ""), "Unknown");
  enableTrackChanges(document, "Eve");
  EXPECT_EQ(resolveAuthor(document, std::nullopt), "Eve");
  EXPECT_EQ(resolveAuthor(document, "Max"), "Max");
  disableTrackChanges(document);
  EXPECT_FALSE(isTrackChangesEnabled(document));
  // Switching tracking off keeps the stored author.
  EXPECT_EQ(document.revisions.settings.author, "Eve");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/settings.xml"});
}

TEST(TrackChanges, IdsFollowTheLargestOfEveryPart) {
  WordDocument document;
  EXPECT_EQ(allocateRevisionId(document), 1);
  document.revisions.revisions.push_back(revision(3));
  document.revisions.revisions.push_back(revision(7, RevisionSource::header("h1")));
  document.revisions.revisions.push_back(revision(5));
  // The header's 7 is the largest id, though neither last nor in the body, so the next is 8.
  EXPECT_EQ(allocateRevisionId(document), 8);
  EXPECT_EQ(getRevisions(document).size(), 2u);
  // Removes the header's 7. The 8 handed out above was never recorded, so 3 and 5 remain and the
  // next id is 6.
  document.revisions.revisions.erase(1);
  EXPECT_EQ(allocateRevisionId(document), 6);
  // With records present the result is the largest plus one, even below 1: -5 gives -4.
  document.revisions.revisions.edit() = {revision(-5)};
  EXPECT_EQ(allocateRevisionId(document), -4);
  document.revisions.revisions.edit() = {revision(INT64_MAX)};
  EXPECT_THROW(allocateRevisionId(document), WordError);
}

TEST(TrackChanges, ListingReportsBodyRecordsWithKindNames) {
  WordDocument document;
  Revision moved = Revision::make(4, RevisionType::moveFrom, "Ann", 2, "abc", std::nullopt, {});
  document.revisions.revisions.push_back(moved);
  document.revisions.revisions.push_back(revision(9, RevisionSource::footnote(1)));
  const auto listed = getRevisions(document);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (RevisionSummary{4, "moveFrom", "Ann", 2, "abc", std::nullopt}));
}

TEST(TrackChanges, TopLevelAndFlatParagraphNumbers) {
  const WordDocument document = mixedBody();
  // Only top-level paragraphs count here: "p0" is child 0, the table 1, the control 2 and "p5"
  // child 3, so paragraph 1 maps to 3.
  EXPECT_EQ(bodyIndexForParagraph(document, 0), 0u);
  EXPECT_EQ(bodyIndexForParagraph(document, 1), 3u);
  EXPECT_EQ(bodyIndexForParagraph(document, 2), std::nullopt);
  EXPECT_EQ(bodyIndexForParagraph(document, -1), std::nullopt);
  // Five paragraphs, nested ones included, precede child 3.
  EXPECT_EQ(flatParagraphIndex(document.body.children.get(), 3), 5);

  const char* expected[] = {"p0", "t1", "t2", "t3", "c4", "p5"};
  for (std::int64_t flat = 0; flat < 6; ++flat) {
    WordDocument copy = document;
    std::string seen;
    EXPECT_TRUE(editFlatParagraph(copy.body.children, flat, [&](Paragraph& p) {
      seen = p.getText();
      p.children.clear();
    }));
    EXPECT_EQ(seen, expected[flat]);
    // Only flat index 0 may alter the first child, and the source document must not change through
    // its copy.
    EXPECT_EQ(copy.body.children.get()[0] == document.body.children.get()[0], flat != 0);
  }
  WordDocument copy = document;
  EXPECT_FALSE(editFlatParagraph(copy.body.children, 6, [](Paragraph& p) { p.children.clear(); }));
  EXPECT_TRUE(copy == document);
}

}  // namespace track_changes_test
}  // namespace tessaro
