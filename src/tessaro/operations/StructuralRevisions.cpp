#include "tessaro/operations/StructuralRevisions.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/Table.h"
#include "tessaro/operations/KeptRevisionMarkup.h"
#include "tessaro/reader/HyperlinkReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/reader/RunPropertiesReader.h"
#include "tessaro/reader/SectionPropertiesReader.h"
#include "tessaro/reader/TablePropertiesReader.h"
#include "tessaro/reader/XMLPart.h"
#include "tessaro/models/WordDocument.h"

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

// The properties a change record (w:rPrChange, w:tblPrChange, ...) holds,
// read from its `inner` element by `read`; plain properties when it holds
// none or cannot be read.
template <typename Read>
auto recordedProperties(const std::string& recordXML, const char* inner, Read read)
    -> decltype(read(std::declval<const XMLPart&>(), pugi::xml_node())) {
  try {
    const XMLPart part(recordXML, kDocumentPart);
    if (pugi::xml_node previous = part.root().child(inner)) return read(part, previous);
  } catch (const std::exception&) {
    // Kept as read from a parsed part, so well-formed; plain properties otherwise.
  }
  return {};
}

bool holds(const std::vector<RawElement>& kept, std::string_view name) {
  return std::any_of(kept.begin(), kept.end(), [&](const RawElement& element) { return element.name == name; });
}

// Takes the first kept child of this name out; its XML.
std::string takeOut(std::vector<RawElement>& kept, std::string_view name) {
  const auto at = std::find_if(kept.begin(), kept.end(), [&](const RawElement& element) { return element.name == name; });
  std::string xml = std::move(at->xml);
  kept.erase(at);
  return xml;
}

bool markFormatChanged(const Paragraph& paragraph) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  return mark && mark->extras->rawChildren &&
         std::any_of(mark->extras->rawChildren->begin(), mark->extras->rawChildren->end(),
                     [](const RawElement& element) { return element.name == "rPrChange"; });
}

// A change of the paragraph's properties that no revision record holds: of
// its numbering (added under tracking) or of its mark's formatting.
bool keptPropertiesChanged(const Paragraph& paragraph) {
  const auto& kept = paragraph.properties.extras->rawChildren;
  return std::any_of(kept.begin(), kept.end(), [](const RawElement& element) { return holdsKeptChanges(element.xml); });
}

bool propertiesChanged(const Paragraph& paragraph) {
  return !paragraph.properties.extras->numberingChanges.empty() || markFormatChanged(paragraph) ||
         holds(paragraph.properties.extras->sectionChildren, "sectPrChange") || keptPropertiesChanged(paragraph);
}

// A section's w:sectPrChange rejected: the properties it recorded, with the
// header and footer references of the present ones, which it never holds.
SectionProperties restoredSection(const std::string& record, const SectionProperties& current) {
  SectionProperties restored = recordedProperties(record, "w:sectPr", reader::parseSectionProperties);
  restored.headerReference = current.headerReference;
  restored.footerReference = current.footerReference;
  restored.headerReferences = current.headerReferences;
  restored.footerReferences = current.footerReferences;
  restored.rawAttributes = current.rawAttributes;
  return restored;
}

// The same for the kept w:sectPr of a paragraph that ends a section.
void settleParagraphSection(ParagraphProperties& properties, bool accept) {
  std::vector<RawElement>& children = properties.extras.edit().sectionChildren;
  const std::string record = takeOut(children, "sectPrChange");
  if (accept) return;
  std::vector<RawElement> restored;
  std::copy_if(children.begin(), children.end(), std::back_inserter(restored), [](const RawElement& e) {
    return e.name == "headerReference" || e.name == "footerReference";
  });
  std::optional<SectionBreakType> type;
  const auto old = recordedProperties(record, "w:sectPr", [&](const XMLPart& part, pugi::xml_node sectPr) {
    std::vector<RawElement> read;
    for (pugi::xml_node child : sectPr.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == "w:type") {
        if (pugi::xml_attribute value = child.attribute("w:val")) type = fromRawValue<SectionBreakType>(value.value());
      }
      read.push_back({std::string(reader::localName(child)), part.sourceOf(child)});
    }
    return read;
  });
  restored.insert(restored.end(), old.begin(), old.end());
  children = std::move(restored);
  properties.sectionBreak = type;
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
  if (holds(extras.sectionChildren, "sectPrChange")) settleParagraphSection(paragraph.properties, accept);
  if (keptPropertiesChanged(paragraph)) {
    // A w:numPr the model could not read (no usable w:numId) keeps its mark
    // as read; one whose numbering is rejected goes whole.
    std::vector<RawElement> settled;
    for (RawElement& element : extras.rawChildren) {
      if (std::optional<std::string> xml = settledKeptElement(element.xml, accept)) element.xml = std::move(*xml);
      if (!element.xml.empty()) settled.push_back(std::move(element));
    }
    extras.rawChildren = std::move(settled);
  }
  if (!markFormatChanged(paragraph)) return;
  RunProperties& mark = *extras.markRunProperties;
  auto& kept = mark.extras.edit().rawChildren;
  const std::string changeXML = takeOut(*kept, "rPrChange");
  if (!accept) {
    RunProperties previous = recordedProperties(changeXML, "w:rPr", reader::parseRunProperties);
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

// An inline content control's own run-level content holding changes. One
// holding nested controls is left alone: rewritten from the model, its
// content would be put before them.
bool controlKeepsChanges(const ContentControl& control) {
  return control.children.empty() && control.content.starts_with("<w:") && holdsKeptChanges(control.content);
}

// The control's content settled; empty when it cannot be (then it stays).
std::optional<std::string> settledControlContent(const std::string& content, bool accept) {
  constexpr std::string_view kOpen = "<c>";
  constexpr std::string_view kClose = "</c>";
  std::optional<std::string> settled = settledKeptElement(std::string(kOpen) + content + std::string(kClose), accept);
  if (!settled) return std::nullopt;
  if (*settled == "<c/>") return std::string();
  if (!settled->starts_with(kOpen) || !settled->ends_with(kClose)) return std::nullopt;
  std::string inner = settled->substr(kOpen.size(), settled->size() - kOpen.size() - kClose.size());
  // The writer takes content that is not an element of ours for text.
  if (!inner.empty() && !inner.starts_with("<w:")) return std::nullopt;
  return inner;
}

// A link or simple field read with changes inside it, which no record
// reaches (they are kept in its source).
template <typename T>
bool sourceKeepsChanges(const T& element) {
  return element.source && holdsKeptChanges(element.source.text());
}

// The element read again from its settled XML, so that its typed view (the
// runs) matches what it writes; empty when it cannot be.
template <typename Read>
auto settledAndRead(std::string_view source, bool accept, Read read)
    -> std::optional<decltype(read(std::declval<const XMLPart&>(), pugi::xml_node()))> {
  std::optional<std::string> settled = settledKeptElement(std::string(source), accept);
  if (!settled || settled->empty()) return std::nullopt;
  try {
    const XMLPart part(std::move(*settled), kDocumentPart);
    return read(part, part.root());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Changes in what the paragraph keeps as read: its kept elements (math,
// smart tags, custom XML) and its runs' (text boxes of drawings and of VML
// shapes, alternate content), which no revision record reaches.
bool keepsChanges(const Paragraph& paragraph) {
  return std::any_of(paragraph.children.begin(), paragraph.children.end(), [](const ParagraphChild& child) {
    if (const RawElement* kept = child.as<RawElement>()) return holdsKeptChanges(kept->xml);
    if (const Run* run = child.asRun()) return runKeepsChanges(*run);
    if (const AlternateContent* alternate = child.as<AlternateContent>()) return holdsKeptChanges(alternate->rawXML);
    if (const ContentControl* control = child.as<ContentControl>()) return controlKeepsChanges(*control);
    if (const Hyperlink* link = child.as<Hyperlink>()) return sourceKeepsChanges(*link);
    if (const FieldSimple* field = child.as<FieldSimple>()) return sourceKeepsChanges(*field);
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
    } else if (const ContentControl* control = child.as<ContentControl>(); control && controlKeepsChanges(*control)) {
      if (auto settled = settledControlContent(control->content, accept)) {
        child.edit<ContentControl>()->content = std::move(*settled);
      }
    } else if (const Hyperlink* link = child.as<Hyperlink>(); link && sourceKeepsChanges(*link)) {
      // The relationships only resolve the address, which the link keeps.
      auto read = settledAndRead(link->source.text(), accept, [&](const XMLPart& part, pugi::xml_node root) {
        return reader::parseHyperlink(part, root, RelationshipsCollection{}, 0);
      });
      if (read) {
        read->id = link->id;
        read->url = link->url;
        child = ParagraphChild(std::move(*read));
      }
    } else if (const FieldSimple* field = child.as<FieldSimple>(); field && sourceKeepsChanges(*field)) {
      auto read = settledAndRead(field->source.text(), accept, [](const XMLPart& part, pugi::xml_node root) {
        return reader::parseFieldSimple(part, root, RelationshipsCollection{});
      });
      if (read) child = ParagraphChild(std::move(*read));
    } else if (const AlternateContent* alternate = child.as<AlternateContent>()) {
      // Choice and fallback hold the same content twice; both are settled alike.
      if (auto settled = settledKeptElement(alternate->rawXML, accept)) {
        child = ParagraphChild(AlternateContent(std::move(*settled), settledFallbackRuns(alternate->fallbackRuns(), accept)));
      }
    }
  }
}

Mark rowMark(const TableRow& row) { return markOf(row.properties.rawChildren); }

// The table's own w:tblGridChange as read (before its first row), which the
// model does not read: it stays only in the table's source.
std::string_view gridChangeOf(const Table& table) {
  if (!table.source) return {};
  // Nothing before the first row's start tag begins with "<w:tr".
  std::string_view head = table.source.text();
  head = head.substr(0, head.find("<w:tr"));
  const auto begin = head.find("<w:tblGridChange");
  if (begin == std::string_view::npos) return {};
  constexpr std::string_view kClose = "</w:tblGridChange>";
  const auto close = head.find(kClose, begin);
  // A self-closing record holds no grid.
  return head.substr(begin, close == std::string_view::npos ? head.find('>', begin) + 1 - begin
                                                            : close + kClose.size() - begin);
}

bool tablePropertiesChanged(const Table& table) {
  return holds(table.properties.rawChildren, "tblPrChange") || !gridChangeOf(table).empty();
}

bool rowPropertiesChanged(const TableRow& row) {
  return holds(row.properties.rawChildren, "trPrChange") ||
         (row.propertyExceptionsXML && holdsKeptChanges(*row.propertyExceptionsXML)) ||
         std::any_of(row.cells.begin(), row.cells.end(), [](const Shared<TableCell>& cell) {
           return holds(cell->properties.rawChildren, "tcPrChange");
         });
}

// The table's, row's and cells' property changes: accepted, the records go;
// rejected, the properties they recorded come back.
// `gridChange` is the table's grid change as read (its source is gone once
// the table is being edited).
void settleTableProperties(Table& table, const std::string& gridChange, bool accept) {
  if (!gridChange.empty() && !accept) {
    table.gridColumns = recordedProperties(gridChange, "w:tblGrid", [](const XMLPart&, pugi::xml_node old) {
      std::vector<std::int64_t> widths;
      for (pugi::xml_node column : old.children("w:gridCol")) {
        const std::optional<std::int64_t> width = intAttribute(column, "w:w");
        if (!width) return std::vector<std::int64_t>{};  // rebuilt from the first row when written
        widths.push_back(*width);
      }
      return widths;
    });
  }
  if (!holds(table.properties.rawChildren, "tblPrChange")) return;
  const std::string record = takeOut(table.properties.rawChildren, "tblPrChange");
  if (accept) return;
  table.properties = recordedProperties(record, "w:tblPr", reader::parseTableProperties);
  const auto old = recordedProperties(record, "w:tblPr", [](const XMLPart&, pugi::xml_node tblPr) {
    std::pair<std::optional<std::int64_t>, std::optional<TableLayout>> read{
        intAttribute(tblPr.child("w:tblInd"), "w:w"), std::nullopt};
    if (pugi::xml_attribute type = tblPr.child("w:tblLayout").attribute("w:type")) {
      read.second = fromRawValue<TableLayout>(type.value());
    }
    return read;
  });
  table.tableIndent = old.first;
  table.explicitLayout = old.second;
}

void settleRowProperties(TableRow& row, bool accept) {
  if (row.propertyExceptionsXML) {
    if (auto settled = settledKeptElement(*row.propertyExceptionsXML, accept)) row.propertyExceptionsXML = *settled;
  }
  if (holds(row.properties.rawChildren, "trPrChange")) {
    const std::string record = takeOut(row.properties.rawChildren, "trPrChange");
    if (!accept) {
      // The row's own insertion or deletion is not part of what the record holds.
      std::vector<RawElement> marks;
      std::copy_if(row.properties.rawChildren.begin(), row.properties.rawChildren.end(), std::back_inserter(marks),
                   isChangeMark);
      row.properties = recordedProperties(record, "w:trPr", reader::parseTableRowProperties);
      row.properties.rawChildren.insert(row.properties.rawChildren.end(), marks.begin(), marks.end());
    }
  }
  for (auto& cell : row.cells) {
    if (!holds(cell->properties.rawChildren, "tcPrChange")) continue;
    TableCellProperties& properties = cell.edit().properties;
    const std::string record = takeOut(properties.rawChildren, "tcPrChange");
    if (accept) continue;
    // Cell insertions, deletions and merges are not part of what the record holds.
    std::vector<RawElement> kept;
    std::copy_if(properties.rawChildren.begin(), properties.rawChildren.end(), std::back_inserter(kept),
                 [](const RawElement& e) { return e.name == "cellIns" || e.name == "cellDel" || e.name == "cellMerge"; });
    properties = recordedProperties(record, "w:tcPr", reader::parseTableCellProperties);
    properties.rawChildren.insert(properties.rawChildren.end(), kept.begin(), kept.end());
  }
}

// Whether accepting (rejecting) takes the marked thing away.
bool takesAway(Mark mark, bool accept) { return accept ? mark == Mark::removed : mark == Mark::added; }

bool holdsMarks(const std::vector<BodyChild>& children);

bool tableHoldsMarks(const Table& table) {
  if (tablePropertiesChanged(table)) return true;
  for (const auto& row : table.rows) {
    if (rowMark(*row) != Mark::none || rowPropertiesChanged(*row)) return true;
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
    if (const RawElement* kept = child.asRawBlockElement(); kept && holdsKeptChanges(kept->xml)) return true;
  }
  return false;
}

void resolveBlocks(std::vector<BodyChild>& children, bool accept);

// The table resolved; false when no row is left.
bool resolveTable(Table& table, const std::string& gridChange, bool accept) {
  settleTableProperties(table, gridChange, accept);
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
    if (mark != Mark::none || cellsMarked || rowPropertiesChanged(**row)) {
      TableRow& edited = kept.edit();
      std::erase_if(edited.properties.rawChildren, isChangeMark);
      settleRowProperties(edited, accept);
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
      const std::string gridChange(gridChangeOf(*t));
      if (!resolveTable(*child.editTable(), gridChange, accept)) {
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      }
    } else if (const auto* c = child.asContentControl()) {
      if (holdsMarks(c->children)) resolveBlocks(child.editContentControl()->children, accept);
    } else if (const RawElement* kept = child.asRawBlockElement(); kept && holdsKeptChanges(kept->xml)) {
      // Block content kept as read (custom XML around paragraphs, ...).
      if (auto settled = settledKeptElement(kept->xml, accept)) {
        if (settled->empty()) {
          children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          child = BodyChild::rawBlockElement(RawElement{kept->name, std::move(*settled)});
        }
      }
    }
  }
}

}  // namespace

std::set<std::string> resolveStructuralRevisions(WordDocument& document, bool accept) {
  std::set<std::string> changed;
  if (holds(document.sectionProperties->rawChildren, "sectPrChange")) {
    SectionProperties& section = document.sectionProperties.edit();
    const std::string record = takeOut(section.rawChildren, "sectPrChange");
    if (!accept) section = restoredSection(record, section);
    changed.insert(kDocumentPart);
  }
  if (holdsMarks(document.body.children.get())) {
    resolveBlocks(document.body.children.edit(), accept);
    changed.insert(kDocumentPart);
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
