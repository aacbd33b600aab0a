/*
 * Writes a run as a w:r element. Run::toXML takes the first form it finds: the run's raw XML, that
 * of its properties, the source as read, and last the model through generateXML. There the
 * properties come before the content, and appendRunContent writes text through a callback, so a
 * caller can write it in another form.
 */
#include "tessaro/models/Run.h"

#include <unicode/utf8.h>

#include "tessaro/models/RunContent.h"
#include "tessaro/models/TextElements.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/text/Text.h"

namespace tessaro {

bool needsXMLSpacePreserve(std::string_view text) {
  if (text.empty()) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  bool first = true;
  bool previousSpace = false;
  bool space = false;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // A malformed byte sequence gives a negative c and counts as no white space.
    space = c >= 0 && text::isWhiteSpace(static_cast<char32_t>(c));
    if (space && (first || previousSpace)) return true;
    first = false;
    previousSpace = space;
  }
  return space;  // the last character
}

void appendTextElements(std::string_view text, std::string& out, std::string_view name, bool alwaysPreserve) {
  const auto element = [&](std::string_view piece) {
    out += '<';
    out += name;
    if (alwaysPreserve || needsXMLSpacePreserve(piece)) out += " xml:space=\"preserve\"";
    out += '>';
    out += escapeXMLText(piece);
    out += "</";
    out += name;
    out += '>';
  };
  // LibreOffice refuses a tracked insertion whose text holds a carriage return
  // among other characters once more insertions follow it, and reads the same
  // text split so; a run's text elements are joined when read.
  std::size_t cr = text.find('\r');
  // Empty text comes through here too and still gets one element.
  if (cr == std::string_view::npos) return element(text);
  // The text "a\rb" gives three elements, the middle one for the return alone. The test for cr > 0
  // avoids an empty element when a return comes first or follows another.
  while (cr != std::string_view::npos) {
    if (cr > 0) element(text.substr(0, cr));
    element(text.substr(cr, 1));
    text.remove_prefix(cr + 1);
    cr = text.find('\r');
  }
  if (!text.empty()) element(text);
}

std::string textElementXML(std::string_view text) {
  std::string out;
  appendTextElements(text, out, "w:t", false);
  return out;
}

Run Run::withDrawing(Drawing drawing) {
  Run run;
  run.drawing = std::move(drawing);
  return run;
}


std::string Run::toXML() const {
  if (rawXML) return *rawXML;
  if (properties.extras->rawXML) return *properties.extras->rawXML;
  return source ? std::string(source.text()) : generateXML();
}

std::string Run::generateXML() const {
  // The raw forms win here too: a direct call passes over only the source.
  if (rawXML) return *rawXML;
  if (properties.extras->rawXML) return *properties.extras->rawXML;
  std::string out = "<w:r>";
  const std::string rPr = properties.toXML();
  if (!rPr.empty()) out += "<w:rPr>" + rPr + "</w:rPr>";
  appendRunContent(*this, out, [](std::string_view text, std::string& to) { to += textElementXML(text); });
  out += "</w:r>";
  return out;
}

void appendRunContent(const Run& run, std::string& out, void (*writeText)(std::string_view, std::string&)) {
  const bool hasRawElements = run.rawElements && !run.rawElements->empty();
  if (contentOrderFits(run)) {
    const std::size_t contentStart = out.size();
    const bool sameText = contentOrderTextFits(run);
    bool textWritten = false;
    std::size_t next = 0;
    for (const auto& piece : *run.extras->contentOrder) {
      switch (piece.kind) {
        case RunContentPiece::Kind::text:
          // Pieces "a", tab, "b" with the text "ab" are written as they stand. If the text is now
          // "xyz", it goes whole where "a" stood, then the tab, and the piece "b" is skipped.
          if (sameText) {
            writeText(piece.text, out);
          } else if (!textWritten) {
            writeText(run.text, out);
          }
          textWritten = true;
          break;
        // contentOrderFits has matched the counts, so next stays within rawElements and a drawing
        // piece finds run.drawing set.
        case RunContentPiece::Kind::element: out += (*run.rawElements)[next++].xml; break;
        case RunContentPiece::Kind::drawing: out += run.drawing->toXML(); break;
      }
    }
    // Text given to a run that read none goes first, as in a built run.
    if (!textWritten && !run.text.empty()) {
      // out already holds what the caller wrote and the kept content, so the text is built apart
      // and put in at contentStart.
      std::string text;
      writeText(run.text, text);
      out.insert(contentStart, text);
    }
    return;
  }
  if (run.drawing) {
    out += run.drawing->toXML();
  } else if (!run.text.empty() || !hasRawElements) {
    // A run with no text, picture or elements still writes its empty text; one with kept elements
    // only does not.
    writeText(run.text, out);
  }
  if (run.rawElements) {
    for (const auto& element : *run.rawElements) out += element.xml;
  }
}

}  // namespace tessaro
