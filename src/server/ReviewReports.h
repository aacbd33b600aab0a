#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Comment.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/TrackChanges.h"

namespace velnor::server {

// The Markdown review reports: revisions and comments of one document,
// comment threads, and the change timeline of several versions. Pure: they
// format what they are given.

class ToolArguments;
// The retired `full_text` argument, present with any value (null
// included): WordError::invalidParameter naming it.
void refuseRetiredFullText(const ToolArguments& args);

// How a report shows a long text (the `summarize` elision, or the text).
using ShownText = std::function<std::string(std::string_view)>;
ShownText shownText(bool summarize);

// --- Revision summary ---

enum class RevisionGroupBy { author, section, type, none };
// By exact name; nothing for another text.
std::optional<RevisionGroupBy> revisionGroupByFrom(std::string_view text);

// One change as the summary shows it, read where it is held (a listing's
// row): valid while what it reads stays. An absent text is null.
struct RevisionRow {
  std::string_view type;
  std::string_view author;
  std::int64_t paragraphIndex = 0;
  const std::string* originalText = nullptr;
  const std::string* newText = nullptr;
};

std::string formatRevisionRowsMarkdown(const std::string& fileName, const std::vector<RevisionRow>& revisions,
                                      const std::vector<tessaro::CommentSummary>& comments,
                                      bool includeRevisions, bool includeComments, RevisionGroupBy groupBy,
                                      const ShownText& shown);
// The same of rows that hold their texts.
std::string formatRevisionSummaryMarkdown(const std::string& fileName,
                                          const std::vector<tessaro::RevisionSummary>& revisions,
                                          const std::vector<tessaro::CommentSummary>& comments,
                                          bool includeRevisions, bool includeComments, RevisionGroupBy groupBy,
                                          const ShownText& shown);

// "yyyy-MM-dd HH:mm" in UTC.
std::string formatReportDate(tessaro::Comment::Date date);

// --- Comment threads ---

// Raw author name to canonical name, applied once (exact, whole name).
struct AuthorAliasMap {
  std::map<std::string, std::string> map;
  const std::string& canonicalize(const std::string& name) const;
};

struct ThreadComment {
  std::string author;  // canonicalised
  std::string text;
  std::int64_t paragraphIndex = -1;
};

struct ReportCommentThread {
  ThreadComment parent;
  std::vector<ThreadComment> replies;
  bool resolved = false;
};

// One thread per root (a comment without parent), in list order, with the
// root's direct replies; replies to replies and orphans are in none.
std::vector<ReportCommentThread> buildCommentThreads(const std::vector<tessaro::Comment>& comments,
                                                     const AuthorAliasMap& aliases);

// A reply "Old: <earlier wording>" + line feeds + "<new wording>": both
// parts, trimmed; nothing when the text does not have that form (or the
// match runs out of time).
struct OldPattern {
  std::string quoted;
  std::string replacement;
};
std::optional<OldPattern> detectOldPattern(std::string_view text);

enum class CommentThreadFormat { table, threaded, narrative };
std::optional<CommentThreadFormat> commentThreadFormatFrom(std::string_view text);

std::string formatCommentThreadsMarkdown(const std::vector<ReportCommentThread>& threads, CommentThreadFormat format,
                                         bool includeResolved, bool detectOld, const ShownText& shown);

// --- Change timeline ---

struct DocStats {
  std::string label;
  std::int64_t revisionCount = 0;
  std::int64_t commentCount = 0;
  std::int64_t wordCount = 0;
};

struct PairwiseDiff {
  std::string fromLabel;
  std::string toLabel;
  std::string diff;  // the comparison report, shown unchanged
};

std::string formatCompareDocumentsMarkdown(const std::vector<DocStats>& stats, const std::vector<PairwiseDiff>& diffs,
                                           bool includeSummaryTable, bool includePerPairDiff);

}  // namespace velnor::server
