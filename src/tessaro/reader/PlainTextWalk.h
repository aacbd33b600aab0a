#pragma once

#include <pugixml.hpp>
#include <string>

#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The shown text of a body block taken straight from its XML, without
// building its model, for a reader that wants only the text (get_text). It
// vouches only for what it can give exactly as the model road gives it
// (appendShownText of the block read): a paragraph of plain runs and of the
// markers between them (bookmarks, comment and permission ranges, proofing
// marks), or a table of rows of cells of such paragraphs. A plain run holds
// text, tabs, breaks, carriage returns, non-breaking hyphens, symbols, field
// characters and codes (which show nothing but the text of a button field),
// and what shows nothing: properties, note and comment references, soft
// hyphens, page-break marks. Anything else (links, fields,
// content controls, tracked changes, pictures, text boxes, alternate
// content, math, nested tables, rows or cells kept as read, another prefix)
// leaves the block to the model road.
//
// Appends the text of `block` followed by a line feed and true; false, with
// `out` as it was, when the walk does not vouch for it.
bool appendPlainBlockText(const XMLPart& part, pugi::xml_node block, std::string& out);

}  // namespace tessaro::reader
