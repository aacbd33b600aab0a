#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Section.h"
#include "tessaro/models/Table.h"
#include "tessaro/reader/ParagraphReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// Tables are read at most this deep below a table of the body (depth 0); a
// table nested deeper in a cell is kept there as read.
inline constexpr std::int64_t kMaxTableDepth = 5;

// The content of a w:body: its block children and its final w:sectPr when it
// has one.
struct ParsedBody {
  std::vector<BodyChild> children;
  std::optional<SectionProperties> section;
};

// Reads a w:body. Children are matched by local name: w:p, w:tbl (depth 0),
// w:sdt (a block content control around the children of its first
// w:sdtContent), w:bookmarkStart and w:bookmarkEnd with an integer id
// (markers); the last child, when it is a w:sectPr, is the section. Anything
// else, a marker without a usable id and a section break anywhere but last
// included, is a raw block element as read. Every element keeps its source,
// so an unchanged body is written back byte for byte.
// (Hostile nesting depth is refused by XMLPart before any reader runs.)
ParsedBody parseBody(const XMLPart& part, pugi::xml_node body, const BlockReadContext& context);

// The block children of a header or footer root, or of one footnote or
// endnote element: the same mapping, without a section.
std::vector<BodyChild> parseStoryBodyChildren(const XMLPart& part, pugi::xml_node container,
                                                       const BlockReadContext& context);

// One block element of such a container, read alone as
// parseStoryBodyChildren reads it among the others.
BodyChild parseStoryBodyChild(const XMLPart& part, pugi::xml_node element, const BlockReadContext& context);

// One w:tbl at the given nesting depth: its properties (with indent, explicit
// layout and conditional formatting), grid, attributes and rows; any other
// child (a bookmark marker, rows wrapped in a content control or custom XML)
// is kept as read at its place among the rows. Throws WordError::invalidDocx
// when the depth is beyond kMaxTableDepth.
Table parseTable(const XMLPart& part, pugi::xml_node tbl, const BlockReadContext& context, std::int64_t depth);

// One w:tc of a table at the given depth: properties, attributes, and its
// block children in order: paragraphs, nested tables (depth + 1, up to
// kMaxTableDepth), content controls around blocks (read as in the body), and
// any other block child (bookmark markers, custom XML, a table nested deeper)
// kept as read. A cell without a paragraph, of its own or in a content
// control, gets one empty paragraph at its end.
TableCell parseTableCell(const XMLPart& part, pugi::xml_node tc, const BlockReadContext& context, std::int64_t depth);

}  // namespace tessaro::reader
