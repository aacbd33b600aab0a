#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// One w:hyperlink at the given place among its paragraph's children: its
// target (r:id and the url of the hyperlink relationship with that id, or
// w:anchor), tooltip, history (false only for "0"), its runs, every other
// attribute and prefixed namespace declaration, its other children as XML in
// order, and the identifier `[partFileName ":"] (r:id | anchor | "hl") "@"
// place`. The link keeps its source for writing back unchanged. Never
// fails.
Hyperlink parseHyperlink(const XMLPart& part, pugi::xml_node hyperlink, const RelationshipsCollection& relationships,
                         std::int64_t position, const std::optional<std::string>& partFileName = std::nullopt);

}  // namespace tessaro::reader
