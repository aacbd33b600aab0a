#pragma once

#include <pugixml.hpp>
#include <string>

#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// One w:pPr into ParagraphProperties: alignment, spacing, indents, style,
// numbering (its w:ins and w:numberingChange kept with it), the three
// keep/break flags and the paragraph mark's formatting (its own w:ins, w:del
// and w:rPrChange kept with it). A modelled child is
// the first of its qualified name; a later one of the same name is dropped.
//
// Nothing else is lost: every other child (w:pBdr, w:shd, w:tabs,
// w:outlineLvl, w:framePr, w:widowControl, ...) is kept as read, and so is a
// modelled child whose value the model cannot hold (a flag whose w:val Word
// does not know; an alignment outside the modelled set; a w:numPr without a
// usable w:numId). Flags read on, off (which overrides a style) or not set; unmodelled attributes of the modelled
// elements are kept by element. A paragraph's own w:sectPr gives the section break type, with its attributes and
// children kept. A w:pPrChange is neither read nor kept here: the paragraph reader turns it into a revision. Never
// fails.
ParagraphProperties parseParagraphProperties(const XMLPart& part, pugi::xml_node pPr);

// One line describing a previous w:pPr for a paragraph-format revision:
// "alignment: center, spacing-before: 120, spacing-after: 200, indent-left:
// 720, style: Heading1" with only the items present, values as written;
// "no prior formatting" for none. Read from a Strict part, an alignment,
// length or indent side is described by its Transitional value, as the
// paragraph's own properties are.
std::string summarizeParagraphPropertiesXML(const XMLPart& part, pugi::xml_node pPr);

}  // namespace tessaro::reader
