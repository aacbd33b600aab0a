// Report tools: Markdown reports of a document's revisions and comments, of
// its comment threads, and the change timeline of several versions. They
// read and never store.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "server/HandlerHelpers.h"
#include "server/KeptChangeListing.h"
#include "server/ReviewReports.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ChangeListing.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/DocumentComparison.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/VersionDigests.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;
using tessaro::WordError;

std::string exportRevisionSummary(ToolContext& ctx) {
  refuseRetiredFullText(ctx.args);
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const bool summarize = ctx.args.boolean("summarize").value_or(false);
  const bool includeRevisions = ctx.args.boolean("include_revisions").value_or(true);
  const bool includeComments = ctx.args.boolean("include_comments").value_or(true);
  const auto groupBy =
      revisionGroupByFrom(ctx.args.string("group_by").value_or("author")).value_or(RevisionGroupBy::author);
  const auto sourcePath = ctx.args.string("source_path");
  const std::string name = sourcePath ? std::filesystem::path(*sourcePath).filename().string()
                                      : ctx.args.string("doc_id").value_or("");
  // The report's rows are the changes get_revisions lists, so that the two
  // never disagree on what a document holds; read where the listing holds
  // them, nothing copied.
  const std::shared_ptr<const KeptChangeListing> kept = changeListingOf(ctx, document);
  const tessaro::ChangeListing& listing = kept->listing();
  std::vector<RevisionRow> rows;
  rows.reserve(listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const tessaro::ListedChangeView change = listing[i];
    rows.push_back({change.type, change.author, change.paragraphIndex, change.originalText, change.newText});
  }
  // The comments are placed where the listing found their markers.
  return formatRevisionRowsMarkdown(name, rows, tessaro::getComments(*document, kept->commentParagraphs()),
                                    includeRevisions, includeComments, groupBy, shownText(summarize));
}

std::string exportCommentThreads(ToolContext& ctx) {
  refuseRetiredFullText(ctx.args);
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const bool summarize = ctx.args.boolean("summarize").value_or(false);
  const bool detectOld = ctx.args.boolean("detect_old_pattern").value_or(false);
  const bool includeResolved = ctx.args.boolean("include_resolved").value_or(true);
  const auto format =
      commentThreadFormatFrom(ctx.args.string("format").value_or("table")).value_or(CommentThreadFormat::table);
  AuthorAliasMap aliases;
  if (const Json* members = ctx.args.object("author_aliases")) {
    for (const auto& [name, value] : members->items()) {
      if (value.is_string()) aliases.map[name] = value.get<std::string>();
    }
  }
  const auto threads = buildCommentThreads(tessaro::getCommentsPlaced(*document), aliases);
  return formatCommentThreadsMarkdown(threads, format, includeResolved, detectOld, shownText(summarize));
}

// The plain-text comparison report of two versions, base first, in mode
// "text" with no context lines and no limit, named by their labels. Versions
// without paragraphs are compared too (two such give an identical report).
std::string comparisonReport(const tessaro::BodyDigest& base, const std::string& baseLabel,
                             const tessaro::BodyDigest& compared, const std::string& comparedLabel, bool summarize) {
  const auto alignment = tessaro::alignParagraphs(base.snapshots, compared.snapshots);
  tessaro::ComparisonReportOptions options;
  options.summarize = summarize;
  return tessaro::formatComparison(baseLabel, comparedLabel, base.info, compared.info, base.snapshots,
                                   compared.snapshots, alignment, options);
}

// The versions named by `documents`, in order: each an object with string
// members path and label.
std::vector<std::pair<std::string, std::string>> documentRefs(ToolContext& ctx) {
  const Json* documents = ctx.args.array("documents");
  if (documents == nullptr) throw WordError::missingParameter("documents");
  std::vector<std::pair<std::string, std::string>> refs;
  for (const Json& entry : *documents) {
    const auto path = entry.is_object() ? entry.find("path") : entry.end();
    const auto label = entry.is_object() ? entry.find("label") : entry.end();
    if (!entry.is_object() || path == entry.end() || !path->is_string() || label == entry.end() ||
        !label->is_string()) {
      throw WordError::invalidParameter("documents", "each entry must be {path: String, label: String}");
    }
    refs.emplace_back(path->get<std::string>(), label->get<std::string>());
  }
  if (refs.size() < 2) {
    throw WordError::invalidParameter(
        "documents", "at least 2 documents required for a timeline; got " + std::to_string(refs.size()));
  }
  return refs;
}

std::string compareDocumentsMarkdown(ToolContext& ctx) {
  refuseRetiredFullText(ctx.args);
  const auto refs = documentRefs(ctx);
  const bool includeSummaryTable = ctx.args.boolean("include_summary_table").value_or(true);
  const bool includePerPairDiff = ctx.args.boolean("include_per_pair_diff").value_or(true);
  const bool summarize = ctx.args.boolean("summarize").value_or(false);
  // diff_format selects nothing: every value gives the same report.

  // The first entry in order whose file is missing or does not read is the
  // one reported, whatever comes after it. A path given again is read once.
  std::size_t present = 0;
  while (present < refs.size() && pathExists(refs[present].first)) ++present;
  std::vector<std::string> paths;
  std::vector<std::size_t> slots;  // per entry, its path's place in `paths`
  for (std::size_t i = 0; i < present; ++i) {
    const auto known = std::find(paths.begin(), paths.end(), refs[i].first);
    slots.push_back(static_cast<std::size_t>(known - paths.begin()));
    if (known == paths.end()) paths.push_back(refs[i].first);
  }
  const std::vector<tessaro::VersionDigest> versions = tessaro::digestVersions(
      paths, includePerPairDiff,
      [&ctx](const std::string& path) { return ctx.readGuarded(path, tessaro::ReadScope::bodyAndComments); },
      [&ctx](const std::string& path, std::optional<tessaro::reader::BodyBlockStream>& body,
             const tessaro::BodyBeside& beside) {
        return ctx.readGuarded(path, tessaro::ReadScope::bodyAndComments, body, beside);
      });
  for (const std::size_t slot : slots) {
    if (versions[slot].error) std::rethrow_exception(versions[slot].error);
  }
  if (present < refs.size()) throw WordError::fileNotFound(refs[present].first);

  std::vector<DocStats> stats;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const tessaro::VersionDigest& version = versions[slots[i]];
    stats.push_back({refs[i].second, version.bodyRevisions, version.comments, version.body.bodyWords});
  }
  std::vector<PairwiseDiff> diffs;
  if (includePerPairDiff) {
    for (std::size_t i = 0; i + 1 < refs.size(); ++i) {
      diffs.push_back({refs[i].second, refs[i + 1].second,
                       comparisonReport(versions[slots[i]].body, refs[i].second, versions[slots[i + 1]].body,
                                        refs[i + 1].second, summarize)});
    }
  }
  return formatCompareDocumentsMarkdown(stats, diffs, includeSummaryTable, includePerPairDiff);
}

}  // namespace

void registerReportTools(ToolRegistry& tools) {
  tools.add("compare_documents_markdown", compareDocumentsMarkdown);
  tools.add("export_revision_summary_markdown", exportRevisionSummary);
  tools.add("export_comment_threads_markdown", exportCommentThreads);
}

}  // namespace velnor::server
