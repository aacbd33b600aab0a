// Header and footer tools: adding and rewriting headers and footers and the
// page number through the model, and listing, reading and deleting their
// parts as the session's document holds them.
#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/HeaderFooterParts.h"
#include "tessaro/operations/SectionOperations.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::HeaderFooterType;
using tessaro::PageNumberFormat;
using tessaro::WordDocument;

// "first" and "even" in any case; anything else, absent included, is default.
HeaderFooterType looseType(const ToolArguments& args) {
  const std::string type = tessaro::text::toLower(args.string("type").value_or(""));
  if (type == "first") return HeaderFooterType::first;
  if (type == "even") return HeaderFooterType::even;
  return HeaderFooterType::default_;
}

// Replies carry the type the call settled on, not the word the caller typed: looseType turns
// "EVEN" into even and "odd" into default, and the raw value of that result is what is shown.
std::string typeName(HeaderFooterType type) { return std::string(tessaro::rawValue(type)); }

std::string addHeader(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string text = ctx.args.requireString("text");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The type is settled once and used both for the model call and for the reply, so the two
    // cannot disagree.
    const HeaderFooterType type = looseType(ctx.args);
    const auto header = tessaro::addHeader(document, text, type);
    return "Added header with id '" + header.id + "' (type: " + typeName(type) + ")";
  });
}

std::string addFooter(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    const HeaderFooterType type = looseType(ctx.args);
    const auto text = ctx.args.string("text");
    // The optional is tested, not the string inside it. A call without text gets a footer holding
    // a page number in the simple layout, so an absent text is a request of its own here, while
    // addHeader requires one.
    const auto footer = text ? tessaro::addFooter(document, *text, type)
                             : tessaro::addFooterWithPageNumber(document, PageNumberFormat::simple(), type);
    return "Added footer with id '" + footer.id + "' (type: " + typeName(type) + ")";
  });
}

std::string updateHeader(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string id = ctx.args.requireString("header_id");
  const std::string text = ctx.args.requireString("text");
  // The id is not looked up here, unlike in the get and delete tools, which go through namedPart.
  // An id that names no header is left to tessaro::updateHeader to deal with inside the edit.
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateHeader(document, id, text);
    return "Updated header '" + id + "'";
  });
}

std::string updateFooter(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string id = ctx.args.requireString("footer_id");
  const std::string text = ctx.args.requireString("text");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateFooter(document, id, text);
    return "Updated footer '" + id + "'";
  });
}

// The layout a format word names; a text with "#" places the number there.
PageNumberFormat pageNumberFormat(const std::string& format) {
  // Only the comparison uses the lowered copy; withText gets the text as given, so its capitals
  // survive. "PageOfTotal" matches the first name, "Seite #" matches none but holds "#" and
  // becomes a text layout, and "roman" matches nothing and falls through to the simple layout.
  const std::string lower = tessaro::text::toLower(format);
  if (lower == "pageoftotal") return PageNumberFormat::pageOfTotal();
  if (lower == "withdash") return PageNumberFormat::withDash();
  if (lower != "simple" && format.find('#') != std::string::npos) return PageNumberFormat::withText(format);
  return PageNumberFormat::simple();
}

// The number goes into a new default footer, aligned as asked (centred by
// default, as the tool's definition says).
std::string insertPageNumber(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // The result is not needed. The lookup stands here so that any failure of it comes ahead of a
  // complaint about the alignment.
  ctx.session(docId);
  // An unknown word gives an empty optional and is refused below. The second half of that test
  // compares enumerators, so it rests on their order of declaration: whatever comes after right is
  // refused. Reordering the enum, or adding a value before right, would change what this tool
  // accepts without touching this code.
  const auto alignment = tessaro::fromRawValue<tessaro::Alignment>(ctx.args.string("alignment").value_or("center"));
  // The model also knows both and distribute, which a lone number does not take.
  if (!alignment || *alignment > tessaro::Alignment::right) {
    throw ToolFailure("Error: Invalid alignment. Valid options: left, center, right");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    // The reply repeats this word as the caller gave it; the layout it leads to is chosen
    // separately by pageNumberFormat.
    const std::string format = ctx.args.string("format").value_or("simple");
    const auto footer =
        tessaro::addFooterWithPageNumber(document, pageNumberFormat(format), HeaderFooterType::default_, *alignment);
    return "Inserted page number in footer '" + footer.id + "' with format '" + format + "'";
  });
}

// The part as the session's document holds it now, unsaved edits included.
std::string partXML(const WordDocument& document, const tessaro::Header& header) {
  return tessaro::headerPartXML(document, header);
}
// The overload lets the listing and reading tools use one name for both kinds of part, while the
// model keeps a separate function for each.
std::string partXML(const WordDocument& document, const tessaro::Footer& footer) {
  return tessaro::footerPartXML(document, footer);
}

// The position of the first entry with the part's id.
template <typename Parts>
std::size_t firstPositionOfId(const Parts& parts, const std::string& id) {
  // Entries may share an id, and then each of them reports the place of the first: with ids A, B,
  // A the third entry gets 0, not 2.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].id == id) return i;
  }
  // The two listings do not get here, since each passes an id taken from the very list being
  // searched.
  return 0;
}

// The pointer leads into the caller's list and is not a copy, so it holds only while that list is
// unchanged. A null result means no entry has the id; namedPart turns it into a failure.
template <typename Parts>
auto findPart(const Parts& parts, const std::string& id) -> decltype(&parts[0]) {
  for (const auto& part : parts) {
    if (part.id == id) return &part;
  }
  return nullptr;
}

// The session document and the header or footer named by `key`: doc_id and
// the id first, then the session; an unknown id is the not-found failure.
template <typename Parts>
struct NamedPart {
  std::string docId;
  std::string id;
  // Borrowed from the session, so it must not be kept beyond the call that looked it up.
  const WordDocument* document;
  // An element of the document's own list. Adding or removing parts can invalidate it, so the
  // reading tools use it at once, and deletePart carries only the strings above into its edit.
  decltype(&std::declval<const Parts&>()[0]) part;
};

// The member pointer chooses the list, so one lookup serves headers and footers alike. The word in
// what only shapes the message: an unknown id X with "header" gives "Error: header not found: X".
template <typename Parts>
NamedPart<Parts> namedPart(ToolContext& ctx, const char* key, const char* what, Parts WordDocument::*list) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string id = ctx.args.requireString(key);
  const WordDocument& document = ctx.session(docId).document;
  const auto* part = findPart(document.*list, id);
  if (part == nullptr) throw ToolFailure(std::string("Error: ") + what + " not found: " + id);
  return {docId, id, &document, part};
}


// A watermark object of the watermark listings, or nothing for a header
// without a watermark marker.
std::optional<std::string> watermarkEntry(const std::string& headerId, const std::string& xml) {
  // The marker alone decides whether there is an entry. The text then only chooses the kind, so a
  // marker without readable text is listed as an image.
  if (!tessaro::headerHasWatermark(xml)) return std::nullopt;
  const auto text = tessaro::watermarkText(xml);
  // With header id H and the text DRAFT the finished entry is
  // {"header_id":"H","type":"text","text":"DRAFT"}.
  std::string entry = "{\"header_id\":\"" + headerId + "\",\"type\":";
  return entry + (text ? "\"text\",\"text\":" + jsonQuoted(*text) + "}" : "\"image\"}");
}

std::string listHeaders(ToolContext& ctx) {
  const WordDocument& document = ctx.session(ctx.args.requireString("doc_id")).document;
  // The loop reads this by the same index as document.headers, so it relies on one type for each
  // header, in the same order.
  const auto types = tessaro::servedTypes(document, tessaro::HeaderFooterKind::header);
  std::string reply = "[";
  for (std::size_t i = 0; i < document.headers.size(); ++i) {
    const auto& header = document.headers[i];
    // The reply starts as "[", so a length above one means that an entry is already there and a
    // comma is due.
    if (reply.size() > 1) reply += ",";
    reply += "{\"header_id\":\"" + header.id + "\",\"type\":\"" + typeName(types[i]) +
             "\",\"section_id\":" + std::to_string(firstPositionOfId(document.headers, header.id)) +
             ",\"has_watermark\":" + (tessaro::headerHasWatermark(partXML(document, header)) ? "true" : "false") + "}";
  }
  return reply + "]";
}

std::string getHeader(ToolContext& ctx) {
  const auto named = namedPart(ctx, "header_id", "header", &WordDocument::headers);
  const std::string xml = partXML(*named.document, *named.part);
  std::string watermark = "null";
  // The text is asked for first, so an image is reported only when there is a marker but no text.
  // With neither, the field stays a JSON null and the header is still returned.
  if (const auto text = tessaro::watermarkText(xml)) {
    watermark = "{\"type\":\"text\",\"params\":{\"text\":" + jsonQuoted(*text) + "}}";
  } else if (tessaro::headerHasWatermark(xml)) {
    watermark = "{\"type\":\"image\",\"params\":{}}";
  }
  return "{\"text\":" + jsonQuoted(tessaro::extractTextRuns(xml)) + ",\"xml\":" + jsonQuoted(xml) +
         ",\"watermark\":" + watermark + "}";
}

std::string listWatermarks(ToolContext& ctx) {
  const WordDocument& document = ctx.session(ctx.args.requireString("doc_id")).document;
  std::string reply = "[";
  for (const auto& header : document.headers) {
    // Headers without a watermark are skipped, so the comma below depends on what has been written
    // and not on the loop position; otherwise a skipped first header would leave a leading comma.
    const auto entry = watermarkEntry(header.id, partXML(document, header));
    if (!entry) continue;
    if (reply.size() > 1) reply += ",";
    reply += *entry;
  }
  return reply + "]";
}

std::string getWatermark(ToolContext& ctx) {
  const auto named = namedPart(ctx, "header_id", "header", &WordDocument::headers);
  // A header that exists but has no watermark answers with a JSON null, whereas an unknown id has
  // already failed in namedPart.
  return watermarkEntry(named.id, partXML(*named.document, *named.part)).value_or("null");
}

std::string listFooters(ToolContext& ctx) {
  const WordDocument& document = ctx.session(ctx.args.requireString("doc_id")).document;
  // Matched to document.footers by index, as in listHeaders.
  const auto types = tessaro::servedTypes(document, tessaro::HeaderFooterKind::footer);
  std::string reply = "[";
  for (std::size_t i = 0; i < document.footers.size(); ++i) {
    const auto& footer = document.footers[i];
    if (reply.size() > 1) reply += ",";
    reply += "{\"footer_id\":\"" + footer.id + "\",\"type\":\"" + typeName(types[i]) +
             "\",\"section_id\":" + std::to_string(firstPositionOfId(document.footers, footer.id)) +
             ",\"has_page_number\":" + (tessaro::footerHasPageNumber(partXML(document, footer)) ? "true" : "false") +
             "}";
  }
  return reply + "]";
}

std::string getFooter(ToolContext& ctx) {
  const auto named = namedPart(ctx, "footer_id", "footer", &WordDocument::footers);
  const std::string xml = partXML(*named.document, *named.part);
  std::string fields;
  // The fields are collected apart from the reply, so a footer without any yields an empty array
  // and the key is still present.
  for (const auto& field : tessaro::extractFooterFields(xml)) {
    if (!fields.empty()) fields += ",";
    fields += "{\"type\":" + jsonQuoted(field.type) + ",\"instruction\":" + jsonQuoted(field.instruction) + "}";
  }
  return "{\"text\":" + jsonQuoted(tessaro::extractTextRuns(xml)) + ",\"xml\":" + jsonQuoted(xml) + ",\"fields\":[" +
         fields + "]}";
}

template <typename Parts>
std::string deletePart(ToolContext& ctx, const char* key, const char* what, Parts WordDocument::*list,
                       std::optional<std::string> (*remove)(WordDocument&, const std::string&)) {
  // The lookup runs first, so an unknown id fails before the edit begins. The result holds its own
  // copy of the id, which the message can still use once the part is gone.
  const auto named = namedPart(ctx, key, what, list);
  return ctx.editDirectly(named.docId, [&](WordDocument& document) {
    const std::string fileName = *remove(document, named.id);
    return std::string("Deleted ") + what + " " + named.id + " (" + fileName + ")";
  });
}

std::string deleteHeader(ToolContext& ctx) {
  // The qualified name is needed because the handler itself is also called deleteHeader; the
  // model's function is the one passed on.
  return deletePart(ctx, "header_id", "header", &WordDocument::headers, &tessaro::deleteHeader);
}

std::string deleteFooter(ToolContext& ctx) {
  return deletePart(ctx, "footer_id", "footer", &WordDocument::footers, &tessaro::deleteFooter);
}

}  // namespace

// The handlers are local to this source, so they are reached through these entries; a new handler
// stays unreachable until it is added here.
void registerHeaderFooterTools(ToolRegistry& tools) {
  tools.add("add_header", addHeader);
  tools.add("update_header", updateHeader);
  tools.add("add_footer", addFooter);
  tools.add("update_footer", updateFooter);
  tools.add("insert_page_number", insertPageNumber);
  tools.add("list_headers", listHeaders);
  tools.add("get_header", getHeader);
  tools.add("delete_header", deleteHeader);
  tools.add("list_watermarks", listWatermarks);
  tools.add("get_watermark", getWatermark);
  tools.add("list_footers", listFooters);
  tools.add("get_footer", getFooter);
  tools.add("delete_footer", deleteFooter);
}

}  // namespace velnor::server
