// Cross-reference and index tools: REF, PAGEREF and NOTEREF references and
// XE entries at the end of a paragraph, and the INDEX and table-of-figures paragraphs that
// Word fills in on its next field update.
#include <algorithm>
#include <array>
#include <string_view>

#include "server/ToolRegistry.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/operations/ReferenceMarks.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

using tessaro::CrossReferenceFormat;
using tessaro::CrossReferenceKind;

// Paired by position with kReferenceKinds: "figure" is at position 2 and so is its enum value. An
// entry added, removed or moved in one array needs the same change in the other, as the compiler
// checks the lengths but not the pairing.
constexpr std::array<std::string_view, 7> kReferenceTypes{"bookmark", "heading",  "figure", "table",
                                                          "equation", "footnote", "endnote"};
constexpr std::array<CrossReferenceKind, 7> kReferenceKinds{
    CrossReferenceKind::bookmark, CrossReferenceKind::heading,  CrossReferenceKind::figure, CrossReferenceKind::table,
    CrossReferenceKind::equation, CrossReferenceKind::footnote, CrossReferenceKind::endnote};
// Paired by position with kFormatKinds in the same way: "pageNumber" at position 2 selects the
// third enum value.
constexpr std::array<std::string_view, 4> kReferenceFormats{"full", "numberOnly", "pageNumber", "text"};
constexpr std::array<CrossReferenceFormat, 4> kFormatKinds{
    CrossReferenceFormat::full, CrossReferenceFormat::numberOnly, CrossReferenceFormat::pageNumber,
    CrossReferenceFormat::text};
// The labels are capitalised, unlike the reference types above, and the match is exact: "Figure"
// is accepted, "figure" is refused.
constexpr std::array<std::string_view, 3> kCaptionLabels{"Figure", "Table", "Equation"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Builds the list of valid options for error messages from the same array the check uses, so the
// two cannot drift apart.
template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& values) {
  std::string out;
  for (const auto value : values) {
    if (!out.empty()) out += ", ";
    out += value;
  }
  return out;
}

// Returns the array's size when the value is absent. Callers must test for that before using the
// result as an index, since it lies one past the end.
template <std::size_t N>
std::size_t positionIn(const std::array<std::string_view, N>& values, const std::string& value) {
  return static_cast<std::size_t>(std::find(values.begin(), values.end(), value) - values.begin());
}

// Turns the two names into enum values through the paired arrays, then inserts the field. Both
// names are checked before the edit, so a refused one leaves the document unchanged.
std::string insertCrossReference(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t at = ctx.args.requireInt("paragraph_index");
  const std::string type = ctx.args.requireString("reference_type");
  const std::string target = ctx.args.requireString("reference_target");
  ctx.session(docId);
  const std::string format = ctx.args.string("format").value_or("full");
  const bool hyperlink = ctx.args.boolean("include_hyperlink").value_or(true);
  const std::size_t kind = positionIn(kReferenceTypes, type);
  // This test, and the one for the format below, are what keep the array lookups that follow
  // within bounds.
  if (kind == kReferenceTypes.size()) {
    throw ToolFailure("Error: Invalid reference type. Valid options: " + joined(kReferenceTypes));
  }
  const std::size_t shown = positionIn(kReferenceFormats, format);
  if (shown == kReferenceFormats.size()) {
    throw ToolFailure("Error: Invalid format. Valid options: " + joined(kReferenceFormats));
  }
  const tessaro::CrossReference reference{kReferenceKinds[kind], target, kFormatKinds[shown], hyperlink};
  return ctx.edit(docId, [&](WordDocument& document) {
    const tessaro::ReferenceField field = tessaro::insertCrossReference(document, at, reference);
    // Whether the reply says "hyperlinked" depends on the field the library returned, not on the
    // include_hyperlink argument.
    return "Cross-reference inserted at paragraph " + std::to_string(at) + " (type: " + type + ", target: " + target +
           ", format: " + format + (field.createHyperlink ? ", hyperlinked" : "") + ")";
  });
}

// Checks the caption label and builds the field instruction first, then inserts it as a paragraph
// of its own inside the edit.
std::string insertTableOfFigures(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t at = ctx.args.requireInt("paragraph_index");
  const std::string label = ctx.args.requireString("caption_label");
  ctx.session(docId);
  const bool pageNumbers = ctx.args.boolean("include_page_numbers").value_or(true);
  const bool rightAligned = ctx.args.boolean("right_align_page_numbers").value_or(true);
  const std::string leader = ctx.args.string("tab_leader").value_or("dot");
  if (!listed(kCaptionLabels, label)) {
    throw ToolFailure("Error: Invalid caption label. Valid options: " + joined(kCaptionLabels));
  }
  // The label becomes the argument of the \c switch, and \n is added when page numbers are
  // unwanted. For "Table" without page numbers the instruction is TOC \c "Table" \n.
  const std::string instruction = "TOC \\c " + tessaro::quotedFieldText(label) + (pageNumbers ? "" : " \\n");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertFieldParagraph(document, at, "TOCHeading", instruction);
    // The plural is made by adding an "s", which suits the three accepted labels: Figures, Tables,
    // Equations. A new label with another plural would need its own wording.
    return "Table of " + label + "s inserted at paragraph " + std::to_string(at) +
           " (page numbers: " + (pageNumbers ? "true" : "false") +
           (pageNumbers && rightAligned ? ", right-aligned" : "") + ", tab leader: " + leader + ")";
  });
}

// The instruction is put together before the edit, so the edit itself only inserts it and words
// the reply.
std::string insertIndexEntry(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t at = ctx.args.requireInt("paragraph_index");
  const std::string mainEntry = ctx.args.requireString("main_entry");
  ctx.session(docId);
  const auto subEntry = ctx.args.string("sub_entry");
  const auto crossReference = ctx.args.string("cross_reference");
  const bool bold = ctx.args.boolean("bold").value_or(false);
  const bool italic = ctx.args.boolean("italic").value_or(false);
  const std::string instruction = tessaro::indexEntryInstruction(mainEntry, subEntry, crossReference, bold, italic);
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertIndexEntry(document, at, instruction);
    // The reply is built piece by piece, and parts not given leave no trace. A main entry, a
    // sub-entry and bold give the two quoted texts joined by a colon, then "[bold]", then the
    // paragraph number.
    std::string reply = "Index entry marked: " + tessaro::quotedFieldText(mainEntry);
    if (subEntry) reply += ":" + tessaro::quotedFieldText(*subEntry);
    if (crossReference) reply += " (see also: " + *crossReference + ")";
    if (bold) reply += " [bold]";
    if (italic) reply += " [italic]";
    return reply + " at paragraph " + std::to_string(at);
  });
}

std::string insertIndex(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t at = ctx.args.requireInt("paragraph_index");
  ctx.session(docId);
  // A column count outside 1 to 4 is moved to the nearest bound and not refused: 0 becomes 1, 9
  // becomes 4, and none given means 2. The reply names the adjusted number, so the caller can see
  // it.
  const std::int64_t columns = std::clamp<std::int64_t>(ctx.args.integer("columns").value_or(2), 1, 4);
  const bool rightAligned = ctx.args.boolean("right_align_page_numbers").value_or(true);
  const std::string leader = ctx.args.string("tab_leader").value_or("dot");
  const bool runIn = ctx.args.boolean("run_in").value_or(false);
  // The count goes in as quoted text after the \c switch; three columns give INDEX \c "3".
  const std::string instruction = "INDEX \\c " + tessaro::quotedFieldText(std::to_string(columns));
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertFieldParagraph(document, at, "Index", instruction);
    return "Index inserted at paragraph " + std::to_string(at) + " (" + std::to_string(columns) + " columns" +
           (rightAligned ? ", right-aligned page numbers" : "") + ", tab leader: " + leader +
           (runIn ? ", run-in format" : "") + ")";
  });
}

}  // namespace

// Ties each public tool name to its handler. The handlers are private to this file, so this is the
// only way the server reaches them.
void registerReferenceTools(ToolRegistry& tools) {
  tools.add("insert_cross_reference", insertCrossReference);
  tools.add("insert_table_of_figures", insertTableOfFigures);
  tools.add("insert_index_entry", insertIndexEntry);
  tools.add("insert_index", insertIndex);
}

}  // namespace velnor::server
