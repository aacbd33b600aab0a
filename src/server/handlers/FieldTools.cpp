// Field tools: field codes at the end of a paragraph (IF, "=", dates, page
// and document information, merge and SEQ fields), the table of contents,
// form fields, and the renumbering of SEQ fields.
#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/FieldCode.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/FieldInsertion.h"
#include "tessaro/operations/SequenceFieldUpdate.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/EnumNames.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// A plain array of pairs lets the tables below be constants built at compile time; with a handful
// of rows, a linear search is enough.
template <typename T, std::size_t N>
using Table = std::array<std::pair<std::string_view, T>, N>;

// The value a table gives the text, else the fallback.
template <typename T, std::size_t N>
T lookUp(const Table<T, N>& table, std::string_view text, T fallback) {
  // The match is exact and case counts, so a caller that wants to accept any case must convert the
  // text first. If a name stood in two rows, the first would win.
  for (const auto& [name, value] : table) {
    if (name == text) return value;
  }
  return fallback;
}

using Operator = tessaro::IFField::ComparisonOperator;
// Equality and inequality have two spellings each: "=" and "==" give the same operator, as do "<>"
// and "!=". The stated size must match the rows, because a spare entry would have an empty name
// and match empty text.
constexpr Table<Operator, 8> kOperators{{
    {"=", Operator::equal},
    {"==", Operator::equal},
    {"<>", Operator::notEqual},
    {"!=", Operator::notEqual},
    {"<", Operator::lessThan},
    {">", Operator::greaterThan},
    {"<=", Operator::lessThanOrEqual},
    {">=", Operator::greaterThanOrEqual},
}};

// The document-information kinds the page tool offers (not every kind the
// library knows: FILESIZE and the like fall back to PAGE).
using InfoType = tessaro::DocumentInfoFieldType;
// The names are in upper case because insertPageField converts the type to upper case before the
// search; a row in lower case would not be found.
constexpr Table<InfoType, 8> kInfoTypes{{
    {"PAGE", InfoType::page},
    {"NUMPAGES", InfoType::numPages},
    {"SECTIONPAGES", InfoType::sectionPages},
    {"NUMWORDS", InfoType::numWords},
    {"NUMCHARS", InfoType::numChars},
    {"FILENAME", InfoType::fileName},
    {"AUTHOR", InfoType::author},
    {"TITLE", InfoType::title},
}};

using SequenceFormat = tessaro::SequenceField::SequenceFormat;
// Searched directly rather than through lookUp, since a name missing here is an error and has no
// fallback.
constexpr Table<SequenceFormat, 3> kSequenceFormats{{
    {"arabic", SequenceFormat::arabic},
    {"alphabetic", SequenceFormat::alphabetic},
    {"roman", SequenceFormat::roman},
}};

// A field and the reply around its paragraph number.
struct FieldRequest {
  // Owned by the request, which insertField keeps alive until the edit has returned.
  tessaro::AnyFieldCode field;
  std::string replyBefore;  // ends "at paragraph "
  std::string replyAfter{};
};

// The steps every field tool shares: the document, the paragraph, the
// tool's own keys (read by `build`, in its order), then the field appended
// to the paragraph (the count of paragraphs asks for a new one).
template <typename Build>
std::string insertField(ToolContext& ctx, Build&& build) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  // Runs before ctx.edit is called, so a missing or refused key throws without an edit being
  // started.
  const FieldRequest request = build();
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertFieldCode(document, request.field, paragraphIndex);
    return request.replyBefore + std::to_string(paragraphIndex) + request.replyAfter;
  });
}

std::string insertIfField(ToolContext& ctx) {
  return insertField(ctx, [&] {
    tessaro::IFField field;
    // The keys are read one statement at a time, which fixes the order: when several are missing,
    // the first in this sequence is the one reported.
    field.leftOperand = ctx.args.requireString("left_operand");
    const std::string op = ctx.args.requireString("operator");
    // Text that is not in the table is taken as equality. The given spelling is kept in op for the
    // reply.
    field.comparisonOperator = lookUp(kOperators, op, Operator::equal);
    field.rightOperand = ctx.args.requireString("right_operand");
    field.trueText = ctx.args.requireString("true_text");
    field.falseText = ctx.args.requireString("false_text");
    // The reply shows the operator as given, not as written.
    std::string after = ": IF " + field.leftOperand + " " + op + " " + field.rightOperand;
    // The move comes after the reply text is complete, since that text is built from the field's
    // operands.
    return FieldRequest{std::move(field), "Inserted IF field at paragraph ", std::move(after)};
  });
}

std::string insertCalculationField(ToolContext& ctx) {
  return insertField(ctx, [&] {
    tessaro::CalculationField field;
    field.expression = ctx.args.requireString("expression");
    field.numberFormat = ctx.args.string("format");
    // Built ahead of the return because braces evaluate left to right: the field is moved first
    // there, and its expression could no longer be relied on for the reply.
    std::string before = "Inserted calculation field '" + field.expression + "' at paragraph ";
    return FieldRequest{std::move(field), std::move(before)};
  });
}

std::string insertDateField(ToolContext& ctx) {
  return insertField(ctx, [&] {
    const std::string format = ctx.args.string("format").value_or("yyyy-MM-dd");
    const std::string type = ctx.args.string("type").value_or("DATE");
    tessaro::DateTimeField field;
    // Only the lookup uses upper case: "date" is searched as "DATE" while the reply repeats
    // "date". A type the enumeration does not know becomes a date field.
    field.type = tessaro::fromRawValue<tessaro::DateTimeFieldType>(tessaro::text::toUpper(type))
                     .value_or(tessaro::DateTimeFieldType::date);
    field.dateFormat = format;
    return FieldRequest{std::move(field), "Inserted " + type + " field with format '" + format + "' at paragraph "};
  });
}

std::string insertPageField(ToolContext& ctx) {
  return insertField(ctx, [&] {
    const std::string type = ctx.args.string("type").value_or("PAGE");
    tessaro::DocumentInfoField field;
    // The type may come in any case: "numpages" is looked up as "NUMPAGES" and gives the page
    // count field. An absent type has already become "PAGE".
    field.type = lookUp(kInfoTypes, tessaro::text::toUpper(type), InfoType::page);
    return FieldRequest{std::move(field), "Inserted " + type + " field at paragraph "};
  });
}

std::string insertMergeField(ToolContext& ctx) {
  return insertField(ctx, [&] {
    tessaro::MergeField field;
    field.fieldName = ctx.args.requireString("field_name");
    field.textBefore = ctx.args.string("text_before");
    field.textAfter = ctx.args.string("text_after");
    // Derived from the field name, so it has to follow the line that reads the name.
    field.cachedResult = tessaro::mergeFieldPlaceholder(field.fieldName);
    std::string before = "Inserted MERGEFIELD '" + field.fieldName + "' at paragraph ";
    return FieldRequest{std::move(field), std::move(before)};
  });
}

std::string insertSequenceField(ToolContext& ctx) {
  return insertField(ctx, [&] {
    tessaro::SequenceField field;
    field.identifier = ctx.args.requireString("identifier");
    field.resetLevel = ctx.args.integer("reset_on_heading");
    // The catalogue offers a number format; one it does not list is refused
    // rather than quietly numbered in Arabic digits.
    if (const auto format = ctx.args.string("format")) {
      // The comparison is exact, so "Roman" is refused while "roman" is accepted. With no format
      // key this block is skipped and the field keeps its default format.
      const auto* known = std::find_if(kSequenceFormats.begin(), kSequenceFormats.end(),
                                       [&](const auto& entry) { return entry.first == *format; });
      if (known == kSequenceFormats.end()) {
        throw tessaro::WordError::invalidParameter("format", "'" + *format + "' is not arabic, alphabetic or roman");
      }
      field.format = known->second;
    }
    std::string before = "Inserted SEQ '" + field.identifier + "' field at paragraph ";
    return FieldRequest{std::move(field), std::move(before)};
  });
}

std::string insertTOC(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  // Index and title stay optional all the way to the library call, which decides what an absent
  // one means.
  const auto index = ctx.args.integer("index");
  const auto title = ctx.args.string("title");
  const ToolArguments::HeadingRange range = ctx.args.headingRange();
  // Each bound has its own default, so giving only a maximum of 2 yields levels 1-2.
  const std::int64_t minLevel = range.min.value_or(1);
  const std::int64_t maxLevel = range.max.value_or(3);
  const bool includePageNumbers = ctx.args.boolean("include_page_numbers").value_or(true);
  const bool useHyperlinks = ctx.args.boolean("use_hyperlinks").value_or(true);
  // Compared after the defaults are filled in, so one bound alone can fail: a minimum of 4 without
  // a maximum meets the default 3 and is refused.
  if (minLevel > maxLevel) {
    throw ToolFailure("Error: insert_toc: min_level " + std::to_string(minLevel) + " is above max_level " +
                      std::to_string(maxLevel));
  }
  const tessaro::HeadingLevels levels{minLevel, maxLevel};
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertTableOfContents(document, index, title, levels, includePageNumbers, useHyperlinks);
    return "Inserted table of contents (heading levels " + std::to_string(minLevel) + "-" +
           std::to_string(maxLevel) + ")";
  });
}

// The form tools' shared keys: the document, the paragraph, the name.
struct FormTarget {
  std::string docId;
  std::int64_t paragraphIndex;
  std::string name;
};

// The session is looked up before the paragraph and the name are read, so an unknown document is
// reported first. The result owns its strings, and callers keep it in a local that their edit
// lambda refers to.
FormTarget readFormTarget(ToolContext& ctx) {
  std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  return {std::move(docId), paragraphIndex, ctx.args.requireString("name")};
}

std::string insertTextField(ToolContext& ctx) {
  const FormTarget target = readFormTarget(ctx);
  const auto defaultValue = ctx.args.string("default_value");
  // Both settings stay optional, so the library can tell a length or default that was not given
  // from one that was.
  const auto maxLength = ctx.args.integer("max_length");
  return ctx.edit(target.docId, [&](WordDocument& document) {
    tessaro::insertTextField(document, target.paragraphIndex, target.name, defaultValue, maxLength);
    return "Inserted text field '" + target.name + "' at paragraph " + std::to_string(target.paragraphIndex);
  });
}

std::string insertCheckbox(ToolContext& ctx) {
  const FormTarget target = readFormTarget(ctx);
  // A value that is not a boolean counts as absent, which leaves the box unchecked.
  const bool checked = ctx.args.boolean("is_checked").value_or(false);
  return ctx.edit(target.docId, [&](WordDocument& document) {
    tessaro::insertCheckbox(document, target.paragraphIndex, target.name, checked);
    return "Inserted checkbox '" + target.name + "' (checked: " + (checked ? "true" : "false") + ") at paragraph " +
           std::to_string(target.paragraphIndex);
  });
}

std::string insertDropdown(ToolContext& ctx) {
  const FormTarget target = readFormTarget(ctx);
  // The presence test must come first, as it guards the subscript on constant JSON, which needs an
  // existing key. Absent and null are both reported as a missing key; a wrong kind gets the more
  // specific reply further down.
  if (!ctx.args.has("options") || ctx.args.json()["options"].is_null()) {
    throw tessaro::WordError::missingParameter("options");
  }
  std::vector<std::string> options;
  if (const Json* list = ctx.args.array("options")) {
    for (const Json& item : *list) {
      // Items that are not strings are skipped, which shifts the positions: from "a", 3, "b" the
      // list keeps two options, and "b" sits at index 1 of what is passed on with selected_index.
      if (item.is_string()) options.push_back(item.get<std::string>());
    }
  }
  // Reached with an empty list when the value is no array, when the array is empty, or when it
  // holds no strings.
  if (options.empty()) throw tessaro::WordError::missingParameter("options (array of strings)");
  const std::int64_t selected = ctx.args.integer("selected_index").value_or(0);
  return ctx.edit(target.docId, [&](WordDocument& document) {
    // Taken before the options are moved into the call, after which their size can no longer be
    // relied on. The move also means this lambda can supply the options only once.
    const std::size_t count = options.size();
    tessaro::insertDropdown(document, target.paragraphIndex, target.name, std::move(options), selected);
    return "Inserted dropdown '" + target.name + "' with " + std::to_string(count) + " options at paragraph " +
           std::to_string(target.paragraphIndex);
  });
}

std::string updateAllFields(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const bool isolate = ctx.args.boolean("isolate_per_container").value_or(false);
  // The return type is spelled out because the first return is a string literal and the others are
  // std::string; deduction would not accept the mix.
  return ctx.edit(docId, [&](WordDocument& document) -> std::string {
    const std::map<std::string, std::int64_t> counters = tessaro::updateAllFields(document, isolate);
    // An empty map gets a reply of its own, so the totals below are built from at least one
    // counter.
    if (counters.empty()) return "update_all_fields completed: no SEQ fields found.";
    std::int64_t total = 0;
    // Added with an overflow check, since the counts are signed 64-bit values. Counters of Figure
    // 3 and Table 2 give a total of 5.
    for (const auto& [identifier, count] : counters) total = tessaro::addOrThrow(total, count, "SEQ field total");
    std::string reply = "update_all_fields completed";
    if (isolate) reply += " (isolation mode \u2014 per-container counters)";
    reply += ". Updated " + std::to_string(total) + " SEQ field(s) in body:\n";
    // The map is ordered by key, so identifiers are listed in the same sorted order on each run,
    // whatever their order in the document.
    for (const auto& [identifier, count] : counters) reply += "  " + identifier + ": " + std::to_string(count) + "\n";
    if (isolate) {
      reply +=
          "Note: header/footer/footnote/endnote container families have independent counters; inspect their SEQ "
          "runs' rawXML for cached values.\n";
    }
    return reply;
  });
}

}  // namespace

// The first six handlers go through insertField and the three form tools through readFormTarget.
// The table of contents and the renumbering read the document key and look up the session
// themselves, so a change to those shared steps has to be repeated there.
void registerFieldTools(ToolRegistry& tools) {
  tools.add("insert_if_field", insertIfField);
  tools.add("insert_calculation_field", insertCalculationField);
  tools.add("insert_date_field", insertDateField);
  tools.add("insert_page_field", insertPageField);
  tools.add("insert_merge_field", insertMergeField);
  tools.add("insert_sequence_field", insertSequenceField);
  tools.add("insert_toc", insertTOC);
  tools.add("insert_text_field", insertTextField);
  tools.add("insert_checkbox", insertCheckbox);
  tools.add("insert_dropdown", insertDropdown);
  tools.add("update_all_fields", updateAllFields);
}

}  // namespace velnor::server
