#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaro/models/ContentControl.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphChildMarkers.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/Table.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

struct BodyChild;

// A block-level w:sdt with its properties and its parsed block content. The
// control's own content and children are not written at body level.
struct BlockContentControl {
  ContentControl control;
  std::vector<BodyChild> children;
  // The w:sdt as read, written back while the model still writes the same.
  SourceText source{};

  // The w:sdt from the model: properties, the control's w:sdtEndPr, and the
  // children's XML as content.
  std::string generateXML() const;
  // The children's XML, as the w:sdtContent holds it.
  std::string contentXML() const;
  // The children's XML as generateXML writes it: those of a control whose
  // content became its own without the placeholder's run style.
  std::string contentXMLAsWritten() const;
  // Whether a control read showing its content as read holds other blocks
  // now: it is written as content of its own.
  bool holdsOwnContent() const;
  // Whether the blocks of a control that shows its content as read are
  // those it was read with, each unchanged or showing the text it was read
  // with.
  bool holdsContentAsRead() const;
  // The text each block shows, as holdsContentAsRead compares it.
  static std::vector<std::string> textsOf(const std::vector<BodyChild>& blocks);

  friend bool operator==(const BlockContentControl& a, const BlockContentControl& b);
};

// One block-level element of a body, header, footer or note. Paragraphs,
// tables, block controls and bookmark markers are shared nodes: copies of a
// document share them until one edits them (editParagraph() and its kin copy
// the node when it is shared and mark it changed), so a marker keeps its
// source as read (the columns of a table bookmark, attributes the model does
// not hold) through every copy of the list around it. Kept elements are
// values that are never changed in place, held boxed; a child costs the body
// list two words whatever its kind.
struct BodyChild {
  enum class Kind { paragraph, table, contentControl, bookmarkMarker, rawBlockElement };

  // In the order of Kind.
  using Value = std::variant<Shared<Paragraph>, Shared<Table>, Shared<BlockContentControl>,
                             Shared<BookmarkRangeMarker>, Boxed<RawElement>>;
  Value value;

  static BodyChild paragraph(Paragraph paragraph) {
    return {Value(std::in_place_index<0>, Shared<Paragraph>(std::move(paragraph)))};
  }
  static BodyChild table(Table table) { return {Value(std::in_place_index<1>, Shared<Table>(std::move(table)))}; }
  static BodyChild contentControl(ContentControl control, std::vector<BodyChild> children);
  static BodyChild contentControl(BlockContentControl block) {
    return {Value(std::in_place_index<2>, Shared<BlockContentControl>(std::move(block)))};
  }
  static BodyChild bookmarkMarker(BookmarkRangeMarker marker) {
    return {Value(std::in_place_index<3>, Shared<BookmarkRangeMarker>(std::move(marker)))};
  }
  // Any other block element, kept as its XML text and written back unchanged.
  static BodyChild rawBlockElement(RawElement element) {
    return {Value(std::in_place_index<4>, Boxed<RawElement>(std::move(element)))};
  }

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }
  const Paragraph* asParagraph() const noexcept { return node<Paragraph>(); }
  const Table* asTable() const noexcept { return node<Table>(); }
  const BlockContentControl* asContentControl() const noexcept { return node<BlockContentControl>(); }
  const BookmarkRangeMarker* asBookmarkMarker() const noexcept { return node<BookmarkRangeMarker>(); }
  const RawElement* asRawBlockElement() const noexcept { return boxed<RawElement>(); }

  // The node of this child alone, to change: empty for another kind.
  Paragraph* editParagraph() { return edit<Paragraph>(); }
  Table* editTable() { return edit<Table>(); }
  BlockContentControl* editContentControl() { return edit<BlockContentControl>(); }

  // True when both hold the very same shared node (neither changed it).
  bool sameNode(const BodyChild& other) const noexcept;

  // By case and payload.
  friend bool operator==(const BodyChild&, const BodyChild&) = default;

 private:
  template <typename T>
  const T* node() const noexcept {
    const auto* shared = std::get_if<Shared<T>>(&value);
    return shared ? &shared->get() : nullptr;
  }
  template <typename T>
  const T* boxed() const noexcept {
    const auto* box = std::get_if<Boxed<T>>(&value);
    return box ? &**box : nullptr;
  }
  template <typename T>
  T* edit() {
    auto* shared = std::get_if<Shared<T>>(&value);
    return shared ? &shared->edit() : nullptr;
  }
};

// The block children of a body, shared by the copies of a document until
// one of them changes the list; a changed list copies node pointers, never
// nodes.
using BlockList = SharedVector<BodyChild>;

// The content of a body: its block children, in order.
struct Body {
  BlockList children{};

  friend bool operator==(const Body&, const Body&) = default;
};

// The XML of one block child. Paragraphs are written by
// Paragraph::toXMLThrowing() and tables by Table::toXML(), whose
// RoundtripError is passed on; a block content control as w:sdt around its
// children's XML; a bookmark marker with its name; a raw block as kept.
std::string xmlForBodyChild(const BodyChild& child);

// Takes the run style `style` off the runs of a paragraph (the placeholder
// style of a control whose text is its own); false, changing nothing, when
// the child is no paragraph or none of its runs carries it.
bool takeRunStyleOff(BodyChild& child, const std::string& style);

// The XML xmlForBodyChild would give, when the child is written as read:
// a view of its kept source, valid while the child lives. Nothing when the
// child is written from the model (or its write would fail).
std::optional<std::string_view> keptXMLOfBodyChild(const BodyChild& child);

}  // namespace tessaro
