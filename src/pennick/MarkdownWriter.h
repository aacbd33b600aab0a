#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridlow/StreamingOutput.h"
#include "pennick/Escaping.h"

namespace pennick {

enum class TableAlignment { none, left, center, right };

// The separator cell of a column: "---", ":--", ":-:" or "--:".
std::string_view separatorCell(TableAlignment alignment) noexcept;

// The lines of a text split at every line feed, empty pieces kept.
std::vector<std::string_view> splitLines(std::string_view text);

// "| " + cells joined by " | " + " |".
std::string tableLine(const std::vector<std::string>& cells);
// The same of cells escaped for a table cell as they are appended, no line
// feed after it.
void appendTableLine(std::string& line, std::span<const std::string_view> cells);

// "[id]: url" with the URL's spaces and parentheses encoded, and a quoted
// title when one is given.
std::string linkReferenceLine(std::string_view id, std::string_view url, std::optional<std::string_view> title);

// Number of user-perceived characters (setext underlines).
std::int64_t displayLength(std::string_view text);

// Writes Markdown blocks one after another into the sink it owns, with
// exactly one empty line between blocks and none between the items of a
// list. Every operation passes the sink's errors on; lines written stay.
template <typename Sink>
class MarkdownWriter {
 public:
  MarkdownWriter() = default;
  explicit MarkdownWriter(Sink output) : output_(std::move(output)) {}

  const Sink& getOutput() const noexcept { return output_; }
  Sink& getOutput() noexcept { return output_; }

  void heading(std::string_view text, std::int64_t level) {
    separate();
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(level, 1, 6));
    output_.writeLine(std::string(n, '#') + " " + std::string(text));
    needsBlankLine_ = true;
  }

  void setextHeading(std::string_view text, std::int64_t level) {
    if (level != 1 && level != 2) {
      heading(text, level);
      return;
    }
    separate();
    output_.writeLine(text);
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(displayLength(text), 3));
    output_.writeLine(std::string(count, level == 1 ? '=' : '-'));
    needsBlankLine_ = true;
  }

  void paragraph(std::string_view text) { block(escape(text, EscapeContext::paragraph)); }

  void table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
             const std::optional<std::vector<TableAlignment>>& alignment = std::nullopt) {
    tableHead(headers, alignment);
    std::vector<std::string_view> cells(headers.size());
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = i < row.size() ? std::string_view(row[i]) : std::string_view();
      tableRow(cells);
    }
  }

  // A table row by row, for one of many rows: its header and separator
  // lines, then each row as tableRow gives it (as many cells as headers).
  void tableHead(const std::vector<std::string>& headers,
                 const std::optional<std::vector<TableAlignment>>& alignment = std::nullopt) {
    separate();
    const std::size_t columns = headers.size();
    std::vector<std::string> cells;
    cells.reserve(columns);
    for (const auto& header : headers) cells.push_back(escape(header, EscapeContext::tableCell));
    output_.writeLine(tableLine(cells));
    std::string separator = "|";
    for (std::size_t i = 0; i < columns; ++i) {
      if (i > 0) separator += '|';
      separator += alignment && i < alignment->size() ? separatorCell((*alignment)[i]) : separatorCell({});
    }
    separator += '|';
    output_.writeLine(separator);
    needsBlankLine_ = true;
  }
  void tableRow(std::span<const std::string_view> cells) {
    row_.clear();
    appendTableLine(row_, cells);
    output_.writeLine(row_);
  }

  void bulletItem(std::string_view text, std::int64_t level) { listItem("- ", text, level); }
  void numberedItem(std::string_view text, std::int64_t level, std::int64_t number) {
    listItem(std::to_string(number) + ". ", text, level);
  }
  void taskItem(std::string_view text, bool checked, std::int64_t level) {
    listItem(checked ? "- [x] " : "- [ ] ", text, level);
  }
  void endList() {
    listDepth_ = 0;
    needsBlankLine_ = true;
  }

  void codeBlock(std::string_view code, std::optional<std::string_view> language = std::nullopt) {
    separate();
    output_.writeLine("```" + std::string(language.value_or("")));
    output_.writeLine(code);
    output_.writeLine("```");
    needsBlankLine_ = true;
  }

  void indentedCodeBlock(std::string_view text) { prefixedLines("    ", text); }
  void blockquote(std::string_view text) { prefixedLines("> ", text); }
  void horizontalRule() { block("---"); }
  void footnote(std::string_view id, std::string_view text) {
    block("[^" + std::string(id) + "]: " + std::string(text));
  }
  void linkReference(std::string_view id, std::string_view url, std::optional<std::string_view> title = std::nullopt) {
    block(linkReferenceLine(id, url, title));
  }
  void raw(std::string_view text) { block(text); }
  void flush() { output_.flush(); }

 private:
  void separate() {
    if (!needsBlankLine_) return;
    output_.writeBlankLine();
    needsBlankLine_ = false;
  }

  void block(std::string_view line) {
    separate();
    output_.writeLine(line);
    needsBlankLine_ = true;
  }

  void prefixedLines(std::string_view prefix, std::string_view text) {
    separate();
    for (std::string_view piece : splitLines(text)) output_.writeLine(std::string(prefix) + std::string(piece));
    needsBlankLine_ = true;
  }

  // Only the first item of a top-level list is separated from what came
  // before; later and nested items follow their previous line directly.
  void listItem(std::string_view marker, std::string_view text, std::int64_t level) {
    const auto depth = static_cast<std::size_t>(std::max<std::int64_t>(level, 0));
    if (depth == 0 && listDepth_ == 0) separate();
    std::string line(2 * depth, ' ');
    line += marker;
    line += escape(text, EscapeContext::paragraph);
    output_.writeLine(line);
    listDepth_ = static_cast<std::int64_t>(depth) + 1;
    needsBlankLine_ = false;
  }

  Sink output_{};
  std::string row_;  // the table row being built, its room kept from row to row
  bool needsBlankLine_ = false;
  std::int64_t listDepth_ = 0;
};

}  // namespace pennick
