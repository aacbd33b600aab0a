// Comparison tools: two open documents compared paragraph by paragraph.
// Nothing here changes a session.
#include <algorithm>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/operations/DocumentComparison.h"

namespace velnor::server {
namespace {

// Returns nothing when the list is absent, empty or without a single string, so the caller sees
// one "no custom styles" case. Other elements are skipped: ["Title", 5] gives one style, [5] gives
// none.
std::optional<std::vector<std::string>> headingStyles(const ToolArguments& args) {
  const Json* list = args.array("heading_styles");
  if (!list) return std::nullopt;
  std::vector<std::string> styles;
  for (const auto& item : *list) {
    if (item.is_string()) styles.push_back(item.get<std::string>());
  }
  if (styles.empty()) return std::nullopt;
  return styles;
}

std::string compareDocuments(ToolContext& ctx) {
  refuseFullText(ctx.args);
  const std::string idA = ctx.args.requireString("doc_id_a");
  const std::string idB = ctx.args.requireString("doc_id_b");
  // Checked on the ids before either session is looked up, so two equal ids get this message even
  // when no such session exists.
  if (idA == idB) throw ToolFailure("Error: doc_id_a and doc_id_b must be different documents.");
  const tessaro::WordDocument& documentA = ctx.session(idA).document;
  const tessaro::WordDocument& documentB = ctx.session(idB).document;

  const std::string mode = ctx.args.string("mode").value_or("text");
  tessaro::ComparisonReportOptions options;
  options.mode = mode;
  // Out-of-range values are pulled to the nearest bound, not refused: 7 becomes 3 and -2 becomes
  // 0.
  options.contextLines = std::clamp<std::int64_t>(ctx.args.integer("context_lines").value_or(0), 0, 3);
  options.maxResults = std::max<std::int64_t>(ctx.args.integer("max_results").value_or(0), 0);
  options.summarize = ctx.args.boolean("summarize").value_or(false);
  const auto customHeadings = headingStyles(ctx.args);

  // Only the format comparisons look at the markup.
  const bool withMarkup = mode == "formatting" || mode == "full";
  // Both documents are captured in one call, which yields the paragraph snapshots and the document
  // information used below.
  const tessaro::SnapshotPair snapshots = tessaro::snapshotParagraphs(documentA, documentB, withMarkup);
  const auto& snapshotsA = snapshots.a;
  const auto& snapshotsB = snapshots.b;
  const auto& infoA = snapshots.infoA;
  const auto& infoB = snapshots.infoB;
  // Neither the structure report nor the alignment is reached with an empty side. The case of two
  // empty documents has to be tested first, or it would be reported as an empty base only.
  if (snapshotsA.empty()) {
    if (snapshotsB.empty()) return "Both documents have no paragraphs.";
    return "Base document (" + idA + ") has no paragraphs.";
  }
  if (snapshotsB.empty()) return "Compare document (" + idB + ") has no paragraphs.";

  // Structure mode returns before the alignment, which it does not need. It is the only mode to
  // use the custom heading styles, and of the options it takes just summarize. Any other mode
  // string goes on to formatComparison.
  if (mode == "structure") {
    return tessaro::formatStructureComparison(idA, idB, snapshotsA, snapshotsB, infoA, infoB, customHeadings,
                                              options.summarize);
  }
  const auto alignment = tessaro::alignParagraphs(snapshotsA, snapshotsB);
  return tessaro::formatComparison(idA, idB, infoA, infoB, snapshotsA, snapshotsB, alignment, options);
}

}  // namespace

void registerComparisonTools(ToolRegistry& tools) { tools.add("compare_documents", compareDocuments); }

}  // namespace velnor::server
