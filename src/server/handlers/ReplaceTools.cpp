// Replace tools: every occurrence of a text or pattern in a session's
// document, for one pair or an ordered batch of pairs.
#include <exception>

#include "server/ToolRegistry.h"
#include "server/handlers/EditArguments.h"
#include "tessaro/errors/ReplaceError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/TextReplacement.h"

namespace velnor::server {
namespace {

using tessaro::ReplaceError;
using tessaro::ReplaceOptions;
using tessaro::ReplaceScope;
using tessaro::WordDocument;
using tessaro::WordError;
namespace args = edit_arguments;

// regex (default false) and match_case (default true) of a call or an item.
ReplaceOptions optionsFrom(const ToolArguments& a, ReplaceScope scope) {
  ReplaceOptions options;
  options.scope = scope;
  options.regex = a.boolean("regex").value_or(false);
  options.matchCase = a.boolean("match_case").value_or(true);
  return options;
}

std::string replaceText(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string find = args::requireStoredText(ctx.args, "find");
  const std::string with = args::requireStoredText(ctx.args, "replace");
  ctx.session(docId);
  const std::string scopeName = ctx.args.string("scope").value_or("body");
  if (scopeName != "body" && scopeName != "all") {
    throw ToolFailure("Error: invalid scope '" + scopeName + "'. Use 'body' or 'all'.");
  }
  const ReplaceOptions options =
      optionsFrom(ctx.args, scopeName == "all" ? ReplaceScope::all : ReplaceScope::bodyAndTables);
  return ctx.edit(docId, [&](WordDocument& document) {
    std::int64_t count = 0;
    try {
      count = tessaro::replaceText(document, find, with, options);
    } catch (const ReplaceError& error) {
      if (error.errorCase() == ReplaceError::Case::patternTimedOut) {
        throw ToolFailure("Error: regex pattern '" + error.pattern() + "' ran out of time");
      }
      throw ToolFailure("Error: invalid regex pattern '" + error.pattern() + "'");
    }
    return "Replaced " + std::to_string(count) + " occurrence(s) of '" + find + "' with '" + with + "'" +
           (options.scope == ReplaceScope::all ? " (scope: all)" : "");
  });
}

// One item of a batch applied to the working copy: its line of the details,
// and whether it succeeded.
struct ItemResult {
  bool applied = false;
  std::string line;
};

ItemResult replaceItem(WordDocument& document, const Json& element) {
  if (!element.is_object()) return {false, "replacement entry must be object"};
  const ToolArguments item(element);
  try {
    const auto find = args::storedText(item, "find");
    if (!find) return {false, "missing 'find' field"};
    const auto with = args::storedText(item, "replace");
    if (!with) return {false, "missing 'replace' field"};
    const ReplaceOptions options =
        optionsFrom(item, item.string("scope") == "all" ? ReplaceScope::all : ReplaceScope::bodyAndTables);
    const std::int64_t count = tessaro::replaceText(document, *find, *with, options);
    return {true, "'" + *find + "' \u2192 " + std::to_string(count) + " replaced"};
  } catch (const ReplaceError& error) {
    if (error.errorCase() == ReplaceError::Case::patternTimedOut) {
      return {false, "regex ran out of time: " + error.pattern()};
    }
    return {false, "invalid regex: " + error.pattern()};
  } catch (const WordError& error) {
    return {false, error.debugDescription()};
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
}

// The items share one working copy, each seeing the ones before it. It is
// stored once as one edit; a dry run drops it, so the session keeps its
// document, dirty flag and edit count, and the reply tells what would change.
// A batch where every item failed is a failure: its reply carries the error
// mark and nothing is stored.
std::string replaceTextBatch(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const Json* items = ctx.args.array("replacements");
  if (items == nullptr) throw WordError::missingParameter("replacements (array)");
  ctx.session(docId);
  const bool stopOnFailure = ctx.args.boolean("stop_on_first_failure").value_or(false);
  const bool dryRun = ctx.args.boolean("dry_run").value_or(false);

  auto applyAll = [&](WordDocument& document) {
    std::int64_t applied = 0;
    std::int64_t failed = 0;
    std::string details;
    for (std::size_t i = 0; i < items->size(); ++i) {
      const ItemResult result = replaceItem(document, (*items)[i]);
      details += "  [" + std::to_string(i) + "] " + (result.applied ? "" : "FAIL: ") + result.line + "\n";
      if (result.applied) {
        ++applied;
        continue;
      }
      ++failed;
      if (stopOnFailure) break;
    }
    std::string reply = "Replace batch: " + std::to_string(applied) + " applied, " + std::to_string(failed) +
                        " failed" + (dryRun ? " (dry_run; disk not saved)" : "") + "\n\nDetails:\n" + details;
    // Nothing applied and something failed: the call failed, and the
    // session keeps its document (the failed items changed nothing).
    if (applied == 0 && failed > 0) throw ToolFailure(reply);
    return reply;
  };
  if (dryRun) {
    WordDocument scratch = ctx.session(docId).document;
    return applyAll(scratch);
  }
  return ctx.edit(docId, applyAll);
}

}  // namespace

void registerReplaceTools(ToolRegistry& tools) {
  tools.add("replace_text", replaceText);
  tools.add("replace_text_batch", replaceTextBatch);
}

}  // namespace velnor::server
