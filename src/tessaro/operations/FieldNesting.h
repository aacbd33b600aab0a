#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// A field whose result spans paragraphs (a table of contents, an index) is
// open between the paragraph of its begin and the paragraph of its end. A
// table of contents, an index or a table of figures put there would nest in
// that result: the outer field's next update throws it away, and LibreOffice
// refuses to load such a file. These checks let the block-field tools say so
// instead.

// Begins minus ends of the complex fields in an XML text.
std::int64_t fieldCharBalance(std::string_view xml);

// Whether a block put before body block `position` would stand inside a
// complex field opened by the blocks before it.
bool insideSpanningField(const std::vector<BodyChild>& blocks, std::size_t position);

// WordError::invalidParameter naming `key` when a block put at body
// position `position` would stand inside such a field; nothing else.
void refuseInsideSpanningField(const WordDocument& document, std::size_t position, std::string_view key);

// The same for a paragraph put where getParagraphs() will list it at
// `index` (WordDocument::insertListedParagraph): nothing for an index out of
// range (the insertion refuses that itself).
void refuseListedInsideSpanningField(const WordDocument& document, std::int64_t index, std::string_view key);
// The same for what is appended at the end of the listed paragraph `index`
// (a field, an index entry): that end may lie inside such a result, whose
// next update would drop what was put there.
void refuseListedEndInsideSpanningField(const WordDocument& document, std::int64_t index, std::string_view key);

}  // namespace tessaro
