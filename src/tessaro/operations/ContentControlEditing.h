#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Content controls of the body, found by id: depth first in body order, the
// first match winning (a paragraph's controls with their nested ones, table
// cell paragraphs, a block control before its children). Kept XML is not
// searched. No control with the id: WordError::contentControlNotFound. Every
// failure leaves the document unchanged and unmarked; success marks the body
// part.

// The control's content becomes the text (escaped, spaces kept): one run for
// a control inside a paragraph, one paragraph for a block control. Kinds
// whose content is not free text (picture, lists, check box, group,
// repeating sections) throw WordError::unsupportedSDTType.
void updateContentControl(WordDocument& document, std::int64_t id, const std::string& newText);

// The control's content becomes the WordprocessingML fragment. Refused
// before any search: an element disallowedElement() names
// (WordError::disallowedElement), a document type declaration or a fragment
// that is not well-formed (WordError::invalidFormat). Paragraph-level XML
// given to a control inside a paragraph is flattened to runs.
void replaceContentControlContent(WordDocument& document, std::int64_t id, const std::string& contentXML);

// Removes the control. With keepContent its content stays where it stood: a
// block control's children in its place, a control's runs and nested
// controls in its place among its paragraph's (or parent control's) content.
void deleteContentControl(WordDocument& document, std::int64_t id, bool keepContent);

// The first refused element of a content fragment: "<?xml" when it starts
// with a declaration (white space aside), else "w:sdt", "w:body" or
// "w:sectPr" when it holds such a start tag; empty when none.
std::optional<std::string> disallowedElement(std::string_view contentXML);

}  // namespace tessaro
