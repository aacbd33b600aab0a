#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pennick/Escaping.h"

namespace pennick {

struct Emphasis {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool any() const noexcept { return bold || italic || strike; }
  bool operator==(const Emphasis&) const = default;
};

// Where a line of inline Markdown is written.
enum class LinePlace {
  block,      // starts a block: a paragraph, a list item's or a quote's text, a note definition
  heading,    // after "# "
  tableCell,  // inside "| ... |"
};

// The inline Markdown of one paragraph, gathered piece by piece and written
// at once: document text is escaped where it would read as syntax, knowing
// its neighbours on the line, and emphasis markers are set where they render.
class InlineLine {
 public:
  // Document text; joins the text before it when the emphasis is the same,
  // so adjacent runs make one span.
  void text(std::string_view text, Emphasis emphasis = {});
  // Markdown written as it is (links, code spans, note references, breaks).
  void markup(std::string_view markdown);
  // Markdown that stands apart from the words beside it (a picture): a
  // space is written between them, or rendered as text the picture's
  // alternative text would run into the word. One that renders no text
  // (a picture without alternative text) stands where it is, beside a word
  // or another such piece as in the document.
  void apart(std::string_view markdown, bool rendersText = true);

  std::string render(LinePlace place) const;

 private:
  struct Piece {
    std::string text;
    Emphasis emphasis;
    bool markup;
    bool apart = false;
    bool rendersText = true;
  };
  std::vector<Piece> pieces_;
};

}  // namespace pennick
