#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/ContentControl.h"
#include "tessaro/models/Drawing.h"
#include "tessaro/models/FieldCode.h"
#include "tessaro/models/RepeatingSection.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Paragraph indexes here follow getParagraphs() (block content controls
// entered, tables not). An index equal to that count appends a new paragraph
// at the end of the body; any other index that names no paragraph throws
// WordError::invalidIndex and nothing changes. Success marks the body part.

// Appends a run holding the picture to the paragraph. The image it refers to
// must already be in the document.
void insertDrawing(WordDocument& document, Drawing drawing, std::int64_t at);

// Appends the field's five runs, as one kept-XML run, to the paragraph.
void insertFieldCode(WordDocument& document, const AnyFieldCode& field, std::int64_t at);

// The control (its id set by the caller) as a block-level control standing
// just before the paragraph, in the same list; its content becomes the
// block's paragraphs.
void insertContentControl(WordDocument& document, ContentControl control, std::int64_t at);

// The control inside a new paragraph of its own (no runs, default
// properties), which getParagraphs() then lists at `at`
// (WordDocument::insertListedParagraph; the count appends it). Below 0 or
// above the count WordError::invalidIndex, and nothing changes.
void insertContentControlParagraph(WordDocument& document, ContentControl control, std::int64_t at);

// The section (its id set by the caller) as a kept block element at the
// body-child index, which must lie within [0, children]: past either end
// WordError::invalidIndex and nothing changes. An item that holds table rows
// cannot stand between paragraphs: SDTError::contentNotAllowed.
void insertRepeatingSectionAt(WordDocument& document, const RepeatingSection& section, std::int64_t at);

// Declares on the main document's root every Word extension (w14, w15)
// that `xml`, markup about to stand in the body, uses, and lists it as
// ignorable, so that the part declares the markup it holds.
void declareBodyExtensions(WordDocument& document, std::string_view xml);

// The block children standing for a control's content: an empty or plain
// text content as one paragraph, run-level XML as one paragraph holding it,
// paragraph-level XML as one kept block element.
std::vector<BodyChild> blockContentFor(const std::string& content);

// One above the largest content-control id of the body: typed controls
// (inline, nested, block, in table cells) and w:sdt kept as XML in runs or
// block elements. 1 when there is none. WordError::invalidFormat when the
// largest is the 64-bit maximum.
std::int64_t allocateSdtId(const WordDocument& document);

// The largest `<w:id w:val="N"/>` (optional white space before "/>") in kept
// XML, N a decimal fitting 64 bits; 0 when there is none.
std::int64_t extractMaxSdtId(std::string_view xml);

}  // namespace tessaro
