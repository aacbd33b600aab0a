// Tracked text edit tools: inserting, deleting and moving text of body
// paragraphs as revisions that can be accepted or rejected.
#include "server/ToolRegistry.h"
#include "server/handlers/EditArguments.h"
#include "tessaro/operations/TrackedEdits.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;
namespace args = edit_arguments;

// All arguments are read before ctx.edit is entered, so the callback works only with values
// already in hand. It captures them by reference and therefore has to run before this function
// returns; the delete and move handlers below follow the same pattern.
std::string insertTextAsRevision(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t paragraph = ctx.args.requireInt("paragraph_index");
  const std::int64_t position = ctx.args.requireInt("position");
  std::string text = args::requireStoredText(ctx.args, "text");
  ctx.session(docId);
  args::RevisionStamp stamp = args::revisionStamp(ctx.args);
  return ctx.edit(docId, [&](WordDocument& document) {
    // The text is handed over by move, so the callback is good for one run: a second one could
    // find the string already emptied.
    const std::int64_t id =
        tessaro::insertTextAsRevision(document, std::move(text), paragraph, position, stamp.author, stamp.date);
    return "Inserted text as revision id " + std::to_string(id);
  });
}

// One paragraph index serves both start and end, so a deletion stays within a single paragraph;
// text running over several takes one call for each.
std::string deleteTextAsRevision(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t paragraph = ctx.args.requireInt("paragraph_index");
  const std::int64_t start = ctx.args.requireInt("start");
  const std::int64_t end = ctx.args.requireInt("end");
  ctx.session(docId);
  args::RevisionStamp stamp = args::revisionStamp(ctx.args);
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t id = tessaro::deleteTextAsRevision(document, paragraph, start, end, stamp.author, stamp.date);
    return "Deleted text as revision id " + std::to_string(id);
  });
}

std::string moveTextAsRevision(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t fromParagraph = ctx.args.requireInt("from_paragraph_index");
  const std::int64_t fromStart = ctx.args.requireInt("from_start");
  const std::int64_t fromEnd = ctx.args.requireInt("from_end");
  const std::int64_t toParagraph = ctx.args.requireInt("to_paragraph_index");
  const std::int64_t toPosition = ctx.args.requireInt("to_position");
  ctx.session(docId);
  args::RevisionStamp stamp = args::revisionStamp(ctx.args);
  return ctx.edit(docId, [&](WordDocument& document) {
    // A move yields two revision ids, one for the place the text leaves and one for the place it
    // arrives, and the reply names both.
    const auto [fromId, toId] = tessaro::moveTextAsRevision(document, fromParagraph, fromStart, fromEnd, toParagraph,
                                                            toPosition, stamp.author, stamp.date);
    return "Moved text as revisions: from_id=" + std::to_string(fromId) + " to_id=" + std::to_string(toId);
  });
}

}  // namespace

// The handlers have internal linkage, so other files reach them only through this registration.
// The strings are the names clients call, so changing one breaks callers without any compile
// error.
void registerTrackedEditTools(ToolRegistry& tools) {
  tools.add("insert_text_as_revision", insertTextAsRevision);
  tools.add("delete_text_as_revision", deleteTextAsRevision);
  tools.add("move_text_as_revision", moveTextAsRevision);
}

}  // namespace velnor::server
