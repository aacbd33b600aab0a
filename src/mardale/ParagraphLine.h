#pragma once

#include <string>
#include <string_view>

#include "pennick/InlineLine.h"
#include "tessaro/models/ShownText.h"

namespace mardale {

// A paragraph's inline Markdown as the converter gathers it: document text
// and ready Markdown in the paragraph's order, with its tabs, line breaks and
// page breaks. A break is written only between content, so a break at either
// end of the paragraph writes nothing (a hard break there would show as a
// backslash). On a line that must stay one line (a heading, a table cell)
// every break is a space.
class ParagraphLine {
 public:
  // What a page break in the paragraph writes where a line may break: a new
  // paragraph where the paragraph stands alone, a hard break in a list item
  // or quote, which must stay one block.
  enum class PageBreak { newParagraph, lineBreak };

  explicit ParagraphLine(pennick::LinePlace place, PageBreak pageBreak = PageBreak::lineBreak);

  void text(std::string_view text, pennick::Emphasis emphasis = {});
  void markup(std::string_view markdown);
  // A picture: apart from the words beside it.
  void picture(std::string_view markdown);
  // Text as ShownText gives it: a tab is a space (none at the block's
  // start), a line feed a line break, kPageBreakMark a page break.
  void shownText(std::string_view text, pennick::Emphasis emphasis = {});

  // The Markdown; blocks split by page breaks are joined by an empty line.
  std::string render() const;

  // The paragraph's fields as its runs go by, for the text of a button
  // field (which shows what its code gives) where the field ends.
  tessaro::ButtonFieldText fields;

 private:
  enum class Pending { nothing, space, lineBreak, newParagraph };
  void lineBreak(pennick::Emphasis emphasis);
  void pageBreak(pennick::Emphasis emphasis);
  // Writes the break that waits, now that content follows it.
  void beforeContent();

  pennick::LinePlace place_;
  PageBreak pageBreak_;
  std::string before_;          // the blocks a page break ended, rendered
  pennick::InlineLine block_;   // the block being gathered
  bool blockHasContent_ = false;
  Pending pending_ = Pending::nothing;
  pennick::Emphasis pendingEmphasis_{};  // of the text before a break written as a space
};

}  // namespace mardale
