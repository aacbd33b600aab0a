// Search tools: where a literal text occurs in a document's body, for one
// query or a list of them, in Session Mode or Direct Mode.
#include <charconv>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/TextSearch.h"

namespace velnor::server {
namespace {

// The decimal digits of a number, appended without a temporary text.
void appendNumber(std::string& reply, std::int64_t number) {
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  reply.append(digits, written.ptr);
}

std::size_t digitCount(std::int64_t number) {
  char digits[24];
  return static_cast<std::size_t>(std::to_chars(std::begin(digits), std::end(digits), number).ptr - digits);
}

constexpr std::string_view kTable = "- Table ", kRow = ", row ", kColumn = ", col ", kParagraph = "- Paragraph ",
                           kPosition = ", position ", kOpen = ": \"", kClose = "\"\n";

// "- " + the place + ", position " + the start + ": " + the text quoted, one line.
void appendHitLine(std::string& reply, const tessaro::TextSearchHit& hit) {
  if (hit.cell) {
    reply += kTable;
    appendNumber(reply, hit.cell->table);
    reply += kRow;
    appendNumber(reply, hit.cell->row);
    reply += kColumn;
    appendNumber(reply, hit.cell->column);
  } else {
    reply += kParagraph;
    appendNumber(reply, hit.paragraph.value_or(0));
  }
  reply += kPosition;
  appendNumber(reply, hit.start);
  reply += kOpen;
  reply += hit.text;
  reply += kClose;
}

// The size of that line, so that a reply of many lines is made in one buffer.
std::size_t hitLineSize(const tessaro::TextSearchHit& hit) {
  std::size_t size = kPosition.size() + digitCount(hit.start) + kOpen.size() + hit.text.size() + kClose.size();
  if (hit.cell) {
    return size + kTable.size() + digitCount(hit.cell->table) + kRow.size() + digitCount(hit.cell->row) +
           kColumn.size() + digitCount(hit.cell->column);
  }
  return size + kParagraph.size() + digitCount(hit.paragraph.value_or(0));
}

// search_text's reply for the hits of a query.
std::string searchReply(const std::string& query, const std::vector<tessaro::TextSearchHit>& hits) {
  if (hits.empty()) return "No matches found for '" + query + "'";
  std::string reply = "Found " + std::to_string(hits.size()) + " match(es) for '" + query + "':\n";
  std::size_t size = reply.size();
  for (const auto& hit : hits) size += hitLineSize(hit);
  reply.reserve(size);
  for (const auto& hit : hits) appendHitLine(reply, hit);
  return reply;
}

std::string searchText(ToolContext& ctx) {
  const std::string query = ctx.args.requireString("query");
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const bool caseSensitive = ctx.args.boolean("case_sensitive").value_or(false);
  return searchReply(query, tessaro::searchText(*document, query, caseSensitive));
}

// An error of a search in its debugging form.
std::string debugForm(const std::exception& error) {
  if (const auto* word = dynamic_cast<const tessaro::WordError*>(&error)) return word->debugDescription();
  return error.what();
}

// One query of a batch is answered as search_text answers it, with the
// call's arguments but this query and its own case rule. A file named by
// source_path is read again for each query, as a search of its own would
// read it; a session's document, the same for every query, is walked once
// for all of them.
std::string searchTextBatch(ToolContext& ctx) {
  const Json* queries = ctx.args.array("queries");
  if (queries == nullptr) throw tessaro::WordError::missingParameter("queries (array)");
  if (queries->empty()) return "(no queries)";
  // Each element's query and case rule, or what its FAIL section says.
  struct Item {
    std::string query;
    bool caseSensitive = false;
    const char* failure = nullptr;
  };
  std::vector<Item> items;
  items.reserve(queries->size());
  for (const Json& element : *queries) {
    Item& item = items.emplace_back();
    if (element.is_string()) {
      item.query = element.get<std::string>();
    } else if (element.is_object()) {
      const ToolArguments fields(element);
      auto text = fields.string("query");
      if (!text) {
        item.failure = "missing 'query' field";
        continue;
      }
      item.query = std::move(*text);
      item.caseSensitive = fields.boolean("case_sensitive").value_or(false);
    } else {
      item.failure = "query must be string or object";
    }
  }

  // Each usable element's search_text reply, or its error in debugging form.
  std::vector<std::string> found(items.size());
  std::vector<std::optional<std::string>> errors(items.size());
  if (!ctx.args.string("source_path")) {
    try {
      const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
      std::vector<tessaro::TextSearchQuery> asked;
      for (const Item& item : items) {
        if (!item.failure) asked.push_back({item.query, item.caseSensitive});
      }
      auto hits = tessaro::searchTexts(*document, asked);
      for (std::size_t i = 0, n = 0; i < items.size(); ++i) {
        if (!items[i].failure) found[i] = searchReply(items[i].query, hits[n++]);
      }
    } catch (const std::exception& error) {
      for (std::size_t i = 0; i < items.size(); ++i) errors[i] = debugForm(error);
    }
  } else {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].failure) continue;
      Json arguments = ctx.args.json();
      arguments.erase("queries");
      arguments["query"] = items[i].query;
      arguments["case_sensitive"] = items[i].caseSensitive;
      ToolContext one("search_text", arguments, ctx.sessions, ctx.debugLog);
      try {
        found[i] = searchText(one);
      } catch (const std::exception& error) {
        errors[i] = debugForm(error);
      }
    }
  }

  std::string reply;
  for (std::size_t i = 0; i < items.size(); ++i) {
    reply += "\n=== [";
    reply += std::to_string(i);
    reply += "] ";
    if (items[i].failure) {
      reply += "FAIL: ";
      reply += items[i].failure;
      reply += " ===\n";
      continue;
    }
    reply += "query='";
    reply += items[i].query;
    if (errors[i]) {
      reply += "' ERROR: ";
      reply += *errors[i];
      reply += " ===\n";
    } else {
      reply += "' ===\n";
      reply += found[i];
      reply += '\n';
    }
  }
  return reply;
}

}  // namespace

void registerSearchTools(ToolRegistry& tools) {
  tools.add("search_text", searchText);
  tools.add("search_text_batch", searchTextBatch);
}

}  // namespace velnor::server
