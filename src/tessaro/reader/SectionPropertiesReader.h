#pragma once

#include <pugixml.hpp>

#include "tessaro/models/Section.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The body's w:sectPr: header and footer references by type (default, first,
// even), break type, page size and orientation, margins, line numbering,
// page numbering (format and start), columns (number, spacing and the w:col
// children), vertical alignment, distinct title page and document grid.
// Unmodelled attributes of those elements are kept by element, the
// attributes of w:sectPr itself and every other child (notes settings, page
// borders, text direction, the change record, ...) as read, and so is a
// modelled child whose value the model cannot hold (an unknown break type,
// page-number format or alignment, a title page flag Word does not read, a reference
// without a relationship id or of a repeated type). An attribute the model
// holds that is missing or malformed keeps the model's default. The section
// keeps its source for writing back unchanged. Never fails.
SectionProperties parseSectionProperties(const XMLPart& part, pugi::xml_node sectPr);

}  // namespace tessaro::reader
