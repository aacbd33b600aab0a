/*
 * Walks the finished model to work out what needs more than one part or paragraph: paragraph
 * numbers for tracked changes, comment places, header and footer types, and the next bookmark id.
 * One set of recursive templates fixes the numbering order, and a small visitor decides whether a
 * paragraph goes to the RevisionPropagator or to a callback, so both count alike. Comment places
 * use a separate count that leaves tables out. The passes read the model as it stands, so the
 * parts they look at must have been read before.
 */
#include "tessaro/reader/DocumentPasses.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "tessaro/package/DocumentWalker.h"
#include "tessaro/reader/CommentsReader.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro::reader {
namespace {

// The paragraphs of a story in the order their tracked changes are
// numbered by: `visit.paragraph(p)` for one outside tables,
// `visit.cellParagraph(p, row, column, index)` for one in a cell.
template <typename Visit>
void visitNumberedTable(const Table& table, Visit& visit);

// A cell's paragraphs, its content controls' blocks among them (in the
// order the flat paragraph numbers take); the cell's own nested tables come
// after them.
template <typename Visit>
void visitNumberedCellBlocks(const std::vector<BodyChild>& children, std::int64_t row, std::int64_t column,
                             std::int64_t& index, Visit& visit, bool inControl) {
  // `index` is shared by reference through the recursion, so a cell holding a paragraph, a control
  // with one paragraph and another paragraph numbers them 0, 1, 2. A table directly in the cell is
  // passed over here, since visitNumberedTable takes it afterwards; one inside a control is walked
  // on the spot.
  for (const auto& child : children) {
    if (const auto* paragraph = child.asParagraph()) {
      visit.cellParagraph(*paragraph, row, column, index++);
    } else if (const auto* control = child.asContentControl()) {
      visitNumberedCellBlocks(control->children, row, column, index, visit, true);
    } else if (const Table* nested = child.asTable(); nested && inControl) {
      visitNumberedTable(*nested, visit);
    }
  }
}

// Rows and columns count from 0 in each table, nested ones too, and the index restarts in each
// cell. A cell holding P1, a table, then P2 gives P1, P2, and then the table's paragraphs.
template <typename Visit>
void visitNumberedTable(const Table& table, Visit& visit) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& cells = table.rows[r]->cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::int64_t index = 0;
      visitNumberedCellBlocks(cells[c]->children, static_cast<std::int64_t>(r), static_cast<std::int64_t>(c), index,
                              visit, false);
      // Looks only at the cell's direct children: tables inside its content controls were walked
      // by the call above and would otherwise be visited twice.
      for (const auto& child : cells[c]->children) {
        if (const Table* nested = child.asTable()) visitNumberedTable(*nested, visit);
      }
    }
  }
}

// A template over the container, so that a whole vector and a span of blocks go through the same
// walk. Controls are entered in place, and tables inside them are numbered where they stand.
template <typename Blocks, typename Visit>
void visitNumberedChildren(const Blocks& children, Visit& visit) {
  for (const auto& child : children) {
    if (const auto* paragraph = child.asParagraph()) {
      visit.paragraph(*paragraph);
    } else if (const auto* table = child.asTable()) {
      visitNumberedTable(*table, visit);
    } else if (const auto* control = child.asContentControl()) {
      visitNumberedChildren(control->children, visit);
    }
  }
}

// Hands each paragraph's records to the propagator.
struct PropagatingVisit {
  // Held by reference, because the propagator carries its state from one paragraph to the next; it
  // must outlive the walk.
  RevisionPropagator& propagator;
  void paragraph(const Paragraph& p) { propagator.paragraph(p.extras->revisions); }
  void cellParagraph(const Paragraph& p, std::int64_t row, std::int64_t column, std::int64_t index) {
    propagator.cellParagraph(p.extras->revisions, row, column, index);
  }
};

// Hands each paragraph to a callback, in the same order.
struct CallingVisit {
  // Refers to the caller's function without copying it, so a CallingVisit must not be kept beyond
  // the call that made it.
  const std::function<void(const Paragraph&)>& call;
  void paragraph(const Paragraph& p) { call(p); }
  void cellParagraph(const Paragraph& p, std::int64_t, std::int64_t, std::int64_t) { call(p); }
};

// Each marker overwrites the entry for its id, so a comment marked in paragraphs 2 and 4 ends up
// at 4. Tables neither advance the counter nor are searched, so these numbers differ from those of
// visitNumberedChildren once a table comes before.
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

// `maximum` only ever grows, so a caller can pass the same variable through several stories in any
// order.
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
  // Each call makes its own propagator, so nothing it counts carries over from one container to
  // the next, while `into` keeps growing.
  RevisionPropagator propagator(source, into);
  PropagatingVisit visit{propagator};
  visitNumberedChildren(children, visit);
}

void forEachNumberedParagraph(const std::vector<BodyChild>& children,
                              const std::function<void(const Paragraph&)>& visit) {
  CallingVisit calling{visit};
  visitNumberedChildren(children, calling);
}

void forEachNumberedParagraph(std::span<const BodyChild> blocks, const std::function<void(const Paragraph&)>& visit) {
  CallingVisit calling{visit};
  visitNumberedChildren(blocks, calling);
}

std::vector<std::optional<std::int64_t>> commentParagraphs(const std::vector<BodyChild>& body,
                                                           const std::vector<Comment>& comments) {
  std::map<std::int64_t, std::int64_t> places;
  std::int64_t counter = 0;
  collectCommentParagraphs(body, places, counter);
  std::vector<std::optional<std::int64_t>> out(comments.size());
  if (places.empty()) return out;
  // The first comment of an id takes its place.
  std::set<std::int64_t> placed;
  for (std::size_t i = 0; i < comments.size(); ++i) {
    // An id counts as taken even when the body does not name it. With comment ids 5, 5, 7 and only
    // 5 marked, in paragraph 3, the result is 3, none, none.
    if (!placed.insert(comments[i].id).second) continue;
    if (const auto it = places.find(comments[i].id); it != places.end()) out[i] = it->second;
  }
  return out;
}

void typeHeadersAndFooters(WordDocument& document) {
  // The ids one section names, by type: default, first, even.
  using Named = std::array<std::optional<std::string>, 3>;
  // Both maps go from relationship id to type. The slot number in Named is cast straight to
  // HeaderFooterType, so the enum's values must stay 0, 1, 2 in the order default, first, even.
  std::map<std::string, HeaderFooterType> headerTypes;
  std::map<std::string, HeaderFooterType> footerTypes;
  const auto note = [](std::map<std::string, HeaderFooterType>& types, const Named& named) {
    for (std::size_t slot = 0; slot < named.size(); ++slot) {
      // emplace leaves an existing entry alone, so the earliest section naming an id decides its
      // type. Within one section the slot order decides, not the order of the XML.
      if (named[slot] && !named[slot]->empty()) types.emplace(*named[slot], static_cast<HeaderFooterType>(slot));
    }
  };
  for (const BodyChild& child : document.body.children) {
    const Paragraph* paragraph = child.asParagraph();
    if (paragraph == nullptr || paragraph->properties.extras.none()) continue;
    Named headers;
    Named footers;
    // As read, each kept child of a paragraph's section is one element.
    for (const RawElement& kept : paragraph->properties.extras->sectionChildren) {
      const bool header = kept.name == "headerReference";
      if (!header && kept.name != "footerReference") continue;
      pugi::xml_document fragment;
      // pugixml does not resolve namespaces, so the fragment parses without its prefix
      // declarations, and the attributes below are matched by their literal prefixed names.
      if (!fragment.load_buffer(kept.xml.data(), kept.xml.size(), pugi::parse_default)) continue;
      const pugi::xml_node reference = fragment.document_element();
      const pugi::xml_attribute typeName = reference.attribute("w:type");
      // A reference without a type counts as default; one with an unknown type is skipped.
      const auto type = fromRawValue<HeaderFooterType>(typeName ? typeName.value() : "default");
      if (!type) continue;
      auto& slot = (header ? headers : footers)[static_cast<std::size_t>(*type)];
      // The first reference of a type in a section holds the slot. A missing r:id gives an empty
      // string, which note() passes over.
      if (!slot) slot = reference.attribute("r:id").value();
    }
    note(headerTypes, headers);
    note(footerTypes, footers);
  }
  // Noted after the paragraphs' sections, so the final section only decides ids that none of them
  // named.
  const SectionProperties& last = *document.sectionProperties;
  const auto finalNamed = [](const std::optional<std::string>& single, const HeaderFooterReferences& slots) {
    // The single reference stands in for the default slot only when that slot is empty.
    return Named{slots.defaultRef ? slots.defaultRef : single, slots.firstRef, slots.evenRef};
  };
  note(headerTypes, finalNamed(last.headerReference, last.headerReferences));
  note(footerTypes, finalNamed(last.footerReference, last.footerReferences));
  const auto typed = [](auto& parts, const std::map<std::string, HeaderFooterType>& types) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto found = types.find(parts[i].id);
      // edit() is called only when a type really changes, so the other parts are left untouched.
      if (found != types.end() && found->second != parts[i].type) parts.edit()[i].type = found->second;
    }
  };
  typed(document.headers, headerTypes);
  typed(document.footers, footerTypes);
}

void linkCommentMarkers(const std::vector<BodyChild>& body, CommentsCollection& comments) {
  const std::vector<std::optional<std::int64_t>> places = commentParagraphs(body, comments.comments);
  for (std::size_t i = 0; i < places.size(); ++i) {
    // A comment without a place is skipped and not reset, so it keeps the index it was read with.
    if (places[i]) comments.comments[i].paragraphIndex = *places[i];
  }
}

std::int64_t nextBookmarkIdOf(const WordDocument& document) {
  // Starting from 0 means negative ids never count: a largest id of 41 gives 42, and a document
  // with only negative ids gives 1.
  std::int64_t maximum = 0;
  DocumentWalker::walkAllParagraphs(document, [&](const Paragraph& paragraph, std::string_view) {
    for (const auto& child : paragraph.children) {
      if (const auto* marker = child.as<BookmarkRangeMarker>()) maximum = std::max(maximum, marker->id);
    }
  });
  // The walk above sees only markers inside paragraphs; those standing between blocks are gathered
  // story by story here.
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
