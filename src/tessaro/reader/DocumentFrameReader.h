#pragma once

#include <cstddef>
#include <pugixml.hpp>

#include "tessaro/models/DocumentPartFrame.h"
#include "tessaro/reader/BodyBlockStream.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The bytes of the main part around the block children of `body`, as the
// body reader split them: `childCount` block children, then the final
// w:sectPr when `hasFinalSection`. The frame's path is the part's. It is not
// kept (only the path is set) when the part's offsets do not point into its
// bytes (a part converted from another encoding), when there is no body, or
// when the body's element children do not match the counts given.
DocumentPartFrame readDocumentPartFrame(const XMLPart& part, pugi::xml_node body, std::size_t childCount,
                                        bool hasFinalSection);

// The same frame for a part whose body was read block by block: `bytes` the
// whole part, `layout` as BodyBlockStream::locate found it (its last block
// being the final w:sectPr when `hasFinalSection`).
DocumentPartFrame documentPartFrameOf(const std::string& partPath, std::string_view bytes, const BodyLayout& layout,
                                      bool hasFinalSection);

}  // namespace tessaro::reader
