// Resolving insert locations: the anchor lookups and the anchored paragraph insert.
#include "tessaro/models/InsertLocation.h"

#include <utility>

#include "tessaro/models/ParagraphDisplayText.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {
namespace {


// The text an anchor is matched against: what a reader sees, equations,
// links, fields and content controls included.
bool paragraphContains(const Paragraph& paragraph, std::string_view needle) {
  // The comparison is byte for byte. An empty needle would match any paragraph;
  // findBodyChildContainingText() turns that away beforehand.
  return flattenedDisplayText(paragraph).find(needle) != std::string::npos;
}

// The cell the location names, made this document's own to change; null when
// the table, the row or the cell does not exist.
TableCell* editableCell(WordDocument& document, const InsertLocation::IntoTableCell& at) {
  // Refused here so that the casts to size_t below only see values from zero up.
  if (at.row < 0 || at.col < 0) return nullptr;
  auto position = findBodyChildAt(document, at.tableIndex);
  if (!position) return nullptr;
  // std::as_const selects read access, so looking the table up does not count as editing it.
  // asTable() can be dereferenced because findBodyChildAt() returns only positions of tables.
  const Table& table = *std::as_const(document.body.children)[*position].asTable();
  const auto row = static_cast<std::size_t>(at.row);
  const auto col = static_cast<std::size_t>(at.col);
  if (row >= table.rows.size() || col >= table.rows[row]->cells.size()) return nullptr;
  // Checked before editing, so a failed lookup leaves the shared nodes shared.
  Table& editable = *document.body.children[*position].editTable();
  // Only the row and the cell on the path are opened for editing. The pointer is good only as long
  // as those nodes stay in place.
  return &editable.rows[row].edit().cells[col].edit();
}

}  // namespace

std::optional<std::size_t> findBodyChildContainingImage(const WordDocument& document, std::string_view imageId) {
  // The position returned counts every kind of body child, not just paragraphs, so the caller can
  // insert at it directly.
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* paragraph = document.body.children[i].asParagraph();
    if (paragraph == nullptr) continue;
    for (const Run* run : paragraph->runs()) {
      if (run->drawing && run->drawing->imageId == imageId) return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> findBodyChildAt(const WordDocument& document, std::int64_t tableIndex) {
  if (tableIndex < 0) return std::nullopt;
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    // The order around && matters: seen goes up only for tables. With paragraph, table, paragraph,
    // table, a tableIndex of 1 fails at position 1, where seen is 0, and gives position 3.
    if (document.body.children[i].asTable() && seen++ == tableIndex) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> findBodyChildContainingText(const WordDocument& document, std::string_view text,
                                                       std::int64_t instance) {
  if (text.empty() || instance < 1) return std::nullopt;
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    // Incrementing before the comparison makes the count start at 1. If children 0, 2 and 5
    // contain the text, instance 2 gives position 2. A match deep in a table or control still
    // yields the position of the outermost child.
    if (bodyChildContainsText(document.body.children[i], text) && ++seen == instance) return i;
  }
  return std::nullopt;
}

bool bodyChildContainsText(const BodyChild& child, std::string_view needle) {
  if (const Paragraph* paragraph = child.asParagraph()) return paragraphContains(*paragraph, needle);
  if (const Table* table = child.asTable()) return tableContainsText(*table, needle);
  if (const BlockContentControl* control = child.asContentControl()) {
    // Recursion reaches tables and further controls inside this one, and stops at the first child
    // that matches.
    for (const BodyChild& inner : control->children) {
      if (bodyChildContainsText(inner, needle)) return true;
    }
  }
  return false;
}

bool tableContainsText(const Table& table, std::string_view needle) {
  for (const auto& row : table.rows) {
    for (const auto& cell : row->cells) {
      for (const Paragraph* paragraph : cell->paragraphs()) {
        if (paragraphContains(*paragraph, needle)) return true;
      }
      // This loop picks the tables out of the cell's children, and the recursion follows them to
      // any depth.
      for (const BodyChild& inner : cell->children) {
        if (const Table* nested = inner.asTable(); nested && tableContainsText(*nested, needle)) return true;
      }
    }
  }
  return false;
}

// Each branch resolves its anchor before the body is changed, which is what makes a throw leave
// the document as it was. Apart from the cell case, which appends and returns on its own, the
// branches only work out a position in `at` and share the insert at the end.
void WordDocument::insertParagraph(Paragraph paragraph, const InsertLocation& location) {
  const auto size = static_cast<std::int64_t>(body.children.size());
  std::int64_t at = 0;
  if (const auto* index = location.as<InsertLocation::ParagraphIndex>()) {
    // An index equal to size is valid and appends: with 3 children, 0 to 3 are accepted and 4 is
    // refused.
    if (index->index < 0 || index->index > size) throw InsertLocationError::invalidParagraphIndex(index->index);
    at = index->index;
  } else if (const auto* image = location.as<InsertLocation::AfterImageId>()) {
    auto found = findBodyChildContainingImage(*this, image->imageId);
    if (!found) throw InsertLocationError::imageIdNotFound(image->imageId);
    // One past the anchor is at most size, so this needs no range check of its own even when the
    // anchor is the last child.
    at = static_cast<std::int64_t>(*found) + 1;
  } else if (const auto* table = location.as<InsertLocation::AfterTableIndex>()) {
    auto found = findBodyChildAt(*this, table->tableIndex);
    if (!found) throw InsertLocationError::tableIndexOutOfRange(table->tableIndex);
    at = static_cast<std::int64_t>(*found) + 1;
  } else if (const auto* cell = location.as<InsertLocation::IntoTableCell>()) {
    TableCell* target = editableCell(*this, *cell);
    if (target == nullptr) throw InsertLocationError::tableCellOutOfRange(cell->tableIndex, cell->row, cell->col);
    // The paragraph becomes the cell's last child. The body's own list does not grow, so the
    // shared insert below must be bypassed.
    target->children.push_back(BodyChild::paragraph(std::move(paragraph)));
    markPartDirty(kDocumentPart);
    return;
  } else if (const auto* after = location.as<InsertLocation::AfterText>()) {
    auto found = findBodyChildContainingText(*this, after->text, after->instance);
    if (!found) throw InsertLocationError::textNotFound(after->text, after->instance);
    at = static_cast<std::int64_t>(*found) + 1;
  } else if (const auto* before = location.as<InsertLocation::BeforeText>()) {
    auto found = findBodyChildContainingText(*this, before->text, before->instance);
    if (!found) throw InsertLocationError::textNotFound(before->text, before->instance);
    // No one is added here: inserting at the match's own position pushes the match back by one.
    at = static_cast<std::int64_t>(*found);
  }
  body.children.insert(static_cast<std::size_t>(at), BodyChild::paragraph(std::move(paragraph)));
  // Reached only after the insert, so a failed lookup does not mark the part as changed.
  markPartDirty(kDocumentPart);
}

}  // namespace tessaro
