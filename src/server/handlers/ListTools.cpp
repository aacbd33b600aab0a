// List tools: inserting bullet and numbered lists, list levels, numbering
// definitions and instances, and which paragraphs belong to them.
#include <algorithm>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ListOperations.h"
#include "tessaro/text/Numbers.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;
using tessaro::WordError;

// Shared by refuse and getNumberingDefinition, so an unknown numId reads the same from either. For
// 7 it gives { "error": "not_found", "num_id": 7 }.
std::string numIdNotFoundReply(std::int64_t numId) {
  return "{ \"error\": \"not_found\", \"num_id\": " + std::to_string(numId) + " }";
}

// The JSON refusal a numbering operation's error stands for, naming the
// values the client sent; other errors go on as they are.
[[noreturn]] void refuse(const WordError& error, std::int64_t paragraphIndex, std::int64_t id) {
  // Each branch throws, which [[noreturn]] promises and refusingEdit relies on. The meaning of id
  // depends on the caller: a numId for most tools, an abstractNumId for startNewList.
  switch (error.errorCase()) {
    case WordError::Case::invalidIndex:
      throw ToolFailure("{ \"error\": \"out_of_bounds\", \"paragraph_index\": " + std::to_string(paragraphIndex) +
                        " }");
    case WordError::Case::numIdNotFound:
      throw ToolFailure(numIdNotFoundReply(id));
    case WordError::Case::abstractNumIdNotFound:
      throw ToolFailure("{ \"error\": \"not_found\", \"abstract_num_id\": " + std::to_string(id) + " }");
    default:
      // Reached for the remaining error cases, which keep their own message and are not turned
      // into JSON.
      throw error;
  }
}

// An edit whose operation's refusals are answered as JSON naming the
// paragraph index and the list id the client sent.
template <typename Operation>
std::string refusingEdit(ToolContext& ctx, const std::string& docId, std::int64_t paragraphIndex, std::int64_t id,
                         Operation&& operation) {
  // The try block sits inside the callback, so the translated error is what leaves it and reaches
  // ctx.edit. The operation has to return something convertible to std::string; the catch branch
  // needs no return because refuse does not come back.
  return ctx.edit(docId, [&](WordDocument& document) -> std::string {
    try {
      return operation(document);
    } catch (const WordError& error) {
      refuse(error, paragraphIndex, id);
    }
  });
}

// --- Inserting lists ---

template <bool Bullets>
std::string insertList(ToolContext& ctx) {
  // Bullets is fixed at compile time and selects both the operation and the wording; the reading
  // and checking of arguments is common to both tools.
  const std::string docId = ctx.args.requireString("doc_id");
  const Json* itemArray = ctx.args.array("items");
  // A null pointer means there is no array to read, which is reported differently from an array
  // without usable entries.
  if (itemArray == nullptr) throw WordError::missingParameter("items");
  ctx.session(docId);
  std::vector<std::string> items;
  for (const Json& item : *itemArray) {
    // Entries that are not strings are dropped without an error: ["a", 5, "b"] inserts two items.
    if (item.is_string()) items.push_back(item.get<std::string>());
  }
  // Checked after the filtering, so [5] is refused just like [].
  if (items.empty()) throw WordError::invalidParameter("items", "Must contain at least one item");
  const auto index = ctx.args.integer("index");
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t numId = Bullets ? tessaro::insertBulletList(document, items, index)
                                       : tessaro::insertNumberedList(document, items, index);
    // Counts the items kept, which can be fewer than the client sent.
    return std::string(Bullets ? "Inserted bullet list with " : "Inserted numbered list with ") +
           std::to_string(items.size()) + " items (numId: " + std::to_string(numId) + ")";
  });
}

std::string setListLevel(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  const std::int64_t level = ctx.args.requireInt("level");
  // Uses ctx.edit directly, so errors from the operation are not reworded as JSON the way
  // refusingEdit does it.
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setListLevel(document, paragraphIndex, level);
    return "Set list level to " + std::to_string(level) + " for paragraph " + std::to_string(paragraphIndex);
  });
}

// --- Numbering definitions ---

void appendInstance(std::string& out, const tessaro::Numbering& numbering, const tessaro::Num& num) {
  // An instance carries only ids and overrides; its levels belong to the abstract definition with
  // the same abstractNumId, which is looked up below and merged into one object.
  out += "{ \"num_id\": " + std::to_string(num.numId) + ", \"abstract_num_id\": " + std::to_string(num.abstractNumId) +
         ", \"levels\": [";
  const auto& definitions = numbering.abstractNums;
  const auto definition = std::find_if(definitions.begin(), definitions.end(),
                                       [&](const auto& d) { return d->abstractNumId == num.abstractNumId; });
  // An instance whose definition cannot be found is still listed, with "levels": [].
  if (definition != definitions.end()) {
    bool first = true;
    for (const auto& level : (*definition)->levels) {
      if (!first) out += ", ";
      first = false;
      // Both texts can hold quotes or backslashes that would break the JSON, so they are escaped;
      // the numbers need no escaping.
      out += "{ \"ilvl\": " + std::to_string(level->ilvl) + ", \"num_format\": \"" + jsonEscape(level->numFmtText()) +
             "\", \"lvl_text\": \"" + jsonEscape(level->lvlText) + "\", \"start\": " + std::to_string(level->start) +
             " }";
    }
  }
  out += "], \"lvl_overrides\": [";
  // A flag is used in place of an index because entries may be skipped: if the first override has
  // no start, an index test would put a comma in front of the second.
  bool first = true;
  for (const auto& override : num.lvlOverrides) {
    // A level replaced without a new start has no start to show.
    if (!override.startOverride) continue;
    if (!first) out += ", ";
    first = false;
    out += "{ \"ilvl\": " + std::to_string(override.ilvl) +
           ", \"start_override\": " + std::to_string(*override.startOverride) + " }";
  }
  out += "] }";
}

// The instances (all, or those with the numId) as one JSON line.
std::string numberingJSON(const tessaro::Numbering& numbering, std::optional<std::int64_t> scope) {
  // Without a scope every instance is written. If nothing matches the result is "[]", so a caller
  // that wants an error for an unknown id must check beforehand.
  std::string out = "[";
  bool first = true;
  for (const auto& num : numbering.nums) {
    if (scope && num->numId != *scope) continue;
    // Again a flag, as the scope can skip leading instances.
    if (!first) out += ", ";
    first = false;
    appendInstance(out, numbering, *num);
  }
  out += ']';
  return out;
}

std::string listNumberingDefinitions(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  // std::nullopt asks for all instances.
  return numberingJSON(document->numbering, std::nullopt);
}

std::string getNumberingDefinition(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::docIdFirst);
  const std::int64_t numId = ctx.args.requireInt("num_id");
  const auto& nums = document->numbering.nums;
  // Done before formatting, because numberingJSON would answer an unknown id with an empty array
  // and not with an error.
  if (std::none_of(nums.begin(), nums.end(), [&](const auto& num) { return num->numId == numId; })) {
    throw ToolFailure(numIdNotFoundReply(numId));
  }
  // The reply is an array even for a single id, in the same shape as list_numbering_definitions.
  return numberingJSON(document->numbering, numId);
}

// The levels described by the client; malformed descriptions, and one whose
// indent would not fit an integer, are left out.
std::vector<tessaro::Level> levelsFrom(const Json& descriptions) {
  std::vector<tessaro::Level> levels;
  for (const Json& description : descriptions) {
    if (!description.is_object()) continue;
    // Wraps the single description so its fields are read with the same accessors as tool
    // arguments.
    const ToolArguments fields(description);
    const auto ilvl = fields.integer("ilvl");
    const auto format = fields.string("num_format");
    // Not const, so that the text can be moved into the level below.
    auto text = fields.string("lvl_text");
    // Tests presence, so ilvl 0 counts as given. These three fields are needed; start is optional.
    if (!ilvl || !format || !text) continue;
    // Adding 1 to the largest 64-bit integer would overflow, which is undefined for signed values;
    // the checked form yields no value instead.
    const auto next = tessaro::checkedAdd(*ilvl, 1);
    // The indent grows by 720 per level, starting with one step: ilvl 0 gives 720, 1 gives 1440, 2
    // gives 2160. An overflow in either step leaves indent empty and the level is skipped.
    const auto indent = next ? tessaro::checkedMultiply(*next, 720) : std::nullopt;
    if (!indent) continue;
    // An unknown format does not drop the level; it falls back to decimal.
    const auto numFmt = tessaro::fromRawValue<tessaro::NumberFormat>(*format).value_or(tessaro::NumberFormat::decimal);
    levels.emplace_back(*ilvl, fields.integer("start").value_or(1), numFmt, std::move(*text), *indent);
  }
  return levels;
}

std::string createNumberingDefinition(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const Json* descriptions = ctx.args.array("levels");
  if (descriptions == nullptr) throw WordError::missingParameter("levels");
  auto levels = levelsFrom(*descriptions);
  // Taken before the edit, because levels is moved away there and its size could no longer be
  // relied on for the error reply. It counts the levels kept: three sent with one lacking lvl_text
  // give 2.
  const std::size_t count = levels.size();
  return ctx.edit(docId, [&](WordDocument& document) {
    std::int64_t numId = 0;
    // Handled here and not through refusingEdit, which would word invalidIndex as a paragraph out
    // of bounds. Here that case speaks about the levels.
    try {
      numId = tessaro::createNumberingDefinition(document, std::move(levels));
    } catch (const WordError& error) {
      // A bare throw passes the caught exception on unchanged.
      if (error.errorCase() != WordError::Case::invalidIndex) throw;
      throw ToolFailure("{ \"error\": \"invalid_levels\", \"count\": " + std::to_string(count) + " }");
    }
    return "{ \"num_id\": " + std::to_string(numId) + " }";
  });
}

std::string overrideNumberingLevel(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t numId = ctx.args.requireInt("num_id");
  const std::int64_t ilvl = ctx.args.requireInt("ilvl");
  const std::int64_t start = ctx.args.requireInt("start_value");
  // This tool takes no paragraph, so 0 merely fills that parameter; numId is the id a not_found
  // reply names.
  return refusingEdit(ctx, docId, 0, numId, [&](WordDocument& document) {
    tessaro::overrideNumberingLevel(document, numId, ilvl, start);
    return "Override numId=" + std::to_string(numId) + " ilvl=" + std::to_string(ilvl) +
           " start=" + std::to_string(start);
  });
}

// --- Assigning paragraphs ---

std::string assignNumberingToParagraph(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  const std::int64_t numId = ctx.args.requireInt("num_id");
  const std::int64_t level = ctx.args.requireInt("level");
  // paragraphIndex and numId are passed twice on purpose: to refusingEdit for the wording of a
  // refusal, and through the capture to the operation itself.
  return refusingEdit(ctx, docId, paragraphIndex, numId, [&](WordDocument& document) {
    tessaro::assignNumberingToParagraph(document, paragraphIndex, numId, level);
    return "Assigned numId=" + std::to_string(numId) + " level=" + std::to_string(level) + " to paragraph " +
           std::to_string(paragraphIndex);
  });
}

std::string continueList(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  // The argument has its own name, but a refusal reports the value under "num_id", since refuse
  // knows only that key.
  const std::int64_t numId = ctx.args.requireInt("previous_list_num_id");
  return refusingEdit(ctx, docId, paragraphIndex, numId, [&](WordDocument& document) {
    tessaro::continueList(document, paragraphIndex, numId);
    return "Continued list num_id=" + std::to_string(numId) + " at paragraph " + std::to_string(paragraphIndex);
  });
}

std::string startNewList(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  const std::int64_t abstractNumId = ctx.args.requireInt("abstract_num_id");
  // The id given here is the abstract one, so an abstractNumIdNotFound refusal names the value the
  // client sent.
  return refusingEdit(ctx, docId, paragraphIndex, abstractNumId, [&](WordDocument& document) {
    // The numId of the new list comes from the operation and is returned as JSON, ready for later
    // calls such as continue_list.
    const std::int64_t numId = tessaro::startNewList(document, paragraphIndex, abstractNumId, 0);
    return "{ \"num_id\": " + std::to_string(numId) + " }";
  });
}

std::string gcOrphanNumbering(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    // The operation returns the ids it removed. They are written as a JSON array, for example [4,
    // 7], or [] when nothing was removed.
    const auto removed = tessaro::gcOrphanNumbering(document);
    std::string reply = "[";
    for (std::size_t i = 0; i < removed.size(); ++i) {
      // The index is enough for the comma here, as no entry is skipped.
      if (i > 0) reply += ", ";
      reply += std::to_string(removed[i]);
    }
    reply += ']';
    return reply;
  });
}

}  // namespace

void registerListTools(ToolRegistry& tools) {
  // Naming the two instantiations here creates both handlers from the one template.
  tools.add("insert_bullet_list", insertList<true>);
  tools.add("insert_numbered_list", insertList<false>);
  tools.add("set_list_level", setListLevel);
  tools.add("list_numbering_definitions", listNumberingDefinitions);
  tools.add("get_numbering_definition", getNumberingDefinition);
  tools.add("create_numbering_definition", createNumberingDefinition);
  tools.add("override_numbering_level", overrideNumberingLevel);
  tools.add("assign_numbering_to_paragraph", assignNumberingToParagraph);
  tools.add("continue_list", continueList);
  tools.add("start_new_list", startNewList);
  tools.add("gc_orphan_numbering", gcOrphanNumbering);
}

}  // namespace velnor::server
