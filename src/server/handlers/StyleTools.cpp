// Style tools: listing, creating, updating and deleting style definitions,
// inheritance chains, paragraph/character links, latent styles and
// per-language names.
#include <algorithm>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/StyleOperations.h"

namespace velnor::server {
namespace {

using tessaro::Style;
using tessaro::StyleType;
using tessaro::WordDocument;
using tessaro::WordError;

// The flag as the tools set it: only "on" is written, "off" leaves the
// property unset (which reads as off).
tessaro::OnOff onOnly(bool on) { return on ? tessaro::OnOff::on() : tessaro::OnOff(); }

// The run formatting keys of the create and update tools. A false bold or
// italic sets nothing, so an update can switch a flag on but never off.
tessaro::RunProperties runPropertiesFrom(const ToolArguments& args) {
  tessaro::RunProperties run;
  // Each field is set only if its key was given. A field left unset says nothing about that
  // property, which differs from giving it a default value.
  if (auto font = args.string("font_name")) run.fontName = *font;
  // Font size is held in half points, hence the factor 2: a size of 12 is stored as 24, and
  // appendStyleListing halves it again for display.
  run.fontSize = args.measure("font_size", 2);
  if (auto bold = args.boolean("bold")) run.bold = onOnly(*bold);
  if (auto italic = args.boolean("italic")) run.italic = onOnly(*italic);
  if (auto color = args.hexColor("color")) run.color = *color;
  return run;
}

// The id comes from the caller and may contain quotes or backslashes, so it is escaped to keep the
// object valid JSON. The handlers throw this text as a ToolFailure.
std::string notFoundReply(const std::string& styleId) {
  return "{ \"error\": \"not_found\", \"style_id\": \"" + jsonEscape(styleId) + "\" }";
}

// --- Definitions ---

void appendStyleListing(std::string& out, const Style& style) {
  out += "- ";
  out += style.id;
  out += " (";
  out += style.name;
  out += ") - ";
  out += tessaro::rawValue(style.type);
  if (style.isDefault) out += " (default)";
  if (style.basedOn) {
    out += " [based on: ";
    out += *style.basedOn;
    out += ']';
  }
  out += '\n';
  // A style without run properties gets its heading line and nothing more.
  if (!style.runProperties) return;
  const tessaro::RunProperties& run = *style.runProperties;
  // Collected first and joined afterwards, so commas stand only between the parts that are
  // present. For a bold 12 pt style without font or color the line reads "size: 12pt, bold".
  std::vector<std::string> parts;
  if (run.fontName) parts.push_back("font: " + *run.fontName);
  if (run.fontSize) parts.push_back("size: " + std::to_string(*run.fontSize / 2) + "pt");
  if (run.bold.isOn()) parts.emplace_back("bold");
  if (run.italic.isOn()) parts.emplace_back("italic");
  if (run.color) parts.push_back("color: #" + *run.color);
  // Run properties may exist yet hold none of the five shown here; no "Text:" line is started
  // then.
  if (parts.empty()) return;
  out += "    Text: ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ", ";
    out += parts[i];
  }
  out += '\n';
}

std::string listStyles(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  if (document->styles.empty()) return "No styles defined";
  std::string reply = "Available Styles:\n";
  for (const auto& style : document->styles) appendStyleListing(reply, *style);
  return reply;
}

std::string createStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string styleId = ctx.args.requireString("style_id");
  const std::string name = ctx.args.requireString("name");
  // The returned session is not used. The call is there so that a doc_id without a session is
  // refused before the style arguments are read.
  ctx.session(docId);

  // A type that is missing or not recognized is not an error; the style becomes a paragraph style.
  const StyleType type =
      tessaro::fromRawValue<StyleType>(ctx.args.string("type").value_or("")).value_or(StyleType::paragraph);

  tessaro::ParagraphProperties paragraph;
  // An alignment that is not recognized gives no value, so the property stays unset and the style
  // is still created.
  if (auto alignment = ctx.args.string("alignment"))
    paragraph.alignment = tessaro::fromRawValue<tessaro::Alignment>(*alignment);
  // Spacing is given in points and stored in twentieths of a point: 6 becomes 120.
  const auto before = ctx.args.measure("space_before", 20);
  const auto after = ctx.args.measure("space_after", 20);
  // Left unset when neither value is given, so the new style does not carry an empty spacing
  // element. With only one given, the other stays empty inside it.
  if (before || after) paragraph.spacing = tessaro::Spacing{before, after, std::nullopt, std::nullopt};

  tessaro::RunProperties run = runPropertiesFrom(ctx.args);

  // New styles go into the quick gallery unless q_format is false, while both hidden flags default
  // to off.
  const bool quick = ctx.args.boolean("q_format").value_or(true);
  const bool hidden = ctx.args.boolean("hidden").value_or(false);
  const bool semiHidden = ctx.args.boolean("semi_hidden").value_or(false);
  const auto linked = ctx.args.string("linked_style_id");
  auto next = ctx.args.string("next_style_id");
  // next_style is a second spelling, consulted only if next_style_id is missing. updateStyle
  // accepts next_style_id alone.
  if (!next) next = ctx.args.string("next_style");
  const auto basedOn = ctx.args.string("based_on");

  // The arguments are positional and neighbours share types: basedOn, next and linked are all
  // optional strings, and quick, hidden and semiHidden are all on/off values. Swapping two of a
  // kind would compile without a warning, so check the order when changing this call.
  Style style(styleId, name, type, basedOn, next, false, onOnly(quick), linked, onOnly(hidden), onOnly(semiHidden), {},
              std::move(paragraph), std::move(run));
  return ctx.edit(docId, [&](WordDocument& document) {
    // Moves the style out of the enclosing function, so this lambda can do its work once only. The
    // reply uses styleId and name, which the style does not take over.
    tessaro::addStyle(document, std::move(style));
    return "Created style '" + styleId + "' (" + name + ")";
  });
}

std::string updateStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string styleId = ctx.args.requireString("style_id");
  ctx.session(docId);

  tessaro::StyleUpdate update;
  if (auto alignment = ctx.args.string("alignment")) {
    tessaro::ParagraphProperties paragraph;
    paragraph.alignment = tessaro::fromRawValue<tessaro::Alignment>(*alignment);
    update.paragraphProperties = std::move(paragraph);
  }
  // Must list the same keys that runPropertiesFrom reads. A key added there but not here would be
  // ignored whenever it is the only formatting key in a call.
  static constexpr std::string_view kRunKeys[] = {"font_name", "font_size", "bold", "italic", "color"};
  // Run properties join the update only if one of their keys is present, so a call that merely
  // renames a style carries no empty set of them.
  if (std::any_of(std::begin(kRunKeys), std::end(kRunKeys), [&](std::string_view key) { return ctx.args.has(key); })) {
    update.runProperties = runPropertiesFrom(ctx.args);
  }
  update.name = ctx.args.string("name");
  const auto basedOn = ctx.args.string("based_on");
  const auto next = ctx.args.string("next_style_id");
  const auto linked = ctx.args.string("linked_style_id");
  const auto quick = ctx.args.boolean("q_format");
  const auto hidden = ctx.args.boolean("hidden");
  const auto semiHidden = ctx.args.boolean("semi_hidden");

  return ctx.edit(docId, [&](WordDocument& document) {
    // Runs inside the same edit as the assignments below, so name, formatting, relations and flags
    // are changed as one edit.
    tessaro::updateStyle(document, styleId, update);
    // The relations and gallery flags are plain assignments: false turns a flag off.
    Style& style = tessaro::editStyle(document, styleId);
    // Missing arguments leave the stored value alone; there is no argument here that clears a
    // relation.
    if (basedOn) style.basedOn = basedOn;
    if (next) style.nextStyle = next;
    if (linked) style.linkedStyleId = linked;
    if (quick) style.isQuickStyle = onOnly(*quick);
    if (hidden) style.hidden = onOnly(*hidden);
    if (semiHidden) style.semiHidden = onOnly(*semiHidden);
    return "Updated style '" + styleId + "'";
  });
}

std::string deleteStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string styleId = ctx.args.requireString("style_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    // Errors from the operation pass through with their own text; this tool does not turn a
    // missing style into the JSON reply that linkStyles and addStyleNameAlias give.
    tessaro::deleteStyle(document, styleId);
    return "Deleted style '" + styleId + "'";
  });
}

// --- Relations ---

std::string chainEntry(const Style& style) {
  std::string out = "{ \"style_id\": \"" + jsonEscape(style.id) + "\", \"style_name\": \"" + jsonEscape(style.name) +
                    "\", \"style_type\": \"" + std::string(tessaro::rawValue(style.type)) + "\", \"based_on\": ";
  // A style with no parent shows a bare null, not the string "null", so a reader can tell the root
  // of a chain from a style based on one of that name.
  out += style.basedOn ? jsonQuoted(*style.basedOn) : std::string("null");
  out += " }";
  return out;
}

std::string getStyleInheritanceChain(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  const std::string styleId = ctx.args.requireString("style_id");
  const auto chain = tessaro::getStyleInheritanceChain(*document, styleId);
  // An empty chain means the starting style was not found. The check also has to come before
  // chain.back() below, which needs at least one entry.
  if (chain.empty()) throw ToolFailure(notFoundReply(styleId));
  // The walk stops early only where the last style leads back into the chain.
  const auto& last = chain.back().basedOn;
  // With A based on B and B based on A the chain is A, B; B's parent A is already in it, so a
  // cycle is reported. If B named a style that does not exist, its parent would match no entry and
  // the flag would stay false.
  const bool cycle = last && std::any_of(chain.begin(), chain.end(), [&](const Style& s) { return s.id == *last; });
  std::string reply = "{ \"chain\": [";
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) reply += ", ";
    reply += chainEntry(chain[i]);
  }
  reply += "], \"cycle_detected\": ";
  reply += cycle ? "true" : "false";
  reply += " }";
  return reply;
}

std::string linkStyles(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::string paragraphId = ctx.args.requireString("paragraph_style_id");
  const std::string characterId = ctx.args.requireString("character_style_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    try {
      tessaro::linkStyles(document, paragraphId, characterId);
    } catch (const WordError& error) {
      // Looked up again only after a failure, to find out which of the two ids caused it.
      const auto paragraph = tessaro::getStyle(document, paragraphId);
      if (error.errorCase() == WordError::Case::styleNotFound) {
        // If the paragraph style exists, the character style must be the missing one. With both
        // missing, the paragraph id is named.
        throw ToolFailure(notFoundReply(paragraph ? characterId : paragraphId));
      }
      if (error.errorCase() == WordError::Case::typeMismatch) {
        // The paragraph side is tested first. If paragraph_style_id names a character style, the
        // reply says expected "paragraph", actual "character". If that side is fine, the mismatch
        // lies with the other style, whose lookup relies on a type mismatch being raised only for
        // styles that exist.
        const bool paragraphWrong = paragraph && paragraph->type != StyleType::paragraph;
        const auto actual = paragraphWrong ? paragraph->type : tessaro::getStyle(document, characterId)->type;
        throw ToolFailure(std::string("{ \"error\": \"type_mismatch\", \"expected\": \"") +
                          (paragraphWrong ? "paragraph" : "character") + "\", \"actual\": \"" +
                          std::string(tessaro::rawValue(actual)) + "\" }");
      }
      throw;
    }
    return "Linked styles " + paragraphId + " \u2194 " + characterId;
  });
}

std::string setLatentStyles(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const Json* entries = ctx.args.array("latent_styles");
  if (entries == nullptr) throw WordError::missingParameter("latent_styles");
  std::vector<tessaro::LatentStyle> latent;
  for (const Json& entry : *entries) {
    // Entries that are not objects, and below those without a name, are skipped and do not fail
    // the call.
    if (!entry.is_object()) continue;
    const ToolArguments fields(entry);
    auto name = fields.string("name");
    if (!name) continue;
    // A missing ui_priority stays empty and is not turned into a number, while the three flags
    // become false.
    latent.emplace_back(std::move(*name), fields.integer("ui_priority"), fields.boolean("semi_hidden").value_or(false),
                        fields.boolean("unhide_when_used").value_or(false), fields.boolean("q_format").value_or(false));
  }
  // Counted before the list is moved away in the lambda. It is the number of entries kept: three
  // given, one of them without a name, makes count=2.
  const std::size_t count = latent.size();
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setLatentStyles(document, std::move(latent));
    return "Set latent_styles count=" + std::to_string(count);
  });
}

std::string addStyleNameAlias(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::string styleId = ctx.args.requireString("style_id");
  const std::string lang = ctx.args.requireString("lang");
  const std::string name = ctx.args.requireString("name");
  return ctx.edit(docId, [&](WordDocument& document) {
    try {
      tessaro::addStyleNameAlias(document, styleId, lang, name);
    } catch (const WordError& error) {
      // Only the missing style gets the JSON reply; any other error is rethrown unchanged.
      if (error.errorCase() == WordError::Case::styleNotFound) throw ToolFailure(notFoundReply(styleId));
      throw;
    }
    return "Added alias for style=" + styleId + " lang=" + lang;
  });
}

}  // namespace

// Listing styles and walking the inheritance chain fetch their document through ctx.document, so
// they also work from a source path. The other handlers require a doc_id and make their change
// through ctx.edit.
void registerStyleTools(ToolRegistry& tools) {
  tools.add("list_styles", listStyles);
  tools.add("create_style", createStyle);
  tools.add("update_style", updateStyle);
  tools.add("delete_style", deleteStyle);
  tools.add("get_style_inheritance_chain", getStyleInheritanceChain);
  tools.add("link_styles", linkStyles);
  tools.add("set_latent_styles", setLatentStyles);
  tools.add("add_style_name_alias", addStyleNameAlias);
}

}  // namespace velnor::server
