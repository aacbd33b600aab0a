// Run and paragraph formatting tools: character formatting of a paragraph's
// runs, its alignment and spacing, its style; the first two also as tracked
// changes.
#include "server/ToolRegistry.h"
#include "server/handlers/EditArguments.h"
#include "tessaro/operations/Formatting.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/xml/EnumNames.h"

namespace velnor::server {
namespace {

using tessaro::ParagraphProperties;
using tessaro::RunProperties;
using tessaro::WordDocument;
namespace args = edit_arguments;

// The character formatting the call names, on fresh properties; false flags
// (see removalFrom) and keys of the wrong kind set nothing.
RunProperties runPropertiesFrom(const ToolArguments& a) {
  RunProperties properties;
  if (a.boolean("bold").value_or(false)) properties.bold = true;
  if (a.boolean("italic").value_or(false)) properties.italic = true;
  if (a.boolean("underline").value_or(false)) properties.underline = tessaro::UnderlineType::single;
  properties.fontSize = a.measure("font_size", 2);
  if (auto name = args::storedText(a, "font_name")) properties.fontName = std::move(*name);
  if (auto color = a.hexColor("color")) properties.color = std::move(*color);
  return properties;
}

// The alignment a name gives: WordprocessingML's own names, and "justify"
// as users write "both". Any other name is refused rather than ignored.
tessaro::Alignment alignmentNamed(const std::string& name) {
  if (name == "justify") return tessaro::Alignment::both;
  if (auto alignment = tessaro::fromRawValue<tessaro::Alignment>(name)) return *alignment;
  throw ToolFailure("Error: Invalid alignment '" + name +
                    "'. Valid options: left, center, right, both, justify, distribute");
}

// The alignment and spacing the call names, on fresh properties. A line
// spacing counts only as a number with a fraction part; the spacings before
// and after only as integers.
ParagraphProperties paragraphPropertiesFrom(const ToolArguments& a) {
  ParagraphProperties properties;
  if (auto alignment = a.string("alignment")) properties.alignment = alignmentNamed(*alignment);
  std::optional<tessaro::Spacing> spacing;
  if (auto line = args::fractional(a, "line_spacing")) {
    spacing.emplace().line = args::scaled(*line, 240, "line_spacing");
  }
  if (auto before = a.measure("space_before", 20)) {
    if (!spacing) spacing.emplace();
    spacing->before = *before;
  }
  if (auto after = a.measure("space_after", 20)) {
    if (!spacing) spacing.emplace();
    spacing->after = *after;
  }
  if (spacing) properties.spacing = std::move(*spacing);
  return properties;
}

bool asRevision(const ToolArguments& a) { return a.boolean("as_revision").value_or(false); }

// What flags given false ask the plain variant to take away: the caller
// asks for text that is not bold (not italic, not underlined), and a reply
// of success must mean the saved runs show it so.
tessaro::FormattingRemoval removalFrom(const ToolArguments& a) {
  const auto isFalse = [&](const char* key) { return a.boolean(key) == false; };
  return {isFalse("bold"), isFalse("italic"), isFalse("underline")};
}

std::string formatText(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  ctx.session(docId);
  RunProperties properties = runPropertiesFrom(ctx.args);
  const std::string applied = "Applied formatting to paragraph " + std::to_string(index);
  if (!asRevision(ctx.args)) {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::formatParagraph(document, index, properties, removalFrom(ctx.args));
      return applied;
    });
  }
  const std::int64_t run = ctx.args.integer("run_index").value_or(0);
  args::RevisionStamp stamp = args::revisionStamp(ctx.args);
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t id = tessaro::applyRunPropertiesAsRevision(document, index, run, std::move(properties),
                                                                  stamp.author, stamp.date);
    return applied + " run " + std::to_string(run) + " as revision " + std::to_string(id);
  });
}

std::string setParagraphFormat(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  ctx.session(docId);
  ParagraphProperties properties = paragraphPropertiesFrom(ctx.args);
  const std::string applied = "Applied paragraph format to index " + std::to_string(index);
  if (!asRevision(ctx.args)) {
    return ctx.edit(docId, [&](WordDocument& document) {
      tessaro::setParagraphFormat(document, index, properties);
      return applied;
    });
  }
  args::RevisionStamp stamp = args::revisionStamp(ctx.args);
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t id = tessaro::applyParagraphPropertiesAsRevision(document, index, std::move(properties),
                                                                        stamp.author, stamp.date);
    return applied + " as revision " + std::to_string(id);
  });
}

std::string applyStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  std::string style = args::requireStoredText(ctx.args, "style");
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::string reply = "Applied style '" + style + "' to paragraph " + std::to_string(index);
    tessaro::applyStyle(document, index, std::move(style));
    return reply;
  });
}

}  // namespace

void registerFormattingTools(ToolRegistry& tools) {
  tools.add("format_text", formatText);
  tools.add("set_paragraph_format", setParagraphFormat);
  tools.add("apply_style", applyStyle);
}

}  // namespace velnor::server
