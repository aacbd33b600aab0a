/*
 * Turns revisions, comments, comment threads and version counts that others have gathered into
 * Markdown texts. The revision summary has one writer: the form that takes full summaries first
 * makes rows that point into them, then hands these on. Comments pass through two steps: they are
 * first joined into threads under canonical author names, then written in one of three layouts,
 * where a reply may be split into its earlier and new wording. Callers choose once how long texts
 * are shown and pass that choice along as a function. Nothing is kept between calls but one
 * compiled pattern.
 */
#include "server/ReviewReports.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <memory>

#include "pennick/MarkdownBuilder.h"
#include "pennick/MarkdownWriter.h"
#include "server/HandlerHelpers.h"
#include "server/ToolArguments.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/text/Text.h"
#include "tessaro/text/TextMatcher.h"

namespace velnor::server {
namespace {

using pennick::MarkdownBuilder;

// Rows grouped by a name. Canonically equivalent names are one group; the
// map's order (UTF-8 bytes of the composed name) is code point order. Each
// group shows the spelling met first.
struct NameGroup {
  std::string shown;
  // Indexes into the grouped list, in ascending order, so a group keeps the order of its rows.
  std::vector<std::size_t> rows;
};
using NameGroups = std::map<std::string, NameGroup>;

// The view nameOf returns is kept until the next row, so it must point into what the row holds,
// not into a temporary. For the names A, A, B, A the groups are A with rows 0, 1, 3 and B with row
// 2, after three lookups instead of four.
template <typename Rows, typename NameOf>
NameGroups groupedByName(const Rows& rows, NameOf nameOf) {
  NameGroups groups;
  // Rows come in runs of one name (one author's changes, one type): a name
  // equal to the row before's joins its group without being looked up.
  std::optional<std::string_view> lastName;
  // Stays valid while groups are added, because a std::map does not move its elements.
  NameGroup* lastGroup = nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string_view name = nameOf(rows[i]);
    // The optional tells "no row yet" from an empty name; without it a first row with an empty
    // name would skip the lookup and leave lastGroup null.
    if (!lastName || *lastName != name) {
      lastGroup = &groups[tessaro::text::normalizeNFC(name)];
      lastName = name;
      // The rows are empty only when the group was just made, as each visit adds a row below.
      if (lastGroup->rows.empty()) lastGroup->shown = std::string(name);
    }
    lastGroup->rows.push_back(i);
  }
  return groups;
}

std::string_view authorOf(const RevisionRow& row) { return row.author; }
std::string_view authorOfComment(const tessaro::CommentSummary& row) { return row.author; }
std::string_view typeOf(const RevisionRow& row) { return row.type; }

}  // namespace

void refuseRetiredFullText(const ToolArguments& args) {
  if (!args.has("full_text")) return;
  throw tessaro::WordError::invalidParameter(
      "full_text",
      "removed in this release; use 'summarize' (inverted default \xE2\x80\x94 pass summarize: true to enable "
      "elision; omit for complete text)");
}

namespace {

// Texts shown whole: a report of thousands of rows reads them where they
// are held instead of through a copy each (see formatRevisionRowsMarkdown).
struct WholeText {
  std::string operator()(std::string_view text) const { return std::string(text); }
};

}  // namespace

ShownText shownText(bool summarize) {
  if (summarize) return [](std::string_view text) { return elideLongText(text); };
  // Must stay this named type: the revision table recognises it through std::function::target,
  // which matches the exact type only. A lambda doing the same would bring back a copy of each
  // text.
  return WholeText{};
}

std::optional<RevisionGroupBy> revisionGroupByFrom(std::string_view text) {
  if (text == "author") return RevisionGroupBy::author;
  if (text == "section") return RevisionGroupBy::section;
  if (text == "type") return RevisionGroupBy::type;
  if (text == "none") return RevisionGroupBy::none;
  return std::nullopt;
}

std::string formatReportDate(tessaro::Comment::Date date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm utc{};
  // A date whose year does not fit the calendar struct gives an empty text instead of a wrong
  // date.
  if (gmtime_r(&seconds, &utc) == nullptr) return {};
  // The usual result has 16 characters; even a ten-digit year makes 22, so the text and its
  // terminator fit.
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &utc);
  return out;
}

std::string formatRevisionRowsMarkdown(const std::string& fileName, const std::vector<RevisionRow>& revisions,
                                      const std::vector<tessaro::CommentSummary>& comments,
                                      bool includeRevisions, bool includeComments, RevisionGroupBy groupBy,
                                      const ShownText& shown) {
  // Written block by block into one text: a report of tens of thousands of
  // changes is megabytes, its rows written where they end up, never held as
  // cells first.
  pennick::MarkdownWriter<bridlow::StringOutput> md;
  md.heading(fileName + " \xE2\x80\x94 Revision Summary", 1);
  md.heading("Stats", 2);
  // Both counts are of the full lists, so they still show what exists when a section below is
  // switched off.
  std::vector<std::string> stats{"Revisions: " + std::to_string(revisions.size()),
                                 "Comments: " + std::to_string(comments.size())};
  const NameGroups revisionAuthors = groupedByName(revisions, authorOf);
  const NameGroups commentAuthors = groupedByName(comments, authorOfComment);
  // The union of both author lists. Where an author is in both, try_emplace keeps the entry
  // already there, so the spelling from the revisions is shown. Only names are taken from this
  // map; the counts come from the two separate ones.
  NameGroups authors = revisionAuthors;
  for (const auto& [key, group] : commentAuthors) authors.try_emplace(key, group);
  if (!authors.empty()) {
    const auto count = [](const NameGroups& groups, const std::string& key) {
      const auto found = groups.find(key);
      return std::to_string(found == groups.end() ? 0 : found->second.rows.size());
    };
    std::string item = "Authors: ";
    for (const auto& [key, group] : authors) {
      // 9 is the length of "Authors: ", so the first author gets no comma before it. The item then
      // reads like "Authors: Ann (3 rev / 0 cmt), Ben (1 rev / 2 cmt)".
      if (item.size() > 9) item += ", ";
      item += group.shown + " (" + count(revisionAuthors, key) + " rev / " + count(commentAuthors, key) + " cmt)";
    }
    stats.push_back(std::move(item));
  }
  for (const std::string& item : stats) md.bulletItem(item, 0);
  md.endList();

  if (!revisions.empty() && includeRevisions) {
    md.heading("Revisions", 2);
    // A row: its number in its table, its paragraph, the names its table
    // does not group by, its texts.
    const bool whole = shown.target<WholeText>() != nullptr;
    // The number of names sets the width of the row: one name gives 5 cells for a grouped table,
    // two give 6 for the flat one. It must agree with the headers passed to the same table.
    const auto appendRow = [&](std::string& out, std::size_t n, const RevisionRow& change, auto... names) {
      // 24 characters hold any 64-bit number with its sign. std::to_chars writes no terminator, so
      // the views below take their length from the end pointer it returns.
      char numberDigits[24];
      char paragraphDigits[24];
      const std::string_view number(numberDigits,
                                    std::to_chars(numberDigits, numberDigits + sizeof numberDigits, n).ptr - numberDigits);
      const std::string_view paragraph(
          paragraphDigits,
          std::to_chars(paragraphDigits, paragraphDigits + sizeof paragraphDigits, change.paragraphIndex).ptr -
              paragraphDigits);
      // A text shown whole is read where the listing holds it.
      std::string elided[2];
      // The returned view may point into `into`, which is why the two texts have a buffer each:
      // with a shared one, the new text would overwrite the original before the row is written. An
      // absent text gives an empty cell.
      const auto text = [&](const std::string* held, std::string& into) -> std::string_view {
        if (!held) return {};
        if (whole) return *held;
        into = shown(*held);
        return into;
      };
      const std::string_view original = text(change.originalText, elided[0]);
      const std::string_view added = text(change.newText, elided[1]);
      const std::array<std::string_view, 4 + sizeof...(names)> cells{number, paragraph, names..., original, added};
      pennick::appendTableLine(out, cells);
      out += '\n';
    };
    // A table of `count` rows, each written by rowAt(i, text): thousands
    // of them are written side by side.
    const auto table = [&](const std::vector<std::string>& headers, std::size_t count, const auto& rowAt) {
      md.tableHead(headers);
      // The rows go straight into the writer's output, so the head must already be there. As rows
      // may be written at the same time, rowAt may change nothing but the text it is given:
      // appendRow keeps its buffers local for this, and `shown` must bear calls from several
      // threads at once.
      appendRowsSideBySide(md.getOutput().content, count, 48, [&] { return rowAt; });
    };
    const auto grouped = [&](const NameGroups& groups, const std::vector<std::string>& headers, auto nameOf) {
      for (const auto& entry : groups) {
        // Not a structured binding: a lambda below reads it.
        const auto& group = entry.second;
        md.heading(group.shown, 3);
        // Numbers restart in each group: a group holding rows 0 and 2 of the list shows them as 1
        // and 2. nameOf fills the one name column that the group's heading does not already give.
        table(headers, group.rows.size(), [&](std::size_t i, std::string& out) {
          const RevisionRow& change = revisions[group.rows[i]];
          appendRow(out, i + 1, change, nameOf(change));
        });
      }
    };
    switch (groupBy) {
      case RevisionGroupBy::author:
        grouped(revisionAuthors, {"#", "Para", "Type", "Original", "New"}, typeOf);
        break;
      case RevisionGroupBy::type:
        grouped(groupedByName(revisions, typeOf), {"#", "Para", "Author", "Original", "New"}, authorOf);
        break;
      // A row carries no section, so both choices give one flat table, numbered through the whole
      // list, with author and type as columns.
      case RevisionGroupBy::section:
      case RevisionGroupBy::none:
        table({"#", "Para", "Author", "Type", "Original", "New"}, revisions.size(),
              [&](std::size_t i, std::string& out) {
                appendRow(out, i + 1, revisions[i], revisions[i].author, revisions[i].type);
              });
        break;
    }
  }

  if (!comments.empty() && includeComments) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& comment : comments) {
      // The size is read before the row is added, so the first comment gets number 1.
      rows.push_back({std::to_string(rows.size() + 1), std::to_string(comment.paragraphIndex), comment.author,
                      shown(comment.text), formatReportDate(comment.date)});
    }
    md.heading("Comments", 2);
    md.table({"#", "Para", "Author", "Text", "Date"}, rows);
  }
  // Moved out because the text can be megabytes; the writer is not used again.
  return std::move(md.getOutput().content);
}

std::string formatRevisionSummaryMarkdown(const std::string& fileName,
                                          const std::vector<tessaro::RevisionSummary>& revisions,
                                          const std::vector<tessaro::CommentSummary>& comments,
                                          bool includeRevisions, bool includeComments, RevisionGroupBy groupBy,
                                          const ShownText& shown) {
  std::vector<RevisionRow> rows;
  rows.reserve(revisions.size());
  // Takes the optional by reference, since the pointer it gives must lead into the caller's list.
  // That list outlives the rows, which are used only during this call.
  const auto text = [](const std::optional<std::string>& held) { return held ? &*held : nullptr; };
  for (const tessaro::RevisionSummary& r : revisions) {
    rows.push_back({r.type, r.author, r.paragraphIndex, text(r.originalText), text(r.newText)});
  }
  return formatRevisionRowsMarkdown(fileName, rows, comments, includeRevisions, includeComments, groupBy, shown);
}

// Without an alias the result is the argument itself, so a caller that keeps the reference must
// keep `name` alive too.
const std::string& AuthorAliasMap::canonicalize(const std::string& name) const {
  const auto found = map.find(name);
  return found == map.end() ? name : found->second;
}

std::vector<ReportCommentThread> buildCommentThreads(const std::vector<tessaro::Comment>& comments,
                                                     const AuthorAliasMap& aliases) {
  const auto threadComment = [&](const tessaro::Comment& comment) {
    return ThreadComment{aliases.canonicalize(comment.author), comment.text, comment.paragraphIndex};
  };
  std::vector<ReportCommentThread> threads;
  // A list of threads for each id, because nothing here keeps two roots from having the same id; a
  // reply then joins each of them.
  std::map<std::int64_t, std::vector<std::size_t>> threadsOfRoot;  // root id -> its threads
  for (const auto& comment : comments) {
    if (comment.parentId) continue;
    threadsOfRoot[comment.id].push_back(threads.size());
    threads.push_back({threadComment(comment), {}, comment.done});
  }
  // A second pass, so that a reply listed before its root still finds the thread.
  for (const auto& comment : comments) {
    if (!comment.parentId) continue;
    const auto found = threadsOfRoot.find(*comment.parentId);
    // Only roots are in the map. With root 1, comment 2 answering 1 and comment 3 answering 2, the
    // thread gets comment 2 as a reply and comment 3 is dropped here.
    if (found == threadsOfRoot.end()) continue;
    for (const std::size_t thread : found->second) threads[thread].replies.push_back(threadComment(comment));
  }
  return threads;
}

std::optional<OldPattern> detectOldPattern(std::string_view text) {
  // Compiled on the first call and shared by later ones; the language makes this initialisation
  // happen once even with several threads. If compiling fails, the null pattern makes every call
  // return nothing.
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The quoted part is lazy and ends at the first line feeds that leave some text after them,
    // while DOTALL lets the new part run over several lines. "Old: a\n\nb\nc" gives "a" and
    // "b\nc".
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8("^Old:\\s*(?<quoted>.+?)\\n+(?<new>.+)$"), UREGEX_DOTALL, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
  }();
  // The plain prefix test spares most other texts the conversion to UTF-16 and a matcher.
  if (!pattern || !text.starts_with("Old:")) return std::nullopt;
  // The matcher refers to this string instead of copying it, so it must live as long as the
  // matcher does.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return std::nullopt;
  matcher->setTimeLimit(tessaro::kReplacePatternTimeLimit, status);
  // The status is tested again after find because running out of time is reported there; it then
  // counts as no match.
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  // Trimming comes after the match, so a new wording of only spaces is still a match, with an
  // empty replacement.
  const auto group = [&](const char* name) {
    UErrorCode groupStatus = U_ZERO_ERROR;
    std::string out;
    matcher->group(pattern->groupNumberFromName(icu::UnicodeString(name), groupStatus), groupStatus).toUTF8String(out);
    return std::string(tessaro::text::trimWhiteSpace(out));
  };
  return OldPattern{group("quoted"), group("new")};
}

std::optional<CommentThreadFormat> commentThreadFormatFrom(std::string_view text) {
  if (text == "table") return CommentThreadFormat::table;
  if (text == "threaded") return CommentThreadFormat::threaded;
  if (text == "narrative") return CommentThreadFormat::narrative;
  return std::nullopt;
}

std::string formatCommentThreadsMarkdown(const std::vector<ReportCommentThread>& threads, CommentThreadFormat format,
                                         bool includeResolved, bool detectOld, const ShownText& shown) {
  std::vector<const ReportCommentThread*> kept;
  for (const auto& thread : threads) {
    if (includeResolved || !thread.resolved) kept.push_back(&thread);
  }
  MarkdownBuilder md = MarkdownBuilder().heading(1, "Comment Threads");
  // Also reached when threads exist but all are resolved and includeResolved is false.
  if (kept.empty()) return md.paragraph("No comment threads in document.").build();

  // A reply in the report's form, as plain text or as its before and after.
  const auto reply = [&](const ThreadComment& comment, auto plain, auto old) -> std::string {
    // The form is looked for in the full text, before `shown` may shorten it, since a cut could
    // remove the line feed that divides the two parts. Each part is then shortened by itself.
    if (detectOld) {
      if (auto pattern = detectOldPattern(comment.text)) return old(shown(pattern->quoted), shown(pattern->replacement));
    }
    return plain(shown(comment.text));
  };
  std::vector<std::vector<std::string>> rows;
  // Numbers count the threads kept: with the second of three left out as resolved, the others are
  // #1 and #2.
  for (std::size_t n = 1; n <= kept.size(); ++n) {
    const ReportCommentThread& thread = *kept[n - 1];
    const ThreadComment& parent = thread.parent;
    const std::string number = std::to_string(n);
    const std::string paragraph = std::to_string(parent.paragraphIndex);
    switch (format) {
      case CommentThreadFormat::table: {
        std::string summary;
        // Replies share one cell, as in "Ann: ok | Ben: [Old: x] -> y". The cell stays empty
        // without replies.
        for (const auto& r : thread.replies) {
          if (!summary.empty()) summary += " | ";
          summary += reply(
              r, [&](const std::string& text) { return r.author + ": " + text; },
              [&](const std::string& quoted, const std::string& now) {
                return r.author + ": [Old: " + quoted + "] -> " + now;
              });
        }
        rows.push_back({number, paragraph, parent.author, shown(parent.text), std::to_string(thread.replies.size()),
                        summary, thread.resolved ? "yes" : "no"});
        break;
      }
      case CommentThreadFormat::threaded: {
        std::vector<std::string> items{"Parent (" + parent.author + "): " + shown(parent.text)};
        for (const auto& r : thread.replies) {
          items.push_back(reply(
              r, [&](const std::string& text) { return "  Reply (" + r.author + "): " + text; },
              [&](const std::string& quoted, const std::string& now) {
                return "  Reply (" + r.author + ") [Old: " + quoted + "] -> " + now;
              }));
        }
        md = md.heading(2, "Thread #" + number + " \xE2\x80\x94 " + parent.author + " @ para " + paragraph +
                               (thread.resolved ? " (resolved)" : ""))
                 .bulletList(items);
        break;
      }
      case CommentThreadFormat::narrative: {
        // One paragraph per thread, such as: Thread #1 (paragraph 4): Ann wrote: "Why?". 1 reply:
        // Ben replied "Done". (Thread open.)
        std::string text = "Thread #" + number + " (paragraph " + paragraph + "): " + parent.author + " wrote: \"" +
                           shown(parent.text) + "\". ";
        if (thread.replies.empty()) {
          text += "No replies.";
        } else {
          text += std::to_string(thread.replies.size()) + (thread.replies.size() == 1 ? " reply: " : " replies: ");
          for (std::size_t i = 0; i < thread.replies.size(); ++i) {
            const auto& r = thread.replies[i];
            if (i > 0) text += "; ";
            text += reply(
                r, [&](const std::string& said) { return r.author + " replied \"" + said + "\""; },
                [&](const std::string& quoted, const std::string& now) {
                  return r.author + " replied [Old: " + quoted + "] with \"" + now + "\"";
                });
          }
          text += ".";
        }
        text += thread.resolved ? " (Thread resolved.)" : " (Thread open.)";
        md = md.paragraph(text);
        break;
      }
    }
  }
  // The table layout only collects rows in the loop, so its single table is written here; the
  // other layouts have already written each thread.
  if (format == CommentThreadFormat::table) {
    md = md.table({"#", "Para", "Parent author", "Parent excerpt", "Replies", "Reply summary", "Resolved"}, rows);
  }
  return md.build();
}

std::string formatCompareDocumentsMarkdown(const std::vector<DocStats>& stats, const std::vector<PairwiseDiff>& diffs,
                                           bool includeSummaryTable, bool includePerPairDiff) {
  MarkdownBuilder md = MarkdownBuilder().heading(1, "Manuscript Change Timeline");
  if (includeSummaryTable) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : stats) {
      // The number is the place in the list given, so the caller's order is the order of the
      // timeline.
      rows.push_back({std::to_string(rows.size() + 1), row.label, std::to_string(row.revisionCount),
                      std::to_string(row.commentCount), std::to_string(row.wordCount)});
    }
    md = md.heading(2, "Versions").table({"#", "Label", "Revisions", "Comments", "Words"}, rows);
  }
  if (includePerPairDiff) {
    // The heading is written even when there are no pairs to follow it.
    md = md.heading(2, "Pairwise transitions");
    for (const auto& pair : diffs) {
      md = md.heading(3, pair.fromLabel + " \xE2\x86\x92 " + pair.toLabel).codeBlock(pair.diff, "diff");
    }
  }
  return md.build();
}

}  // namespace velnor::server
