// Part tools: the people part (comment authors) and the web-settings part,
// which the model does not cover and which the library edits as text inside
// the session document's package.
#include <algorithm>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ArchivePartEdits.h"
#include "tessaro/operations/ArchiveParts.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/PeoplePart.h"
#include "tessaro/operations/WebSettingsPart.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// The part's text in the session's package; nothing for no session, a
// document made in memory, or no such part.
std::optional<std::string> readArchivePart(ToolContext& ctx, const std::string& docId, std::string_view partPath) {
  const Session* session = ctx.sessions.find(docId);
  if (session == nullptr) return std::nullopt;
  return tessaro::readArchivePart(session->document, partPath);
}

// Applies a part edit to a copy of the session's document, then keeps the
// copy and marks the session dirty. A part edit is no model edit, so it takes
// no checkpoint, no tracking switch and no write-through save. Nothing
// changes on failure.
template <typename Edit>
void editParts(ToolContext& ctx, const std::string& docId, Edit edit) {
  Session& session = ctx.session(docId);
  WordDocument copy = session.document;
  edit(copy);
  session.holdDocument(std::move(copy));
  session.dirty = true;
}

std::string jsonOptional(const std::optional<std::string>& text) { return text ? jsonQuoted(*text) : "null"; }

std::string listPeople(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const auto people = tessaro::extractPeople(readArchivePart(ctx, docId, tessaro::kPeoplePartPath).value_or(""));
  std::string out = "[";
  for (const auto& person : people) {
    if (out.size() > 1) out += ",";
    out += "{\"person_id\":" + jsonQuoted(person.personId()) + ",\"display_name_id\":" + jsonQuoted(person.author) +
           ",\"display_name\":" + jsonQuoted(person.author) + ",\"email\":" + jsonOptional(person.email) +
           ",\"color\":" + jsonOptional(person.color) + ",\"provider_id\":" + jsonOptional(person.providerId) + "}";
  }
  return out + "]";
}

// The people part has no place for a colour: a caller that gave one is told.
constexpr std::string_view kColorNotStored = "color was not stored: the people part has no place for it";

// The `email` argument, when given; refused when it could not be read back
// as itself.
std::optional<std::string> emailArgument(ToolContext& ctx) {
  auto email = ctx.args.string("email");
  if (email && !tessaro::isStorableEmail(*email)) {
    throw tessaro::WordError::invalidParameter("email", "an e-mail address must not be empty or contain \"::\"");
  }
  return email;
}

std::string addPerson(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string displayName = ctx.args.requireString("display_name");
  const auto email = emailArgument(ctx);
  std::string personId;
  editParts(ctx, docId, [&](WordDocument& document) { personId = tessaro::addPerson(document, displayName, email); });
  std::string reply = "{\"person_id\":" + jsonQuoted(personId);
  if (ctx.args.string("color")) reply += ",\"note\":" + jsonQuoted(std::string(kColorNotStored));
  return reply + "}";
}

// Refuses a person id no person of the session's people part has.
void requirePerson(ToolContext& ctx, const std::string& docId, const std::string& personId) {
  const auto people = tessaro::extractPeople(readArchivePart(ctx, docId, tessaro::kPeoplePartPath).value_or(""));
  if (!tessaro::findPerson(people, personId)) throw ToolFailure("Error: person_id not found: " + personId);
}

std::string updatePerson(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string personId = ctx.args.requireString("person_id");
  requirePerson(ctx, docId, personId);
  const auto email = emailArgument(ctx);
  const auto displayName = ctx.args.string("display_name");
  std::optional<std::string> idAfter;
  editParts(ctx, docId,
            [&](WordDocument& document) { idAfter = tessaro::updatePerson(document, personId, email, displayName); });
  std::string reply = "Updated person " + personId;
  // A person without a guid is known by its name: a rename (or a first
  // e-mail) gives it a new id, which the caller is told.
  if (idAfter && *idAfter != personId) reply += " (person_id is now " + *idAfter + ")";
  if (ctx.args.string("color")) reply += "; " + std::string(kColorNotStored);
  return reply;
}

std::string deletePerson(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string personId = ctx.args.requireString("person_id");
  const ToolFailure notFound("Error: person_id not found: " + personId);
  if (ctx.sessions.find(docId) == nullptr) throw notFound;
  std::int64_t orphaned = 0;
  editParts(ctx, docId, [&](WordDocument& document) {
    const auto removed = tessaro::deletePerson(document, personId);
    if (!removed) throw notFound;  // nothing changed
    orphaned = *removed;
  });
  return "{\"comments_orphaned\":" + std::to_string(orphaned) + "}";
}

std::string getWebSettings(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const auto text = readArchivePart(ctx, docId, tessaro::kWebSettingsPartPath);
  if (!text) throw ToolFailure("Error: no webSettings part");
  const auto flag = [&](std::string_view name) { return tessaro::webSettingFlag(*text, name) ? "true" : "false"; };
  return std::string("{\"optimize_for_browser\":") + flag("optimizeForBrowser") + ",\"rely_on_vml\":" +
         flag("relyOnVML") + ",\"allow_png\":" + flag("allowPNG") + ",\"do_not_save_as_single_file\":" +
         flag("doNotSaveAsSingleFile") + "}";
}

std::string updateWebSettings(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const tessaro::WebSettingsChange change{ctx.args.boolean("rely_on_vml"), ctx.args.boolean("optimize_for_browser"),
                                          ctx.args.boolean("allow_png")};
  editParts(ctx, docId, [&](WordDocument& document) { tessaro::updateWebSettings(document, change); });
  return "Web settings updated";
}

}  // namespace

void registerPartTools(ToolRegistry& tools) {
  tools.add("list_people", listPeople);
  tools.add("add_person", addPerson);
  tools.add("update_person", updatePerson);
  tools.add("delete_person", deletePerson);
  tools.add("get_web_settings", getWebSettings);
  tools.add("update_web_settings", updateWebSettings);
}

}  // namespace velnor::server
