#include "tessaro/operations/UnreferencedContent.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/ParagraphChildWalk.h"
#include "tessaro/models/Table.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {

namespace {

enum Family : std::size_t { comment, footnote, endnote, commentRange, kFamilies };

constexpr std::array<std::string_view, kFamilies> kTags = {
    "<w:commentReference", "<w:footnoteReference", "<w:endnoteReference", "<w:commentRange"};

// The comments and notes the reference marks of some blocks name, by id,
// and the comments whose range marks stand there. Marks are found in what
// the model reads and in what it keeps as read (a smart tag, a change kept
// whole, a control's content, rows and cells kept as XML) alike: a mark
// overlooked there would take away a comment that is still shown.
struct References {
  std::array<std::set<std::int64_t>, kFamilies> ids;
  // A settle takes away only the runs of the changes it settles (and whole
  // rows, links, controls, content kept as read): a plain run of a paragraph
  // stays, so what it refers to need not be read to see what went.
  bool changedRunsOnly = false;

  void xml(std::string_view text) {
    if (text.find("w:comment") == std::string_view::npos && text.find("noteReference") == std::string_view::npos) {
      return;
    }
    for (std::size_t family = 0; family < kFamilies; ++family) {
      const std::string_view tag = kTags[family];
      for (std::size_t at = text.find(tag); at != std::string_view::npos; at = text.find(tag, at + tag.size())) {
        std::size_t nameEnd = at + tag.size();
        // A range mark is named on: its Start or End.
        if (family == commentRange) {
          while (nameEnd < text.size() && !isXMLSpace(text[nameEnd]) && text[nameEnd] != '/' && text[nameEnd] != '>') {
            ++nameEnd;
          }
        }
        if (nameEnd >= text.size() || !(isXMLSpace(text[nameEnd]) || text[nameEnd] == '/' || text[nameEnd] == '>')) {
          continue;
        }
        // A value before the id may hold ">".
        const std::size_t close = startTagEnd(text, at);
        if (close == std::string_view::npos) continue;
        if (const auto id = rawAttributeValue(text.substr(at, close - at), "w:id")) {
          if (const auto number = parseInt64(*id)) ids[family].insert(*number);
        }
      }
    }
  }

  void element(const RawElement& element) {
    if (element.name == "commentReference" || element.name == "footnoteReference" ||
        element.name == "endnoteReference") {
      xml(element.xml);
    }
  }

  // The reader of walkParagraphChild.
  void run(const Run& run) {
    if (run.rawXML) xml(*run.rawXML);
    if (!run.rawElements) return;
    for (const RawElement& raw : *run.rawElements) element(raw);
  }
  void linkXML(std::string_view raw) { xml(raw); }
  void alternate(const AlternateContent& content) {
    xml(content.rawXML);
    for (const Run& inner : content.fallbackRuns()) run(inner);
  }
  void control(const ContentControl& control) {
    if (control.source) {
      xml(control.source.text());
      return;
    }
    if (control.content.starts_with("<w:")) xml(control.content);
    for (const ContentControl& inner : control.children) this->control(inner);
  }
  void kept(const RawElement& raw) { xml(raw.xml); }

  void paragraph(const Paragraph& paragraph) {
    for (const ParagraphChild& child : paragraph.children) {
      if (const auto* marker = child.as<CommentRangeMarker>()) {
        ids[commentRange].insert(marker->id);
        continue;
      }
      if (changedRunsOnly) {
        if (const Run* run = child.asRun(); run && !run->revisionId && !run->rawXML) continue;
      }
      walkParagraphChild(child, *this);
    }
  }

  void cells(const TableRow& row) {
    for (const auto& entry : row.cells.entries()) {
      if (const RawElement* raw = NodeList<TableCell>::keptOf(entry)) {
        xml(raw->xml);
        continue;
      }
      for (const BodyChild& inner : std::get<Shared<TableCell>>(entry)->children) block(inner);
    }
  }

  void block(const BodyChild& child) {
    if (const Paragraph* paragraph = child.asParagraph()) return this->paragraph(*paragraph);
    if (const Table* table = child.asTable()) {
      for (const auto& entry : table->rows.entries()) {
        if (const RawElement* raw = NodeList<TableRow>::keptOf(entry)) {
          xml(raw->xml);
        } else {
          cells(*std::get<Shared<TableRow>>(entry));
        }
      }
      return;
    }
    if (const BlockContentControl* control = child.asContentControl()) {
      for (const BodyChild& inner : control->children) block(inner);
      return;
    }
    if (const RawElement* raw = child.asRawBlockElement()) xml(raw->xml);
  }

  // Leaves out the references `other` holds.
  void dropReferencesOf(const References& other) {
    for (const Family family : {comment, footnote, endnote}) {
      std::erase_if(ids[family], [&](std::int64_t id) { return other.ids[family].contains(id); });
    }
  }
  bool noReferences() const { return ids[comment].empty() && ids[footnote].empty() && ids[endnote].empty(); }
};

// Whether an edit may take away what a comment or a note hangs on.
bool holdsReferencedContent(const WordDocument& document) {
  return !document.comments->comments.empty() || !document.footnotes.notes.empty() ||
         !document.endnotes.notes.empty();
}

template <typename List>
bool holds(const List& list, std::int64_t id) {
  return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.id == id; });
}

Run referenceMark(std::int64_t id) {
  Run mark;
  mark.rawElements = std::vector<RawElement>{
      RawElement{"commentReference", "<w:commentReference w:id=\"" + std::to_string(id) + "\"/>"}};
  return mark;
}

// Whether a block ends in a paragraph: it is one, or the last block of a
// table's last cell or of a control's content does, at any depth.
bool endsInParagraph(const BodyChild& child) {
  if (child.asParagraph()) return true;
  if (const Table* table = child.asTable()) {
    if (table->rows.empty() || table->rows.back()->cells.empty()) return false;
    const auto& children = table->rows.back()->cells.back()->children;
    return !children.empty() && endsInParagraph(children.back());
  }
  if (const BlockContentControl* control = child.asContentControl()) {
    return !control->children.empty() && endsInParagraph(control->children.back());
  }
  return false;
}

// The last paragraph of a block (the text right before what follows it), on
// the path down to it edited; null, changing nothing, when it ends in none.
Paragraph* lastParagraphOf(BodyChild& block) {
  if (!endsInParagraph(block)) return nullptr;
  if (block.asParagraph()) return block.editParagraph();
  if (block.asTable()) {
    Table& table = *block.editTable();
    return lastParagraphOf(table.rows.back().edit().cells.back().edit().children.back());
  }
  return lastParagraphOf(block.editContentControl()->children.back());
}

// Whether a block only marks a point (a range's start or end): nothing a
// comment could be about.
bool marksAPoint(const BodyChild& block) {
  const RawElement* raw = block.asRawBlockElement();
  return block.asBookmarkMarker() || (raw && (raw->name == "commentRangeStart" || raw->name == "commentRangeEnd" ||
                                              raw->name == "bookmarkStart" || raw->name == "bookmarkEnd"));
}

// The comments of `ids` whose range an edit emptied: its start and its end
// stand side by side between blocks (with nothing but other marks between),
// as they do once every block they held went.
void collectEmptyRanges(const std::vector<BodyChild>& blocks, const std::set<std::int64_t>& ids,
                        std::set<std::int64_t>& empty) {
  const auto idOf = [](const RawElement* raw, std::string_view tag) -> std::optional<std::int64_t> {
    const auto id = raw ? rawAttributeValueOf(raw->xml, tag, "w:id") : std::nullopt;
    return id ? parseInt64(*id) : std::nullopt;
  };
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BodyChild& block = blocks[i];
    if (const RawElement* raw = block.asRawBlockElement(); raw && raw->name == "commentRangeStart") {
      const auto id = idOf(raw, "w:commentRangeStart");
      if (!id || !ids.contains(*id)) continue;
      for (std::size_t j = i + 1; j < blocks.size() && marksAPoint(blocks[j]); ++j) {
        const RawElement* end = blocks[j].asRawBlockElement();
        if (end && end->name == "commentRangeEnd" && idOf(end, "w:commentRangeEnd") == id) empty.insert(*id);
      }
    } else if (const Table* table = block.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) collectEmptyRanges(cell->children, ids, empty);
      }
    } else if (const BlockContentControl* control = block.asContentControl()) {
      collectEmptyRanges(control->children, ids, empty);
    }
  }
}

// Puts a reference mark right after the range end of each comment of `ids`,
// as Word keeps the mark of a comment whose range an edit shrank or gave new
// text: after the end in its paragraph. An end that stands between blocks
// (of the body, a cell or a block control) gets it at the end of the
// paragraph before, else at the start of the paragraph after, else at the
// end of the table or control before (its last paragraph); one between the
// cells of a row or between rows, in the cell before, else the cell after.
class RangeEndMarks {
 public:
  explicit RangeEndMarks(std::set<std::int64_t> ids) : ids_(std::move(ids)) {}

  // The blocks of `blocks` given marks, by position, each as it stands after
  // all its edits here.
  std::vector<std::pair<std::size_t, BodyChild>> list(const std::vector<BodyChild>& blocks) {
    std::vector<std::pair<std::size_t, BodyChild>> changed;
    // The block at `at` as it stands after any edit of it here, to be edited further.
    const auto editable = [&](std::size_t at) -> BodyChild& {
      if (changed.empty() || changed.back().first != at) changed.emplace_back(at, blocks[at]);
      return changed.back().second;
    };
    // Marks for the start of the paragraph after, in the order of their ends.
    std::vector<std::int64_t> opening;
    // Range markers between blocks stand at a point: the paragraph before or
    // after an end is looked for past them.
    const auto isMarker = [&](std::size_t at) { return marksAPoint(blocks[at]); };
    for (std::size_t i = 0; i < blocks.size() && (!ids_.empty() || !opening.empty()); ++i) {
      const RawElement* raw = blocks[i].asRawBlockElement();
      if (raw && raw->name == "commentRangeEnd") {
        const auto id = rawAttributeValueOf(raw->xml, "w:commentRangeEnd", "w:id");
        const auto number = id ? parseInt64(*id) : std::nullopt;
        if (!number || !ids_.contains(*number)) continue;
        std::size_t before = i;  // one past the block before
        while (before > 0 && isMarker(before - 1)) --before;
        std::size_t after = i + 1;
        while (after < blocks.size() && isMarker(after)) ++after;
        if (before > 0 && blocks[before - 1].asParagraph()) {
          editable(before - 1).editParagraph()->children.push_back(referenceMark(*number));
        } else if (after < blocks.size() && blocks[after].asParagraph()) {
          opening.push_back(*number);
        } else if (before > 0) {
          const std::size_t at = before - 1;
          BodyChild block = changed.empty() || changed.back().first != at ? blocks[at] : changed.back().second;
          Paragraph* last = lastParagraphOf(block);
          if (!last) continue;
          last->children.push_back(referenceMark(*number));
          editable(at) = std::move(block);
        } else {
          continue;
        }
        ids_.erase(*number);
        continue;
      }
      BodyChild copy = blocks[i];
      const bool edited = block(copy);
      if (!opening.empty() && copy.asParagraph()) {
        std::vector<ParagraphChild>& children = copy.editParagraph()->children;
        for (auto mark = opening.rbegin(); mark != opening.rend(); ++mark) {
          children.insert(children.begin(), referenceMark(*mark));
        }
        opening.clear();
      } else if (!edited) {
        continue;
      }
      changed.emplace_back(i, std::move(copy));
    }
    return changed;
  }

 private:
  // Gives `child` (a copy sharing its node) the marks of the ends it holds;
  // true when it changed, only on the path down to what changed.
  bool block(BodyChild& child) {
    if (child.asParagraph()) return paragraph(child);
    if (const Table* table = child.asTable()) {
      // Reads go through the node as it was; writes to the child's own copy.
      Table* edited = nullptr;
      const auto editTable = [&]() -> Table& {
        if (!edited) edited = child.editTable();
        return *edited;
      };
      for (std::size_t r = 0; r < table->rows.size() && !ids_.empty(); ++r) {
        const TableRow& row = *table->rows[r];
        for (std::size_t c = 0; c < row.cells.size() && !ids_.empty(); ++c) {
          auto changed = list(row.cells[c]->children);
          if (changed.empty()) continue;
          TableCell& cell = editTable().rows[r].edit().cells[c].edit();
          for (auto& [at, replacement] : changed) cell.children[at] = std::move(replacement);
        }
        // Ends Word closed between the cells: in the cell before, else the cell after.
        endsBetween(row.cells, [&](std::size_t c) -> TableCell& { return editTable().rows[r].edit().cells[c].edit(); },
                    [](const TableCell& cell) -> const std::vector<BodyChild>& { return cell.children; },
                    [](TableCell& cell) -> std::vector<BodyChild>& { return cell.children; });
      }
      // And between the rows: in the last cell of the row before, else the first of the row after.
      endsBetween(table->rows, [&](std::size_t r) -> TableRow& { return editTable().rows[r].edit(); },
                  [](const TableRow& row) -> const std::vector<BodyChild>& {
                    static const std::vector<BodyChild> none;
                    return row.cells.empty() ? none : row.cells.back()->children;
                  },
                  [](TableRow& row) -> std::vector<BodyChild>& { return row.cells.back().edit().children; },
                  [](const TableRow& row) -> const std::vector<BodyChild>& {
                    static const std::vector<BodyChild> none;
                    return row.cells.empty() ? none : row.cells.front()->children;
                  },
                  [](TableRow& row) -> std::vector<BodyChild>& { return row.cells.front().edit().children; });
      return edited != nullptr;
    }
    if (const BlockContentControl* control = child.asContentControl()) {
      auto changed = list(control->children);
      if (changed.empty()) return false;
      BlockContentControl& own = *child.editContentControl();
      for (auto& [at, replacement] : changed) own.children[at] = std::move(replacement);
      return true;
    }
    return false;
  }

  // The ends of `ids_` kept between the nodes of `nodes` (cells of a row,
  // rows of a table) get their mark at the end of the last paragraph of the
  // node before, else at the start of the first paragraph of the node after.
  // `edit(i)` gives node i to change; `last`/`first` its blocks at that side,
  // read and to edit.
  template <typename T, typename Edit, typename Read, typename Write>
  void endsBetween(const NodeList<T>& nodes, Edit edit, Read last, Write lastToEdit) {
    endsBetween(nodes, edit, last, lastToEdit, last, lastToEdit);
  }
  template <typename T, typename Edit, typename ReadLast, typename WriteLast, typename ReadFirst, typename WriteFirst>
  void endsBetween(const NodeList<T>& nodes, Edit edit, ReadLast last, WriteLast lastToEdit, ReadFirst first,
                   WriteFirst firstToEdit) {
    std::size_t before = 0;  // the nodes met so far
    for (const auto& entry : nodes.entries()) {
      if (ids_.empty()) return;
      const RawElement* raw = NodeList<T>::keptOf(entry);
      if (!raw) {
        ++before;
        continue;
      }
      if (raw->name != "commentRangeEnd") continue;
      const auto id = rawAttributeValueOf(raw->xml, "w:commentRangeEnd", "w:id");
      const auto number = id ? parseInt64(*id) : std::nullopt;
      if (!number || !ids_.contains(*number)) continue;
      if (before > 0) {
        const std::vector<BodyChild>& read = last(*nodes[before - 1]);
        if (!read.empty() && endsInParagraph(read.back())) {
          lastParagraphOf(lastToEdit(edit(before - 1)).back())->children.push_back(referenceMark(*number));
          ids_.erase(*number);
          continue;
        }
      }
      if (before < nodes.size()) {
        const std::vector<BodyChild>& read = first(*nodes[before]);
        if (!read.empty() && read.front().asParagraph()) {
          std::vector<ParagraphChild>& children = firstToEdit(edit(before)).front().editParagraph()->children;
          children.insert(children.begin(), referenceMark(*number));
          ids_.erase(*number);
        }
      }
    }
  }

  bool paragraph(BodyChild& child) {
    const std::vector<ParagraphChild>& read = child.asParagraph()->children;
    std::vector<std::pair<std::size_t, std::int64_t>> ends;
    for (std::size_t i = 0; i < read.size(); ++i) {
      const auto* marker = read[i].as<CommentRangeMarker>();
      if (marker && marker->kind == RangeMarkerKind::end && ids_.erase(marker->id) > 0) ends.emplace_back(i, marker->id);
    }
    if (ends.empty()) return false;
    std::vector<ParagraphChild>& children = child.editParagraph()->children;
    // The later place first, so the earlier ones stay where they were found.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(end->first + 1), referenceMark(end->second));
    }
    return true;
  }

  std::set<std::int64_t> ids_;
};

void markBesideRangeEnds(WordDocument& document, std::set<std::int64_t> ids) {
  RangeEndMarks marks(std::move(ids));
  for (auto& [at, replacement] : marks.list(document.body.children.get())) {
    document.body.children[at] = std::move(replacement);
  }
}

}  // namespace

std::set<std::int64_t> commentsMarkedIn(const std::vector<BodyChild>& blocks) {
  References marks;
  for (const BodyChild& block : blocks) marks.block(block);
  return std::move(marks.ids[comment]);
}

namespace {

// The marks standing anywhere a comment or a note may be referred to from:
// the body, the notes, the headers and the footers.
References standingIn(const WordDocument& document) {
  References standing;
  for (const BodyChild& block : document.body.children.get()) standing.block(block);
  const auto in = [&](const auto& stories) {
    for (const auto& story : stories) {
      for (const BodyChild& block : story.bodyChildren) standing.block(block);
    }
  };
  in(document.footnotes.notes);
  in(document.endnotes.notes);
  in(document.headers);
  in(document.footers);
  return standing;
}

// Removes the comments and notes of `taken` that no mark left names.
void dropTakenMarkedNowhere(WordDocument& document, References taken) {
  if (taken.noReferences()) return;
  taken.dropReferencesOf(standingIn(document));
  for (const std::int64_t id : taken.ids[comment]) {
    while (holds(document.comments->comments, id)) deleteComment(document, id);
  }
  for (const std::int64_t id : taken.ids[footnote]) {
    while (holds(document.footnotes.notes, id)) deleteFootnote(document, id);
  }
  for (const std::int64_t id : taken.ids[endnote]) {
    while (holds(document.endnotes.notes, id)) deleteEndnote(document, id);
  }
}

}  // namespace

void dropCommentsMarkedNowhere(WordDocument& document, const std::set<std::int64_t>& ids) {
  References taken;
  for (const std::int64_t id : ids) {
    if (holds(document.comments->comments, id)) taken.ids[comment].insert(id);
  }
  dropTakenMarkedNowhere(document, std::move(taken));
}

void dropMarkedOnlyIn(WordDocument& document, const std::vector<BodyChild>& went) {
  if (!holdsReferencedContent(document)) return;
  References taken;
  for (const BodyChild& block : went) taken.block(block);
  dropTakenMarkedNowhere(document, std::move(taken));
}

ReferenceWatch::ReferenceWatch(const WordDocument& document, Ranges ranges) : ranges_(ranges) {
  // Shared with the document until the edit changes it: the blocks it
  // changed are the ones no longer shared.
  if (holdsReferencedContent(document)) before_ = document.body.children;
}

void ReferenceWatch::dropUnreferenced(WordDocument& document) const {
  if (!before_) return;
  const std::vector<BodyChild>& was = before_->get();
  const std::vector<BodyChild>& now = document.body.children.get();
  if (&was == &now) return;
  // The blocks between the unchanged ones at either end: an edit that
  // removes or adds blocks keeps those before and after it shared.
  std::size_t first = 0;
  while (first < was.size() && first < now.size() && was[first].sameNode(now[first])) ++first;
  std::size_t wasEnd = was.size();
  std::size_t nowEnd = now.size();
  while (wasEnd > first && nowEnd > first && was[wasEnd - 1].sameNode(now[nowEnd - 1])) --wasEnd, --nowEnd;
  References taken;
  taken.changedRunsOnly = ranges_ == Ranges::keepNothing;
  References kept;
  for (std::size_t i = first; i < wasEnd; ++i) {
    // Unchanged in place, within the stretch an edit in two places spans.
    if (i < nowEnd && was[i].sameNode(now[i])) continue;
    taken.block(was[i]);
  }
  if (taken.noReferences()) return;
  for (std::size_t i = first; i < nowEnd; ++i) {
    if (i < wasEnd && was[i].sameNode(now[i])) continue;
    kept.block(now[i]);
  }
  taken.dropReferencesOf(kept);
  if (taken.noReferences()) return;
  // A mark standing elsewhere keeps what it names (a copy, a second
  // reference): only now is the whole body read.
  References standing;
  for (const BodyChild& block : now) standing.block(block);
  taken.dropReferencesOf(standing);
  std::set<std::int64_t> anchored;
  std::set<std::int64_t> gone;
  for (const std::int64_t id : taken.ids[comment]) {
    if (!holds(document.comments->comments, id)) continue;
    const bool rangeStays = ranges_ == Ranges::keepComment && standing.ids[commentRange].contains(id);
    (rangeStays ? anchored : gone).insert(id);
  }
  // A range left holding nothing went with its text, as in Word.
  if (!anchored.empty()) {
    std::set<std::int64_t> empty;
    collectEmptyRanges(now, anchored, empty);
    for (const std::int64_t id : empty) {
      anchored.erase(id);
      gone.insert(id);
    }
  }
  // Before any removal, which may take blocks (range marks between them) away.
  if (!anchored.empty()) markBesideRangeEnds(document, std::move(anchored));
  // Each removal takes the first entry of the id (a reply goes with what it
  // answers): a file that gave two the same id loses both.
  for (const std::int64_t id : gone) {
    while (holds(document.comments->comments, id)) deleteComment(document, id);
  }
  for (const std::int64_t id : taken.ids[footnote]) {
    while (holds(document.footnotes.notes, id)) deleteFootnote(document, id);
  }
  for (const std::int64_t id : taken.ids[endnote]) {
    while (holds(document.endnotes.notes, id)) deleteEndnote(document, id);
  }
}

}  // namespace tessaro
