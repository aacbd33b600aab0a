#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Table.h"

namespace tessaro {

// The text a reader of the document sees, for the tools that read text back
// (get_text, export_text, Markdown). Unlike Paragraph::getText, which the
// searches, replacements and counts map back onto run texts, it holds the
// white space Word shows (a tab as "\t", a line break as "\n") and the text
// of inline containers (content controls, smart tags, custom XML, simple
// fields, nested links, the chosen branch of alternate content); deleted
// text, text moved away and field codes stay out.

// A line break element that starts a new page (w:br w:type="page") shows as
// this character, so a caller can tell it from a line break; a plain-text
// reader turns it into a line feed (see shownText).
inline constexpr char kPageBreakMark = '\f';

// The run's text with its tabs and breaks in their place. A page break is
// kPageBreakMark.
void appendShownRunText(const Run& run, std::string& out);

// The shown text of a piece of kept WordprocessingML (a smart tag, custom XML
// element, a content control's content, a mixed revision wrapper).
void appendShownTextOfXML(std::string_view xml, std::string& out);

// The paragraph's shown text, page breaks as kPageBreakMark.
void appendShownText(const Paragraph& paragraph, std::string& out);

// The paragraph's shown text as plain text: page breaks are line feeds.
std::string shownText(const Paragraph& paragraph);

// A table as text: cells joined by a tab, rows by a line feed, paragraphs in
// a cell by a line feed (as Table::getText, with the paragraphs' shown text).
void appendShownText(const Table& table, std::string& out);

// Every block's shown text followed by a line feed, page breaks as line feeds.
void appendShownText(const std::vector<BodyChild>& children, std::string& out);

// The body's shown text as the document's text: white space trimmed from
// both ends (line breaks are white space), a trimmed text re-encoded as
// valid UTF-8.
std::string trimmedDocumentText(std::string text);

}  // namespace tessaro
