#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/package/RelationshipIdAllocator.h"

namespace tessaro {

// Fresh identifiers that Word requires to be unique, taken as one above the
// largest in use (checked: WordError::invalidFormat past the 64-bit limit).
// Ids are read from the XML each block writes (its bytes as read while it is
// unchanged), so ids inside kept XML count too.

// The XML of each block of the list as it will be written: its bytes as
// read while it is unchanged, else what the model writes.
using XMLVisitor = std::function<void(std::string_view)>;
void visitBlocks(const std::vector<BodyChild>& children, const XMLVisitor& visit);
// The same for every header, footer, footnote and endnote, and with
// `comments` the XML of every comment: the stories beside the body.
void visitStoriesBesideBody(const WordDocument& document, const XMLVisitor& visit, bool comments);
// Whether `holds` is true of the XML of any block of the list, looked at
// as visitBlocks does; a long list is looked at in stretches side by side,
// so `holds` must be safe to call from several threads at once.
bool anyBlockXML(const std::vector<BodyChild>& children, const std::function<bool(std::string_view)>& holds);

// wp:docPr ids: body, headers, footers, notes and comments. 1 when there is
// none.
std::int64_t nextDrawingId(const WordDocument& document);

// The number of a fresh VML shape id ("_x0000_s" and the number, as o:spid
// or a shape's id): one above the largest in the body, headers, footers,
// notes and comments; 1025 (where Word starts the main story's) when there
// is none below.
std::int64_t nextVMLShapeNumber(const WordDocument& document);

// Content-control ids (w:id inside w:sdtPr): body, headers, footers and
// notes. 1 when there is none.
std::int64_t nextContentControlId(const WordDocument& document);

// A fresh id for a new relationship of the main document part (a header,
// footer, picture or link): past every number of its relationships part as
// read, the reserved ids and the model's ids (nextRelationshipId).
std::string nextDocumentRelationshipId(const WordDocument& document);

// A fresh id for a new relationship of a header, footer or notes part:
// "rId" and one above the largest such number its relationships hold.
std::string nextPartRelationshipId(const RelationshipsCollection& relationships);

// The allocator behind it, for a caller that needs to test several ids.
RelationshipIdAllocator documentRelationshipIds(const WordDocument& document);

// The largest number held by the attribute `attribute` on start tags that
// begin with `tagStart` ("<w:id", ":docPr") followed by white space; 0 when
// there is none. Values that are not plain integers are passed over.
std::int64_t largestAttributeNumber(std::string_view xml, std::string_view tagStart, std::string_view attribute);

// `xml` with the value of the attribute `attribute` of every start tag that
// begins with one of `tagStarts` followed by white space ("<w:p" and "<w:tr"
// for paragraph ids; four names at most) replaced by what `next` gives, in
// document order. Tags without the attribute are left as they are.
std::string spliceAttribute(std::string_view xml, std::initializer_list<std::string_view> tagStarts,
                            std::string_view attribute, const std::function<std::string()>& next);

// `xml` with the attribute `attribute` of every start tag that begins with
// `tagStart` (as largestAttributeNumber finds them) set to `next`, `next` + 1,
// ... in document order; `next` ends one past the last given (checked, as
// the fresh ids are). Tags without the attribute are left as they are.
std::string renumberAttribute(std::string_view xml, std::string_view tagStart, std::string_view attribute,
                              std::int64_t& next);

}  // namespace tessaro
