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
#include "tessaro/operations/BlockEditWalk.h"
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

// The last paragraph of a table's last cell or of a control's content (the
// text right before what follows the block), on the path down to it edited;
// null, changing nothing, when it ends in none.
Paragraph* lastParagraphOf(BodyChild& block) {
  const auto endsInParagraph = [](const auto& self, const BodyChild& child) -> bool {
    if (child.asParagraph()) return true;
    if (const Table* table = child.asTable()) {
      if (table->rows.empty() || table->rows.back()->cells.empty()) return false;
      const auto& children = table->rows.back()->cells.back()->children;
      return !children.empty() && self(self, children.back());
    }
    if (const BlockContentControl* control = child.asContentControl()) {
      return !control->children.empty() && self(self, control->children.back());
    }
    return false;
  };
  if (!endsInParagraph(endsInParagraph, block)) return nullptr;
  if (block.asParagraph()) return block.editParagraph();
  if (block.asTable()) {
    Table& table = *block.editTable();
    return lastParagraphOf(table.rows.back().edit().cells.back().edit().children.back());
  }
  return lastParagraphOf(block.editContentControl()->children.back());
}

// Puts a reference mark right after the range end of each comment of `ids`,
// as Word keeps the mark of a comment whose range an edit shrank or gave new
// text: after the end in its paragraph. An end that stands between the
// blocks of the body gets it at the end of the paragraph before, else at the
// start of the paragraph after, else at the end of the table or control
// before (its last paragraph).
void markBesideRangeEnds(WordDocument& document, std::set<std::int64_t> ids) {
  const auto visit = [&](BodyChild& child, bool) {
    const std::vector<ParagraphChild>& read = child.asParagraph()->children;
    std::vector<std::pair<std::size_t, std::int64_t>> ends;
    for (std::size_t i = 0; i < read.size(); ++i) {
      const auto* marker = read[i].as<CommentRangeMarker>();
      if (marker && marker->kind == RangeMarkerKind::end && ids.erase(marker->id) > 0) ends.emplace_back(i, marker->id);
    }
    if (ends.empty()) return false;
    std::vector<ParagraphChild>& children = child.editParagraph()->children;
    // The later place first, so the earlier ones stay where they were found.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(end->first + 1), referenceMark(end->second));
    }
    return true;
  };
  const std::vector<BodyChild>& blocks = document.body.children.get();
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  // The block at `at` as it stands after any edit of it here, to be edited further.
  const auto editable = [&](std::size_t at) -> BodyChild& {
    if (changed.empty() || changed.back().first != at) changed.emplace_back(at, blocks[at]);
    return changed.back().second;
  };
  // Marks for the start of the paragraph after, in the order of their ends.
  std::vector<std::int64_t> opening;
  for (std::size_t i = 0; i < blocks.size() && (!ids.empty() || !opening.empty()); ++i) {
    const RawElement* raw = blocks[i].asRawBlockElement();
    if (raw && raw->name == "commentRangeEnd") {
      const auto id = rawAttributeValueOf(raw->xml, "w:commentRangeEnd", "w:id");
      const auto number = id ? parseInt64(*id) : std::nullopt;
      if (!number || !ids.contains(*number)) continue;
      const bool after = i + 1 < blocks.size() && blocks[i + 1].asParagraph();
      if (i > 0 && blocks[i - 1].asParagraph()) {
        editable(i - 1).editParagraph()->children.push_back(referenceMark(*number));
      } else if (after) {
        opening.push_back(*number);
      } else if (i > 0) {
        BodyChild before = changed.empty() || changed.back().first != i - 1 ? blocks[i - 1] : changed.back().second;
        Paragraph* last = lastParagraphOf(before);
        if (!last) continue;
        last->children.push_back(referenceMark(*number));
        editable(i - 1) = std::move(before);
      } else {
        continue;
      }
      ids.erase(*number);
      continue;
    }
    BodyChild copy = blocks[i];
    const bool edited = walkBlockChildForEdit(copy, true, visit);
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
  for (auto& [at, replacement] : changed) document.body.children[at] = std::move(replacement);
}

}  // namespace

std::set<std::int64_t> commentsMarkedIn(const std::vector<BodyChild>& blocks) {
  References marks;
  for (const BodyChild& block : blocks) marks.block(block);
  return std::move(marks.ids[comment]);
}

void dropCommentsMarkedNowhere(WordDocument& document, const std::set<std::int64_t>& ids) {
  References taken;
  for (const std::int64_t id : ids) {
    if (holds(document.comments->comments, id)) taken.ids[comment].insert(id);
  }
  if (taken.noReferences()) return;
  References standing;
  for (const BodyChild& block : document.body.children.get()) standing.block(block);
  const auto inNotes = [&](const auto& notes) {
    for (const auto& note : notes) {
      for (const BodyChild& block : note.bodyChildren) standing.block(block);
    }
  };
  inNotes(document.footnotes.notes);
  inNotes(document.endnotes.notes);
  taken.dropReferencesOf(standing);
  for (const std::int64_t id : taken.ids[comment]) {
    while (holds(document.comments->comments, id)) deleteComment(document, id);
  }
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
