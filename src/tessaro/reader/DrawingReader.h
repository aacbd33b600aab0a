#pragma once

#include <pugixml.hpp>

#include <optional>

#include "tessaro/models/Drawing.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// One w:drawing into a picture: the first element named "inline" below it,
// else the first named "anchor" (any prefix, any depth). Empty when that
// element shows no embedded image (no blip with r:embed or embed) or has no
// extent with integer cx and cy. The relationship id is kept as written;
// `relationships` is not consulted. The drawing keeps its source for writing
// back unchanged. Never fails.
std::optional<Drawing> parseDrawing(const XMLPart& part, pugi::xml_node drawing,
                                    const RelationshipsCollection& relationships);

// The picture of a wp:inline; empty as for parseDrawing.
std::optional<Drawing> parseInlineDrawing(const XMLPart& part, pugi::xml_node inlineElement);

// The picture of a wp:anchor with its position, wrap, distances, flags and
// docPr id; empty as for parseDrawing.
std::optional<Drawing> parseAnchorDrawing(const XMLPart& part, pugi::xml_node anchor);

}  // namespace tessaro::reader
