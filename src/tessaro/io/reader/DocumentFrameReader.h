#pragma once

#include <pugixml.hpp>

#include "tessaro/io/XMLPart.h"
#include "tessaro/io/reader/BodyReader.h"
#include "tessaro/models/DocumentPartFrame.h"

namespace tessaro::reader {

// The bytes of the main document part around its body's elements, and the
// bytes before each block child (stored in the child's `leading`), so that
// the part can be written back as read wherever the model did not change.
// `body` is the w:body element `parsed` was read from; `rootAttributes` are
// the root's attributes as read. When the part's offsets are not usable, or
// the children do not match the body's elements one to one, the frame is
// left unread and no separator is kept: the part is then written from the
// model alone.
DocumentPartFrame readDocumentPartFrame(const XMLPart& part, pugi::xml_node body,
                                        const RootAttributes& rootAttributes, ParsedBody& parsed);

}  // namespace tessaro::reader
