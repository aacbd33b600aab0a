#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Footer.h"
#include "tessaro/models/Footnote.h"
#include "tessaro/models/Header.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// Reads the block content of one story element (w:hdr, w:ftr, a
// w:footnote): the body parser with the part's relationships, styles and
// numbering bound, and whatever the package reader does to what it read
// (such as making hyperlink ids unique across parts). Its errors end the
// read.
using BlockContentReader = std::function<std::vector<BodyChild>(pugi::xml_node story)>;
// The same for a part read in stretches side by side: called on stretch
// k's thread with k, so that each stretch reads with state of its own.
using StretchBlockReader = std::function<std::vector<BodyChild>(std::size_t stretch, pugi::xml_node story)>;

// The root element's start tag exactly as it stands in the part; empty
// when the root is an empty element.
std::optional<std::string> rootStartTag(const XMLPart& part);

// A header part as read: type default, `target` (the relationship target,
// relative to word/) as the original file name, the root attributes
// (XMLHardeningError for hostile ones), the block content of the root, and
// the part's own relationships. The root start tag and the whole part are
// kept, so an unchanged header is written back byte for byte. An unsafe
// target is dropped with one warning line (the type names the file).
Header readHeaderPart(const XMLPart& part, std::string id, std::string target, RelationshipsCollection relationships,
                      const BlockContentReader& readBlocks);
// The same for a footer, with no page-number format and alignment center.
Footer readFooterPart(const XMLPart& part, std::string id, std::string target, RelationshipsCollection relationships,
                      const BlockContentReader& readBlocks);

// The notes part as read. The separator and continuation-separator notes
// are kept as read, apart from the notes; every other note element with an
// integer w:id becomes a note (its text the texts of its top-level
// paragraphs joined by one blank, paragraph index 0, its other attributes
// kept), and one without is skipped. Each note and the whole part are kept
// as read.
FootnotesCollection readFootnotesPart(const XMLPart& part, RelationshipsCollection relationships,
                                      const BlockContentReader& readBlocks);
EndnotesCollection readEndnotesPart(const XMLPart& part, RelationshipsCollection relationships,
                                    const BlockContentReader& readBlocks);
// The same with the note elements cut into `stretches` stretches of about
// equal count, read side by side (readBlocks(k, note) on stretch k's
// thread, each stretch's notes in order). The collection is the read in
// order's when the reader gives each note what it would in order; the
// first failure in document order is thrown.
FootnotesCollection readFootnotesPartSideBySide(const XMLPart& part, RelationshipsCollection relationships,
                                                std::size_t stretches, const StretchBlockReader& readBlocks);
EndnotesCollection readEndnotesPartSideBySide(const XMLPart& part, RelationshipsCollection relationships,
                                              std::size_t stretches, const StretchBlockReader& readBlocks);

}  // namespace tessaro::reader
