#include "tessaro/models/Table.h"

#include <algorithm>
#include <optional>

#include "tessaro/models/TrackedRuns.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

// How many grid columns the first row spans.
std::int64_t firstRowSpan(const Table& table) {
  std::int64_t span = 0;
  for (const auto& cell : table.rows.front()->cells) {
    const std::int64_t cellSpan = std::max<std::int64_t>(1, cell->properties.gridSpan.value_or(1));
    const auto sum = checkedAdd(span, cellSpan);
    if (!sum) return -1;  // no read grid has that many columns
    span = *sum;
  }
  return span;
}

std::string gridXML(const Table& table) {
  std::string out = "<w:tblGrid>";
  if (table.rows.empty()) {
    // Its rows are all kept as read (inside content controls): the grid as read.
    for (const auto width : table.gridColumns) out += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
  } else {
    const bool readGridFits =
        !table.gridColumns.empty() && static_cast<std::int64_t>(table.gridColumns.size()) == firstRowSpan(table);
    if (readGridFits) {
      for (const auto width : table.gridColumns) out += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
    } else {
      for (const auto& cell : table.rows.front()->cells) {
        // A grid column has no negative width.
        const std::int64_t width = cell->properties.width.value_or(2000);
        out += "<w:gridCol w:w=\"" + std::to_string(width < 0 ? 2000 : width) + "\"/>";
      }
    }
  }
  out += "</w:tblGrid>";
  return out;
}

template <typename T>
void appendChildren(std::string& out, const NodeList<T>& list) {
  for (const auto& entry : list.entries()) {
    if (const auto* node = std::get_if<Shared<T>>(&entry)) {
      out += (*node)->toXML();
    } else {
      out += NodeList<T>::keptOf(entry)->xml;
    }
  }
}

}  // namespace

void closeCellWithParagraph(std::vector<BodyChild>& children) {
  if (endsInParagraph(children) == true) return;
  Paragraph closing;
  // The bytes the writer adds after a last block.
  if (!children.empty()) closing.source = SourceText::copyOf("<w:p/>");
  children.push_back(BodyChild::paragraph(std::move(closing)));
}

std::optional<bool> endsInParagraph(const std::vector<BodyChild>& children) {
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (child->asParagraph()) return true;
    if (child->asTable()) return false;
    if (const BlockContentControl* control = child->asContentControl()) {
      if (const std::optional<bool> ends = endsInParagraph(control->children)) return ends;
    }
  }
  return std::nullopt;
}

TableCell::TableCell() : children{BodyChild::paragraph(Paragraph{})} {}

TableCell::TableCell(std::vector<Paragraph> paragraphs, TableCellProperties properties)
    : properties(std::move(properties)) {
  if (paragraphs.empty()) paragraphs.emplace_back();
  children.reserve(paragraphs.size());
  for (auto& paragraph : paragraphs) children.push_back(BodyChild::paragraph(std::move(paragraph)));
}

TableCell::TableCell(std::string text) : children{BodyChild::paragraph(Paragraph(std::move(text)))} {}

bool operator==(const TableCell& a, const TableCell& b) {
  return a.children == b.children && a.properties == b.properties && a.rawAttributes == b.rawAttributes;
}

std::vector<const Paragraph*> TableCell::paragraphs() const {
  std::vector<const Paragraph*> out;
  for (const auto& child : children) {
    if (const Paragraph* p = child.asParagraph()) out.push_back(p);
  }
  return out;
}

std::string TableCell::getText() const {
  std::string out;
  appendText(out);
  return out;
}

namespace {

// The cell's own paragraphs' texts, a line feed between them.
template <typename Append>
void appendParagraphTexts(const TableCell& cell, std::string& out, Append&& append) {
  bool first = true;
  for (const auto& child : cell.children) {
    const Paragraph* paragraph = child.asParagraph();
    if (paragraph == nullptr) continue;
    if (!first) out += '\n';
    first = false;
    append(*paragraph);
  }
}

}  // namespace

void TableCell::appendText(std::string& out) const {
  appendParagraphTexts(*this, out, [&out](const Paragraph& paragraph) { paragraph.appendText(out); });
}

void TableCell::appendVisibleText(std::string& out) const {
  appendParagraphTexts(*this, out, [&out](const Paragraph& paragraph) { tessaro::appendVisibleText(paragraph, out); });
}

std::string TableCell::toXML() const {
  if (source) return std::string(source.text());
  std::string out = "<w:tc";
  appendKeptAttributes(out, *rawAttributes);
  out += '>';
  out += properties.toXML();
  // Cell paragraphs are checked like body paragraphs: an edit that cannot
  // be written fails the write instead of leaving stale content.
  if (children.empty()) out += Paragraph{}.toXMLThrowing();
  for (const auto& child : children) out += xmlForBodyChild(child);
  // Word opens no cell without a paragraph, nor one whose last block is a
  // table: whatever an edit left, the cell ends with a paragraph.
  if (!children.empty() && endsInParagraph(children) != true) out += "<w:p/>";
  out += "</w:tc>";
  return out;
}

std::string TableRow::toXML() const {
  if (source) return std::string(source.text());
  std::string out = "<w:tr";
  appendKeptAttributes(out, *rawAttributes);
  out += '>';
  if (propertyExceptionsXML) out += *propertyExceptionsXML;
  out += tableRowPropertiesXML(properties);
  appendChildren(out, cells);
  out += "</w:tr>";
  return out;
}

Table::Table(std::int64_t rowCount, std::int64_t columnCount, TableProperties properties)
    : properties(std::move(properties)) {
  if (rowCount <= 0) return;
  const std::int64_t columns = std::max<std::int64_t>(0, columnCount);
  multiplyOrThrow(rowCount, columns, "Table cell count");
  // Every cell and row starts as the same empty node; an edit gives each its own.
  const Shared<TableCell> cell{TableCell()};
  const Shared<TableRow> row{TableRow(std::vector<Shared<TableCell>>(static_cast<std::size_t>(columns), cell), {})};
  rows.assign(static_cast<std::size_t>(rowCount), row);
}

std::string Table::getText() const {
  std::string out;
  appendText(out);
  return out;
}

void Table::appendText(std::string& out) const {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += '\n';
    const auto& cells = rows[r]->cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += '\t';
      cells[c]->appendText(out);
    }
  }
}

std::string Table::extendedTablePropertiesXML() const {
  return tablePropertiesXML(properties, {tableIndent, explicitLayout, &conditionalStyles});
}

std::string Table::toXML() const {
  if (source) return std::string(source.text());
  std::string out = "<w:tbl";
  appendKeptAttributes(out, *rawAttributes);
  out += '>';
  out += extendedTablePropertiesXML();
  out += gridXML(*this);
  appendChildren(out, rows);
  out += "</w:tbl>";
  return out;
}

}  // namespace tessaro
