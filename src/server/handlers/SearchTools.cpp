// Search tools: where a literal text occurs in a document's body, for one
// query or a list of them, in Session Mode or Direct Mode.
#include <charconv>
#include <exception>
#include <algorithm>
#include <iterator>
#include <limits>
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

// search_text's reply for the hits of a query, listing at most `listed` of
// them; the rest are counted on a closing line that names the limit.
std::string searchReply(const std::string& query, const std::vector<tessaro::TextSearchHit>& hits,
                        std::size_t listed = std::numeric_limits<std::size_t>::max(), std::string_view limit = {}) {
  if (hits.empty()) return "No matches found for '" + query + "'";
  std::string reply = "Found " + std::to_string(hits.size()) + " match(es) for '" + query + "':\n";
  const std::size_t shown = std::min(listed, hits.size());
  std::size_t size = reply.size();
  for (std::size_t i = 0; i < shown; ++i) size += hitLineSize(hits[i]);
  reply.reserve(size);
  for (std::size_t i = 0; i < shown; ++i) appendHitLine(reply, hits[i]);
  if (shown < hits.size()) {
    reply += "... and " + std::to_string(hits.size() - shown) + " more match(es) (" + std::string(limit) + ")\n";
  }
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

// A batch answers at most this many queries, and lists at most this many
// matches in all (each query's count stays whole), so that its reply stays
// a size a client can read.
constexpr std::size_t kBatchQueryLimit = 1000;
constexpr std::size_t kBatchListedMatchLimit = 10000;

// One query of a batch is answered as search_text answers it, with the
// call's arguments but this query and its own case rule. The document (a
// file named by source_path read once, or a session's) is walked once for
// all of them.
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
  const std::size_t answered = std::min(queries->size(), kBatchQueryLimit);
  std::vector<Item> items;
  items.reserve(answered);
  for (std::size_t i = 0; i < answered; ++i) {
    const Json& element = (*queries)[i];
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
  try {
    const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
    std::vector<tessaro::TextSearchQuery> asked;
    for (const Item& item : items) {
      if (!item.failure) asked.push_back({item.query, item.caseSensitive});
    }
    auto hits = tessaro::searchTexts(*document, asked);
    const std::string limit = "limited to " + std::to_string(kBatchListedMatchLimit) + " matches listed per batch";
    std::size_t listable = kBatchListedMatchLimit;
    for (std::size_t i = 0, n = 0; i < items.size(); ++i) {
      if (items[i].failure) continue;
      const std::vector<tessaro::TextSearchHit>& own = hits[n++];
      found[i] = searchReply(items[i].query, own, listable, limit);
      listable -= std::min(listable, own.size());
    }
  } catch (const std::exception& error) {
    for (std::size_t i = 0; i < items.size(); ++i) errors[i] = debugForm(error);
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
  if (answered < queries->size()) {
    reply += "\n... and " + std::to_string(queries->size() - answered) + " more queries not searched (limited to " +
             std::to_string(kBatchQueryLimit) + " queries per batch)\n";
  }
  return reply;
}

}  // namespace

void registerSearchTools(ToolRegistry& tools) {
  tools.add("search_text", searchText);
  tools.add("search_text_batch", searchTextBatch);
}

}  // namespace velnor::server
