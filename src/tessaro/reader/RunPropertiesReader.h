#pragma once

#include <pugixml.hpp>

#include <string>

#include "tessaro/models/RunProperties.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// One w:rPr into RunProperties. A modelled child is the first of its
// qualified name; a later one of the same name is dropped. Children the model
// does not cover are kept (by local name, as read) for the writer to put back
// in their schema place, and so is a modelled child whose value the model
// cannot hold: an on/off flag whose w:val Word does not know, an underline,
// highlight or alignment outside the modelled set, a size or kerning that is
// not an integer, an element without w:val. A w:szCs is kept
// only when there is no w:sz for the writer to derive it from. A w:rPrChange
// is neither read nor kept here (the run and revision readers handle it).
// On/off flags read on, off (w:b w:val="0" overrides a bold style) or not
// set, with the spelling as read. Never fails.
RunProperties parseRunProperties(const XMLPart& part, pugi::xml_node rPr);

// One line describing a previous w:rPr for a format-change revision:
// "bold, italic, underline, strikethrough, 12pt, Arial, color:FF0000" with
// only the items present; "no prior formatting" for none.
std::string summarizeRunPropertiesXML(pugi::xml_node rPr);

// True when a revision wrapper holds an element child other than a run.
bool hasNonRunChild(pugi::xml_node wrapper);

}  // namespace tessaro::reader
