// Watermark tools: text and picture watermarks in the page headers.
#include <filesystem>

#include "server/ToolRegistry.h"
#include "tessaro/operations/WatermarkOperations.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// Only doc_id and text are required; the other settings fall back to the defaults below. With just
// the text DRAFT the reply reads: Watermark inserted: "DRAFT" (font: Calibri Light, color:
// #C0C0C0, size: 72pt, semitransparent, rotation: -45°).
std::string insertWatermark(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  tessaro::TextWatermark watermark;
  watermark.text = ctx.args.requireString("text");
  ctx.session(docId);
  watermark.font = ctx.args.string("font").value_or("Calibri Light");
  // The colour is kept without a leading #, because the reply adds its own.
  watermark.color = ctx.args.string("color").value_or("C0C0C0");
  watermark.size = ctx.args.integer("size").value_or(72);
  watermark.semitransparent = ctx.args.boolean("semitransparent").value_or(true);
  watermark.rotation = ctx.args.integer("rotation").value_or(-45);
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertTextWatermark(document, watermark);
    return "Watermark inserted: \"" + watermark.text + "\" (font: " + watermark.font + ", color: #" + watermark.color +
           ", size: " + std::to_string(watermark.size) + "pt" + (watermark.semitransparent ? ", semitransparent" : "") +
           ", rotation: " + std::to_string(watermark.rotation) + "\u00B0)";
  });
}

std::string insertImageWatermark(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string path = ctx.args.requireString("image_path");
  ctx.session(docId);
  const std::int64_t scale = ctx.args.integer("scale").value_or(100);
  const bool washout = ctx.args.boolean("washout").value_or(true);
  // Passing an error_code keeps exists from throwing: a path that cannot be examined yields false
  // and gets the same "not found" reply as a missing file. The check stands ahead of ctx.edit, so
  // no edit is begun for such a path.
  std::error_code error;
  // Anything at all at the path (a link to nothing counts as nothing).
  if (!std::filesystem::exists(path, error)) throw ToolFailure("Error: Image file not found at '" + path + "'");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertImageWatermark(document, path, scale, washout);
    return "Image watermark inserted from: " + path + " (scale: " + std::to_string(scale) + "%" +
           (washout ? ", washout enabled" : "") + ")";
  });
}

// The reply is fixed and does not tell whether the document had a watermark to remove.
std::string removeWatermark(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::removeWatermarks(document);
    // The explicit std::string makes the callback return a string like the others; a bare literal
    // would make it return a pointer.
    return std::string("Watermark removed from document");
  });
}

}  // namespace

void registerWatermarkTools(ToolRegistry& registry) {
  registry.add("insert_watermark", insertWatermark);
  registry.add("insert_image_watermark", insertImageWatermark);
  registry.add("remove_watermark", removeWatermark);
}

}  // namespace velnor::server
