// Paragraph decoration tools: borders, shading, character spacing and text
// effects of one body paragraph.
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/Formatting.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/EnumNames.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// The keys every decoration tool starts with: the session is looked up
// before the index is read, so an unknown document is reported first.
struct Target {
  std::string docId;
  std::int64_t index;
};

Target readTarget(ToolContext& ctx) {
  std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  return {std::move(docId), ctx.args.requireInt("paragraph_index")};
}

// A string key read as an enumeration by its exact raw value; absent when
// the key is. A value no case has is refused, naming `what` and the values.
template <typename E>
std::optional<E> enumArgument(const ToolContext& ctx, std::string_view key, std::string_view what) {
  const auto raw = ctx.args.string(key);
  if (!raw) return std::nullopt;
  if (auto value = tessaro::fromRawValue<E>(*raw)) return value;
  std::string valid;
  for (const std::string_view name : tessaro::EnumNames<E>::names) {
    if (!valid.empty()) valid += ", ";
    valid += name;
  }
  throw ToolFailure("Error: Invalid " + std::string(what) + " '" + *raw + "'. Valid options: " + valid);
}

// Side names are matched without regard to case; anything else in the
// array (other names, numbers) is passed over.
tessaro::ParagraphBorder borderOnSides(const Json* sides, const tessaro::ParagraphBorderStyle& style) {
  if (!sides) return tessaro::ParagraphBorder::all(style);
  tessaro::ParagraphBorder border;
  for (const Json& side : *sides) {
    if (!side.is_string()) continue;
    const std::string name = tessaro::text::toLower(side.get<std::string>());
    if (name == "top")
      border.top = style;
    else if (name == "bottom")
      border.bottom = style;
    else if (name == "left")
      border.left = style;
    else if (name == "right")
      border.right = style;
  }
  return border;
}

std::string setParagraphBorder(ToolContext& ctx) {
  const Target target = readTarget(ctx);
  const auto type = enumArgument<tessaro::ParagraphBorderType>(ctx, "type", "border type")
                        .value_or(tessaro::ParagraphBorderType::single);
  // The width and the distance from the text are unsigned in the part.
  const std::int64_t size = ctx.args.measure("size").value_or(4);
  std::string color = ctx.args.hexColor("color").value_or("000000");
  const std::int64_t space = ctx.args.measure("space").value_or(1);
  const tessaro::ParagraphBorderStyle style{type, std::move(color), size, space};
  const tessaro::ParagraphBorder border = borderOnSides(ctx.args.array("sides"), style);
  return ctx.edit(target.docId, [&](WordDocument& document) {
    tessaro::setParagraphBorder(document, target.index, border);
    return "Set border on paragraph " + std::to_string(target.index);
  });
}

std::string setParagraphShading(ToolContext& ctx) {
  const Target target = readTarget(ctx);
  std::string fill = ctx.args.requireHexColor("fill");
  const auto pattern = enumArgument<tessaro::ShadingPattern>(ctx, "pattern", "pattern");
  return ctx.edit(target.docId, [&](WordDocument& document) {
    tessaro::setParagraphShading(document, target.index, fill, pattern);
    return "Set shading on paragraph " + std::to_string(target.index) + " (fill: #" + fill + ")";
  });
}

std::string setCharacterSpacing(ToolContext& ctx) {
  const Target target = readTarget(ctx);
  const auto spacing = ctx.args.integer("spacing");
  const auto position = ctx.args.integer("position");
  const auto kern = ctx.args.integer("kern");
  std::string given;
  const auto list = [&given](std::string_view name, const std::optional<std::int64_t>& value) {
    if (!value) return;
    if (!given.empty()) given += ", ";
    given += std::string(name) + ": " + std::to_string(*value);
  };
  list("spacing", spacing);
  list("position", position);
  list("kern", kern);
  return ctx.edit(target.docId, [&](WordDocument& document) {
    tessaro::setCharacterSpacing(document, target.index, spacing, position, kern);
    return "Set character spacing on paragraph " + std::to_string(target.index) + ": " + given;
  });
}

std::string setTextEffect(ToolContext& ctx) {
  const Target target = readTarget(ctx);
  const std::string name = ctx.args.requireString("effect");
  const auto effect = tessaro::fromRawValue<tessaro::TextEffect>(name);
  if (!effect) {
    throw tessaro::WordError::invalidParameter(
        "effect", "Unknown effect type: " + name +
                      ". Valid: blinkBackground, lights, antsBlack, antsRed, shimmer, sparkle, none");
  }
  return ctx.edit(target.docId, [&](WordDocument& document) {
    tessaro::setTextEffect(document, target.index, *effect);
    return "Applied '" + name + "' effect to paragraph " + std::to_string(target.index);
  });
}

}  // namespace

void registerDecorationTools(ToolRegistry& tools) {
  tools.add("set_paragraph_border", setParagraphBorder);
  tools.add("set_paragraph_shading", setParagraphShading);
  tools.add("set_character_spacing", setCharacterSpacing);
  tools.add("set_text_effect", setTextEffect);
}

}  // namespace velnor::server
