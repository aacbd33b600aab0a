#include "tessaro/operations/StructuralRevisions.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "tessaro/models/Table.h"
#include "tessaro/operations/KeptRevisionMarkup.h"

namespace tessaro {
namespace {

enum class Mark { none, added, removed };

Mark markOf(const std::vector<RawElement>& kept) {
  for (const RawElement& element : kept) {
    if (element.name == "ins" || element.name == "moveTo") return Mark::added;
    if (element.name == "del" || element.name == "moveFrom") return Mark::removed;
  }
  return Mark::none;
}

bool isChangeMark(const RawElement& element) {
  return element.name == "ins" || element.name == "del" || element.name == "moveFrom" || element.name == "moveTo";
}

Mark paragraphMark(const Paragraph& paragraph) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  if (!mark || !mark->extras->rawChildren) return Mark::none;
  return markOf(*mark->extras->rawChildren);
}

// The mark's own change and any formatting change of it go: the mark keeps
// its present formatting either way.
void stripParagraphMark(Paragraph& paragraph) {
  auto& kept = paragraph.properties.extras.edit().markRunProperties->extras.edit().rawChildren;
  std::erase_if(*kept, [](const RawElement& element) { return isChangeMark(element) || element.name == "rPrChange"; });
  if (kept->empty()) kept.reset();
}

bool keepsChanges(const Paragraph& paragraph) {
  return std::any_of(paragraph.children.begin(), paragraph.children.end(), [](const ParagraphChild& child) {
    const RawElement* kept = child.as<RawElement>();
    return kept && holdsKeptChanges(kept->xml);
  });
}

// Changes inside the paragraph's kept elements (math, smart tags, custom
// XML), which no revision record reaches.
void settleKeptChildren(Paragraph& paragraph, bool accept) {
  for (ParagraphChild& child : paragraph.children) {
    const RawElement* kept = child.as<RawElement>();
    if (!kept) continue;
    if (auto settled = settledKeptElement(kept->xml, accept)) {
      child = ParagraphChild(RawElement{kept->name, std::move(*settled)});
    }
  }
}

Mark rowMark(const TableRow& row) { return markOf(row.properties.rawChildren); }

// Whether accepting (rejecting) takes the marked thing away.
bool takesAway(Mark mark, bool accept) { return accept ? mark == Mark::removed : mark == Mark::added; }

bool holdsMarks(const std::vector<BodyChild>& children);

bool tableHoldsMarks(const Table& table) {
  for (const auto& row : table.rows) {
    if (rowMark(*row) != Mark::none) return true;
    for (const auto& cell : row->cells) {
      if (holdsMarks(cell->children)) return true;
    }
  }
  return false;
}

bool holdsMarks(const std::vector<BodyChild>& children) {
  for (const BodyChild& child : children) {
    if (const Paragraph* p = child.asParagraph(); p && (paragraphMark(*p) != Mark::none || keepsChanges(*p))) {
      return true;
    }
    if (const Table* t = child.asTable(); t && tableHoldsMarks(*t)) return true;
    if (const auto* c = child.asContentControl(); c && holdsMarks(c->children)) return true;
  }
  return false;
}

void resolveBlocks(std::vector<BodyChild>& children, bool accept);

// The table resolved; false when no row is left.
bool resolveTable(Table& table, bool accept) {
  NodeList<TableRow> rows;
  bool anyRow = false;
  for (const auto& entry : table.rows.entries()) {
    const auto* row = std::get_if<Shared<TableRow>>(&entry);
    if (!row) {
      rows.keep(std::get<RawElement>(entry));
      continue;
    }
    const Mark mark = rowMark(**row);
    if (mark != Mark::none && takesAway(mark, accept)) continue;
    Shared<TableRow> kept = *row;
    const bool cellsMarked = std::any_of((*row)->cells.begin(), (*row)->cells.end(),
                                         [](const Shared<TableCell>& cell) { return holdsMarks(cell->children); });
    if (mark != Mark::none || cellsMarked) {
      TableRow& edited = kept.edit();
      std::erase_if(edited.properties.rawChildren, isChangeMark);
      for (auto& cell : edited.cells) {
        if (holdsMarks(cell->children)) resolveBlocks(cell.edit().children, accept);
      }
    }
    rows.push_back(std::move(kept));
    anyRow = true;
  }
  table.rows = std::move(rows);
  return anyRow;
}

void resolveBlocks(std::vector<BodyChild>& children, bool accept) {
  // From the end, so that a paragraph joins a next one already resolved.
  for (std::size_t i = children.size(); i-- > 0;) {
    BodyChild& child = children[i];
    if (child.asParagraph()) {
      if (keepsChanges(*child.asParagraph())) settleKeptChildren(*child.editParagraph(), accept);
      const Paragraph* p = child.asParagraph();
      const Mark mark = paragraphMark(*p);
      if (mark == Mark::none) continue;
      Paragraph* next = i + 1 < children.size() && children[i + 1].asParagraph() ? children[i + 1].editParagraph()
                                                                                 : nullptr;
      if (takesAway(mark, accept) && next) {
        std::vector<ParagraphChild> joined = p->children;
        joined.insert(joined.end(), std::make_move_iterator(next->children.begin()),
                      std::make_move_iterator(next->children.end()));
        next->children = std::move(joined);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        stripParagraphMark(*child.editParagraph());
      }
    } else if (const Table* t = child.asTable()) {
      if (!tableHoldsMarks(*t)) continue;
      if (!resolveTable(*child.editTable(), accept)) children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (const auto* c = child.asContentControl()) {
      if (holdsMarks(c->children)) resolveBlocks(child.editContentControl()->children, accept);
    }
  }
}

}  // namespace

std::set<std::string> resolveStructuralRevisions(WordDocument& document, bool accept) {
  std::set<std::string> changed;
  if (holdsMarks(document.body.children.get())) {
    resolveBlocks(document.body.children.edit(), accept);
    changed.insert("word/document.xml");
  }
  const auto resolveStories = [&](auto& stories) {
    for (std::size_t i = 0; i < stories.size(); ++i) {
      if (!holdsMarks(stories.get()[i].bodyChildren)) continue;
      resolveBlocks(stories[i].bodyChildren, accept);
      changed.insert("word/" + stories.get()[i].fileName());
    }
  };
  resolveStories(document.headers);
  resolveStories(document.footers);
  for (auto* notes : {&document.footnotes.notes, &document.endnotes.notes}) {
    for (std::size_t i = 0; i < notes->size(); ++i) {
      if (!holdsMarks(notes->get()[i].bodyChildren)) continue;
      resolveBlocks((*notes)[i].bodyChildren, accept);
      changed.insert(notes == &document.footnotes.notes ? "word/footnotes.xml" : "word/endnotes.xml");
    }
  }
  for (const std::string& part : changed) document.markPartDirty(part);
  return changed;
}

}  // namespace tessaro
