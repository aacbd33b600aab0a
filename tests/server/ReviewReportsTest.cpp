/*
 * Tests the Markdown reports on comments, revisions and document versions, from plain records to
 * the exact text. Comments are first grouped into threads, with author aliases applied, and the
 * threads are then written in one of three formats; revisions and version statistics go straight
 * to their formatters. What a report shows of a long text depends on the ShownText passed in.
 * Since whole reports are compared, escaping, blank lines and row numbers are all part of what is
 * checked.
 */
#include "server/ReviewReports.h"

#include <gtest/gtest.h>

namespace velnor::server {
namespace review_reports_test {

using tessaro::Comment;
using tessaro::CommentSummary;
using tessaro::RevisionSummary;

// Makes one comment record; with a parent it is a reply.
Comment comment(std::int64_t id, std::string author, std::string text, std::int64_t paragraph = 0,
                std::optional<std::int64_t> parent = std::nullopt, bool done = false) {
  Comment c;
  c.id = id;
  c.author = std::move(author);
  c.text = std::move(text);
  // A reply gets -1 whatever paragraph was passed, so the paragraph shown for a thread has to come
  // from its parent comment.
  c.paragraphIndex = parent ? -1 : paragraph;
  c.parentId = parent;
  c.done = done;
  return c;
}

// Shows texts in full; the test of elided text uses shownText(true) instead.
const ShownText kWhole = shownText(false);

TEST(ReviewReportsTest, OldPatternSplitsTheEarlierAndTheNewWording) {
  // "Old:" must stand at the very start in this case, with a further line after the earlier
  // wording. In the second case "a" is trimmed, the empty lines are skipped and "b\nc" is kept
  // with its line break. The last case trims em spaces, not just ASCII blanks.
  const struct {
    const char* text;
    std::optional<std::pair<std::string, std::string>> parts;
  } cases[] = {
      {"Old: teh cat\nthe cat", std::pair{"teh cat", "the cat"}},
      {"Old:\n  a\n\n\nb\nc", std::pair{"a", "b\nc"}},
      {"Old: a", std::nullopt},
      {"old: a\nb", std::nullopt},
      {" Old: a\nb", std::nullopt},
      {"Old: x\n\xE2\x80\x83y\xE2\x80\x83", std::pair{"x", "y"}},
  };
  for (const auto& c : cases) {
    const auto found = detectOldPattern(c.text);
    // Stops the test when only one side has parts, so that c.parts is set wherever it is read
    // below.
    ASSERT_EQ(found.has_value(), c.parts.has_value()) << c.text;
    if (found) {
      EXPECT_EQ(found->quoted, c.parts->first) << c.text;
      EXPECT_EQ(found->replacement, c.parts->second) << c.text;
    }
  }
}

TEST(ReviewReportsTest, ThreadsKeepDirectRepliesAndCanonicalAuthors) {
  // Comments 1 and 5 start threads and 2 is a direct reply. Comment 3 answers a reply and comment
  // 4 names a parent that is not in the list, so neither appears in a thread.
  const std::vector<Comment> comments{comment(1, "a", "root"), comment(2, "b", "reply", 0, 1),
                                      comment(3, "a", "nested", 0, 2), comment(4, "c", "orphan", 0, 9),
                                      comment(5, "b", "second", 3, std::nullopt, true)};
  // The aliases form a chain, but one step is taken: "a" becomes "Ann", not "Anna".
  AuthorAliasMap aliases{{{"a", "Ann"}, {"Ann", "Anna"}}};
  const auto threads = buildCommentThreads(comments, aliases);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0].parent.author, "Ann");
  ASSERT_EQ(threads[0].replies.size(), 1u);
  EXPECT_EQ(threads[0].replies[0].author, "b");
  EXPECT_TRUE(threads[1].replies.empty());
  EXPECT_TRUE(threads[1].resolved);
}

TEST(ReviewReportsTest, ThreadFormatsEscapeAndNumberTheKeptThreads) {
  // One open thread whose reply has the "Old:" form, one resolved thread without replies, and one
  // whose author and text hold a pipe and a line break.
  const std::vector<Comment> comments{comment(1, "a", "Typo here"), comment(2, "Bob", "Old: teh cat\nthe cat", 0, 1),
                                      comment(3, "Cy", "done", 1, std::nullopt, true),
                                      comment(4, "D|e", "two\nlines", 2), comment(5, "x", "r1", 0, 4),
                                      comment(6, "y", "r2", 0, 4)};
  const auto threads = buildCommentThreads(comments, AuthorAliasMap{{{"a", "Ann"}}});
  // The formats treat the same text differently. The table escapes the pipe in "D|e" and turns the
  // line break into a blank; the narrative escapes brackets but keeps both of those; the threaded
  // form writes the texts as they are.
  const struct {
    CommentThreadFormat format;
    // When false, Cy's resolved thread is left out before numbering, so D|e is thread 2 in the
    // narrative but 3 in the other two.
    bool includeResolved;
    // When true, Bob's reply is split into its old and new wording; when false it is shown as
    // written.
    bool detectOld;
    std::string expected;
  } cases[] = {
      {CommentThreadFormat::narrative, false, true,
       "# Comment Threads\n\n"
       "Thread \\#1 (paragraph 0): Ann wrote: \"Typo here\". 1 reply: Bob replied \\[Old: teh cat\\] with \"the cat\". "
       "(Thread open.)\n\n"
       "Thread \\#2 (paragraph 2): D|e wrote: \"two\nlines\". 2 replies: x replied \"r1\"; y replied \"r2\". "
       "(Thread open.)\n"},
      {CommentThreadFormat::table, true, true,
       "# Comment Threads\n\n"
       "| \\# | Para | Parent author | Parent excerpt | Replies | Reply summary | Resolved |\n"
       "|---|---|---|---|---|---|---|\n"
       "| 1 | 0 | Ann | Typo here | 1 | Bob: \\[Old: teh cat\\] -\\> the cat | no |\n"
       "| 2 | 1 | Cy | done | 0 |  | yes |\n"
       "| 3 | 2 | D\\|e | two lines | 2 | x: r1 \\| y: r2 | no |\n"},
      {CommentThreadFormat::threaded, true, false,
       "# Comment Threads\n\n"
       "## Thread #1 \xE2\x80\x94 Ann @ para 0\n\n"
       "- Parent (Ann): Typo here\n"
       "-   Reply (Bob): Old: teh cat\nthe cat\n\n"
       "## Thread #2 \xE2\x80\x94 Cy @ para 1 (resolved)\n\n"
       "- Parent (Cy): done\n\n"
       "## Thread #3 \xE2\x80\x94 D|e @ para 2\n\n"
       "- Parent (D|e): two\nlines\n"
       "-   Reply (x): r1\n"
       "-   Reply (y): r2\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatCommentThreadsMarkdown(threads, c.format, c.includeResolved, c.detectOld, kWhole), c.expected);
  }
  // A sign carrying a combining mark is another character and stays as it is.
  EXPECT_EQ(formatCommentThreadsMarkdown(buildCommentThreads({comment(1, "#\xCC\x81", "*\xCC\x81 and *")}, {}),
                                         CommentThreadFormat::narrative, true, false, kWhole),
            "# Comment Threads\n\nThread \\#1 (paragraph 0): #\xCC\x81 wrote: \"*\xCC\x81 and \\*\". No replies. "
            "(Thread open.)\n");
  EXPECT_EQ(formatCommentThreadsMarkdown({}, CommentThreadFormat::threaded, true, false, kWhole),
            "# Comment Threads\n\nNo comment threads in document.\n");
  // threads[1] is Cy's resolved thread. With resolved threads left out nothing remains, and the
  // report reads as it does for an empty list.
  EXPECT_EQ(formatCommentThreadsMarkdown({threads[1]}, CommentThreadFormat::table, false, false, kWhole),
            "# Comment Threads\n\nNo comment threads in document.\n");
}

TEST(ReviewReportsTest, SummarizeElidesTheOldPartsEachOnItsOwn) {
  // Only the old wording is long. It is cut to its first and last 30 characters around an escaped
  // "[...]", while "short" stays whole, which shows that the reply is not elided as one text.
  const std::string longText(5001, 'q');
  const std::vector<Comment> comments{comment(1, "a", "p"), comment(2, "b", "Old: " + longText + "\nshort", 0, 1)};
  const auto md = formatCommentThreadsMarkdown(buildCommentThreads(comments, {}), CommentThreadFormat::narrative, true,
                                               true, shownText(true));
  EXPECT_NE(md.find("b replied \\[Old: " + std::string(30, 'q') + " \\[...\\] " + std::string(30, 'q') +
                    "\\] with \"short\""),
            std::string::npos)
      << md;
}

TEST(ReviewReportsTest, RevisionSummarySortsAuthorsByCodePointAndGroups) {
  // The last two authors are the same name, once as E with a combining accent and once as a single
  // character. They count as one author under the spelling met first, yet sort after "zed", where
  // the single character belongs; a plain E would come before "b".
  const std::vector<RevisionSummary> revisions{{1, "ins", "b", 2, std::nullopt, "Hi"},
                                               {2, "del", "Ann", 0, "x|y", std::nullopt},
                                               {3, "ins", "Ann", 4, std::nullopt, "z"},
                                               {4, "del", "E\xCC\x81", 5, "e", std::nullopt},
                                               {5, "ins", "\xC3\x89", 6, std::nullopt, "f"}};
  std::vector<CommentSummary> comments{{1, "zed", "note *here*", 3, {}}};
  // The 59 seconds are there to show that the minute is cut, not rounded: the report gives 23:05.
  comments[0].date = std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours{23} +
                     std::chrono::minutes{5} + std::chrono::seconds{59};
  // The same for every grouping. An author with comments alone, like zed, is listed with 0
  // revisions.
  const std::string stats =
      "# f.docx \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: 5\n- Comments: 1\n"
      "- Authors: Ann (2 rev / 0 cmt), b (1 rev / 0 cmt), zed (0 rev / 1 cmt), E\xCC\x81 (2 rev / 0 cmt)\n";
  const std::string comment =
      "\n## Comments\n\n| \\# | Para | Author | Text | Date |\n|---|---|---|---|---|\n"
      "| 1 | 3 | zed | note \\*here\\* | 2024-03-09 23:05 |\n";
  // Grouping by author or type makes one table per group, without the column that the heading
  // already gives. The first column counts rows within its table and is not the revision's id:
  // under "ins" the rows 1, 2 and 3 are revisions 1, 3 and 5. Rows keep the order of the input,
  // and grouping by section gives a single table here.
  const struct {
    RevisionGroupBy groupBy;
    std::string revisions;
  } cases[] = {
      {RevisionGroupBy::author,
       "\n## Revisions\n\n### Ann\n\n| \\# | Para | Type | Original | New |\n|---|---|---|---|---|\n"
       "| 1 | 0 | del | x\\|y |  |\n| 2 | 4 | ins |  | z |\n\n"
       "### b\n\n| \\# | Para | Type | Original | New |\n|---|---|---|---|---|\n| 1 | 2 | ins |  | Hi |\n\n"
       "### E\xCC\x81\n\n| \\# | Para | Type | Original | New |\n|---|---|---|---|---|\n"
       "| 1 | 5 | del | e |  |\n| 2 | 6 | ins |  | f |\n"},
      {RevisionGroupBy::type,
       "\n## Revisions\n\n### del\n\n| \\# | Para | Author | Original | New |\n|---|---|---|---|---|\n"
       "| 1 | 0 | Ann | x\\|y |  |\n| 2 | 5 | E\xCC\x81 | e |  |\n\n"
       "### ins\n\n| \\# | Para | Author | Original | New |\n|---|---|---|---|---|\n"
       "| 1 | 2 | b |  | Hi |\n| 2 | 4 | Ann |  | z |\n| 3 | 6 | \xC3\x89 |  | f |\n"},
      {RevisionGroupBy::section,
       "\n## Revisions\n\n| \\# | Para | Author | Type | Original | New |\n|---|---|---|---|---|---|\n"
       "| 1 | 2 | b | ins |  | Hi |\n| 2 | 0 | Ann | del | x\\|y |  |\n| 3 | 4 | Ann | ins |  | z |\n"
       "| 4 | 5 | E\xCC\x81 | del | e |  |\n| 5 | 6 | \xC3\x89 | ins |  | f |\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRevisionSummaryMarkdown("f.docx", revisions, comments, true, true, c.groupBy, kWhole),
              stats + c.revisions + comment);
  }
  // Without the two tables the statistics still count everything.
  EXPECT_EQ(formatRevisionSummaryMarkdown("f.docx", revisions, comments, false, false, RevisionGroupBy::none, kWhole),
            stats);
  // With no records the author line and both tables are left out, although the flags ask for the
  // tables.
  EXPECT_EQ(formatRevisionSummaryMarkdown("s", {}, {}, true, true, RevisionGroupBy::author, kWhole),
            "# s \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: 0\n- Comments: 0\n");
}

// Tables of thousands of rows are written in pieces side by side: the rows
// stand as one writer in order would write them, numbered from 1 in each table.
TEST(ReviewReportsTest, RevisionSummaryOfManyRowsWritesThemInOrder) {
  std::vector<RevisionSummary> revisions;
  for (std::int64_t i = 0; i < 9000; ++i) {
    // Every third row is a "del", giving 3000 against 6000, and the first 6000 rows are Ann's. The
    // paragraph index equals i, so the expected text can be rebuilt from the row alone, and the
    // pipe in the new text makes each row need escaping.
    revisions.push_back({i, i % 3 == 0 ? "del" : "ins", i < 6000 ? "Ann" : "Bob", i, "o" + std::to_string(i),
                         "n|" + std::to_string(i)});
  }
  const struct {
    RevisionGroupBy groupBy;
    std::vector<std::size_t> tables;  // the rows of each table, in order
  } cases[] = {{RevisionGroupBy::author, {6000, 3000}}, {RevisionGroupBy::type, {3000, 6000}},
               {RevisionGroupBy::none, {9000}}};
  for (const auto& c : cases) {
    const std::string md = formatRevisionSummaryMarkdown("f", revisions, {}, true, true, c.groupBy, kWhole);
    // Each table's rows as one pass over the rows in order gives them.
    std::string expected;
    for (std::size_t t = 0; t < c.tables.size(); ++t) {
      std::size_t n = 0;
      for (const RevisionSummary& row : revisions) {
        // Table 0 is Ann's or the "del" one and table 1 takes the rest, which is the order the
        // groups have in the report. Without grouping every row belongs to the single table.
        const bool inTable = c.groupBy == RevisionGroupBy::author ? (row.author == "Ann") == (t == 0)
                             : c.groupBy == RevisionGroupBy::type ? (row.type == "del") == (t == 0)
                                                                  : true;
        if (!inTable) continue;
        // n starts again for each table; the two lines below leave out the column the table is
        // grouped by.
        expected += "| " + std::to_string(++n) + " | " + std::to_string(row.paragraphIndex) + " | ";
        if (c.groupBy != RevisionGroupBy::author) expected += row.author + " | ";
        if (c.groupBy != RevisionGroupBy::type) expected += row.type + " | ";
        expected += *row.originalText + " | n\\|" + std::to_string(row.paragraphIndex) + " |\n";
      }
      // Guards the expectation itself: the rows picked here must add up to the sizes given in the
      // case.
      EXPECT_EQ(n, c.tables[t]);
    }
    // The rows of every table of the report, from its separator line to the empty line after it.
    std::string rows;
    // The pattern needs a line break after its last bar, so it matches once per separator line, at
    // its end, however many columns there are.
    for (std::size_t from = md.find("|---|\n"); from != std::string::npos; from = md.find("|---|\n", from)) {
      // Skips the six characters of the pattern, so that the rows start here and the next search
      // does not find the same line again.
      from += 6;
      const std::size_t end = md.find("\n\n", from);
      // Keeps the line break that ends the last row and drops the empty line; a table with no
      // empty line after it runs to the end of the report.
      rows += md.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
    }
    // The grouping is printed as a number to tell which case failed.
    EXPECT_EQ(rows, expected) << static_cast<int>(c.groupBy);
  }
}

TEST(ReviewReportsTest, TimelineHasTheVersionsTableAndOneFencedReportPerPair) {
  // After the label come the revisions, comments and words, in the order of the table's columns.
  // The pipe in the label is escaped in the table but not in the heading of the pair.
  const std::vector<DocStats> stats{{"v|1", 1, 2, 3}, {"v2", 0, 0, 10}};
  // The report already ends in a line break and another is added before the closing fence, hence
  // the empty line in the expected text.
  const std::vector<PairwiseDiff> diffs{{"v|1", "v2", "=== Document Comparison ===\nbody\n"}};
  EXPECT_EQ(formatCompareDocumentsMarkdown(stats, diffs, true, true),
            "# Manuscript Change Timeline\n\n## Versions\n\n"
            "| \\# | Label | Revisions | Comments | Words |\n|---|---|---|---|---|\n"
            "| 1 | v\\|1 | 1 | 2 | 3 |\n| 2 | v2 | 0 | 0 | 10 |\n\n"
            "## Pairwise transitions\n\n### v|1 \xE2\x86\x92 v2\n\n```diff\n=== Document Comparison ===\nbody\n\n```\n");
  // With both flags off only the title is left, even though there are versions and a pair to show.
  EXPECT_EQ(formatCompareDocumentsMarkdown(stats, diffs, false, false), "# Manuscript Change Timeline\n");
}

}  // namespace review_reports_test
}  // namespace velnor::server
