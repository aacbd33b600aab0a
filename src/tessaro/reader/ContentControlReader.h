#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/ContentControl.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The properties of a w:sdt (given the w:sdt, not its w:sdtPr): id (a plain
// decimal integer within 64 bits, negatives allowed; anything else leaves it
// empty), tag, alias, lock (unlocked for any value outside the three), the
// building block of the placeholder, the temporary and showing-placeholder
// flags (explicit off values read as off), the kind from the first child
// naming one, and every other child kept for writing back. Defaults when
// there is no w:sdtPr. Never fails.
StructuredDocumentTag parseSdtPr(const XMLPart& part, pugi::xml_node sdt);

// An inline w:sdt: its properties, its w:sdtEndPr, the XML of the children of
// its first w:sdtContent that are not content controls (as read), and each
// nested w:sdt read the same way with this control's id as parent. The control keeps its source for
// writing back unchanged. Never fails.
ContentControl parseSDT(const XMLPart& part, pugi::xml_node sdt, std::optional<std::int64_t> parentSdtId);

// Run-level XML for raw w:sdtContent XML: the given text unchanged when it
// holds no paragraph-level element; otherwise the children of each w:p (its
// w:pPr dropped) with a line break run between paragraphs, table paragraphs
// likewise, w:sectPr dropped. Empty optional when the text is not well-formed.
std::optional<std::string> runLevelContentXML(std::string_view xml);

// The content to give an inline control for raw XML from a block control or
// an edit: runLevelContentXML, or, when the XML is not well-formed, one run
// holding it as text, so the enclosing w:p always stays valid.
std::string inlineContentFor(std::string_view xml);

// True when well-formed XML holds paragraph-level content at its top level
// (w:p, w:tbl, w:sectPr, or a w:sdt or w:customXml holding such content):
// XML that cannot stand inside a paragraph. Content nested in a picture or
// text box does not count. A builder that hands such XML over as one run
// marks the run RunExtras::paragraphLevel with it.
bool holdsParagraphLevelXML(std::string_view xml);

}  // namespace tessaro::reader
