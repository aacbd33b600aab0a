// Paragraph text tools: reading the text and paragraphs, inserting,
// updating and deleting paragraphs, splicing text into one.
#include <string>
#include <string_view>
#include <vector>

#include "server/InsertAnchors.h"
#include "server/ToolRegistry.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/operations/ParagraphEditing.h"
#include "tessaro/text/Text.h"
#include "tessaro/threads/SideBySide.h"

namespace velnor::server {
namespace {

using tessaro::Paragraph;
using tessaro::WordDocument;

// get_text reads a file only (Direct Mode), never a session.
std::string getText(ToolContext& ctx) {
  return ctx.readGuardedText(ctx.args.requireString("source_path"));
}

// Paragraphs per stretch when a long document's paragraphs are listed side
// by side.
constexpr std::size_t kListingStretchParagraphs = 1024;

std::string getParagraphs(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const auto paragraphs = document->getParagraphs();
  if (paragraphs.empty()) return "No paragraphs in document";
  // A large document has tens of thousands of paragraphs: its lines are
  // written in stretches side by side, each into one buffer with one text
  // buffer for all its lines, and joined in order.
  std::vector<std::string> lines(tessaro::stretchCount(paragraphs.size(), kListingStretchParagraphs));
  tessaro::runInStretches(paragraphs.size(), lines.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
    std::string& out = lines[k];
    out.reserve((to - from) * 80);
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
      const Paragraph& p = *paragraphs[i];
      text.clear();
      // The text shown: a tracked deletion or move away is not read back as text.
      tessaro::appendVisibleText(p, text);
      out += '[';
      out += std::to_string(i);
      out += "] (";
      out += p.properties.style ? std::string_view(*p.properties.style) : std::string_view("Normal");
      out += ") ";
      out += tessaro::text::characterSlice(text, 0, 50);
      out += "...\n";
    }
  });
  std::string reply = "Paragraphs:\n";
  std::size_t length = reply.size();
  for (const std::string& stretch : lines) length += stretch.size();
  reply.reserve(length);
  for (const std::string& stretch : lines) reply += stretch;
  return reply;
}

std::string insertParagraph(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string text = ctx.args.requireString("text");
  ctx.session(docId);  // an unknown session is reported before any anchor refusal
  Paragraph paragraph(text);
  if (auto style = ctx.args.string("style")) paragraph.properties.style = *style;
  const auto location = readInsertAnchor(ctx.args);

  return ctx.edit(docId, [&](WordDocument& document) -> std::string {
    if (!location) {
      document.appendParagraph(std::move(paragraph));
      return "Inserted paragraph at index " + std::to_string(document.body.children.size() - 1);
    }
    // A plain index is clamped into the body, unlike an anchor.
    if (const auto* at = location->as<tessaro::InsertLocation::ParagraphIndex>()) {
      document.insertParagraph(std::move(paragraph), at->index);
    } else {
      document.insertParagraph(std::move(paragraph), *location);
    }
    return "Inserted paragraph " + describeInsertLocation(*location);
  });
}

std::string updateParagraph(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("index");
  const std::string text = ctx.args.requireString("text");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateParagraph(document, index, text);
    return "Updated paragraph at index " + std::to_string(index);
  });
}

std::string deleteParagraph(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("index");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::deleteParagraph(document, index);
    return "Deleted paragraph at index " + std::to_string(index);
  });
}

std::string insertText(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  const std::string text = ctx.args.requireString("text");
  const auto position = ctx.args.integer("position");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertTextFollowingTracking(document, paragraphIndex, text, position);
    return "Inserted text at paragraph " + std::to_string(paragraphIndex) +
           (position ? ", position " + std::to_string(*position) : " (at end)");
  });
}

}  // namespace

void registerParagraphTools(ToolRegistry& tools) {
  tools.add("get_text", getText);
  tools.add("get_document_text", getText);
  tools.add("get_paragraphs", getParagraphs);
  tools.add("insert_paragraph", insertParagraph);
  tools.add("update_paragraph", updateParagraph);
  tools.add("delete_paragraph", deleteParagraph);
  tools.add("insert_text", insertText);
}

}  // namespace velnor::server
