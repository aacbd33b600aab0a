/*
 * Checks how a paragraph is wrapped for tracking and how a revision manager issues, filters and
 * settles its records. The manager tests each drive one manager through a run of calls, so an
 * expected id depends on the creations before it. Settling a record takes it off the manager's
 * list but does not free its id.
 */
#include <gtest/gtest.h>

#include "tessaro/models/RevisionManager.h"
#include "tessaro/models/TrackingRecords.h"

namespace tessaro {
namespace tracking_records_test {

TEST(TrackingRecordsTest, ATrackedParagraphTracksEachOwnRunUnlessGivenRuns) {
  Paragraph paragraph({tessaro::Run("a", {}), tessaro::Run("b", {})}, {});
  paragraph.children.emplace_back(Hyperlink{});  // not one of the paragraph's own runs
  const TrackedParagraph tracked = TrackedParagraph::make(paragraph);
  ASSERT_EQ(tracked.trackedRuns.size(), 2u);
  EXPECT_EQ(tracked.trackedRuns[1].run.text, "b");
  EXPECT_FALSE(tracked.trackedRuns[1].revision);
  EXPECT_FALSE(tracked.trackedRuns[1].isDeleted);

  const TrackedRun deleted{tessaro::Run("x", {}), std::nullopt, true};
  EXPECT_EQ(TrackedParagraph::make(paragraph, std::vector<TrackedRun>{deleted}).trackedRuns,
            std::vector<TrackedRun>{deleted});
  // A given list replaces the derived one even when it is empty; only leaving the argument out
  // yields one entry per own run.
  EXPECT_EQ(TrackedParagraph::make(paragraph, std::vector<TrackedRun>{}).trackedRuns.size(), 0u);
}

TEST(RevisionManagerTest, CreatesRevisionsByTheCurrentAuthorWithRisingIds) {
  RevisionManager manager;
  EXPECT_FALSE(manager.isTrackingEnabled());
  EXPECT_EQ(manager.currentAuthor(), "Unknown");
  const Revision first = manager.createRevision(RevisionType::insertion, "added");
  // The author is taken at creation, so the first revision still reads "Unknown" after this
  // change.
  manager.setCurrentAuthor("Ann");
  RunProperties bold;
  bold.bold = true;
  const Revision second = manager.createRevision(RevisionType::formatChange, std::nullopt, bold);
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.author, "Unknown");
  EXPECT_EQ(first.content, "added");
  EXPECT_EQ(second.id, 2);
  EXPECT_EQ(second.author, "Ann");
  EXPECT_EQ(second.previousFormat, bold);
  EXPECT_EQ(manager.getAllRevisions(), (std::vector<Revision>{first, second}));

  // Ids are never handed out twice, whether taken back or set from outside.
  EXPECT_TRUE(manager.acceptRevision(2));
  // Accepting 2 left only 1 in the list, yet the next id is 3, so it cannot come from the highest
  // remaining id.
  EXPECT_EQ(manager.createRevision(RevisionType::deletion).id, 3);
  Revision outside = first;
  outside.id = 40;
  // Records set from outside push the numbering past their highest id: 40 here, so 41 follows
  // rather than 4.
  manager.setRevisions({outside});
  EXPECT_EQ(manager.createRevision(RevisionType::deletion).id, 41);
}

TEST(RevisionManagerTest, AcceptingOrRejectingSettlesTheRevisionAndQueriesFilter) {
  RevisionManager manager;
  manager.createRevision(RevisionType::insertion);
  manager.setCurrentAuthor("Bo");
  manager.createRevision(RevisionType::deletion);
  manager.createRevision(RevisionType::insertion);

  // Authors match by exact case; the first revision belongs to "Unknown", which leaves two for
  // "Bo".
  EXPECT_EQ(manager.getRevisions("Bo").size(), 2u);
  EXPECT_EQ(manager.getRevisions("bo").size(), 0u);
  ASSERT_EQ(manager.getRevisions(RevisionType::insertion).size(), 2u);
  EXPECT_EQ(manager.getRevisions(RevisionType::insertion)[1].id, 3);
  EXPECT_TRUE(manager.getRevisions(RevisionType::formatting).empty());

  EXPECT_TRUE(manager.rejectRevision(1));
  // The first rejection removed record 1, so a second finds nothing and returns false, as an
  // unknown id such as 99 does.
  EXPECT_FALSE(manager.rejectRevision(1));
  EXPECT_TRUE(manager.acceptRevision(3));
  EXPECT_FALSE(manager.acceptRevision(99));
  ASSERT_EQ(manager.revisions().size(), 1u);
  EXPECT_EQ(manager.revisions()[0].id, 2);
}

}  // namespace tracking_records_test
}  // namespace tessaro
