// Protection tools: editing protection with an optional password, editable
// regions, and the password that opens the saved file. No password ever
// reaches a reply, a log line or a file in clear text.
#include <array>
#include <string_view>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/DocumentProtection.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

constexpr std::array<std::string_view, 4> kProtectionTypes{"readOnly", "comments", "trackedChanges", "forms"};

std::string protectDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string type = ctx.args.requireString("protection_type");
  ctx.session(docId);
  const auto password = ctx.args.string("password");
  bool known = false;
  for (const auto name : kProtectionTypes) known = known || type == name;
  if (!known) {
    throw ToolFailure("Error: Invalid protection type. Valid options: readOnly, comments, trackedChanges, forms");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::protectDocument(document, type, password);
    return "Document protection enabled: " + type + (password ? " (password protected)" : "");
  });
}

std::string unprotectDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const auto password = ctx.args.string("password");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::unprotectDocument(document, password);
    return std::string("Document protection removed");
  });
}

std::string restrictEditingRegion(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t start = ctx.args.requireInt("start_paragraph");
  const std::int64_t end = ctx.args.requireInt("end_paragraph");
  ctx.session(docId);
  const auto editor = ctx.args.string("editor");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::restrictEditingRegion(document, start, end, editor);
    return "Editable region set: paragraphs " + std::to_string(start) + " to " + std::to_string(end) +
           (editor ? " (editor: " + *editor + ")" : "");
  });
}

}  // namespace

void registerProtectionTools(ToolRegistry& registry) {
  registry.add("protect_document", protectDocument);
  registry.add("unprotect_document", unprotectDocument);
  registry.add("restrict_editing_region", restrictEditingRegion);
}

}  // namespace velnor::server
