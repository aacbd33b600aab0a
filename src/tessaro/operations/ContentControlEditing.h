#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Content controls of the body, found by id: depth first in body order, the
// first match winning (a paragraph's controls with their nested ones, table
// cell paragraphs, a block control before its children), then the controls
// around whole rows or cells (WrappedContentControls.h). Other kept XML is
// not searched. No control with the id: WordError::contentControlNotFound.
// Every failure leaves the document unchanged and unmarked; success marks
// the body part. A comment or note whose last reference mark the content an
// edit replaces or deletes held goes too (UnreferencedContent.h).

// The control's content becomes the text (escaped, spaces kept): one run for
// a control inside a paragraph, one paragraph for a block control. The new
// content is no placeholder text (here and for replaced content): Word would
// otherwise show it in the placeholder style and drop it on the first click. Kinds
// whose content is not free text (picture, lists, check box, group,
// repeating sections) throw WordError::unsupportedSDTType. A control around
// one cell sets that cell's text; one around rows or several cells is
// refused (WordError::invalidParameter "id").
void updateContentControl(WordDocument& document, std::int64_t id, const std::string& newText);

// The control's content becomes the WordprocessingML fragment. Refused
// before any search: an element disallowedElement() names
// (WordError::disallowedElement), a document type declaration, a processing
// instruction, a fragment that is not well-formed or one with text outside
// its runs (WordError::invalidFormat). Paragraph-level XML
// given to a control inside a paragraph is flattened to runs. A control
// around rows or cells is refused (WordError::invalidParameter "id"): its
// content is rows (cells), which the table operations edit.
void replaceContentControlContent(WordDocument& document, std::int64_t id, const std::string& contentXML);

// A content fragment given from outside, trimmed of the white space around
// it, after the refusals replaceContentControlContent() names.
std::string checkedContentXML(std::string_view contentXML);

// Removes the control. With keepContent its content stays where it stood: a
// block control's children in its place, a control's runs and nested
// controls in its place among its paragraph's (or parent control's) content,
// the rows (cells) a control around them wraps in place. Without it a
// control around rows takes them along; one around cells is refused.
void deleteContentControl(WordDocument& document, std::int64_t id, bool keepContent);

// The first refused element of a content fragment: "<?xml" when it starts
// with a declaration (white space aside), else "w:sdt", "w:body" or
// "w:sectPr" when it holds such a start tag; empty when none.
std::optional<std::string> disallowedElement(std::string_view contentXML);

// One control as the listing meets it. A control around whole rows or
// cells is read from its kept halves: it holds the controls met inside what
// it wraps (each at its own paragraph). Nested inline controls are the
// control's own `children`.
struct ListedContentControl {
  const ContentControl* control = nullptr;          // as the document holds it
  const BlockContentControl* block = nullptr;       // for a block control, its block
  std::shared_ptr<const ContentControl> wrapped{};  // around rows or cells: read from its halves
  std::int64_t paragraphIndex = 0;
  std::vector<ListedContentControl> held{};

  const ContentControl& get() const { return control ? *control : *wrapped; }
};

// The controls the body holds, in body order, each with the number of the
// paragraph it stands in: the counter runs over body paragraphs and the
// paragraphs of table cells (a cell's own tables not entered); a block
// control, or one around rows or cells, is met with the counter as it
// stands, before what it holds.
std::vector<ListedContentControl> listContentControls(const WordDocument& document);

// What a control holds as XML: its content, or for a block control the XML
// of the blocks it holds.
std::string contentControlXML(const ContentControl& control, const BlockContentControl* block);
// The same as the save writes it into `document`'s package: in a Strict
// package, with the Strict spelling (content a tool wrote is held in the
// Transitional one until then).
std::string contentControlXMLAsSaved(const WordDocument& document, const ContentControl& control,
                                     const BlockContentControl* block);

// The text of a control's content: plain text as it stands (also when it
// holds "<"), XML as the contents of its w:t elements joined, entity and
// character references decoded (the text is stored escaped once, as the XML
// it is written as).
std::string contentControlText(std::string_view content);

// Repeating sections kept as XML in a body-level element: whether the XML
// holds the section with the id, its items' texts in order (references
// decoded), and the XML with one item's text set (escaped, taken literally):
// the item's first w:t gets it and its other w:t are emptied; an item with
// no w:t gets a paragraph and run holding it. An index naming no item gives
// the XML unchanged.
bool holdsRepeatingSection(std::string_view xml, std::int64_t id);
std::vector<std::string> repeatingSectionItemTexts(std::string_view xml);
std::string withRepeatingSectionItemText(std::string_view xml, std::int64_t index, std::string_view text);

}  // namespace tessaro
