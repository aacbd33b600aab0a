// Section tools: the settings of a section addressed by index, the section
// list, the even-and-odd-pages switch and the header links between sections.
// The setters act on the document's own section, index 0, and answer any
// other index with an out_of_bounds object; the header links and the map
// count every section of the body.
#include <array>
#include <functional>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/SectionOperations.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;
using tessaro::WordError;

// "a / b / c" of an enumeration's raw values.
template <typename E>
std::string choices() {
  // The separator goes in front of a name once something is already in the text, so the list
  // neither starts nor ends with a slash.
  std::string out;
  for (std::string_view name : tessaro::EnumNames<E>::names) {
    if (!out.empty()) out += " / ";
    out += name;
  }
  return out;
}

// A required value of the enumeration, matched exactly; anything else
// (absent included) is invalidParameter naming the values.
template <typename E>
E requireChoice(const ToolArguments& args, std::string_view key) {
  // An absent key and an unknown name both end as an empty value, so the single check below covers
  // the two cases with one message.
  const auto given = args.string(key);
  const auto value = given ? tessaro::fromRawValue<E>(*given) : std::nullopt;
  if (!value) throw WordError::invalidParameter(std::string(key), "Must be one of: " + choices<E>());
  return *value;
}

// The setters' road: doc_id, the session, section_index, then the tool's
// own keys and its operation inside `apply`, which returns the reply. An
// index the document has not is answered as out_of_bounds, nothing stored.
std::string setOnSection(ToolContext& ctx,
                         const std::function<std::string(WordDocument&, std::int64_t)>& apply) {
  // The order fixes which complaint a caller sees first: doc_id, then the session, then
  // section_index. The session call's result is dropped here; it stands before the index so that a
  // problem with the session is raised first.
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t index = ctx.args.requireInt("section_index");
  // The callback holds the index and `apply` by reference, which works because the edit's reply is
  // what this function returns, so both outlive the call. The tool's own keys are read in there
  // too, so a missing or bad one leaves the edit as an exception.
  return ctx.edit(docId, [&](WordDocument& document) {
    try {
      return apply(document, index);
    } catch (const WordError& error) {
      // Just the index error is reworded. Another WordError, such as a missing `enabled`, is
      // rethrown as the same object and keeps its own message.
      if (error.errorCase() != WordError::Case::invalidIndex) throw;
      throw ToolFailure(R"({ "error": "out_of_bounds", "section_index": )" + std::to_string(index) + " }");
    }
  });
}

// Shared ending of the setters' replies: "Set title_page_distinct=true" and index 0 give "Set
// title_page_distinct=true on section 0".
std::string onSection(const std::string& what, std::int64_t index) {
  return what + " on section " + std::to_string(index);
}

std::string setLineNumbersForSection(ToolContext& ctx) {
  return setOnSection(ctx, [&](WordDocument& document, std::int64_t index) {
    // count_by must be given, start may be left out and is handed on as an empty optional, and an
    // absent restart counts as "continuous". Since restart has a default and its own error text,
    // it does not go through requireChoice.
    const std::int64_t countBy = ctx.args.requireInt("count_by");
    const auto start = ctx.args.integer("start");
    const std::string restart = ctx.args.string("restart").value_or("continuous");
    const auto rule = tessaro::fromRawValue<tessaro::LineNumberRestart>(restart);
    if (!rule) throw ToolFailure("Error: Invalid restart. Valid options: continuous, newSection, newPage");
    tessaro::setSectionLineNumbers(document, index, countBy, start, *rule);
    return "Set line numbers section=" + std::to_string(index) + " count_by=" + std::to_string(countBy);
  });
}

std::string setSectionVerticalAlignment(ToolContext& ctx) {
  return setOnSection(ctx, [&](WordDocument& document, std::int64_t index) {
    // The value is checked before the operation runs, so a wrong name throws while the document is
    // still untouched.
    const auto alignment = requireChoice<tessaro::SectionVerticalAlignment>(ctx.args, "alignment");
    tessaro::setSectionVerticalAlignment(document, index, alignment);
    return onSection("Set vertical_alignment=" + std::string(tessaro::rawValue(alignment)), index);
  });
}

std::string setPageNumberFormat(ToolContext& ctx) {
  return setOnSection(ctx, [&](WordDocument& document, std::int64_t index) {
    const auto format = requireChoice<tessaro::SectionPageNumberFormat>(ctx.args, "format");
    // A missing start is passed on as an empty optional instead of a made-up number. The reply
    // names the format alone, whether or not a start was given.
    tessaro::setSectionPageNumberFormat(document, index, ctx.args.integer("start"), format);
    return onSection("Set page_number_format=" + std::string(tessaro::rawValue(format)), index);
  });
}

std::string setSectionBreakType(ToolContext& ctx) {
  return setOnSection(ctx, [&](WordDocument& document, std::int64_t index) {
    const auto type = requireChoice<tessaro::SectionBreakType>(ctx.args, "type");
    tessaro::setSectionBreakType(document, index, type);
    return onSection("Set section_break_type=" + std::string(tessaro::rawValue(type)), index);
  });
}

std::string setTitlePageDistinct(ToolContext& ctx) {
  return setOnSection(ctx, [&](WordDocument& document, std::int64_t index) {
    const auto enabled = ctx.args.boolean("enabled");
    // This tests whether the key was given, not its value: false is a valid request to switch the
    // setting off, while an absent key is an error and not a silent false.
    if (!enabled) throw WordError::missingParameter("enabled");
    tessaro::setTitlePageDistinct(document, index, *enabled);
    return onSection(std::string("Set title_page_distinct=") + (*enabled ? "true" : "false"), index);
  });
}

std::string setSectionHeaderFooterReferences(ToolContext& ctx) {
  return setOnSection(ctx, [&](WordDocument& document, std::int64_t index) {
    const Json* references = ctx.args.object("references");
    if (references == nullptr) throw WordError::missingParameter("references");
    // Wrapping the nested object lets its members be read with the same accessors as the call's
    // own arguments.
    const ToolArguments refs(*references);
    // The six ids are independent and optional. One left out stays an empty optional, so `{}`
    // reaches the operation with six empty ids and is not refused here.
    tessaro::SectionReferenceIds ids;
    ids.headerDefault = refs.string("header_default");
    ids.headerFirst = refs.string("header_first");
    ids.headerEven = refs.string("header_even");
    ids.footerDefault = refs.string("footer_default");
    ids.footerFirst = refs.string("footer_first");
    ids.footerEven = refs.string("footer_even");
    tessaro::setSectionHeaderFooterReferences(document, index, ids);
    return "Set header/footer references on section " + std::to_string(index);
  });
}

std::string getAllSections(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  std::string reply = "[";
  for (const tessaro::SectionInfo& s : tessaro::getAllSections(*document)) {
    // The reply starts as "[", so a size above 1 means a section has already been written and a
    // comma is due. With no sections the result is "[]".
    if (reply.size() > 1) reply += ", ";
    reply += "{ \"section_index\": " + std::to_string(s.sectionIndex) +
             ", \"paragraph_range\": { \"start\": " + std::to_string(s.firstParagraph) +
             ", \"end\": " + std::to_string(s.lastParagraph) + " }, \"page_size\": { \"width\": " +
             std::to_string(s.pageSize.width) + ", \"height\": " + std::to_string(s.pageSize.height) +
             " }, \"orientation\": \"" + std::string(tessaro::rawValue(s.orientation)) +
             "\", \"columns\": " + std::to_string(s.columns) +
             ", \"title_page_distinct\": " + (s.titlePageDistinct ? "true" : "false");
    // From here on a setting the section does not have is left out of its object, so a reader must
    // test for the key. The header map differs: it writes null for a missing name.
    if (s.lineNumbers) {
      reply += ", \"line_numbers\": { \"count_by\": " + std::to_string(s.lineNumbers->countBy) +
               ", \"restart\": \"" + std::string(tessaro::rawValue(s.lineNumbers->restart)) + "\" }";
    }
    if (s.verticalAlignment) {
      reply += ", \"vertical_alignment\": \"" + std::string(tessaro::rawValue(*s.verticalAlignment)) + "\"";
    }
    if (s.pageNumberFormat) {
      reply += ", \"page_number_format\": \"" + std::string(tessaro::rawValue(*s.pageNumberFormat)) + "\"";
    }
    if (s.sectionBreakType) {
      reply += ", \"section_break_type\": \"" + std::string(tessaro::rawValue(*s.sectionBreakType)) + "\"";
    }
    reply += " }";
  }
  return reply + "]";
}

std::string enableEvenOddHeaders(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // This switch belongs to the whole document, so there is no section_index to read and the
  // setOnSection path with its index error is not used.
  return ctx.edit(docId, [&](WordDocument& document) {
    const auto enabled = ctx.args.boolean("enabled");
    if (!enabled) throw WordError::missingParameter("enabled");
    tessaro::setEvenAndOddHeaders(document, *enabled);
    // One side must be a std::string, because two character pointers cannot be joined with +.
    return std::string("Set even_and_odd_headers=") + (*enabled ? "true" : "false");
  });
}

// The index and the exact header type of the link tools, read after the
// session.
struct HeaderLink {
  // As the caller gave it, not yet checked against the document; requireLinkIndex does that before
  // the edit starts.
  std::int64_t sectionIndex;
  tessaro::HeaderFooterType type;
};

// The type is validated here, ahead of the range check in requireLinkIndex, so a call with both a
// wrong type and an index out of range is told about the type.
HeaderLink readHeaderLink(ToolContext& ctx, const std::string& docId) {
  ctx.session(docId);
  const std::int64_t index = ctx.args.requireInt("section_index");
  const auto type = requireChoice<tessaro::HeaderFooterType>(ctx.args, "type");
  return {index, type};
}

// The link tools' refusal of an index below `lowest` or past the document's
// sections, before anything changes.
void requireLinkIndex(ToolContext& ctx, const std::string& docId, std::int64_t index, std::int64_t lowest) {
  // Accepted indexes run from `lowest` to count - 1. With one section and `lowest` 1 nothing
  // passes: index 0 gets "must be >= 1" and index 1 gets "must be < 1".
  const std::int64_t count = tessaro::sectionCount(ctx.session(docId).document);
  std::string detail;
  if (index < lowest) {
    detail = "must be >= " + std::to_string(lowest);
  } else if (index >= count) {
    detail = "must be < " + std::to_string(count);
  } else {
    return;
  }
  throw ToolFailure(R"({ "error": "out_of_bounds", "section_index": )" + std::to_string(index) + R"(, "detail": ")" +
                    detail + "\" }");
}

std::string linkSectionHeaderToPrevious(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const HeaderLink link = readHeaderLink(ctx, docId);
  const std::string section = std::to_string(link.sectionIndex);
  // The lowest index is 1 because section 0 has no section before it to link to.
  requireLinkIndex(ctx, docId, link.sectionIndex, 1);
  // Nothing is linked, but the call is taken as an edit.
  return ctx.edit(docId, [&](WordDocument&) {
    return "Linked section " + section + " header type=" + std::string(tessaro::rawValue(link.type)) +
           " to previous (single-section model: no-op)";
  });
}

std::string unlinkSectionHeaderFromPrevious(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const HeaderLink link = readHeaderLink(ctx, docId);
  const std::string type(tessaro::rawValue(link.type));
  // Unlike linking, unlinking accepts section 0, so the lower bound here just refuses negative
  // indexes.
  requireLinkIndex(ctx, docId, link.sectionIndex, 0);
  return ctx.edit(docId, [&](WordDocument& document) {
    const auto copy = tessaro::unlinkSectionHeader(document, link.sectionIndex, link.type);
    // An empty result becomes a not_found object naming the type. It is thrown from inside the
    // edit, so the success reply below can rely on `copy` holding a name.
    if (!copy) throw ToolFailure(R"({ "error": "not_found", "type": ")" + type + "\" }");
    return "Unlinked section " + std::to_string(link.sectionIndex) + " header type=" + type + " \u2014 cloned to " +
           *copy;
  });
}

// A present name is put in quotes and an absent one becomes the bare word null, so the two stay
// distinct in the JSON.
std::string quotedOrNull(const std::optional<std::string>& name) { return name ? "\"" + *name + "\"" : "null"; }

std::string getSectionHeaderMap(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  using tessaro::HeaderFooterType;
  // The order matters: position in this array is matched with position in a section's `names`, so
  // moving an entry here alone would put names under the wrong keys.
  constexpr std::array kTypes{HeaderFooterType::default_, HeaderFooterType::first, HeaderFooterType::even};
  std::string reply = "[";
  std::int64_t index = 0;
  for (const tessaro::SectionPartNames& section : tessaro::sectionPartNames(*document)) {
    if (index > 0) reply += ", ";
    // The index is raised after its value is written, so the first object carries 0 and the comma
    // test above holds from the second one on.
    reply += "{ \"section_index\": " + std::to_string(index++);
    // Called once for headers and once for footers; the prefix and the type's raw value together
    // form the key. Every type gets a key, with null where there is no name, so all objects have
    // the same members.
    const auto members = [&](const std::string& kind, const auto& names) {
      for (std::size_t slot = 0; slot < kTypes.size(); ++slot) {
        reply += ", \"" + kind + std::string(tessaro::rawValue(kTypes[slot])) + "\": " + quotedOrNull(names[slot]);
      }
    };
    members("header_", section.headers);
    members("footer_", section.footers);
    reply += " }";
  }
  return reply + "]";
}

}  // namespace

// The strings are the names the tools are registered under, so changing one changes what a caller
// has to ask for.
void registerSectionTools(ToolRegistry& tools) {
  tools.add("set_line_numbers_for_section", setLineNumbersForSection);
  tools.add("set_section_vertical_alignment", setSectionVerticalAlignment);
  tools.add("set_page_number_format", setPageNumberFormat);
  tools.add("set_section_break_type", setSectionBreakType);
  tools.add("set_title_page_distinct", setTitlePageDistinct);
  tools.add("set_section_header_footer_references", setSectionHeaderFooterReferences);
  tools.add("get_all_sections", getAllSections);
  tools.add("enable_even_odd_headers", enableEvenOddHeaders);
  tools.add("link_section_header_to_previous", linkSectionHeaderToPrevious);
  tools.add("unlink_section_header_from_previous", unlinkSectionHeaderFromPrevious);
  tools.add("get_section_header_map", getSectionHeaderMap);
}

}  // namespace velnor::server
