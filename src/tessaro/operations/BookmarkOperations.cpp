#include "tessaro/operations/BookmarkOperations.h"

#include <algorithm>
#include <utility>

#include "tessaro/errors/BookmarkError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/Bookmark.h"
#include "tessaro/operations/BlockMarkerSweep.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

namespace {


const BookmarkRangeMarker* namedStart(const BookmarkRangeMarker* marker) {
  return marker && marker->kind == RangeMarkerKind::start && marker->name ? marker : nullptr;
}

void paragraphBookmarks(const Paragraph& paragraph, std::int64_t paragraphIndex, std::vector<BookmarkEntry>& out) {
  for (const ParagraphChild& child : paragraph.children) {
    if (const auto* start = namedStart(child.as<BookmarkRangeMarker>())) {
      out.push_back({start->id, *start->name, paragraphIndex});
    }
  }
}

void blockBookmarks(const std::vector<BodyChild>& children, std::vector<BookmarkEntry>& out);

// Named markers in a table's cells (nested tables included), row by row.
void tableBookmarks(const Table& table, std::vector<BookmarkEntry>& out) {
  for (const auto& row : table.rows) {
    for (const auto& cell : row->cells) blockBookmarks(cell->children, out);
  }
}

// Named markers between blocks, in paragraphs and in table cells, where no
// listed paragraph index applies (outside the body, or in a cell).
void blockBookmarks(const std::vector<BodyChild>& children, std::vector<BookmarkEntry>& out) {
  for (const BodyChild& child : children) {
    if (const auto* start = namedStart(child.asBookmarkMarker())) {
      out.push_back({start->id, *start->name, -1});
    } else if (const auto* control = child.asContentControl()) {
      blockBookmarks(control->children, out);
    } else if (const auto* paragraph = child.asParagraph()) {
      paragraphBookmarks(*paragraph, -1, out);
    } else if (const auto* table = child.asTable()) {
      tableBookmarks(*table, out);
    }
  }
}

// The id of the first start marker with this name in the paragraph.
std::optional<std::int64_t> idInParagraph(const Paragraph& paragraph, const std::string& name) {
  for (const ParagraphChild& child : paragraph.children) {
    const auto* start = namedStart(child.as<BookmarkRangeMarker>());
    if (start && *start->name == name) return start->id;
  }
  return std::nullopt;
}

void eraseMarkersOf(Paragraph& paragraph, std::int64_t id) {
  std::erase_if(paragraph.children, [id](const ParagraphChild& c) {
    const auto* marker = c.as<BookmarkRangeMarker>();
    return marker && marker->id == id;
  });
}

// Whether the blocks hold a named marker with this name anywhere, as the
// listing would list it: only a list that does is copied to delete it.
bool namesBookmark(const std::vector<BodyChild>& children, const std::string& name) {
  std::vector<BookmarkEntry> listed;
  blockBookmarks(children, listed);
  return std::any_of(listed.begin(), listed.end(), [&](const BookmarkEntry& entry) { return entry.name == name; });
}

// Removes the first named marker with this name and every marker of its id
// where it stands: between the list's blocks first, then in block controls,
// then in the list's paragraphs, then in its tables' cells.
bool deleteBlockBookmark(std::vector<BodyChild>& children, const std::string& name) {
  const auto found = std::find_if(children.begin(), children.end(), [&](const BodyChild& child) {
    const auto* start = namedStart(child.asBookmarkMarker());
    return start && *start->name == name;
  });
  if (found != children.end()) {
    const std::int64_t id = found->asBookmarkMarker()->id;
    std::erase_if(children, [id](const BodyChild& child) {
      const auto* marker = child.asBookmarkMarker();
      return marker && marker->id == id;
    });
    return true;
  }
  for (BodyChild& child : children) {
    const auto* control = child.asContentControl();
    if (!control || !namesBookmark(control->children, name)) continue;
    std::vector<BodyChild> inner = control->children;
    if (deleteBlockBookmark(inner, name)) {
      child.editContentControl()->children = std::move(inner);
      return true;
    }
  }
  for (BodyChild& child : children) {
    const auto* paragraph = child.asParagraph();
    if (!paragraph) continue;
    if (const std::optional<std::int64_t> id = idInParagraph(*paragraph, name)) {
      eraseMarkersOf(*child.editParagraph(), *id);
      return true;
    }
  }
  for (BodyChild& child : children) {
    const Table* table = child.asTable();
    if (!table) continue;
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
      for (std::size_t c = 0; c < table->rows[r]->cells.size(); ++c) {
        const TableCell& cell = *table->rows[r]->cells[c];
        if (!namesBookmark(cell.children, name)) continue;
        std::vector<BodyChild> inner = cell.children;
        if (deleteBlockBookmark(inner, name)) {
          child.editTable()->rows[r].edit().cells[c].edit().children = std::move(inner);
          return true;
        }
      }
    }
  }
  return false;
}

// Every marker of one bookmark id still standing among blocks, wherever Word
// put it: in paragraphs too.
BlockMarkerSweep markersOfId(std::int64_t id) {
  return {[id](const RawElement& raw) { return keptRangeMarkerId(raw, "bookmark") == id; },
          [id](const BodyChild& child) {
            const auto* marker = child.asBookmarkMarker();
            return marker && marker->id == id;
          },
          [id](const Paragraph& paragraph) {
            return std::any_of(paragraph.children.begin(), paragraph.children.end(), [&](const ParagraphChild& c) {
              const auto* marker = c.as<BookmarkRangeMarker>();
              return marker && marker->id == id;
            });
          },
          [id](Paragraph& paragraph) { eraseMarkersOf(paragraph, id); }};
}

// The id of the first start marker with this name among the blocks, as the
// listing finds it.
std::optional<std::int64_t> idOfName(const std::vector<BodyChild>& children, const std::string& name) {
  std::vector<BookmarkEntry> listed;
  blockBookmarks(children, listed);
  for (const BookmarkEntry& entry : listed) {
    if (entry.name == name) return entry.id;
  }
  return std::nullopt;
}

// The slot of the paragraph taking a new bookmark: the listed paragraph
// `at`, else the body's last paragraph, else a new empty one appended.
WordDocument::ParagraphSlot bookmarkTarget(WordDocument& document, std::optional<std::int64_t> at) {
  if (at) return document.slotOfListedParagraph(*at);
  WordDocument::ParagraphSlot slot;
  const auto& children = document.body.children.get();
  std::size_t position = children.size();
  for (std::size_t i = children.size(); i-- > 0;) {
    if (children[i].asParagraph()) {
      position = i;
      break;
    }
  }
  slot.blocks = &document.body.children.edit();
  if (position == slot.blocks->size()) slot.blocks->push_back(BodyChild::paragraph(Paragraph()));
  slot.position = position;
  return slot;
}

// Named markers of the body in listing order, with the listed index of the
// paragraph that holds each (-1 between blocks); `next` counts the listed
// paragraphs passed.
void bodyBookmarks(const std::vector<BodyChild>& children, std::int64_t& next, std::vector<BookmarkEntry>& out) {
  for (const BodyChild& child : children) {
    if (const auto* paragraph = child.asParagraph()) {
      paragraphBookmarks(*paragraph, next++, out);
    } else if (const auto* start = namedStart(child.asBookmarkMarker())) {
      out.push_back({start->id, *start->name, -1});
    } else if (const auto* control = child.asContentControl()) {
      bodyBookmarks(control->children, next, out);
    } else if (const auto* table = child.asTable()) {
      tableBookmarks(*table, out);
    }
  }
}

}  // namespace

std::int64_t insertBookmark(WordDocument& document, const std::string& name, std::optional<std::int64_t> at) {
  const std::string normalized = Bookmark::normalizeName(name);
  if (!Bookmark::validateName(normalized)) throw BookmarkError::invalidName(name);
  for (const BookmarkEntry& entry : getBookmarks(document)) {
    if (entry.name == normalized) throw BookmarkError::duplicateName(normalized);
  }
  // The counter and the index are checked before an id is taken, so a
  // refused insert consumes nothing.
  const std::int64_t id = document.nextBookmarkId;
  const std::int64_t next = addOrThrow(id, 1, "bookmark id");
  const WordDocument::ParagraphSlot slot = bookmarkTarget(document, at);
  document.nextBookmarkId = next;

  // A paragraph read from a package keeps its content where it stood: the
  // bookmark is an empty one after it. One made in memory is spanned whole.
  const bool readParagraph = static_cast<bool>((*slot.blocks)[slot.position].asParagraph()->source);
  Paragraph& paragraph = slot.paragraph();
  const auto startAt = readParagraph ? paragraph.children.end() : paragraph.children.begin();
  paragraph.children.insert(startAt, BookmarkRangeMarker::start(id, normalized));
  paragraph.children.push_back(BookmarkRangeMarker::end(id));
  document.markPartDirty(kDocumentPart);
  return id;
}

std::vector<BookmarkEntry> getBookmarks(const WordDocument& document) {
  std::vector<BookmarkEntry> out;
  std::int64_t paragraphIndex = 0;
  bodyBookmarks(document.body.children.get(), paragraphIndex, out);
  for (const Header& header : document.headers) blockBookmarks(header.bodyChildren, out);
  for (const Footer& footer : document.footers) blockBookmarks(footer.bodyChildren, out);
  for (const Note& note : document.footnotes.notes) blockBookmarks(note.bodyChildren, out);
  for (const Note& note : document.endnotes.notes) blockBookmarks(note.bodyChildren, out);
  return out;
}

void dropBookmarkMarkers(std::vector<BodyChild>& children) {
  const auto isMarker = [](const ParagraphChild& c) { return c.as<BookmarkRangeMarker>() != nullptr; };
  const BlockMarkerSweep all{[](const RawElement& raw) { return keptRangeMarkerId(raw, "bookmark").has_value(); },
                             [](const BodyChild& child) { return child.asBookmarkMarker() != nullptr; },
                             [&](const Paragraph& paragraph) {
                               return std::any_of(paragraph.children.begin(), paragraph.children.end(), isMarker);
                             },
                             [&](Paragraph& paragraph) { std::erase_if(paragraph.children, isMarker); }};
  if (all.heldBy(children)) all.dropFrom(children);
}

void deleteBookmark(WordDocument& document, const std::string& name) {
  const std::vector<const Paragraph*> paragraphs = document.getParagraphs();
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const Paragraph* paragraph = paragraphs[i];
    const auto found = std::find_if(paragraph->children.begin(), paragraph->children.end(), [&](const auto& c) {
      const auto* start = namedStart(c.template as<BookmarkRangeMarker>());
      return start && *start->name == name;
    });
    if (found == paragraph->children.end()) continue;
    const std::int64_t id = found->as<BookmarkRangeMarker>()->id;
    std::erase_if(document.editListedParagraph(static_cast<std::int64_t>(i)).children, [id](const ParagraphChild& c) {
      const auto* marker = c.as<BookmarkRangeMarker>();
      return marker && marker->id == id;
    });
    // Its end may stand elsewhere: in a later paragraph, between blocks or rows.
    const BlockMarkerSweep rest = markersOfId(id);
    if (rest.heldBy(document.body.children.get())) {
      std::vector<BodyChild> body = document.body.children.get();
      rest.dropFrom(body);
      document.body.children = std::move(body);
    }
    document.markPartDirty(kDocumentPart);
    return;
  }

  // Then between the body's blocks, in its block controls and table cells.
  std::vector<BodyChild> body = document.body.children.get();
  const std::optional<std::int64_t> bodyId = idOfName(body, name);
  if (deleteBlockBookmark(body, name)) {
    if (bodyId) markersOfId(*bodyId).dropFrom(body);
    document.body.children = std::move(body);
    document.markPartDirty(kDocumentPart);
    return;
  }
  // Each part is changed only where the marker was found.
  const auto tryPart = [&](auto& list, auto partPath) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::vector<BodyChild> blocks = list.get()[i].bodyChildren;
      const std::optional<std::int64_t> id = idOfName(blocks, name);
      if (!deleteBlockBookmark(blocks, name)) continue;
      if (id) markersOfId(*id).dropFrom(blocks);
      list[i].bodyChildren = std::move(blocks);
      document.markPartDirty(partPath(list.get()[i]));
      return true;
    }
    return false;
  };
  if (tryPart(document.headers, [](const Header& h) { return "word/" + h.fileName(); }) ||
      tryPart(document.footers, [](const Footer& f) { return "word/" + f.fileName(); }) ||
      tryPart(document.footnotes.notes, [](const Note&) { return std::string("word/footnotes.xml"); }) ||
      tryPart(document.endnotes.notes, [](const Note&) { return std::string("word/endnotes.xml"); })) {
    return;
  }
  throw BookmarkError::notFound(name);
}

}  // namespace tessaro
