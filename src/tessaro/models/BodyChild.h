#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tessaro/models/ContentControl.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphChildMarkers.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/SourceXML.h"
#include "tessaro/models/Table.h"

namespace tessaro {

struct BodyChild;

// A block-level w:sdt with its properties and its parsed block content. The
// control's own content and children are not written at body level.
struct BlockContentControl {
  ContentControl control;
  std::vector<BodyChild> children;
  // The w:sdt as read, written back while the model still writes the same.
  SourceXML source{};

  // The w:sdt from the model: properties, the control's w:sdtEndPr, and the
  // children's XML as content.
  std::string generateXML() const;

  friend bool operator==(const BlockContentControl& a, const BlockContentControl& b);
};

// One block-level element of a body, header, footer or note.
struct BodyChild {
  enum class Kind { paragraph, table, contentControl, bookmarkMarker, rawBlockElement };

  // In the order of Kind.
  using Value = std::variant<Paragraph, Table, BlockContentControl, BookmarkRangeMarker, RawElement>;
  Value value;

  static BodyChild paragraph(Paragraph paragraph) { return {Value(std::in_place_index<0>, std::move(paragraph))}; }
  static BodyChild table(Table table) { return {Value(std::in_place_index<1>, std::move(table))}; }
  static BodyChild contentControl(ContentControl control, std::vector<BodyChild> children);
  static BodyChild bookmarkMarker(BookmarkRangeMarker marker) {
    return {Value(std::in_place_index<3>, std::move(marker))};
  }
  // Any other block element, kept as its XML text and written back unchanged.
  static BodyChild rawBlockElement(RawElement element) { return {Value(std::in_place_index<4>, std::move(element))}; }

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }
  Paragraph* asParagraph() noexcept { return std::get_if<Paragraph>(&value); }
  const Paragraph* asParagraph() const noexcept { return std::get_if<Paragraph>(&value); }
  Table* asTable() noexcept { return std::get_if<Table>(&value); }
  const Table* asTable() const noexcept { return std::get_if<Table>(&value); }
  BlockContentControl* asContentControl() noexcept { return std::get_if<BlockContentControl>(&value); }
  const BlockContentControl* asContentControl() const noexcept { return std::get_if<BlockContentControl>(&value); }
  const BookmarkRangeMarker* asBookmarkMarker() const noexcept { return std::get_if<BookmarkRangeMarker>(&value); }
  const RawElement* asRawBlockElement() const noexcept { return std::get_if<RawElement>(&value); }

  // By case and payload.
  friend bool operator==(const BodyChild&, const BodyChild&) = default;
};

// The content of a body: its block children, in order.
struct Body {
  std::vector<BodyChild> children{};

  friend bool operator==(const Body&, const Body&) = default;
};

// The XML of one block child. Paragraphs are written by
// Paragraph::toXMLThrowing() and tables by Table::toXML(), whose
// RoundtripError is passed on; a block content control as w:sdt around its
// children's XML; a bookmark marker with its name; a raw block as kept.
std::string xmlForBodyChild(const BodyChild& child);

}  // namespace tessaro
