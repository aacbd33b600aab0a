// A paragraph's inline Markdown: escaping and emphasis markers that render.
#include "pennick/InlineLine.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "pennick/TextScan.h"
#include "tessaro/text/Text.h"

namespace pennick {
namespace {

// The runs of equal signs in a marker string must open (or close) with these
// neighbours, or the marker shows as text.
bool markersWork(std::string_view markers, char32_t before, char32_t after, bool opening) {
  for (std::size_t i = 0; i < markers.size();) {
    std::size_t j = i + 1;
    while (j < markers.size() && markers[j] == markers[i]) ++j;
    const char32_t runBefore = i == 0 ? before : static_cast<char32_t>(markers[i - 1]);
    const char32_t runAfter = j == markers.size() ? after : static_cast<char32_t>(markers[j]);
    const char32_t sign = static_cast<char32_t>(markers[i]);
    if (!(opening ? canOpen(sign, runBefore, runAfter) : canClose(sign, runBefore, runAfter))) return false;
    i = j;
  }
  return true;
}

std::string openingMarkers(const Emphasis& emphasis, bool starItalic) {
  std::string open;
  if (emphasis.strike) open += "~~";
  if (emphasis.italic) open += starItalic ? "*" : "_";
  if (emphasis.bold) open += "**";
  return open;
}

bool isWordCharacter(char32_t c) { return !isSpaceLike(c) && !isPunctuationLike(c); }

// Beside a word for the choice of the italic marker: a letter or digit, or a
// symbol beyond ASCII ("\u2212", "\u00D7"), which renderers that count only
// punctuation as such read as part of a word, where "_" cannot close.
bool besideWord(char32_t c) {
  return isWordCharacter(c) ||
         (c >= 0x80 && !isSpaceLike(c) && (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0);
}

}  // namespace

void InlineLine::text(std::string_view text, Emphasis emphasis) {
  if (text.empty()) return;
  if (!pieces_.empty() && !pieces_.back().markup && pieces_.back().emphasis == emphasis) {
    pieces_.back().text += text;
    return;
  }
  // White space that starts the line goes with the text after it, whatever
  // its emphasis (white space shows none): only so is all of an indent that
  // would make the line code seen at once.
  if (pieces_.size() == 1 && !pieces_.back().markup && tessaro::text::trimWhiteSpace(pieces_.back().text).empty()) {
    pieces_.back().text += text;
    pieces_.back().emphasis = emphasis;
    return;
  }
  pieces_.push_back({std::string(text), emphasis, false});
}

void InlineLine::markup(std::string_view markdown) {
  if (markdown.empty()) return;
  pieces_.push_back({std::string(markdown), {}, true});
}

void InlineLine::apart(std::string_view markdown, bool rendersText) {
  if (markdown.empty()) return;
  pieces_.push_back({std::string(markdown), {}, true, true, rendersText});
}

std::string InlineLine::render(LinePlace place) const {
  // Which delimiters some other part of the line could pair with. The
  // line's text is joined only when it comes in more than one piece.
  std::string allText;
  const Piece* onlyText = nullptr;
  std::size_t textPieces = 0;
  Partners partners;
  for (const Piece& piece : pieces_) {
    if (piece.markup) {
      const auto holds = [&](char c) { return piece.text.find(c) != std::string::npos; };
      partners.star = partners.star || holds('*');
      partners.underscore = partners.underscore || holds('_');
      partners.tilde = partners.tilde || holds('~');
      partners.backtick = partners.backtick || holds('`');
      continue;
    }
    if (textPieces++ == 0) {
      onlyText = &piece;
    } else {
      if (textPieces == 2) allText = onlyText->text;
      allText += piece.text;
    }
    partners.star = partners.star || piece.emphasis.bold || piece.emphasis.italic;
    partners.underscore = partners.underscore || piece.emphasis.italic;
    partners.tilde = partners.tilde || piece.emphasis.strike;
  }
  const Partners inText = partnersIn(textPieces == 1 ? std::string_view(onlyText->text) : std::string_view(allText));
  partners.star = partners.star || inText.star;
  partners.underscore = partners.underscore || inText.underscore;
  partners.tilde = partners.tilde || inText.tilde;
  partners.backtick = partners.backtick || inText.backtick;

  // The first character written for a piece: a marker, when the piece's
  // text starts with a word.
  const auto firstWritten = [&](std::size_t index) -> char32_t {
    for (; index < pieces_.size(); ++index) {
      const Piece& piece = pieces_[index];
      if (piece.text.empty()) continue;
      const char32_t first = firstCodePoint(piece.text);
      if (!piece.markup && piece.emphasis.any() && !isSpaceLike(first)) return U'*';
      return first;
    }
    return 0;
  };

  std::string out;
  // Whether the piece written last stands apart, and from a word after it.
  bool apartBefore = false;
  bool textBefore = false;
  for (std::size_t index = 0; index < pieces_.size(); ++index) {
    const Piece& piece = pieces_[index];
    const bool space = piece.apart ? (apartBefore && (textBefore || piece.rendersText)) ||
                                         (piece.rendersText && isWordCharacter(lastCodePoint(out)))
                                   : textBefore && isWordCharacter(firstCodePoint(piece.text));
    if (space && !out.empty()) out += ' ';
    apartBefore = piece.apart;
    textBefore = piece.apart && piece.rendersText;
    if (piece.markup) {
      out += piece.text;
      continue;
    }
    TextPlace at;
    at.heading = place == LinePlace::heading;
    at.tableCell = place == LinePlace::tableCell;
    at.partners = partners;
    at.start = place != LinePlace::block ? TextPlace::Start::inside
               : out.empty()             ? TextPlace::Start::block
               : out.back() == '\n'      ? TextPlace::Start::continuation
                                         : TextPlace::Start::inside;
    at.before = lastCodePoint(out);
    at.after = firstWritten(index + 1);

    const std::string_view text = piece.text;
    const std::string_view core = tessaro::text::trimWhiteSpace(text);
    if (!piece.emphasis.any() || core.empty()) {
      appendEscapedText(out, text, at);
      continue;
    }
    // White space at the edges stands outside the markers, where it lets
    // them open and close.
    const std::string_view leading = text.substr(0, static_cast<std::size_t>(core.data() - text.data()));
    const std::string_view trailing = text.substr(leading.size() + core.size());
    const char32_t before = leading.empty() ? at.before : lastCodePoint(leading);
    const char32_t after = trailing.empty() ? at.after : firstCodePoint(trailing);
    // Inside a word only "*" marks emphasis; "***" is one run where "_**"
    // would be two.
    const bool inWord = besideWord(before) || besideWord(after) ||
                        (piece.emphasis.bold && piece.emphasis.italic);
    std::string written;
    for (const bool starItalic : {inWord, !inWord}) {
      const std::string open = openingMarkers(piece.emphasis, starItalic);
      const std::string close(open.rbegin(), open.rend());
      TextPlace inside = at;
      inside.start = TextPlace::Start::inside;
      inside.before = static_cast<char32_t>(open.back());
      inside.after = static_cast<char32_t>(close.front());
      const std::string content = escapeText(core, inside);
      if (markersWork(open, before, firstCodePoint(content), true) &&
          markersWork(close, lastCodePoint(content), after, false)) {
        written = open + content + close;
        break;
      }
      if (!piece.emphasis.italic) break;
    }
    if (written.empty()) {
      // Markers that would show as text are left out: the words stay.
      appendEscapedText(out, text, at);
      continue;
    }
    if (!leading.empty()) {
      TextPlace edge = at;
      edge.after = U'*';
      appendEscapedText(out, leading, edge);
    }
    out += written;
    if (!trailing.empty()) {
      TextPlace edge = at;
      edge.start = TextPlace::Start::inside;
      edge.before = U'*';
      appendEscapedText(out, trailing, edge);
    }
  }
  return out;
}

}  // namespace pennick
