// The Markdown writer's helpers and the builder.
#include <cassert>

#include "pennick/MarkdownBuilder.h"
#include "pennick/MarkdownWriter.h"
#include "tessaro/text/Text.h"

namespace pennick {

std::string_view separatorCell(TableAlignment alignment) noexcept {
  switch (alignment) {
    case TableAlignment::left: return ":--";
    case TableAlignment::center: return ":-:";
    case TableAlignment::right: return "--:";
    case TableAlignment::none: break;
  }
  return "---";
}

// The pieces are views into the given text, so that text must outlive them. The result is never
// empty: "" gives one empty piece, and "a\n" gives "a" and "".
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Cells are joined exactly as they come, so the caller escapes them first, as tableHead does.
std::string tableLine(const std::vector<std::string>& cells) {
  std::string line = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += " | ";
    line += cells[i];
  }
  line += " |";
  return line;
}

// Adds to whatever the line already holds. tableRow clears its buffer before the call and so
// reuses the buffer's room for row after row.
void appendTableLine(std::string& line, std::span<const std::string_view> cells) {
  line += "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += " | ";
    appendEscaped(line, cells[i], EscapeContext::tableCell);
  }
  line += " |";
}

std::string linkReferenceLine(std::string_view id, std::string_view url, std::optional<std::string_view> title) {
  std::string line = "[" + std::string(id) + "]: " + escape(url, EscapeContext::url);
  // An empty title counts as no title, so no bare pair of quotes is written.
  if (title && !title->empty()) {
    line += " \"";
    for (char c : *title) {
      // An unescaped quote would end the title early: a"b is written as "a\"b".
      if (c == '"') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

std::int64_t displayLength(std::string_view text) { return tessaro::text::characterCount(text); }

MarkdownBuilder MarkdownBuilder::heading(std::int64_t level, std::string_view text) const {
  // With asserts compiled out the writer still clamps the level, so 9 gives six signs.
  assert(level >= 1 && level <= 6);
  // The copy carries the writer's blank-line flag along with its text, which is how the new block
  // knows to set itself apart from the one before.
  MarkdownBuilder next = *this;
  next.writer_.heading(text, level);
  return next;
}

MarkdownBuilder MarkdownBuilder::paragraph(std::string_view text) const {
  MarkdownBuilder next = *this;
  next.writer_.paragraph(text);
  return next;
}

MarkdownBuilder MarkdownBuilder::table(const std::vector<std::string>& headers,
                                       const std::vector<std::vector<std::string>>& rows) const {
  assert(!headers.empty());
  // The attribute keeps builds without asserts free of an unused-variable warning. In such builds
  // the writer fills short rows with empty cells and drops surplus ones.
  for ([[maybe_unused]] const auto& row : rows) assert(row.size() == headers.size());
  MarkdownBuilder next = *this;
  next.writer_.table(headers, rows);
  return next;
}

MarkdownBuilder MarkdownBuilder::bulletList(const std::vector<std::string>& items) const {
  // Going on would reach endList, which asks for a blank line even when no item was written.
  if (items.empty()) return *this;
  MarkdownBuilder next = *this;
  for (const auto& item : items) next.writer_.bulletItem(item, 0);
  // Resets the list depth and asks for a blank line. Without it a list added next would follow on
  // directly, as if its items belonged to this one.
  next.writer_.endList();
  return next;
}

MarkdownBuilder MarkdownBuilder::numberedList(const std::vector<std::string>& items) const {
  if (items.empty()) return *this;
  MarkdownBuilder next = *this;
  // Numbering starts again at 1 for each call, whatever lists the builder already holds.
  std::int64_t number = 1;
  for (const auto& item : items) next.writer_.numberedItem(item, 0, number++);
  next.writer_.endList();
  return next;
}

MarkdownBuilder MarkdownBuilder::codeBlock(std::string_view code, std::optional<std::string_view> language) const {
  MarkdownBuilder next = *this;
  next.writer_.codeBlock(code, language);
  return next;
}

}  // namespace pennick
