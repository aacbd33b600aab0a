// Page setup and break tools: page size, margins, orientation and columns of
// the document's section, the section report, and the page, section and
// column breaks of the body.
#include <algorithm>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/PageSetup.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::PageSize;
using tessaro::WordDocument;
using tessaro::WordError;

// The appended quote mark is the inch sign.
std::string inches(double value) { return tessaro::formatDouble(value, true) + "\""; }

// `Letter (8.5" x 11.0")`: the name of what is stored, then its inches.
std::string describePageSize(const PageSize& size) {
  // Both the reply of setPageSize and the section report are built here, so a size reads the same
  // in each.
  return size.name() + " (" + inches(size.widthInInches()) + " x " + inches(size.heightInInches()) + ")";
}

std::string setPageSize(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string size = ctx.args.requireString("size");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setPageSize(document, std::string_view(size));
    // Read back after the change, so the reply shows the size the section now has and not the
    // argument as it was typed.
    return "Set page size to " + describePageSize(document.sectionProperties->pageSize);
  });
}

std::string setPageMargins(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    // A preset wins: when it is given, the four side arguments are not even read.
    if (const auto preset = ctx.args.string("preset")) {
      tessaro::setPageMargins(document, std::string_view(*preset));
    } else {
      // Each side is optional and a missing one is passed on as absent, not as zero. The order is
      // top, right, bottom, left, which differs from the order used in the section report.
      tessaro::setPageMargins(document, ctx.args.integer("top"), ctx.args.integer("right"),
                              ctx.args.integer("bottom"), ctx.args.integer("left"));
    }
    // Taken from the section after the change, so the reply lists all four sides even when the
    // caller gave only one.
    const auto& m = document.sectionProperties->pageMargins;
    return "Set page margins to " + m.name() + " (top: " + std::to_string(m.top) + ", right: " +
           std::to_string(m.right) + ", bottom: " + std::to_string(m.bottom) + ", left: " + std::to_string(m.left) +
           " twips)";
  });
}

std::string setPageOrientation(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string given = ctx.args.requireString("orientation");
  return ctx.edit(docId, [&](WordDocument& document) {
    // Lower-cased first, so "Landscape" and "LANDSCAPE" are accepted as well. An unknown word
    // throws before setPageOrientation is reached.
    const auto orientation = tessaro::fromRawValue<tessaro::PageOrientation>(tessaro::text::toLower(given));
    if (!orientation) throw WordError::invalidParameter("orientation", "Must be 'portrait' or 'landscape'");
    tessaro::setPageOrientation(document, *orientation);
    // Replies with the enum's own spelling, not the caller's capitals.
    return "Set page orientation to " + std::string(tessaro::rawValue(*orientation));
  });
}

std::string setColumns(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t requested = ctx.args.requireInt("columns");
  // In twips, 1440 to the inch, so the default gap is half an inch.
  const std::int64_t space = ctx.args.measure("space").value_or(720);
  return ctx.edit(docId, [&](WordDocument& document) {
    // Out-of-range counts are moved to the nearest limit instead of being refused: 0 becomes 1 and
    // 9 becomes 4. The reply uses the clamped count, which is how the caller learns of it.
    const std::int64_t count = std::clamp<std::int64_t>(requested, 1, 4);
    const bool separator = ctx.args.boolean("separator").value_or(false);
    tessaro::setColumns(document, count, space, separator);
    std::string reply = "Set document to " + std::to_string(count) + " column(s)";
    // Spacing and separator are passed to the document for a single column too, but are mentioned
    // only when there are columns to stand between.
    if (count > 1) {
      reply += " (space: " + std::to_string(space) + " twips";
      if (separator) reply += ", with separator line";
      reply += ")";
    }
    return reply;
  });
}

std::string getSectionProperties(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  // A reference into the viewed document, not a copy, as is m below; the view has to stay in scope
  // while the report is built.
  const tessaro::SectionProperties& section = *document->sectionProperties;
  const auto& m = section.pageMargins;
  std::string reply = "Section Properties:\n- Page Size: " + describePageSize(section.pageSize) +
                      "\n- Orientation: " + std::string(tessaro::rawValue(section.orientation)) +
                      "\n- Margins: " + m.name() + "\n  - Top: " + std::to_string(m.top) + " twips\n  - Bottom: " +
                      std::to_string(m.bottom) + " twips\n  - Left: " + std::to_string(m.left) +
                      " twips\n  - Right: " + std::to_string(m.right) +
                      " twips\n- Columns: " + std::to_string(section.columns);
  // The default reference of a read section is in its slots; one made here
  // may stand in the single field.
  auto hasDefault = [](const tessaro::HeaderFooterReferences& slots, const std::optional<std::string>& single) {
    // An empty string in the slot counts as no reference, while the single field counts as soon as
    // it is set. Either one is enough.
    return (slots.defaultRef && !slots.defaultRef->empty()) || single.has_value();
  };
  // Only the default reference is looked at, and the line is left out altogether when there is
  // none.
  if (hasDefault(section.headerReferences, section.headerReference)) reply += "\n- Has Header";
  if (hasDefault(section.footerReferences, section.footerReference)) reply += "\n- Has Footer";
  return reply;
}

// " at end of document", or " at position N" with the index as given.
std::string placement(const std::optional<std::int64_t>& at) {
  // The second branch is spelled as a std::string so that both branches have one type.
  return at ? " at position " + std::to_string(*at) : std::string(" at end of document");
}

std::string insertPageBreak(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    // Left as an optional: an absent index means the end of the document, while 0 is a real
    // position. The same value goes to the edit and to the reply.
    const auto at = ctx.args.integer("at_index");
    tessaro::insertPageBreak(document, at);
    return "Inserted page break" + placement(at);
  });
}

std::string insertSectionBreak(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    // A call without a type gets a next-page break.
    const std::string given = ctx.args.string("type").value_or("nextPage");
    // Looked up exactly as given, without the lower-casing that setPageOrientation does, so the
    // spelling has to match the names in the message below.
    const auto type = tessaro::fromRawValue<tessaro::SectionBreakType>(given);
    if (!type) {
      throw WordError::invalidParameter("type", "Must be 'nextPage', 'continuous', 'evenPage', or 'oddPage'");
    }
    const auto at = ctx.args.integer("at_index");
    tessaro::insertSectionBreak(document, *type, at);
    // The caller's word can be echoed here because it has already matched a break type.
    return "Inserted " + given + " section break" + placement(at);
  });
}

std::string insertContinuousSectionBreak(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The type is fixed, and the break belongs to a paragraph the caller must name; there is no
    // end-of-document default as in insertSectionBreak.
    tessaro::setParagraphSectionBreak(document, index, tessaro::SectionBreakType::continuous);
    return "Continuous section break inserted after paragraph " + std::to_string(index);
  });
}

std::string insertColumnBreak(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  return ctx.edit(docId, [&](WordDocument& document) {
    // As with the continuous break, the index is required and names the paragraph the break
    // follows.
    tessaro::insertColumnBreak(document, index);
    return "Inserted column break after paragraph " + std::to_string(index);
  });
}

}  // namespace

// The strings are the names under which callers reach the handlers, so they can't be changed as
// freely as the function names. Each handler takes only the context and reads its own arguments
// from it.
void registerPageLayoutTools(ToolRegistry& tools) {
  tools.add("set_page_size", setPageSize);
  tools.add("set_page_margins", setPageMargins);
  tools.add("set_page_orientation", setPageOrientation);
  tools.add("set_columns", setColumns);
  tools.add("get_section_properties", getSectionProperties);
  tools.add("insert_page_break", insertPageBreak);
  tools.add("insert_section_break", insertSectionBreak);
  tools.add("insert_continuous_section_break", insertContinuousSectionBreak);
  tools.add("insert_column_break", insertColumnBreak);
}

}  // namespace velnor::server
