// Protection tools: editing protection with an optional password, editable
// regions, and the password that opens the saved file. No password ever
// reaches a reply, a log line or a file in clear text.
#include <array>
#include <string_view>

#include <memory>

#include "server/ToolRegistry.h"
#include "tessaro/crypto/AgileEncryption.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/DocumentProtection.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// The accepted values are spelled out again in the error text of protectDocument, so a value added
// here has to be added there as well.
constexpr std::array<std::string_view, 4> kProtectionTypes{"readOnly", "comments", "trackedChanges", "forms"};

// Checks everything before the edit starts, so a bad type or a missing argument leaves the
// document as it was. The reply says whether a password was given, never what it is.
std::string protectDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string type = ctx.args.requireString("protection_type");
  ctx.session(docId);
  const auto password = ctx.args.string("password");
  bool known = false;
  // The match is exact and case-sensitive: "readOnly" passes, "readonly" is refused.
  for (const auto name : kProtectionTypes) known = known || type == name;
  if (!known) {
    throw ToolFailure("Error: Invalid protection type. Valid options: readOnly, comments, trackedChanges, forms");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::protectDocument(document, type, password);
    return "Document protection enabled: " + type + (password ? " (password protected)" : "");
  });
}

// The optional password goes to the library as given, and no comparison is made here. The success
// reply is built only after that call returns, so a throw from it means no such reply.
std::string unprotectDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const auto password = ctx.args.string("password");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::unprotectDocument(document, password);
    return std::string("Document protection removed");
  });
}

// The paragraph bounds are passed on unchecked by this handler; the reply repeats them as the
// caller gave them.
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

// Word takes passwords to open of at most 255 characters.
constexpr std::int64_t kMaxOpenPasswordLength = 255;

// Measures the password before deriving the key, so one that is too long is refused without paying
// for the derivation.
std::string setDocumentPassword(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string password = ctx.args.requireString("password");
  ctx.session(docId);
  // Counted in characters, not bytes: 200 accented letters of two bytes each count as 200 and
  // pass, although they fill 400 bytes. A count of 255 passes and 256 is refused.
  const std::int64_t length = tessaro::text::characterCount(password);
  if (length > kMaxOpenPasswordLength) {
    throw ToolFailure("Error: The password is too long (at most " + std::to_string(kMaxOpenPasswordLength) +
                      " characters)");
  }
  // The one costly step, once per password: every later save reuses it.
  auto key = std::make_shared<const tessaro::crypto::PackageKey>(password);
  return ctx.edit(docId, [&](WordDocument& document) {
    // The move empties the captured pointer, so this edit is good for one run; a second run would
    // store a null key.
    document.openPasswordKey = std::move(key);
    return "Document password set (password length: " + std::to_string(length) + " characters)";
  });
}

// Compares the given password with the stored key before any edit begins, so a mismatch leaves the
// key in place.
std::string removeDocumentPassword(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string current = ctx.args.requireString("current_password");
  const Session& session = ctx.session(docId);
  // The null test must come first, as matches is called through the pointer. With no key set there
  // is nothing to compare, and the reset below changes nothing.
  if (session.document.openPasswordKey && !session.document.openPasswordKey->matches(current)) {
    throw ToolFailure("Error: The current password does not match the document password");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    // Gives up this document's share of the key; any other holder of the shared pointer keeps its
    // own.
    document.openPasswordKey.reset();
    return std::string("Document password removed");
  });
}

}  // namespace

// The one function here visible outside the file, as the handlers sit in an unnamed namespace. The
// strings are the names callers use, so renaming one breaks its callers.
void registerProtectionTools(ToolRegistry& registry) {
  registry.add("protect_document", protectDocument);
  registry.add("unprotect_document", unprotectDocument);
  registry.add("restrict_editing_region", restrictEditingRegion);
  registry.add("set_document_password", setDocumentPassword);
  registry.add("remove_document_password", removeDocumentPassword);
}

}  // namespace velnor::server
