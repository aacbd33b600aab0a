#include "tessaro/reader/DocumentPasses.h"

#include <algorithm>
#include <limits>
#include <map>

#include "tessaro/package/DocumentWalker.h"
#include "tessaro/reader/CommentsReader.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/text/Numbers.h"

namespace tessaro::reader {
namespace {

void propagateTable(const Table& table, RevisionPropagator& propagator);

// A cell's paragraphs, its content controls' blocks among them (in the
// order the flat paragraph numbers take); the cell's own nested tables come
// after them.
void propagateCellBlocks(const std::vector<BodyChild>& children, std::int64_t row, std::int64_t column,
                         std::int64_t& index, RevisionPropagator& propagator, bool inControl) {
  for (const auto& child : children) {
    if (const auto* paragraph = child.asParagraph()) {
      propagator.cellParagraph(paragraph->extras->revisions, row, column, index++);
    } else if (const auto* control = child.asContentControl()) {
      propagateCellBlocks(control->children, row, column, index, propagator, true);
    } else if (const Table* nested = child.asTable(); nested && inControl) {
      propagateTable(*nested, propagator);
    }
  }
}

void propagateTable(const Table& table, RevisionPropagator& propagator) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& cells = table.rows[r]->cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::int64_t index = 0;
      propagateCellBlocks(cells[c]->children, static_cast<std::int64_t>(r), static_cast<std::int64_t>(c), index,
                          propagator, false);
      for (const auto& child : cells[c]->children) {
        if (const Table* nested = child.asTable()) propagateTable(*nested, propagator);
      }
    }
  }
}

void propagateChildren(const std::vector<BodyChild>& children, RevisionPropagator& propagator) {
  for (const auto& child : children) {
    if (const auto* paragraph = child.asParagraph()) {
      propagator.paragraph(paragraph->extras->revisions);
    } else if (const auto* table = child.asTable()) {
      propagateTable(*table, propagator);
    } else if (const auto* control = child.asContentControl()) {
      propagateChildren(control->children, propagator);
    }
  }
}

void collectCommentParagraphs(const std::vector<BodyChild>& children, std::map<std::int64_t, std::int64_t>& places,
                              std::int64_t& counter) {
  for (const auto& child : children) {
    if (const auto* paragraph = child.asParagraph()) {
      for (const ParagraphChild& part : paragraph->children) {
        if (const auto* marker = part.as<CommentRangeMarker>()) places[marker->id] = counter;
      }
      ++counter;
    } else if (const auto* control = child.asContentControl()) {
      collectCommentParagraphs(control->children, places, counter);
    }
  }
}

void collectBodyLevelBookmarkIds(const std::vector<BodyChild>& children, std::int64_t& maximum) {
  for (const auto& child : children) {
    if (const auto* marker = child.asBookmarkMarker()) {
      maximum = std::max(maximum, marker->id);
    } else if (const auto* control = child.asContentControl()) {
      collectBodyLevelBookmarkIds(control->children, maximum);
    }
  }
}

}  // namespace

void propagateRevisionsFromBodyChildren(const std::vector<BodyChild>& children, const RevisionSource& source,
                                        std::vector<Revision>& into) {
  RevisionPropagator propagator(source, into);
  propagateChildren(children, propagator);
}

std::map<std::int64_t, std::int64_t> commentParagraphs(const std::vector<BodyChild>& body) {
  std::map<std::int64_t, std::int64_t> places;
  std::int64_t counter = 0;
  collectCommentParagraphs(body, places, counter);
  return places;
}

void linkCommentMarkers(const std::vector<BodyChild>& body, CommentsCollection& comments) {
  const std::map<std::int64_t, std::int64_t> places = commentParagraphs(body);
  if (places.empty()) return;
  // The first comment of an id takes its place, as read.
  std::map<std::int64_t, Comment*> firstOfId;
  for (Comment& comment : comments.comments) firstOfId.emplace(comment.id, &comment);
  for (const auto& [id, place] : places) {
    if (const auto it = firstOfId.find(id); it != firstOfId.end()) it->second->paragraphIndex = place;
  }
}

std::int64_t nextBookmarkIdOf(const WordDocument& document) {
  std::int64_t maximum = 0;
  DocumentWalker::walkAllParagraphs(document, [&](const Paragraph& paragraph, std::string_view) {
    for (const auto& child : paragraph.children) {
      if (const auto* marker = child.as<BookmarkRangeMarker>()) maximum = std::max(maximum, marker->id);
    }
  });
  collectBodyLevelBookmarkIds(document.body.children, maximum);
  for (const auto& header : document.headers) collectBodyLevelBookmarkIds(header.bodyChildren, maximum);
  for (const auto& footer : document.footers) collectBodyLevelBookmarkIds(footer.bodyChildren, maximum);
  for (const auto& note : document.footnotes.notes) collectBodyLevelBookmarkIds(note.bodyChildren, maximum);
  for (const auto& note : document.endnotes.notes) collectBodyLevelBookmarkIds(note.bodyChildren, maximum);
  if (maximum <= 0) return 1;
  // A file whose ids reach the limit still opens: the counter stays there,
  // and the next insert is refused for want of an id.
  if (maximum == std::numeric_limits<std::int64_t>::max()) return maximum;
  return addOrThrow(maximum, 1, "bookmark id");
}

}  // namespace tessaro::reader
