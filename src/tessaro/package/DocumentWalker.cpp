/*
 * Hands each block-level paragraph to a visitor along with the path of its part. The WordDocument
 * overload only gathers pointers into a WalkedDocument and passes it to the other overload, which
 * walks the stories one after another. walkBodyChildren and walkTable call each other, so tables
 * inside content controls and controls inside cells are reached however deeply they nest.
 */
#include "tessaro/package/DocumentWalker.h"

#include "tessaro/models/WordDocument.h"

namespace tessaro {

void DocumentWalker::walkAllParagraphs(const WalkedDocument& document, const Visitor& visit) {
  if (document.body) walkBodyChildren(*document.body, kDocumentPart, visit);
  for (const auto& header : document.headers) {
    // The key is a temporary string that lasts only for this call, so a visitor that wants to keep
    // partKey must copy it.
    if (header.children) walkBodyChildren(*header.children, "word/" + headerFileName(header.part), visit);
  }
  for (const auto& footer : document.footers) {
    if (footer.children) walkBodyChildren(*footer.children, "word/" + footerFileName(footer.part), visit);
  }
  // Footnotes share one key because they share one part; the visitor cannot tell them apart by it.
  for (const auto* note : document.footnotes) {
    if (note) walkBodyChildren(*note, "word/footnotes.xml", visit);
  }
  for (const auto* note : document.endnotes) {
    if (note) walkBodyChildren(*note, "word/endnotes.xml", visit);
  }
}

// The pointers gathered here lead into `document`, so the visitor must not cause its lists to
// change during the walk.
void DocumentWalker::walkAllParagraphs(const WordDocument& document, const Visitor& visit) {
  WalkedDocument walked;
  walked.body = &document.body.children.get();
  for (const auto& header : document.headers) {
    walked.headers.push_back({StoryPartRef{header.id, header.type, header.originalFileName()}, &header.bodyChildren});
  }
  for (const auto& footer : document.footers) {
    walked.footers.push_back({StoryPartRef{footer.id, footer.type, footer.originalFileName()}, &footer.bodyChildren});
  }
  for (const auto& note : document.footnotes.notes) walked.footnotes.push_back(&note.bodyChildren);
  for (const auto& note : document.endnotes.notes) walked.endnotes.push_back(&note.bodyChildren);
  walkAllParagraphs(walked, visit);
}

void DocumentWalker::walkBodyChildren(const std::vector<BodyChild>& children, std::string_view partKey,
                                      const Visitor& visit) {
  for (const auto& child : children) {
    if (const Paragraph* paragraph = child.asParagraph()) {
      visit(*paragraph, partKey);
    } else if (const Table* table = child.asTable()) {
      walkTable(*table, partKey, visit);
    } else if (const BlockContentControl* control = child.asContentControl()) {
      walkBodyChildren(control->children, partKey, visit);
    }
  }
}

// Cell children go through the same three cases as in walkBodyChildren, so a new kind of block has
// to be handled in both places.
void DocumentWalker::walkTable(const Table& table, std::string_view partKey, const Visitor& visit) {
  for (const auto& row : table.rows) {
    for (const auto& cell : row->cells) {
      for (const auto& child : cell->children) {
        if (const Paragraph* paragraph = child.asParagraph()) {
          visit(*paragraph, partKey);
        } else if (const Table* nested = child.asTable()) {
          walkTable(*nested, partKey, visit);
        } else if (const BlockContentControl* control = child.asContentControl()) {
          walkBodyChildren(control->children, partKey, visit);
        }
      }
    }
  }
}

}  // namespace tessaro
