#include "tessaro/models/Table.h"

#include <algorithm>
#include <optional>

#include "tessaro/models/TrackedRuns.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

// The grid columns a row leaves out before its first cell or after its
// last (w:gridBefore, w:gridAfter, kept as read).
std::int64_t skippedColumns(const TableRow& row, std::string_view name) {
  for (const RawElement& child : row.properties.rawChildren) {
    if (child.name != name) continue;
    const std::size_t at = child.xml.find("w:val=\"");
    if (at == std::string::npos) return 0;
    const std::size_t from = at + 7;
    const std::size_t to = child.xml.find('"', from);
    const auto value = parseInt64(std::string_view(child.xml).substr(from, to - from));
    return value && *value > 0 && *value < (1 << 16) ? *value : 0;
  }
  return 0;
}

std::int64_t cellSpan(const TableCell& cell) {
  return std::clamp<std::int64_t>(cell.properties.gridSpan.value_or(1), 1, 1 << 16);
}

// A cell's width in twips, when it gives one (a width in percent or auto
// says nothing of the grid).
std::optional<std::int64_t> twipsWidth(const TableCell& cell) {
  const auto& properties = cell.properties;
  if (!properties.width || *properties.width <= 0) return std::nullopt;
  if (properties.widthType && *properties.widthType != WidthType::dxa) return std::nullopt;
  return properties.width;
}

// How many grid columns the widest row spans: cells by their span, with the
// columns it leaves out before and after.
std::int64_t columnsOfRows(const Table& table) {
  std::int64_t columns = 0;
  for (const auto& row : table.rows) {
    std::int64_t span = skippedColumns(*row, "gridBefore") + skippedColumns(*row, "gridAfter");
    for (const auto& cell : row->cells) span += cellSpan(*cell);
    columns = std::max(columns, span);
  }
  return columns;
}

// The grid the rows describe, of `columns` columns, each as wide as a cell
// of span 1 standing there says, else its share of a spanning cell's width,
// else 2000 twips.
std::vector<std::int64_t> gridOfRows(const Table& table, std::int64_t columns) {
  std::vector<std::optional<std::int64_t>> widths(static_cast<std::size_t>(std::min<std::int64_t>(columns, 1 << 16)));
  for (const bool spanning : {false, true}) {
    for (const auto& row : table.rows) {
      std::size_t at = static_cast<std::size_t>(skippedColumns(*row, "gridBefore"));
      for (const auto& cell : row->cells) {
        const auto span = static_cast<std::size_t>(cellSpan(*cell));
        const auto width = twipsWidth(*cell);
        if (width && (span == 1) != spanning) {
          for (std::size_t c = at; c < at + span && c < widths.size(); ++c) {
            if (!widths[c]) widths[c] = std::max<std::int64_t>(1, *width / static_cast<std::int64_t>(span));
          }
        }
        at += span;
      }
    }
  }
  std::vector<std::int64_t> grid;
  grid.reserve(widths.size());
  for (const auto& width : widths) grid.push_back(width.value_or(2000));
  return grid;
}

}  // namespace

std::int64_t gridColumnsBefore(const TableRow& row) { return skippedColumns(row, "gridBefore"); }

namespace {

std::string gridXML(const Table& table) {
  std::string out = "<w:tblGrid>";
  // Its rows all kept as read (inside content controls): the grid as read.
  // Else the grid as read while it spans what the rows span.
  std::vector<std::int64_t> rebuilt;
  const std::vector<std::int64_t>* grid = &table.gridColumns;
  if (!table.rows.empty()) {
    const std::int64_t columns = columnsOfRows(table);
    if (static_cast<std::int64_t>(table.gridColumns.size()) != columns) {
      rebuilt = gridOfRows(table, columns);
      grid = &rebuilt;
    }
  }
  for (const auto width : *grid) out += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
  if (table.gridChangeXML) out += *table.gridChangeXML;
  out += "</w:tblGrid>";
  return out;
}

// Whether a control kept as its halves, opening at entry `opening`, that
// shows its content as read (bound, or showing its placeholder) wraps nodes
// changed since reading: neither the binding nor the flag may stay then.
template <typename T>
bool showingAsReadAroundChanges(const NodeList<T>& list, std::size_t opening) {
  const std::string& xml = NodeList<T>::keptOf(list.entries()[opening])->xml;
  if (xml.find("dataBinding") == std::string::npos && xml.find("showingPlcHdr") == std::string::npos) return false;
  const std::optional<std::size_t> closing = list.closingOf(opening);
  if (!closing) return false;
  for (std::size_t i = opening + 1; i < *closing; ++i) {
    const auto* node = std::get_if<Shared<T>>(&list.entries()[i]);
    if (!node || (*node)->source) continue;
    const Boxed<std::string>& read = (*node)->textAsRead.text;
    if (!read || *read != wrappedText(**node)) return true;
  }
  return false;
}

// The cell or row without the placeholder's run style in its paragraphs'
// runs: false, changing nothing, when none carries it.
bool takeRunStyleOff(TableCell& cell, const std::string& style) {
  bool taken = false;
  for (BodyChild& child : cell.children) taken = takeRunStyleOff(child, style) || taken;
  if (taken) cell.source = {};
  return taken;
}
bool takeRunStyleOff(TableRow& row, const std::string& style) {
  bool taken = false;
  for (Shared<TableCell>& cell : row.cells) {
    TableCell copy = *cell;
    if (takeRunStyleOff(copy, style)) {
      cell = Shared<TableCell>(std::move(copy));
      taken = true;
    }
  }
  if (taken) row.source = {};
  return taken;
}

// Entries [from, to) of the list as the table writes them; up to entry
// `ownUntil` (the closing of a control whose content is its own) the nodes
// are that content, 0 outside any.
template <typename T>
void appendEntries(std::string& out, const NodeList<T>& list, std::size_t from, std::size_t to,
                   std::size_t ownUntil) {
  const auto& entries = list.entries();
  for (std::size_t i = from; i < to; ++i) {
    if (const auto* node = std::get_if<Shared<T>>(&entries[i])) {
      const Boxed<std::string>& style = (*node)->textAsRead.placeholderStyle;
      T copy;
      if (i < ownUntil && style && takeRunStyleOff(copy = **node, *style)) {
        out += copy.toXML();
      } else {
        out += (*node)->toXML();
      }
    } else if (const RawElement* kept = NodeList<T>::keptOf(entries[i]);
               isControlOpening(*kept) && showingAsReadAroundChanges(list, i)) {
      out += openingWithContentOfItsOwn(kept->xml);
      if (i >= ownUntil) ownUntil = list.closingOf(i).value_or(entries.size());
    } else {
      out += kept->xml;
    }
  }
}

template <typename T>
void appendChildren(std::string& out, const NodeList<T>& list) {
  appendEntries(out, list, 0, list.entries().size(), 0);
}

template <typename T>
std::string contentAsWritten(const NodeList<T>& list, std::size_t opening) {
  const std::size_t closing = list.closingOf(opening).value_or(list.entries().size());
  std::string out;
  appendEntries(out, list, opening + 1, closing, showingAsReadAroundChanges(list, opening) ? closing : 0);
  return out;
}

}  // namespace

std::string wrappedContentAsWritten(const NodeList<TableRow>& rows, std::size_t opening) {
  return contentAsWritten(rows, opening);
}

std::string wrappedContentAsWritten(const NodeList<TableCell>& cells, std::size_t opening) {
  return contentAsWritten(cells, opening);
}

std::string wrappedText(const TableCell& cell) {
  std::string out;
  cell.appendVisibleText(out);
  out += '\t';
  return out;
}

std::string wrappedText(const TableRow& row) {
  std::string out;
  for (const auto& cell : row.cells) out += wrappedText(*cell);
  return out;
}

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
