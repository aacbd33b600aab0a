#include "tessaro/models/Table.h"

#include <algorithm>

#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

// How many grid columns the first row spans.
std::int64_t firstRowSpan(const Table& table) {
  std::int64_t span = 0;
  for (const auto& cell : table.rows.front().cells) {
    const std::int64_t cellSpan = std::max<std::int64_t>(1, cell.properties.gridSpan.value_or(1));
    const auto sum = checkedAdd(span, cellSpan);
    if (!sum) return -1;  // no read grid has that many columns
    span = *sum;
  }
  return span;
}

std::string gridXML(const Table& table) {
  std::string out = "<w:tblGrid>";
  if (!table.rows.empty()) {
    const bool readGridFits =
        !table.gridColumns.empty() && static_cast<std::int64_t>(table.gridColumns.size()) == firstRowSpan(table);
    if (readGridFits) {
      for (const auto width : table.gridColumns) out += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
    } else {
      for (const auto& cell : table.rows.front().cells) {
        out += "<w:gridCol w:w=\"" + std::to_string(cell.properties.width.value_or(2000)) + "\"/>";
      }
    }
  }
  out += "</w:tblGrid>";
  return out;
}

std::vector<std::int64_t> positionsOf(const std::vector<PositionedRawElement>& kept) {
  std::vector<std::int64_t> positions;
  positions.reserve(kept.size());
  for (const auto& child : kept) positions.push_back(child.position);
  return positions;
}

}  // namespace

TableCell::TableCell() : paragraphs{Paragraph{}} {}

TableCell::TableCell(std::vector<Paragraph> paragraphs, TableCellProperties properties)
    : paragraphs(std::move(paragraphs)), properties(std::move(properties)) {
  if (this->paragraphs.empty()) this->paragraphs.emplace_back();
}

TableCell::TableCell(std::string text) : paragraphs{Paragraph(std::move(text))} {}

bool operator==(const TableCell& a, const TableCell& b) {
  return a.paragraphs == b.paragraphs && a.properties == b.properties && a.nestedTables == b.nestedTables &&
         a.rawAttributes == b.rawAttributes && a.rawChildren == b.rawChildren;
}

std::string TableCell::getText() const {
  std::string out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) out += '\n';
    out += paragraphs[i].getText();
  }
  return out;
}

std::string TableCell::toXML() const {
  std::string out = "<w:tc";
  appendKeptAttributes(out, rawAttributes);
  out += '>';
  out += properties.toXML();

  // Cell paragraphs are checked like body paragraphs: an edit that cannot
  // be written fails the write instead of leaving stale content.
  static const Paragraph kEmptyParagraph;
  const std::size_t paragraphCount = paragraphs.empty() ? 1 : paragraphs.size();
  auto paragraphAt = [&](std::size_t i) -> const Paragraph& {
    return paragraphs.empty() ? kEmptyParagraph : paragraphs[i];
  };

  // Kept children and placed nested tables share the places among the paragraphs.
  std::vector<std::int64_t> positions = positionsOf(rawChildren);
  std::vector<const Table*> placedTables;
  std::vector<const Table*> unplacedTables;
  for (const auto& table : nestedTables) {
    if (table.cellPosition) {
      positions.push_back(*table.cellPosition);
      placedTables.push_back(&table);
    } else {
      unplacedTables.push_back(&table);
    }
  }
  bool tableLast = false;
  writeByPosition(
      paragraphCount, positions,
      [&](std::size_t i) {
        out += paragraphAt(i).toXMLThrowing();
        tableLast = false;
      },
      [&](std::size_t i) {
        if (i < rawChildren.size()) {
          out += rawChildren[i].element.xml;
        } else {
          out += placedTables[i - rawChildren.size()]->toXML();
          tableLast = true;
        }
      });
  for (const Table* table : unplacedTables) {
    out += table->toXML();
    tableLast = true;
  }
  // A cell ends with a paragraph.
  if (tableLast) out += "<w:p/>";
  out += "</w:tc>";
  return sourceOr(*this, std::move(out));
}

std::string TableRow::toXML() const {
  std::string out = "<w:tr";
  appendKeptAttributes(out, rawAttributes);
  out += '>';
  if (propertyExceptionsXML) out += *propertyExceptionsXML;
  out += tableRowPropertiesXML(properties);
  writeByPosition(
      cells.size(), positionsOf(rawChildren), [&](std::size_t i) { out += cells[i].toXML(); },
      [&](std::size_t i) { out += rawChildren[i].element.xml; });
  out += "</w:tr>";
  return sourceOr(*this, std::move(out));
}

Table::Table(std::int64_t rowCount, std::int64_t columnCount, TableProperties properties)
    : properties(std::move(properties)) {
  if (rowCount <= 0) return;
  const std::int64_t columns = std::max<std::int64_t>(0, columnCount);
  multiplyOrThrow(rowCount, columns, "Table cell count");
  const TableRow row(std::vector<TableCell>(static_cast<std::size_t>(columns)), TableRowProperties{});
  rows.assign(static_cast<std::size_t>(rowCount), row);
}

std::string Table::getText() const {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += '\n';
    const auto& cells = rows[r].cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += '\t';
      out += cells[c].getText();
    }
  }
  return out;
}

std::string Table::extendedTablePropertiesXML() const {
  return tablePropertiesXML(properties, {tableIndent, explicitLayout, &conditionalStyles});
}

std::string Table::toXML() const {
  std::string out = "<w:tbl";
  appendKeptAttributes(out, rawAttributes);
  out += '>';
  out += extendedTablePropertiesXML();
  out += gridXML(*this);
  writeByPosition(
      rows.size(), positionsOf(rawChildren), [&](std::size_t i) { out += rows[i].toXML(); },
      [&](std::size_t i) { out += rawChildren[i].element.xml; });
  out += "</w:tbl>";
  return sourceOr(*this, std::move(out));
}

}  // namespace tessaro
