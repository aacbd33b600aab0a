// Link tools: links to addresses and bookmarks (counted "hyperlink_N" ids),
// ready-styled typed links ("hl-" ids), changing, removing and listing
// links; bookmarks.
#include "server/ToolRegistry.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/HyperlinkOperations.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

std::string insertHyperlink(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string url = ctx.args.requireString("url");
  const std::string text = ctx.args.requireString("text");
  ctx.session(docId);
  // Stays optional and is passed on that way, leaving the placement without an index to the
  // operation.
  const auto at = ctx.args.integer("paragraph_index");
  // Not const, because the callback moves from it; a const optional would be copied without any
  // warning.
  auto tooltip = ctx.args.string("tooltip");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The tooltip may be given away here, so nothing after this call may read it and the callback
    // is meant to run once. The returned id is what update_hyperlink and delete_hyperlink take as
    // hyperlink_id.
    const std::string id = tessaro::insertHyperlink(document, url, text, at, std::move(tooltip));
    return "Inserted hyperlink '" + text + "' -> " + url + " with id '" + id + "'";
  });
}

// Follows the same steps as insertHyperlink, but the target is the name of a bookmark in place of
// an address.
std::string insertInternalLink(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string bookmark = ctx.args.requireString("bookmark_name");
  const std::string text = ctx.args.requireString("text");
  ctx.session(docId);
  const auto at = ctx.args.integer("paragraph_index");
  auto tooltip = ctx.args.string("tooltip");
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::string id = tessaro::insertInternalLink(document, bookmark, text, at, std::move(tooltip));
    return "Inserted internal link '" + text + "' -> bookmark '" + bookmark + "' with id '" + id + "'";
  });
}

std::string updateHyperlink(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string id = ctx.args.requireString("hyperlink_id");
  ctx.session(docId);
  // Both stay optional so that the operation can tell a value that was not sent from one that was.
  const auto text = ctx.args.string("text");
  const auto url = ctx.args.string("url");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateHyperlink(document, id, text, url);
    // Only the values sent are listed. With both the reply ends in "text: 'A', url: 'B'", with url
    // alone in "url: 'B'".
    std::string reply = "Updated hyperlink '" + id + "': ";
    if (text) reply += "text: '" + *text + "'";
    // The comma belongs between two parts, so it needs both to be present.
    if (text && url) reply += ", ";
    if (url) reply += "url: '" + *url + "'";
    return reply;
  });
}

std::string deleteHyperlink(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string id = ctx.args.requireString("hyperlink_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The link is found by its id, not by its text or its position in the list_hyperlinks reply.
    tessaro::deleteHyperlink(document, id);
    return "Deleted hyperlink '" + id + "'";
  });
}

std::string listHyperlinks(ToolContext& ctx) {
  // Listing only reads, so it takes a view through ctx.document and does not go through ctx.edit.
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const auto links = tessaro::getHyperlinks(*document);
  if (links.empty()) return "No hyperlinks in document";
  std::string reply = "Hyperlinks in document (" + std::to_string(links.size()) + "):\n";
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto& link = links[i];
    // The number in brackets is the position in this listing, counted from 0. It is not the id
    // that update_hyperlink and delete_hyperlink expect.
    reply += "[" + std::to_string(i) + "] (" + link.type + ") " + link.text + " -> ";
    // The url wins when a link has both url and anchor; the fixed text appears only when it has
    // neither.
    reply += link.url ? *link.url : link.anchor ? *link.anchor : std::string("(unknown target)");
    reply += '\n';
  }
  return reply;
}

// The arguments every typed link tool reads, in their order: the session is
// looked up before the index, the target and the text.
struct TypedLinkCall {
  std::string docId;
  // Required for typed links, so it is a plain integer, unlike the optional index of
  // insertHyperlink.
  std::int64_t paragraphIndex = 0;
  // An address, a bookmark name or an email address, depending on the key passed to
  // readTypedLinkCall.
  std::string target;
  std::string text;
  std::optional<std::string> tooltip;
};

// Gathers what the three typed link tools share; targetKey is the only difference, being "url",
// "anchor" or "email". The order of the reads decides which problem is reported when several
// arguments are wrong, so keep it when adding fields.
TypedLinkCall readTypedLinkCall(ToolContext& ctx, std::string_view targetKey) {
  TypedLinkCall call;
  call.docId = ctx.args.requireString("doc_id");
  ctx.session(call.docId);
  call.paragraphIndex = ctx.args.requireInt("paragraph_index");
  call.target = ctx.args.requireString(targetKey);
  call.text = ctx.args.requireString("text");
  call.tooltip = ctx.args.string("tooltip");
  return call;
}

std::string insertUrlHyperlink(ToolContext& ctx) {
  // Not const, since the tooltip is moved out of it inside the edit.
  TypedLinkCall call = readTypedLinkCall(ctx, "url");
  // Read after the shared arguments and true when left out. Only this tool lets the client choose
  // it.
  const bool history = ctx.args.boolean("history").value_or(true);
  return ctx.edit(call.docId, [&](WordDocument& document) {
    const std::string id = tessaro::insertTypedUrlLink(document, call.paragraphIndex, call.target, call.text,
                                                       std::move(call.tooltip), history);
    return "Inserted URL hyperlink id=" + id + " at paragraph " + std::to_string(call.paragraphIndex);
  });
}

std::string insertBookmarkHyperlink(ToolContext& ctx) {
  TypedLinkCall call = readTypedLinkCall(ctx, "anchor");
  return ctx.edit(call.docId, [&](WordDocument& document) {
    const std::string id = tessaro::insertTypedBookmarkLink(document, call.paragraphIndex, call.target, call.text,
                                                            std::move(call.tooltip));
    return "Inserted bookmark hyperlink id=" + id + " \u2192 '" + call.target + "' at paragraph " +
           std::to_string(call.paragraphIndex);
  });
}

std::string insertEmailHyperlink(ToolContext& ctx) {
  TypedLinkCall call = readTypedLinkCall(ctx, "email");
  // Built from the address and the optional subject before the edit starts, so a failure here
  // leaves the document alone.
  const std::string mailto = tessaro::mailtoAddress(call.target, ctx.args.string("subject"));
  return ctx.edit(call.docId, [&](WordDocument& document) {
    const std::string id =
        tessaro::insertTypedUrlLink(document, call.paragraphIndex, mailto, call.text, std::move(call.tooltip), true);
    // Shows the address as the client sent it, not the mailto form that went into the document.
    return "Inserted email hyperlink id=" + id + " \u2192 '" + call.target + "' at paragraph " +
           std::to_string(call.paragraphIndex);
  });
}

std::string insertBookmark(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string name = ctx.args.requireString("name");
  ctx.session(docId);
  const auto at = ctx.args.integer("paragraph_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The operation hands out a numeric id, which is only reported; delete_bookmark works by name.
    const std::int64_t id = tessaro::insertBookmark(document, name, at);
    return "Inserted bookmark '" + name + "' with id " + std::to_string(id);
  });
}

std::string deleteBookmark(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string name = ctx.args.requireString("name");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::deleteBookmark(document, name);
    return "Deleted bookmark '" + name + "'";
  });
}

std::string listBookmarks(ToolContext& ctx) {
  // Read through a view with the same precedence as listHyperlinks, so both listings choose their
  // document alike.
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const auto bookmarks = tessaro::getBookmarks(*document);
  if (bookmarks.empty()) return "No bookmarks in document";
  std::string reply = "Bookmarks in document (" + std::to_string(bookmarks.size()) + "):\n";
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    // The bracketed number is the position in this listing, not the id reported by insertBookmark.
    reply += "[" + std::to_string(i) + "] " + bookmarks[i].name + "\n";
  }
  return reply;
}

}  // namespace

// Both link families are registered side by side: insert_hyperlink and insert_internal_link take
// an optional index, while the url, bookmark and email variants require one.
void registerLinkTools(ToolRegistry& tools) {
  tools.add("insert_hyperlink", insertHyperlink);
  tools.add("insert_internal_link", insertInternalLink);
  tools.add("update_hyperlink", updateHyperlink);
  tools.add("delete_hyperlink", deleteHyperlink);
  tools.add("list_hyperlinks", listHyperlinks);
  tools.add("insert_url_hyperlink", insertUrlHyperlink);
  tools.add("insert_bookmark_hyperlink", insertBookmarkHyperlink);
  tools.add("insert_email_hyperlink", insertEmailHyperlink);
  tools.add("insert_bookmark", insertBookmark);
  tools.add("delete_bookmark", deleteBookmark);
  tools.add("list_bookmarks", listBookmarks);
}

}  // namespace velnor::server
