// Track-change tools: the tracking switch, the listing of tracked changes,
// and accepting or rejecting them one at a time or all at once.
#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "server/HandlerHelpers.h"
#include "server/KeptChangeListing.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/RevisionError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ChangeListing.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/StructuralRevisions.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

std::string enableTracking(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::string author = ctx.args.string("author").value_or("Unknown");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::enableTrackChanges(document, author);
    return "Track changes enabled for '" + author + "'";
  });
}

std::string disableTracking(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::disableTrackChanges(document);
    // Else the write-back would switch tracking on again, now and at every
    // later edit of this session.
    ctx.session(docId).trackChangesEnforced = false;
    return std::string("Track changes disabled");
  });
}

// Resolves every revision; the ones that fail stay, and the reply names them
// after "; " so that a partial pass is never reported as a whole one. So do
// the changes the library cannot settle, which stay as read. `lead` is
// given the count of the changes as they stood, as listed: those it
// settles.
template <typename Lead>
std::string resolveAll(WordDocument& document, bool accept, Lead lead) {
  tessaro::AllChangesSettled settled = tessaro::settleAllChanges(document, accept);
  std::string reply = lead(settled.settles);
  if (!settled.failed.empty()) {
    reply += "; ";
    reply += tessaro::RevisionError::partialFailure(std::move(settled.failed)).what();
  }
  const std::vector<std::string>& kept = settled.unsettled;
  for (std::size_t i = 0; i < kept.size(); ++i) reply += (i == 0 ? "; changes kept as read, not settled: " : ", ") + kept[i];
  return reply;
}

// As ctx.edit, for an edit that may replace most of a long body (settling
// every change): the body as it stood is freed in the background once the
// edit is stored, not block by block where the session drops it nor on this
// thread, where it would cost the reply milliseconds. The session's listing
// goes too: it holds that body as well, and would let go of it block by
// block when the next listing replaces it, while little of it is left to
// take over.
template <typename Apply>
std::string editReplacingMuch(ToolContext& ctx, const std::string& docId, Apply apply) {
  WordDocument before = ctx.session(docId).document;
  std::string reply = ctx.edit(docId, apply);
  ctx.session(docId).changeListing.reset();
  ctx.sessions.releaseInBackground(std::move(before));
  return reply;
}

template <bool accept>
std::string reviewRevision(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  if (ctx.args.boolean("all").value_or(false)) {
    return editReplacingMuch(ctx, docId, [&](WordDocument& document) {
      return resolveAll(document, accept, [](std::size_t) {
        return std::string(accept ? "Accepted all revisions" : "Rejected all revisions");
      });
    });
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t id = ctx.args.requireInt("revision_id");
    if (accept) {
      tessaro::acceptRevision(document, id);
      return "Accepted revision " + std::to_string(id);
    }
    tessaro::rejectRevision(document, id);
    return "Rejected revision " + std::to_string(id);
  });
}

template <bool accept>
std::string reviewAllRevisions(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return editReplacingMuch(ctx, docId, [&](WordDocument& document) {
    // A change it cannot settle is named after the count.
    return resolveAll(document, accept, [](std::size_t settles) {
      return std::string(accept ? "Accepted " : "Rejected ") + std::to_string(settles) + " revision(s)";
    });
  });
}

// Upper-cased change types, each made once per listing: a listing of
// thousands of changes holds a handful of types.
class UpperTypes {
 public:
  const std::string& of(std::string_view type) {
    for (const auto& [raw, upper] : known_) {
      if (raw == type) return upper;
    }
    known_.emplace_back(std::string(type), tessaro::text::toUpper(type));
    return known_.back().second;
  }

 private:
  std::vector<std::pair<std::string, std::string>> known_;
};

void appendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string getRevisions(ToolContext& ctx) {
  // Refused before anything else, whatever its value.
  refuseFullText(ctx.args);
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const bool summarize = ctx.args.boolean("summarize").value_or(false);
  const std::shared_ptr<const KeptChangeListing> kept = changeListingOf(ctx, document);
  const tessaro::ChangeListing& listing = kept->listing();
  if (listing.empty()) return "No revisions in document";
  // The reply of tens of thousands of changes is megabytes: its rows are
  // written in stretches side by side, each stretch's text once.
  std::string reply = "Revisions in document (" + std::to_string(listing.size()) + "):\n";
  const auto appendText = [&](std::string& out, const char* label, const std::string& text) {
    out += label;
    if (summarize) out += elideLongText(text);
    else out += text;
    out += '\n';
  };
  // About 64 bytes a row of a short change; longer ones grow it.
  appendRowsSideBySide(reply, listing.size(), 64, [&] {
    return [&, upper = UpperTypes()](std::size_t i, std::string& out) mutable {
      const tessaro::ListedChangeView row = listing[i];
      out += '[';
      appendNumber(out, row.id);
      out += "] ";
      out += upper.of(row.type);
      out += " by ";
      out += row.author;
      out += " at paragraph ";
      appendNumber(out, row.paragraphIndex);
      if (row.part != tessaro::kDocumentPart) {
        out += " in ";
        out += row.part;
      }
      if (!row.what.empty()) {
        out += " (";
        out += row.what;
        out += ')';
      }
      if (row.renumbered) {
        if (row.fileId) {
          out += " (w:id ";
          out += *row.fileId;
          out += " in the file belongs to another change)";
        } else {
          out += " (no w:id in the file)";
        }
      }
      if (row.unknown) out += " (not a change this server can settle: kept as read)";
      out += '\n';
      if (row.originalText) appendText(out, "    Original: ", *row.originalText);
      if (row.newText) appendText(out, "    New: ", *row.newText);
    };
  });
  return reply;
}

}  // namespace

void registerTrackChangeTools(ToolRegistry& tools) {
  tools.add("enable_track_changes", enableTracking);
  tools.add("disable_track_changes", disableTracking);
  tools.add("accept_revision", reviewRevision<true>);
  tools.add("reject_revision", reviewRevision<false>);
  tools.add("accept_all_revisions", reviewAllRevisions<true>);
  tools.add("reject_all_revisions", reviewAllRevisions<false>);
  tools.add("get_revisions", getRevisions);
}

}  // namespace velnor::server
