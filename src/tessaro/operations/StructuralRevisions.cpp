#include "tessaro/operations/StructuralRevisions.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/Table.h"
#include "tessaro/operations/KeptRevisionMarkup.h"
#include "tessaro/reader/RunPropertiesReader.h"
#include "tessaro/reader/XMLPart.h"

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

bool markFormatChanged(const Paragraph& paragraph) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  return mark && mark->extras->rawChildren &&
         std::any_of(mark->extras->rawChildren->begin(), mark->extras->rawChildren->end(),
                     [](const RawElement& element) { return element.name == "rPrChange"; });
}

// A change of the paragraph's properties that no revision record holds: of
// its numbering (added under tracking) or of its mark's formatting.
bool propertiesChanged(const Paragraph& paragraph) {
  return !paragraph.properties.extras->numberingChanges.empty() || markFormatChanged(paragraph);
}

// The formatting a mark's w:rPrChange recorded (plain formatting when it
// recorded none, or cannot be read).
RunProperties recordedMarkFormatting(const std::string& changeXML) {
  try {
    const XMLPart part(changeXML, "word/document.xml");
    if (pugi::xml_node previous = part.root().child("w:rPr")) return reader::parseRunProperties(part, previous);
  } catch (const std::exception&) {
    // Kept as read from a parsed part, so well-formed; plain formatting otherwise.
  }
  return {};
}

// Accepted, the change records go and the present properties stay;
// rejected, added numbering goes and the mark takes back its formatting.
void settleProperties(Paragraph& paragraph, bool accept) {
  ParagraphPropertiesExtras& extras = paragraph.properties.extras.edit();
  if (!extras.numberingChanges.empty()) {
    const bool added = std::any_of(extras.numberingChanges.begin(), extras.numberingChanges.end(),
                                   [](const RawElement& element) { return element.name == "ins"; });
    if (!accept && added) paragraph.properties.numbering.reset();
    extras.numberingChanges.clear();
  }
  if (!markFormatChanged(paragraph)) return;
  RunProperties& mark = *extras.markRunProperties;
  auto& kept = mark.extras.edit().rawChildren;
  const auto change = std::find_if(kept->begin(), kept->end(), [](const RawElement& e) { return e.name == "rPrChange"; });
  const std::string changeXML = change->xml;
  kept->erase(change);
  if (!accept) {
    RunProperties previous = recordedMarkFormatting(changeXML);
    // The mark's own insertion or deletion is not part of its formatting.
    std::vector<RawElement> marks;
    std::copy_if(kept->begin(), kept->end(), std::back_inserter(marks), isChangeMark);
    if (!marks.empty()) {
      auto& previousKept = previous.extras.edit().rawChildren;
      if (!previousKept) previousKept.emplace();
      previousKept->insert(previousKept->end(), marks.begin(), marks.end());
    }
    mark = std::move(previous);
    return;
  }
  if (kept->empty()) kept.reset();
}

bool runKeepsChanges(const Run& run) {
  return run.rawElements && std::any_of(run.rawElements->begin(), run.rawElements->end(),
                                        [](const RawElement& kept) { return holdsKeptChanges(kept.xml); });
}

// Changes in what the paragraph keeps as read: its kept elements (math,
// smart tags, custom XML) and its runs' (text boxes of drawings and of VML
// shapes, alternate content), which no revision record reaches.
bool keepsChanges(const Paragraph& paragraph) {
  return std::any_of(paragraph.children.begin(), paragraph.children.end(), [](const ParagraphChild& child) {
    if (const RawElement* kept = child.as<RawElement>()) return holdsKeptChanges(kept->xml);
    if (const Run* run = child.asRun()) return runKeepsChanges(*run);
    if (const AlternateContent* alternate = child.as<AlternateContent>()) return holdsKeptChanges(alternate->rawXML);
    return false;
  });
}

void settleRunElements(Run& run, bool accept) {
  std::vector<RawElement> elements = *run.rawElements;
  for (RawElement& element : elements) {
    if (auto settled = settledKeptElement(element.xml, accept)) element.xml = std::move(*settled);
  }
  run.rawElements = std::move(elements);
}

std::vector<Run> settledFallbackRuns(std::vector<Run> runs, bool accept) {
  for (Run& run : runs) {
    if (runKeepsChanges(run)) settleRunElements(run, accept);
  }
  return runs;
}

void settleKeptChildren(Paragraph& paragraph, bool accept) {
  for (ParagraphChild& child : paragraph.children) {
    if (const RawElement* kept = child.as<RawElement>()) {
      if (auto settled = settledKeptElement(kept->xml, accept)) {
        child = ParagraphChild(RawElement{kept->name, std::move(*settled)});
      }
    } else if (const Run* run = child.asRun(); run && runKeepsChanges(*run)) {
      settleRunElements(*child.editRun(), accept);
    } else if (const AlternateContent* alternate = child.as<AlternateContent>()) {
      // Choice and fallback hold the same content twice; both are settled alike.
      if (auto settled = settledKeptElement(alternate->rawXML, accept)) {
        child = ParagraphChild(AlternateContent(std::move(*settled), settledFallbackRuns(alternate->fallbackRuns(), accept)));
      }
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
    if (const Paragraph* p = child.asParagraph();
        p && (paragraphMark(*p) != Mark::none || keepsChanges(*p) || propertiesChanged(*p))) {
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
      if (propertiesChanged(*child.asParagraph())) settleProperties(*child.editParagraph(), accept);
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
