#pragma once

#include <cstdint>
#include <pugixml.hpp>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// One mc:AlternateContent among a paragraph's children: the whole element as
// read (which the writers put back unchanged), the runs of its mc:Fallback as
// a typed view for text search. The choices are not
// read. Never fails.
AlternateContent parseAlternateContent(const XMLPart& part, pugi::xml_node alternateContent,
                                       const RelationshipsCollection& relationships);

}  // namespace tessaro::reader
