#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Table.h"
#include "tessaro/models/TrackedRuns.h"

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

// The text Word shows for a field that has no result of its own: a
// MACROBUTTON or GOTOBUTTON field (a form's "[Click here and type a name]")
// shows the text its code gives after the macro's name or the destination.
// A reader of a paragraph's runs gives it each field character and, while
// wantsCode(), each piece of field code, in order; at the end of such a
// field it appends that text. Fields inside a field's code are passed over.
class ButtonFieldText {
 public:
  void fieldChar(std::string_view type, std::string& out);
  bool wantsCode() const noexcept { return depth_ == 1 && !separated_ && !notButton_; }
  void code(std::string_view text);

 private:
  int depth_ = 0;
  bool separated_ = false;
  bool notButton_ = false;  // the code's first word is another field's name
  std::string code_;
};

// The run's text with its tabs, breaks, non-breaking hyphens (U+2011),
// symbols and the fallback text of its alternate content in their place. A
// page break is kPageBreakMark. Given the paragraph's `fields`, also the
// text of a button field that ends in the run.
void appendShownRunText(const Run& run, std::string& out);
void appendShownRunText(const Run& run, std::string& out, ButtonFieldText& fields);

// The character a symbol (w:sym) shows, given its w:font and w:char values:
// four hexadecimal digits naming it, for a symbol font the font's own code in
// the private use area as Word writes it (F04A in Wingdings, a smiling face),
// the same character a symbol put in as text holds; in the Symbol font, whose
// codes have Unicode characters, that character (F02D, a minus: U+2212).
// Nothing for a value that names no character text may hold.
void appendSymbolCharacter(std::string_view font, std::string_view charValue, std::string& out);

// The shown text of a piece of kept WordprocessingML (a smart tag, custom XML
// element, a content control's content, a mixed revision wrapper); given
// `fields`, a piece of a paragraph read run by run.
void appendShownTextOfXML(std::string_view xml, std::string& out);
void appendShownTextOfXML(std::string_view xml, std::string& out, ButtonFieldText& fields);

// The paragraph's shown text, page breaks as kPageBreakMark; that of one of
// its children, given which of the paragraph's runs are removed.
void appendShownText(const Paragraph& paragraph, std::string& out);
void appendShownText(const ParagraphChild& child, const RemovedRuns& removed, std::string& out);

// The paragraphs of the text boxes the paragraph anchors (w:txbxContent in
// drawings and VML shapes; of alternate content the branch read), each its
// shown text with page breaks as line feeds, nested boxes after the paragraph
// that anchors them. A box stands apart from the line that anchors it, so its
// paragraphs read after the anchoring paragraph.
std::vector<std::string> textBoxParagraphs(const Paragraph& paragraph);

// The paragraphs of a block element kept as read (custom XML around
// paragraphs, content given as XML to a content control), each its shown
// text, in order: a reader sees them where the element stands.
std::vector<std::string> keptBlockParagraphs(const RawElement& element);

// The rows of an element a table keeps as read between its rows (a content
// control or custom XML around rows), each its cells' shown text; the cells of
// one a row keeps between its cells. Paragraphs in a cell are joined by a line
// feed. Empty for an element that holds none (a bookmark).
std::vector<std::vector<std::string>> shownRowsOfXML(std::string_view xml);
std::vector<std::string> shownCellsOfXML(std::string_view xml);

// The paragraph's shown text as plain text: page breaks are line feeds.
std::string shownText(const Paragraph& paragraph);

// A table as text: cells joined by a tab, rows by a line feed, paragraphs in
// a cell by a line feed (as Table::getText, with the paragraphs' shown text,
// and with rows and cells inside content controls).
void appendShownText(const Table& table, std::string& out);

// Every block's shown text followed by a line feed, page breaks as line feeds;
// the paragraphs of a paragraph's text boxes follow it, each as a line. A
// paragraph that runs on (below) has no line feed when a paragraph of the
// same list follows it.
void appendShownText(const std::vector<BodyChild>& children, std::string& out);

// Whether the paragraph runs on into the next in the text as it stands: its
// mark was deleted (or moved away) under tracking, and no text box reads
// after it.
bool runsOnIntoNext(const Paragraph& paragraph);
// Whether the block shows nothing and lets a paragraph before it run on past
// it (a bookmark marker, a kept element without paragraphs).
bool letsParagraphRunOn(const BodyChild& child);

// The body's shown text as the document's text: white space trimmed from
// both ends (line breaks are white space), a trimmed text re-encoded as
// valid UTF-8. `wellFormed`: the caller has checked that the text is valid
// UTF-8 (a long text's stretches side by side), so it is not checked again.
std::string trimmedDocumentText(std::string text, bool wellFormed = false);

}  // namespace tessaro
