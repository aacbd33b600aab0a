// Layout property tools: line numbering, page borders and text direction of
// the section; text direction, language, tab stops and outline level of a
// paragraph.
#include <array>
#include <string_view>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/LayoutProperties.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// Tells whether value is in options by exact, case-sensitive comparison, so "Single" does not
// match "single". N is deduced from the array, which lets lists of different lengths share one
// function.
template <std::size_t N>
bool oneOf(std::string_view value, const std::array<std::string_view, N>& options) {
  for (const auto option : options) {
    if (value == option) return true;
  }
  return false;
}

// Builds the list of choices for the error messages from the same arrays that oneOf checks, so a
// new entry shows up in both. For kBorderOffsets it gives "text, page".
template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& options) {
  std::string out;
  for (const auto option : options) {
    // The separator goes in once something has been written, which relies on the first option not
    // being an empty string.
    if (!out.empty()) out += ", ";
    out += option;
  }
  return out;
}

std::string setLineNumbers(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const auto enable = ctx.args.boolean("enable");
  // Tests whether the argument was given, not its value: an explicit false passes here and leads
  // to the removal branch below.
  if (!enable) throw tessaro::WordError::missingParameter("enable");
  // The result is not used. The place of the call matters: whatever it raises comes ahead of
  // complaints about the arguments read after it.
  ctx.session(docId);
  const std::int64_t start = ctx.args.integer("start").value_or(1);
  const std::int64_t countBy = ctx.args.integer("count_by").value_or(1);
  const std::string restart = ctx.args.string("restart").value_or("continuous");
  const std::int64_t distance = ctx.args.measure("distance").value_or(360);
  // The text must match an enumerator's raw value. The choices in the message below are written
  // out by hand, so they have to be kept in step with LineNumberRestart.
  const auto mapped = tessaro::fromRawValue<tessaro::LineNumberRestart>(restart);
  if (!mapped) throw ToolFailure("Error: Invalid restart. Valid options: continuous, newSection, newPage");
  // The return type is spelled out because one branch returns a literal and the other a
  // std::string, which would otherwise deduce to different types. The callback borrows the locals
  // by reference, so it must run before this function returns.
  return ctx.edit(docId, [&](WordDocument& document) -> std::string {
    // Removal ignores the other settings, but restart was already checked above, so a bad value is
    // refused even when numbering is being turned off.
    if (!*enable) {
      tessaro::removeLineNumbering(document);
      return "Line numbers disabled";
    }
    tessaro::setLineNumbering(document, countBy, start, *mapped, distance);
    return "Line numbers enabled (start: " + std::to_string(start) + ", count by: " + std::to_string(countBy) +
           ", restart: " + restart + ", distance: " + std::to_string(distance) + " twips)";
  });
}

// "none" is accepted like a style but is never passed to tessaro::setPageBorders; it selects
// removal instead.
constexpr std::array<std::string_view, 6> kBorderStyles{"single", "double", "dotted", "dashed", "thick", "none"};
constexpr std::array<std::string_view, 2> kBorderOffsets{"text", "page"};

std::string setPageBorders(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string style = ctx.args.requireString("style");
  ctx.session(docId);
  // All settings are gathered first and checked afterwards, so the document is not touched until
  // both style and offset_from have passed.
  tessaro::PageBorders borders;
  borders.style = style;
  borders.color = ctx.args.hexColor("color").value_or("000000");
  borders.size = ctx.args.measure("size").value_or(4);
  borders.offsetFrom = ctx.args.string("offset_from").value_or("text");
  // Each side is on unless the client turns it off, so a call with only a style draws all four
  // borders.
  borders.top = ctx.args.boolean("top").value_or(true);
  borders.bottom = ctx.args.boolean("bottom").value_or(true);
  borders.left = ctx.args.boolean("left").value_or(true);
  borders.right = ctx.args.boolean("right").value_or(true);
  if (!oneOf(style, kBorderStyles)) {
    throw ToolFailure("Error: Invalid border style. Valid options: " + joined(kBorderStyles));
  }
  if (!oneOf(borders.offsetFrom, kBorderOffsets)) {
    throw ToolFailure("Error: Invalid offset_from. Valid options: " + joined(kBorderOffsets));
  }
  return ctx.edit(docId, [&](WordDocument& document) -> std::string {
    // Only the style decides here; side flags, colour and size have no effect on a removal.
    if (style == "none") {
      tessaro::removePageBorders(document);
      return "Page borders removed";
    }
    tessaro::setPageBorders(document, borders);
    std::string sides;
    // The pairs hold a flag and a const char*, since pair's deduction decays the literals. All
    // four therefore have one type, which the braced list needs. With bottom and right turned off,
    // sides becomes "top, left".
    for (const auto& [on, name] : {std::pair{borders.top, "top"}, std::pair{borders.bottom, "bottom"},
                                   std::pair{borders.left, "left"}, std::pair{borders.right, "right"}}) {
      if (!on) continue;
      // Depends on what was written so far, not on the position in the list, because sides that
      // are off are skipped.
      if (!sides.empty()) sides += ", ";
      sides += name;
    }
    // The colour is kept without a leading '#', as in the default "000000"; the sign is added only
    // for the reply.
    return "Page borders set: style=" + style + ", color=#" + borders.color + ", size=" +
           std::to_string(borders.size) + ", offset from " + borders.offsetFrom + ", borders: " + sides;
  });
}

std::string setTextDirection(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string direction = ctx.args.requireString("direction");
  ctx.session(docId);
  // Optional: its presence alone decides between one paragraph and the section.
  const auto index = ctx.args.integer("paragraph_index");
  if (!oneOf(direction, std::array<std::string_view, 3>{"lrTb", "tbRl", "btLr"})) {
    throw ToolFailure(
        "Error: Invalid text direction. Valid options: lrTb (left-to-right, top-to-bottom), tbRl (vertical, "
        "right-to-left), btLr (bottom-to-top, left-to-right)");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    // Asks whether an index was given, so index 0 addresses a paragraph and is not mistaken for a
    // missing argument.
    if (index) {
      tessaro::setParagraphTextDirection(document, *index, direction);
      return "Text direction set to '" + direction + "' for paragraph " + std::to_string(*index);
    }
    tessaro::setSectionTextDirection(document, direction);
    return "Text direction set to '" + direction + "' for entire document";
  });
}

std::string setLanguage(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string language = ctx.args.requireString("language");
  ctx.session(docId);
  const auto index = ctx.args.integer("paragraph_index");
  // Proofing stays on unless the client asks otherwise; the flag goes along with the language in
  // both branches below.
  const bool noProofing = ctx.args.boolean("no_proofing").value_or(false);
  return ctx.edit(docId, [&](WordDocument& document) {
    // The reply grows with the branch taken. For language "de-DE", index 2 and no_proofing true it
    // reads "Language set to 'de-DE' for paragraph 2 (proofing disabled)".
    std::string reply = "Language set to '" + language + "' for ";
    if (index) {
      tessaro::setParagraphLanguage(document, *index, language, noProofing);
      reply += "paragraph " + std::to_string(*index);
    } else {
      tessaro::setDocumentLanguage(document, language, noProofing);
      reply += "entire document";
    }
    if (noProofing) reply += " (proofing disabled)";
    return reply;
  });
}

// Throws invalidIndex unless index is a position in getParagraphs(). With three paragraphs 0 to 2
// pass while -1 and 3 throw, and an empty document refuses every index.
void requireListedParagraph(const WordDocument& document, std::int64_t index) {
  // Negative values are ruled out first, so the cast to unsigned for the comparison with size()
  // keeps the value.
  if (index < 0 || static_cast<std::uint64_t>(index) >= document.getParagraphs().size()) {
    throw tessaro::WordError::invalidIndex(index);
  }
}

// These arrays serve both the check and the error text in insertTabStop.
constexpr std::array<std::string_view, 4> kTabAlignments{"left", "center", "right", "decimal"};
// The leaders WordprocessingML knows (w:tab w:leader); the value is written as given.
constexpr std::array<std::string_view, 6> kTabLeaders{"none", "dot", "hyphen", "underscore", "heavy", "middleDot"};

std::string insertTabStop(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  const std::int64_t position = ctx.args.requireInt("position");
  const Session& session = ctx.session(docId);
  const std::string alignment = ctx.args.string("alignment").value_or("left");
  const std::string leader = ctx.args.string("leader").value_or("none");
  // Runs against the session's document before the edit begins, and before alignment and leader
  // are checked, so a wrong index is reported ahead of a wrong alignment.
  requireListedParagraph(session.document, index);
  if (!oneOf(alignment, kTabAlignments)) {
    throw ToolFailure("Error: Invalid alignment. Valid options: " + joined(kTabAlignments));
  }
  if (!oneOf(leader, kTabLeaders)) {
    throw ToolFailure("Error: Invalid leader. Valid options: " + joined(kTabLeaders));
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    // The braces fill the tab stop in order: position, alignment, leader. Swapping the last two
    // would still compile, as both are strings.
    tessaro::addTabStop(document, index, {position, alignment, leader});
    return "Tab stop added at position " + std::to_string(position) + " twips (alignment: " + alignment +
           ", leader: " + leader + ") for paragraph " + std::to_string(index);
  });
}

std::string clearTabStops(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The index is handed on as the client sent it; requireListedParagraph is used only by
    // insertTabStop.
    tessaro::clearTabStops(document, index);
    return "Tab stops cleared for paragraph " + std::to_string(index);
  });
}

std::string setOutlineLevel(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  const std::int64_t level = ctx.args.requireInt("level");
  ctx.session(docId);
  // Both ends are allowed: 0 stands for body text, 1 to 9 for outline levels. The check comes
  // before ctx.edit, so a refused level starts no edit.
  if (level < 0 || level > 9) throw ToolFailure("Error: Outline level must be between 0 (body text) and 9");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setOutlineLevel(document, index, level);
    // Level 0 is worded as "body text", while 2 gives "level 2".
    return "Outline level set to " + (level == 0 ? std::string("body text") : "level " + std::to_string(level)) +
           " for paragraph " + std::to_string(index);
  });
}

}  // namespace

// The handlers above have internal linkage, so other source files reach them only through the
// names registered here. Renaming a string changes what callers must ask for.
void registerLayoutPropertyTools(ToolRegistry& registry) {
  registry.add("set_line_numbers", setLineNumbers);
  registry.add("set_page_borders", setPageBorders);
  registry.add("set_text_direction", setTextDirection);
  registry.add("set_language", setLanguage);
  registry.add("insert_tab_stop", insertTabStop);
  registry.add("clear_tab_stops", clearTabStops);
  registry.add("set_outline_level", setOutlineLevel);
}

}  // namespace velnor::server
