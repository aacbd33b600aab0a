#include "tessaro/operations/WrappedContentControls.h"

#include <exception>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/CutRanges.h"
#include "tessaro/operations/TableOperations.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

// The end tags an opening half lacks: with them it is a whole w:sdt, whose
// properties read as any control's.
constexpr std::string_view kOpeningCompletion = "</w:sdtContent></w:sdt>";

std::optional<ContentControl> openingControl(const RawElement& opening) {
  try {
    const XMLPart part(opening.xml + std::string(kOpeningCompletion), std::string(kDocumentPart));
    pugi::xml_node sdt = part.root();
    if (std::string_view(sdt.name()) != "w:sdt") return std::nullopt;
    ContentControl control;
    control.sdt = reader::parseSdtPr(part, sdt);
    if (pugi::xml_node end = sdt.child("w:sdtEndPr")) control.endProperties = part.sourceOf(end);
    return control;
  } catch (const std::exception&) {
    return std::nullopt;  // kept as read; what does not read is not listed
  }
}

template <typename T>
std::optional<ContentControl> controlAt(const NodeList<T>& list, std::size_t opening) {
  const auto& entries = list.entries();
  const RawElement* kept = opening < entries.size() ? NodeList<T>::keptOf(entries[opening]) : nullptr;
  if (!kept || !isControlOpening(*kept)) return std::nullopt;
  const std::optional<std::size_t> closing = list.closingOf(opening);
  if (!closing) return std::nullopt;
  std::optional<ContentControl> control = openingControl(*kept);
  if (!control) return std::nullopt;
  control->content = wrappedContentAsWritten(list, opening);
  return control;
}

// The first opening in the list whose control has the id.
template <typename T>
std::optional<std::pair<std::size_t, ContentControl>> openingWithId(const NodeList<T>& list, std::int64_t id) {
  const auto& entries = list.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawElement* kept = NodeList<T>::keptOf(entries[i]);
    if (!kept || !isControlOpening(*kept)) continue;
    if (auto control = openingControl(*kept); control && control->sdt.id == id) {
      if (auto whole = controlAt(list, i)) return std::pair{i, std::move(*whole)};
    }
  }
  return std::nullopt;
}

class Search {
 public:
  explicit Search(std::int64_t id) : id_(id) {}

  // In the blocks, as the listing walks them: a cell's own tables are not
  // entered (those inside its block controls are).
  std::optional<WrappedControlPlace> inList(const std::vector<BodyChild>& children, bool inCell) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const BodyChild& child = children[i];
      if (const Table* table = child.asTable(); table && !inCell) {
        if (auto found = inTable(*table, i)) return found;
      } else if (const BlockContentControl* block = child.asContentControl()) {
        path_.push_back({i, std::nullopt});
        if (auto found = inList(block->children, false)) return found;
        path_.pop_back();
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<WrappedControlPlace> inTable(const Table& table, std::size_t at) {
    const auto place = [&](std::optional<std::size_t> row, std::pair<std::size_t, ContentControl> found,
                           std::size_t closing) {
      return WrappedControlPlace{path_, at, row, found.first, closing, std::move(found.second)};
    };
    if (auto found = openingWithId(table.rows, id_)) {
      const std::size_t closing = *table.rows.closingOf(found->first);
      return place(std::nullopt, std::move(*found), closing);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const TableRow& row = *table.rows[r];
      if (auto found = openingWithId(row.cells, id_)) {
        const std::size_t closing = *row.cells.closingOf(found->first);
        return place(r, std::move(*found), closing);
      }
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        path_.push_back({at, std::pair{r, c}});
        if (auto found = inList(row.cells[c]->children, true)) return found;
        path_.pop_back();
      }
    }
    return std::nullopt;
  }

  std::int64_t id_;
  std::vector<WrappedControlPlace::Step> path_;
};

// The lists from the body's blocks to the one holding the control's table,
// made the document's own along the way, each with whether it is a cell's.
std::vector<std::pair<std::vector<BodyChild>*, bool>> editedListsOf(WordDocument& document,
                                                                    const WrappedControlPlace& place) {
  std::vector<std::pair<std::vector<BodyChild>*, bool>> lists{{&document.body.children.edit(), false}};
  for (const WrappedControlPlace::Step& step : place.path) {
    BodyChild& child = (*lists.back().first)[step.block];
    if (step.cell) {
      lists.emplace_back(&child.editTable()->rows[step.cell->first].edit().cells[step.cell->second].edit().children,
                         true);
    } else {
      lists.emplace_back(&child.editContentControl()->children, false);
    }
  }
  return lists;
}

std::vector<BodyChild>& editedListOf(WordDocument& document, const WrappedControlPlace& place) {
  return *editedListsOf(document, place).back().first;
}

const std::vector<BodyChild>& listOf(const WordDocument& document, const WrappedControlPlace& place) {
  const std::vector<BodyChild>* list = &document.body.children.get();
  for (const WrappedControlPlace::Step& step : place.path) {
    const BodyChild& child = (*list)[step.block];
    if (step.cell) {
      list = &child.asTable()->rows[step.cell->first]->cells[step.cell->second]->children;
    } else {
      list = &child.asContentControl()->children;
    }
  }
  return *list;
}

}  // namespace

std::string wrappedControlName(const WrappedControlPlace& place) {
  return "content control " + std::to_string(place.control.sdt.id.value_or(0)) + " wraps whole table " +
         (place.row ? "cells" : "rows");
}

std::optional<ContentControl> wrappedControlAt(const NodeList<TableRow>& rows, std::size_t opening) {
  return controlAt(rows, opening);
}

std::optional<ContentControl> wrappedControlAt(const NodeList<TableCell>& cells, std::size_t opening) {
  return controlAt(cells, opening);
}

std::optional<WrappedControlPlace> findWrappedControl(const WordDocument& document, std::int64_t id) {
  return Search(id).inList(document.body.children.get(), false);
}

void setWrappedControlText(WordDocument& document, const WrappedControlPlace& place, std::string text) {
  const Table& table = *listOf(document, place)[place.table].asTable();
  if (!place.row) {
    throw WordError::invalidParameter("id", wrappedControlName(place) + ": their text is set cell by cell");
  }
  const auto [first, last] = table.rows[*place.row]->cells.nodesBetween(place.opening, place.closing);
  if (last - first != 1) {
    throw WordError::invalidParameter("id", wrappedControlName(place) + " (" + std::to_string(last - first) +
                                                " of them): their text is set cell by cell");
  }
  Table& edited = *editedListOf(document, place)[place.table].editTable();
  TableRow& row = edited.rows[*place.row].edit();
  const bool showing = place.control.sdt.showingPlaceholder.value_or(false);
  if (showing) {
    // Its text is no placeholder any more: Word would show it greyed and
    // drop it on the first click.
    ContentControl shown = place.control;
    shown.sdt.showingPlaceholder = false;
    std::string opening = "<w:sdt>" + shown.sdt.toSdtPrXML() + shown.endProperties.value_or("") + "<w:sdtContent>";
    row.cells.replaceKept(place.opening, RawElement{std::string(kControlOpeningName), std::move(opening)});
  }
  TableCell& cell = row.cells[first].edit();
  const Boxed<std::string> style = cell.textAsRead.placeholderStyle;
  setCellText(document, cell, std::move(text));
  // With the flag gone the table writer no longer knows the text for the
  // placeholder's: the new text loses its grey run style here.
  if (showing && style) {
    for (BodyChild& child : cell.children) takeRunStyleOff(child, *style);
  }
  document.markPartDirty(kDocumentPart);
}

void deleteWrappedControl(WordDocument& document, const WrappedControlPlace& place, bool keepContent) {
  if (place.row && !keepContent) {
    throw WordError::invalidParameter("keep_content", wrappedControlName(place) +
                                                          ": removing them would take grid columns out of their row; "
                                                          "delete it keeping its content to keep the cells");
  }
  const auto lists = editedListsOf(document, place);
  std::vector<BodyChild>& list = *lists.back().first;
  Table& table = *list[place.table].editTable();
  if (place.row) {
    TableRow& row = table.rows[*place.row].edit();
    row.cells.eraseEntries(place.opening, place.closing, true);
  } else {
    // Rows that go take their range halves along; a range running on out
    // of them keeps its half, where the rows (or the table) stood.
    CutRanges ranges;
    if (!keepContent) {
      const auto& entries = table.rows.entries();
      for (std::size_t i = place.opening; i <= place.closing && i < entries.size(); ++i) {
        if (const RawElement* kept = NodeList<TableRow>::keptOf(entries[i])) {
          if (!isControlHalf(*kept)) ranges.cut(kept->xml);
        } else {
          ranges.cut(*std::get<Shared<TableRow>>(entries[i]));
        }
      }
    }
    const std::vector<RangeHalf> halves = ranges.unpaired();
    table.rows.eraseEntries(place.opening, place.closing, keepContent);
    const bool rowsLeft = !table.rows.empty();
    if (rowsLeft) {
      // Ends first, then starts, each in its order.
      std::size_t at = place.opening;
      for (const bool starts : {false, true}) {
        for (const RangeHalf& half : halves) {
          if (half.start != starts) continue;
          table.rows.keepAt(at++, RawElement{half.family + (starts ? "Start" : "End"), half.xml});
        }
      }
    }
    // A control that held only these rows goes with them.
    table.rows.dropEmptyControls();
    if (!rowsLeft) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(place.table));
      // A block control keeps a paragraph, and every cell on the way ends
      // in one, as a reading of the saved blocks gives them.
      if (list.empty() && lists.size() > 1) list.push_back(BodyChild::paragraph(Paragraph()));
      placeCutHalves(list, place.table, halves);
      for (const auto& [blocks, isCell] : lists) {
        if (isCell) closeCellWithParagraph(*blocks);
      }
    }
  }
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
