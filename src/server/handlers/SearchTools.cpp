// Search tools: where a literal text occurs in a document's body, for one
// query or a list of them, in Session Mode or Direct Mode.
#include <charconv>
#include <exception>
#include <iterator>
#include <string_view>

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

std::string searchText(ToolContext& ctx) {
  const std::string query = ctx.args.requireString("query");
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const bool caseSensitive = ctx.args.boolean("case_sensitive").value_or(false);
  const auto hits = tessaro::searchText(*document, query, caseSensitive);
  if (hits.empty()) return "No matches found for '" + query + "'";
  std::string reply = "Found " + std::to_string(hits.size()) + " match(es) for '" + query + "':\n";
  std::size_t size = reply.size();
  for (const auto& hit : hits) size += hitLineSize(hit);
  reply.reserve(size);
  for (const auto& hit : hits) appendHitLine(reply, hit);
  return reply;
}

// One query of a batch is answered by search_text itself, with the call's
// arguments but this query and its own case rule.
std::string searchTextBatch(ToolContext& ctx) {
  const Json* queries = ctx.args.array("queries");
  if (queries == nullptr) throw tessaro::WordError::missingParameter("queries (array)");
  if (queries->empty()) return "(no queries)";
  std::string reply;
  for (std::size_t i = 0; i < queries->size(); ++i) {
    const Json& element = (*queries)[i];
    const std::string head = "\n=== [" + std::to_string(i) + "] ";
    std::string query;
    bool caseSensitive = false;
    if (element.is_string()) {
      query = element.get<std::string>();
    } else if (element.is_object()) {
      const ToolArguments item(element);
      auto text = item.string("query");
      if (!text) {
        reply += head + "FAIL: missing 'query' field ===\n";
        continue;
      }
      query = std::move(*text);
      caseSensitive = item.boolean("case_sensitive").value_or(false);
    } else {
      reply += head + "FAIL: query must be string or object ===\n";
      continue;
    }
    Json arguments = ctx.args.json();
    arguments.erase("queries");
    arguments["query"] = query;
    arguments["case_sensitive"] = caseSensitive;
    ToolContext one("search_text", arguments, ctx.sessions, ctx.debugLog);
    try {
      const std::string found = searchText(one);
      reply += head;
      reply += "query='";
      reply += query;
      reply += "' ===\n";
      reply += found;
      reply += '\n';
    } catch (const tessaro::WordError& error) {
      reply += head + "query='" + query + "' ERROR: " + error.debugDescription() + " ===\n";
    } catch (const std::exception& error) {
      reply += head + "query='" + query + "' ERROR: " + error.what() + " ===\n";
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
