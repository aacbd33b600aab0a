#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Numbering.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Style.h"

namespace tessaro::reader {

// Block XML that an edit built as text (paragraphs, tables, block content
// controls, in any number), read as the body reader reads the same bytes
// in a saved body: the blocks a reopening of the saved file gives, each
// keeping its source, so it is written back as the same bytes. The
// styles and numbering are those the blocks are read against. `depthAbove`
// elements stand above the blocks where they go (w:document and w:body for
// the body's own). A link naming a relationship takes its address from
// `links`, the relationships of the part the blocks go into (XML an edit
// built anew names none; XML of content already there may). WordError::
// parseError for XML that is not well formed, WordError::invalidDocx for
// nesting deeper than a part may hold.
std::vector<BodyChild> readBlockFragment(std::string xml, const StyleList& styles, const Numbering& numbering,
                                         int depthAbove, const RelationshipsCollection& links = {});

// Run-level XML built as text (runs, inline content controls, markers),
// read as the paragraph reader reads the same bytes inside a w:p: the
// paragraph children a reopening gives, each keeping its source. The errors
// of readBlockFragment; nothing when the XML is not content of one paragraph
// (block content closes the paragraph it would stand in).
std::optional<std::vector<ParagraphChild>> readInlineFragment(std::string xml, const StyleList& styles, const Numbering& numbering,
                                               int depthAbove);

}  // namespace tessaro::reader
