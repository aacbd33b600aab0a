#include "tessaro/text/SourceText.h"
#include "tessaro/operations/TableOperations.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tessaro/errors/TableShapeError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/CutRanges.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/StyleOperations.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/operations/VerticalMerges.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

// The body position of the table with this table index.
std::size_t tablePosition(const WordDocument& document, std::int64_t tableIndex) {
  if (tableIndex >= 0) {
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < document.body.children.size(); ++i) {
      if (document.body.children.at(i).asTable() && seen++ == tableIndex) return i;
    }
  }
  throw WordError::invalidIndex(tableIndex);
}

const Table& tableAt(const WordDocument& document, std::size_t position) {
  return *document.body.children.at(position).asTable();
}

// The table at the position to change, with the body part marked: callers
// have made every check before.
Table& editTableAt(WordDocument& document, std::size_t position) {
  document.markPartDirty(kDocumentPart);
  return *document.body.children[position].editTable();
}

// `value` as a position in a list of `count`, or WordError::invalidIndex.
std::size_t checkedPosition(std::int64_t value, std::size_t count) {
  if (value < 0 || static_cast<std::uint64_t>(value) >= count) throw WordError::invalidIndex(value);
  return static_cast<std::size_t>(value);
}

std::int64_t spanOf(const TableCell& cell) { return cell.properties.gridSpan.value_or(1); }

// True for a run that shows nothing and holds nothing beyond its formatting.
bool isBlankRun(const Run& run) {
  return run.text.empty() && !run.drawing && !run.rawXML && !run.rawElements && !run.properties.extras->rawXML;
}

// True when the cell holds nothing but paragraphs whose children are all
// blank runs.
bool holdsOnlyEmptyParagraphs(const TableCell& cell) {
  return std::all_of(cell.children.begin(), cell.children.end(), [](const BodyChild& child) {
    const Paragraph* paragraph = child.asParagraph();
    return paragraph && std::all_of(paragraph->children.begin(), paragraph->children.end(), [](const auto& inline_) {
             const Run* run = inline_.asRun();
             return run && isBlankRun(*run);
           });
  });
}

// The list without the nodes at positions [from, to], kept elements in
// place, and `inPlace` kept where the first of them stood.
template <typename T>
NodeList<T> nodesWithout(const NodeList<T>& list, std::size_t from, std::size_t to,
                         const std::vector<RawElement>& inPlace = {}) {
  NodeList<T> out;
  std::size_t position = 0;
  for (const auto& entry : list.entries()) {
    if (const auto* node = std::get_if<Shared<T>>(&entry)) {
      if (position == from) {
        for (const RawElement& element : inPlace) out.keep(element);
      }
      if (position < from || position > to) out.push_back(*node);
      ++position;
    } else {
      out.keep(*NodeList<T>::keptOf(entry));
    }
  }
  // A content control whose last row (cell) went goes with it.
  out.dropEmptyControls();
  return out;
}

// The list with `node` standing before the node at position `at` (at the
// end when `at` is the node count), kept elements in place. A new node
// joins a content control around rows (cells) only between two nodes of it:
// before the first node of one, it stands before the control's opening.
template <typename T>
NodeList<T> nodesWith(const NodeList<T>& list, std::size_t at, Shared<T> node) {
  NodeList<T> out;
  std::vector<RawElement> openings;  // held until the node after them shows where the new node goes
  std::size_t position = 0;
  for (const auto& entry : list.entries()) {
    if (const auto* existing = std::get_if<Shared<T>>(&entry)) {
      if (position++ == at) out.push_back(node);
      for (RawElement& opening : openings) out.keep(std::move(opening));
      openings.clear();
      out.push_back(*existing);
    } else if (isControlOpening(*NodeList<T>::keptOf(entry))) {
      openings.push_back(*NodeList<T>::keptOf(entry));
    } else {
      for (RawElement& opening : openings) out.keep(std::move(opening));
      openings.clear();
      out.keep(*NodeList<T>::keptOf(entry));
    }
  }
  if (at >= list.size()) out.push_back(std::move(node));
  for (RawElement& opening : openings) out.keep(std::move(opening));
  return out;
}

// Where a new node goes in a list of `count`: 0, after `after` when it names
// a node, else the end.
std::size_t placementPosition(TablePlacement placement, std::optional<std::int64_t> after, std::size_t count) {
  if (placement == TablePlacement::start) return 0;
  if (placement == TablePlacement::after && after && *after >= 0 && static_cast<std::uint64_t>(*after) < count) {
    return static_cast<std::size_t>(*after) + 1;
  }
  return count;
}

// A new cell holding the k-th text, or an empty one.
Shared<TableCell> newCell(const std::vector<std::string>& texts, std::size_t k) {
  return k < texts.size() ? Shared<TableCell>(TableCell(texts[k])) : Shared<TableCell>(TableCell());
}

// The run of a cell's new text: its formatting stays, everything that would
// be written instead of the text or beside it goes.
void setPlainText(Run& run, std::string text) {
  run.text = std::move(text);
  run.rawXML.reset();
  if (run.extras->paragraphLevel) run.extras.edit().paragraphLevel = false;
  run.drawing.reset();
  run.rawElements.reset();
  run.dropContentOrder();
  if (run.properties.extras->rawXML) run.properties.extras.edit().rawXML.reset();
}

// A row of a body table, checked: the table's body position, the row's
// position and the row as it is.
struct RowAt {
  std::size_t position;
  std::size_t row;
  const TableRow& cells;
};

RowAt checkedRow(const WordDocument& document, std::int64_t tableIndex, std::int64_t row) {
  const std::size_t position = tablePosition(document, tableIndex);
  const Table& table = tableAt(document, position);
  const std::size_t r = checkedPosition(row, table.rows.size());
  return {position, r, *table.rows[r]};
}

// The blocks at a row's end (beginning): its last (first) cell's; a row
// without cells has none.
bool holdsBlocks(const TableRow& row) { return !row.cells.empty(); }
std::vector<BodyChild>& edgeBlocks(TableRow& row, bool last) {
  return (last ? row.cells.back() : row.cells.front()).edit().children;
}
bool holdsBlocks(const TableCell&) { return true; }
std::vector<BodyChild>& edgeBlocks(TableCell& cell, bool) { return cell.children; }

// The list without the node at `at`, the halves whose partner stays put
// where it stood: an end at the end of the node before, a start at the
// beginning of the node after (at an edge of the list, both into the node
// there is). Where an element kept between the nodes (a marker between
// rows) stands on that side, or the node there has no blocks, they stay at
// the place itself, between the nodes, so that no half passes its partner.
template <typename T>
NodeList<T> nodesWithoutKeepingHalves(const NodeList<T>& list, std::size_t at, const std::vector<RangeHalf>& halves) {
  // Whether the node before (after) the place takes halves, and whether there is one.
  bool hasBefore = false;
  bool hasAfter = false;
  bool keptBefore = false;
  bool keptAfter = false;
  std::size_t position = 0;
  for (const auto& entry : list.entries()) {
    if (NodeList<T>::keptOf(entry)) {
      (position <= at ? keptBefore : keptAfter) = true;
      continue;
    }
    if (position + 1 == at) {
      hasBefore = true;
      keptBefore = false;
    }
    if (position == at + 1) {
      hasAfter = true;
      break;
    }
    ++position;
  }
  const bool intoBefore = hasBefore && !keptBefore && holdsBlocks(*list[at - 1]);
  const bool intoAfter = hasAfter && !keptAfter && holdsBlocks(*list[at + 1]);
  std::vector<RangeHalf> toBefore;
  std::vector<RangeHalf> toAfter;
  std::vector<RawElement> inPlace;  // ends first, then starts
  std::vector<RawElement> startsInPlace;
  for (const RangeHalf& half : halves) {
    if (half.start ? intoAfter : intoBefore) {
      (half.start ? toAfter : toBefore).push_back(half);
    } else if (half.start ? !hasAfter && intoBefore : !hasBefore && intoAfter) {
      (half.start ? toBefore : toAfter).push_back(half);
    } else {
      RawElement marker{half.family + (half.start ? "Start" : "End"), half.xml};
      (half.start ? startsInPlace : inPlace).push_back(std::move(marker));
    }
  }
  inPlace.insert(inPlace.end(), startsInPlace.begin(), startsInPlace.end());
  NodeList<T> out = nodesWithout(list, at, at, inPlace);
  if (!toBefore.empty()) {
    std::vector<BodyChild>& blocks = edgeBlocks(out[at - 1].edit(), true);
    placeCutHalves(blocks, blocks.size(), toBefore);
  }
  if (!toAfter.empty()) placeCutHalves(edgeBlocks(out[at].edit(), false), 0, toAfter);
  return out;
}

}  // namespace

void appendTable(WordDocument& document, Table table) {
  document.body.children.push_back(BodyChild::table(std::move(table)));
  document.markPartDirty(kDocumentPart);
}

void insertTable(WordDocument& document, Table table, std::int64_t index) {
  const auto count = static_cast<std::int64_t>(document.body.children.size());
  const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, count));
  document.body.children.insert(at, BodyChild::table(std::move(table)));
  document.markPartDirty(kDocumentPart);
}

std::vector<Table> getTables(const WordDocument& document) {
  std::vector<Table> out;
  for (const BodyChild& child : document.body.children) {
    if (const Table* table = child.asTable()) out.push_back(*table);
  }
  return out;
}

std::vector<std::int64_t> getTableIndices(const WordDocument& document) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    if (document.body.children.at(i).asTable()) out.push_back(static_cast<std::int64_t>(i));
  }
  return out;
}

namespace {

void removeTable(WordDocument& document, std::int64_t tableIndex) {
  const std::size_t position = tablePosition(document, tableIndex);
  // The changes its cells held go with it.
  std::set<std::int64_t> gone;
  collectRevisionIds({document.body.children.at(position)}, gone);
  CutRanges ranges;
  ranges.cut(document.body.children.at(position));
  document.body.children.erase(position);
  placeCutHalves(document.body.children.edit(), position, ranges.unpaired());
  document.forgetBodyRevisions(gone);
  document.markPartDirty(kDocumentPart);
}

}  // namespace

void deleteTable(WordDocument& document, std::int64_t tableIndex) {
  droppingUnreferenced(document, [&] { removeTable(document, tableIndex); });
}

void setCellText(WordDocument& document, TableCell& cell, std::string text) {
  const auto first = std::find_if(cell.children.begin(), cell.children.end(),
                                  [](const BodyChild& child) { return child.asParagraph() != nullptr; });
  const auto firstAt = static_cast<std::size_t>(first - cell.children.begin());
  // The changes the cell's paragraphs carry; those the new text leaves no
  // run for go with their runs.
  std::set<std::int64_t> gone;
  collectRevisionIds(cell.children, gone);
  BodyChild replacement = BodyChild::paragraph(Paragraph(text));
  if (first != cell.children.end() && !first->asParagraph()->runs().empty()) {
    replacement = *first;
    Paragraph& paragraph = *replacement.editParagraph();
    // The text takes the formatting of the first run that shows (of the
    // first run when none does) and is plain text, as update_paragraph
    // writes it: in a run a tracked deletion holds it would be out of sight,
    // in an insertion's it would be listed as that change.
    std::size_t keep = 0;
    {
      const RemovedRuns removed(paragraph.extras->revisions);
      std::size_t n = 0;
      std::optional<std::size_t> shown;
      for (const ParagraphChild& child : paragraph.children) {
        const Run* run = child.asRun();
        if (!run) continue;
        if (!shown && !removed.holds(*run)) shown = n;
        ++n;
      }
      keep = shown.value_or(0);
    }
    std::size_t n = 0;
    std::erase_if(paragraph.children, [&](const ParagraphChild& child) { return child.asRun() && n++ != keep; });
    Run& run = *paragraph.editRun(0);
    run.revisionId.reset();
    if (run.extras->additionRevisionId) run.extras.edit().additionRevisionId.reset();
    setPlainText(run, std::move(text));
  }
  document.forgetChangesNotCarried(*replacement.editParagraph(), std::move(gone));
  // The paragraphs that go take their range halves along; a half whose
  // partner stays (outside the cell, or in the first paragraph, whose
  // markers stay) moves to where its paragraph stood: after the new text,
  // or after the blocks that stay before that place.
  const bool derived = first != cell.children.end() && !first->asParagraph()->runs().empty();
  CutRanges ranges;
  for (std::size_t i = 0; i < cell.children.size(); ++i) {
    if (cell.children[i].asParagraph() && !(derived && i == firstAt)) ranges.cut(cell.children[i], i);
  }
  const std::vector<RangeHalf> halves = ranges.unpaired();
  std::vector<BodyChild> children;
  children.reserve(cell.children.size() + 1);
  if (first == cell.children.end()) children.push_back(replacement);
  for (std::size_t i = 0; i < cell.children.size(); ++i) {
    if (i == firstAt) {
      children.push_back(replacement);
    } else if (!cell.children[i].asParagraph()) {
      children.push_back(std::move(cell.children[i]));
      continue;
    }
    std::vector<RangeHalf> own;
    for (const RangeHalf& half : halves) {
      if (half.piece == i) own.push_back(half);
    }
    placeCutHalves(children, children.size(), own);
  }
  closeCellWithParagraph(children);
  cell.children = std::move(children);
}

namespace {

void replaceCellText(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                     std::string text) {
  const auto [position, r, tableRow] = checkedRow(document, tableIndex, row);
  if (col < 0 || static_cast<std::uint64_t>(col) >= tableRow.cells.size()) {
    std::int64_t gridColumns = 0;
    std::string spans;
    for (const auto& cell : tableRow.cells) {
      gridColumns = addOrThrow(gridColumns, spanOf(*cell), "Grid column count");
      spans += (spans.empty() ? "" : ", ") + std::to_string(spanOf(*cell));
    }
    throw WordError::invalidFormat("Invalid col index " + std::to_string(col) + " for row " + std::to_string(row) +
                                   ": row has " + std::to_string(tableRow.cells.size()) +
                                   " cell(s) (grid columns: " + std::to_string(gridColumns) + ", spans: [" + spans +
                                   "])");
  }
  const auto c = static_cast<std::size_t>(col);

  setCellText(document, editTableAt(document, position).rows[r].edit().cells[c].edit(), std::move(text));
}

}  // namespace

void updateCell(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                std::string text) {
  droppingUnreferenced(document, [&] { replaceCellText(document, tableIndex, row, col, std::move(text)); });
}

void mergeCellsHorizontal(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t startCol,
                          std::int64_t endCol) {
  const auto [position, r, tableRow] = checkedRow(document, tableIndex, row);
  const std::size_t start = checkedPosition(startCol, tableRow.cells.size());
  if (endCol < startCol) throw WordError::invalidIndex(endCol);
  const std::size_t end = checkedPosition(endCol, tableRow.cells.size());

  std::int64_t span = 0;
  std::vector<BodyChild> moved;
  // The changes the empty content that goes held go with it.
  std::set<std::int64_t> gone;
  for (std::size_t c = start; c <= end; ++c) {
    const TableCell& cell = *tableRow.cells[c];
    span = addOrThrow(span, spanOf(cell), "Merged cell span");
    if (c == start) continue;
    if (holdsOnlyEmptyParagraphs(cell)) {
      collectRevisionIds(cell.children, gone);
    } else {
      moved.insert(moved.end(), cell.children.begin(), cell.children.end());
    }
  }
  // An empty cell taking in content would otherwise start with a blank line.
  const bool emptiedFirst = !moved.empty() && holdsOnlyEmptyParagraphs(*tableRow.cells[start]);
  if (emptiedFirst) collectRevisionIds(tableRow.cells[start]->children, gone);

  TableRow& editedRow = editTableAt(document, position).rows[r].edit();
  TableCell& merged = editedRow.cells[start].edit();
  merged.properties.gridSpan = span;
  if (!moved.empty()) {
    if (emptiedFirst) merged.children.clear();
    merged.children.insert(merged.children.end(), std::make_move_iterator(moved.begin()),
                           std::make_move_iterator(moved.end()));
  }
  if (end > start) editedRow.cells = nodesWithout(editedRow.cells, start + 1, end);
  if (!gone.empty()) document.forgetBodyRevisions(gone);
}

void mergeCellsVertical(WordDocument& document, std::int64_t tableIndex, std::int64_t col, std::int64_t startRow,
                        std::int64_t endRow) {
  const std::size_t position = tablePosition(document, tableIndex);
  const Table& table = tableAt(document, position);
  const std::size_t start = checkedPosition(startRow, table.rows.size());
  if (endRow < startRow) throw WordError::invalidIndex(endRow);
  const std::size_t end = checkedPosition(endRow, table.rows.size());
  if (col < 0) throw WordError::invalidIndex(col);
  const auto c = static_cast<std::uint64_t>(col);

  std::vector<std::size_t> rows;
  for (std::size_t r = start; r <= end; ++r) {
    if (c < table.rows[r]->cells.size()) rows.push_back(r);
  }
  if (rows.empty()) {
    document.markPartDirty(kDocumentPart);
    return;
  }
  Table& edited = editTableAt(document, position);
  for (std::size_t r : rows) {
    edited.rows[r].edit().cells[c].edit().properties.verticalMerge =
        r == start ? VerticalMerge::restart : VerticalMerge::continue_;
  }
}

void setTableBorders(WordDocument& document, std::int64_t tableIndex, const TableBorders& borders) {
  editTableAt(document, tablePosition(document, tableIndex)).properties.borders = borders;
}

void setCellShading(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                    const CellShading& shading) {
  const auto [position, r, tableRow] = checkedRow(document, tableIndex, row);
  const std::size_t c = checkedPosition(col, tableRow.cells.size());
  editTableAt(document, position).rows[r].edit().cells[c].edit().properties.shading = shading;
}

void setTableConditionalStyle(WordDocument& document, std::int64_t tableIndex, TableConditionalStyleType type,
                              const TableConditionalStyleProperties& properties) {
  const std::size_t position = tablePosition(document, tableIndex);
  const Table& table = tableAt(document, position);
  // The table's own style is the one it refers to when this operation made
  // it and no other table shares it; otherwise a new one, based on the
  // style the table used, so the table keeps its look.
  const std::optional<std::string> current = tableStyleId(table.properties);
  const auto currentStyle = current ? getStyle(document, *current) : std::nullopt;
  const bool ownAlready = current && isOwnTableStyleId(*current) && currentStyle &&
                          currentStyle->type == StyleType::table && tablesUsingStyle(document, *current) == 1;
  const std::string own = ownAlready ? *current : addOwnTableStyle(document, current);
  // Region formatting read inside the table's properties (where the schema
  // has no place for it) goes into the style as read; regions a table built
  // in memory holds go as the model writes them.
  Table& edited = editTableAt(document, position);
  const std::size_t keptBefore = edited.properties.rawChildren.size();
  moveTableStyleRegions(document, own, edited.properties);
  if (edited.properties.rawChildren.size() == keptBefore) {
    for (const auto& region : edited.conditionalStyles) {
      if (region.type != type) setTableStyleRegion(document, own, region);
    }
  }
  setTableStyleRegion(document, own, TableConditionalStyle{type, properties});
  edited.conditionalStyles.clear();
  if (!ownAlready) setTableStyleId(edited.properties, own);
}

void setTableLayout(WordDocument& document, std::int64_t tableIndex, TableLayout layout) {
  editTableAt(document, tablePosition(document, tableIndex)).explicitLayout = layout;
}

void setHeaderRow(WordDocument& document, std::int64_t tableIndex, std::int64_t rowIndex) {
  const std::size_t position = tablePosition(document, tableIndex);
  const std::size_t r = checkedPosition(rowIndex, tableAt(document, position).rows.size());
  editTableAt(document, position).rows[r].edit().properties.isHeader = true;
}

void setTableIndent(WordDocument& document, std::int64_t tableIndex, std::int64_t twips) {
  editTableAt(document, tablePosition(document, tableIndex)).tableIndent = twips;
}

std::int64_t computeMaxNestDepth(const TableCell& cell) {
  std::int64_t depth = 0;
  for (const BodyChild& child : cell.children) {
    const Table* nested = child.asTable();
    if (!nested) continue;
    depth = std::max<std::int64_t>(depth, 1);
    for (const auto& row : nested->rows) {
      for (const auto& inner : row->cells) depth = std::max(depth, computeMaxNestDepth(*inner) + 1);
    }
  }
  return depth;
}

void insertNestedTable(WordDocument& document, std::int64_t parentTableIndex, std::int64_t rowIndex,
                       std::int64_t colIndex, std::int64_t rows, std::int64_t cols) {
  const std::size_t position = tablePosition(document, parentTableIndex);
  const Table& parent = tableAt(document, position);
  const std::size_t r = checkedPosition(rowIndex, parent.rows.size());
  const std::size_t c = checkedPosition(colIndex, parent.rows[r]->cells.size());
  const std::int64_t depth = computeMaxNestDepth(*parent.rows[r]->cells[c]) + 1;
  if (depth > kMaxNestedTableDepth) throw WordError::nestedTooDeep(depth, kMaxNestedTableDepth);
  checkTableCount(rows, 1, kMaxTableRows, "rows");
  checkTableCount(cols, 1, kMaxTableColumns, "cols");

  Table nested(rows, cols, TableProperties{});
  std::vector<BodyChild>& children = editTableAt(document, position).rows[r].edit().cells[c].edit().children;
  children.push_back(BodyChild::table(std::move(nested)));
  closeCellWithParagraph(children);
}

void checkTableCount(std::int64_t count, std::int64_t minimum, std::int64_t maximum, const char* name) {
  if (count < minimum || count > maximum) {
    throw WordError::invalidParameter(name, "Must be between " + std::to_string(minimum) + " and " +
                                                std::to_string(maximum));
  }
}

Table newTable(std::int64_t rows, std::int64_t cols, const std::vector<std::vector<std::optional<std::string>>>& texts) {
  checkTableCount(rows, 1, kMaxTableRows, "rows");
  checkTableCount(cols, 1, kMaxTableColumns, "cols");
  const Shared<TableCell> empty{TableCell()};
  std::vector<Shared<TableRow>> built;
  built.reserve(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i) {
    // Empty cells share one node until one is edited.
    std::vector<Shared<TableCell>> cells(static_cast<std::size_t>(cols), empty);
    if (i < texts.size()) {
      for (std::size_t j = 0; j < texts[i].size() && j < cells.size(); ++j) {
        if (texts[i][j]) cells[j] = Shared<TableCell>(TableCell(*texts[i][j]));
      }
    }
    built.emplace_back(TableRow(std::move(cells), TableRowProperties{}));
  }
  return Table(std::move(built), TableProperties{});
}

void addTableRow(WordDocument& document, std::int64_t tableIndex, TablePlacement placement,
                 std::optional<std::int64_t> afterRow, const std::vector<std::string>& texts) {
  const std::size_t position = tablePosition(document, tableIndex);
  const Table& table = tableAt(document, position);
  // A row has at least one cell, also when the first row (as read) has none.
  const std::size_t cellCount = std::max<std::size_t>(1, table.rows.empty() ? 0 : table.rows.front()->cells.size());
  std::vector<Shared<TableCell>> cells;
  cells.reserve(cellCount);
  for (std::size_t k = 0; k < cellCount; ++k) cells.push_back(newCell(texts, k));
  const std::size_t at = placementPosition(placement, afterRow, table.rows.size());
  Table& edited = editTableAt(document, position);
  edited.rows = nodesWith(edited.rows, at, Shared<TableRow>(TableRow(std::move(cells), TableRowProperties{})));
  continueMergesInto(edited, at);
}

void addTableColumn(WordDocument& document, std::int64_t tableIndex, TablePlacement placement,
                    std::optional<std::int64_t> afterCol, const std::vector<std::string>& texts) {
  const std::size_t position = tablePosition(document, tableIndex);
  Table& edited = editTableAt(document, position);
  std::size_t i = 0;
  for (auto& row : edited.rows) {
    TableRow& cells = row.edit();
    const std::size_t at = placementPosition(placement, afterCol, cells.cells.size());
    cells.cells = nodesWith(cells.cells, at, newCell(texts, i++));
  }
}

namespace {

void removeTableRow(WordDocument& document, std::int64_t tableIndex, std::int64_t rowIndex) {
  const std::size_t position = tablePosition(document, tableIndex);
  const std::size_t rowCount = tableAt(document, position).rows.size();
  const std::size_t r = checkedPosition(rowIndex, rowCount);
  if (rowCount == 1) throw TableShapeError::lastRow();
  std::set<std::int64_t> gone;
  for (const auto& cell : tableAt(document, position).rows[r]->cells) collectRevisionIds(cell->children, gone);
  CutRanges ranges;
  ranges.cut(*tableAt(document, position).rows[r]);
  const Shared<TableRow> removed = tableAt(document, position).rows[r];
  Table& edited = editTableAt(document, position);
  edited.rows = nodesWithoutKeepingHalves(edited.rows, r, ranges.unpaired());
  mendMergesAfterRemoval(edited, r, {&*removed});
  document.forgetBodyRevisions(gone);
}

}  // namespace

void deleteTableRow(WordDocument& document, std::int64_t tableIndex, std::int64_t rowIndex) {
  droppingUnreferenced(document, [&] { removeTableRow(document, tableIndex, rowIndex); });
}

namespace {

void removeTableColumn(WordDocument& document, std::int64_t tableIndex, std::int64_t colIndex) {
  const std::size_t position = tablePosition(document, tableIndex);
  const Table& table = tableAt(document, position);
  if (table.rows.empty()) {
    document.markPartDirty(kDocumentPart);
    return;
  }
  if (colIndex < 0) throw WordError::invalidIndex(colIndex);
  const auto c = static_cast<std::size_t>(colIndex);
  for (const auto& row : table.rows) {
    if (c >= row->cells.size()) throw WordError::invalidIndex(colIndex);
  }
  const auto alone = std::find_if(table.rows.begin(), table.rows.end(),
                                  [](const Shared<TableRow>& row) { return row->cells.size() == 1; });
  if (alone != table.rows.end()) {
    const bool everyRow = std::all_of(table.rows.begin(), table.rows.end(),
                                      [](const Shared<TableRow>& row) { return row->cells.size() == 1; });
    if (everyRow) throw TableShapeError::lastColumn();
    throw TableShapeError::lastCellOfRow(colIndex, std::distance(table.rows.begin(), alone));
  }
  std::set<std::int64_t> gone;
  CutRanges ranges;
  std::size_t rowNumber = 0;
  for (const auto& row : table.rows) {
    collectRevisionIds(row->cells[c]->children, gone);
    ranges.cut(*row->cells[c], rowNumber++);
  }
  // A range of the column's cells in two rows goes whole; one half of a
  // range that stays moves into the row's cell before (after) the column.
  const std::vector<RangeHalf> halves = ranges.unpaired();
  rowNumber = 0;
  for (auto& row : editTableAt(document, position).rows) {
    TableRow& cells = row.edit();
    std::vector<RangeHalf> own;
    for (const RangeHalf& half : halves) {
      if (half.piece == rowNumber) own.push_back(half);
    }
    ++rowNumber;
    cells.cells = nodesWithoutKeepingHalves(cells.cells, c, own);
  }
  if (gone.empty()) return;
  // A row's or the table's own change may have been recorded with a
  // paragraph of the column that went: the row still carries it.
  const Table& kept = tableAt(document, position);
  const auto keepCarried = [&gone](const std::vector<RawElement>& marks) {
    for (const RawElement& mark : marks) {
      if (const std::optional<std::int64_t> id = ownMarkId(mark)) gone.erase(*id);
    }
  };
  keepCarried(kept.properties.rawChildren);
  for (const auto& row : kept.rows) {
    keepCarried(row->properties.rawChildren);
    for (const auto& cell : row->cells) {
      keepCarried(cell->properties.rawChildren);
      std::set<std::int64_t> carried;
      collectRevisionIds(cell->children, carried);
      for (const std::int64_t id : carried) gone.erase(id);
    }
  }
  document.forgetBodyRevisions(gone);
}

}  // namespace

void deleteTableColumn(WordDocument& document, std::int64_t tableIndex, std::int64_t colIndex) {
  droppingUnreferenced(document, [&] { removeTableColumn(document, tableIndex, colIndex); });
}

void setCellWidth(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                  std::int64_t width, WidthType type) {
  const auto [position, r, tableRow] = checkedRow(document, tableIndex, row);
  const std::size_t c = checkedPosition(col, tableRow.cells.size());
  TableCellProperties& properties = editTableAt(document, position).rows[r].edit().cells[c].edit().properties;
  properties.width = width;
  properties.widthType = type;
}

void setRowHeight(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t height,
                  HeightRule rule) {
  const auto [position, r, tableRow] = checkedRow(document, tableIndex, row);
  TableRowProperties& properties = editTableAt(document, position).rows[r].edit().properties;
  properties.height = height;
  properties.heightRule = rule;
}

void setTableAlignment(WordDocument& document, std::int64_t tableIndex, Alignment alignment) {
  editTableAt(document, tablePosition(document, tableIndex)).properties.alignment = alignment;
}

void setCellVerticalAlignment(WordDocument& document, std::int64_t tableIndex, std::int64_t row, std::int64_t col,
                              CellVerticalAlignment alignment) {
  const auto [position, r, tableRow] = checkedRow(document, tableIndex, row);
  const std::size_t c = checkedPosition(col, tableRow.cells.size());
  editTableAt(document, position).rows[r].edit().cells[c].edit().properties.verticalAlignment = alignment;
}

}  // namespace tessaro
