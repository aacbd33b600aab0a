// A paragraph's inline Markdown with its breaks.
#include "mardale/ParagraphLine.h"

#include "mardale/HeadingHeuristic.h"
#include "tessaro/models/ShownText.h"

namespace mardale {

ParagraphLine::ParagraphLine(pennick::LinePlace place, PageBreak pageBreak)
    : place_(place), pageBreak_(pageBreak) {}

namespace {

// Adds a block's Markdown after those before it, an empty line between.
void addBlock(std::string& out, const std::string& block) {
  if (isBlankText(block)) return;
  if (!out.empty()) out += "\n\n";
  out += block;
}

}  // namespace

void ParagraphLine::beforeContent() {
  if (pending_ == Pending::space) block_.text(" ", pendingEmphasis_);
  if (pending_ == Pending::lineBreak) block_.markup("\\\n");
  if (pending_ == Pending::newParagraph) {
    addBlock(before_, block_.render(place_));
    block_ = {};
  }
  pending_ = Pending::nothing;
  blockHasContent_ = true;
}

void ParagraphLine::text(std::string_view text, pennick::Emphasis emphasis) {
  if (text.empty()) return;
  beforeContent();
  block_.text(text, emphasis);
}

void ParagraphLine::markup(std::string_view markdown) {
  if (markdown.empty()) return;
  beforeContent();
  block_.markup(markdown);
}

void ParagraphLine::picture(std::string_view markdown) {
  if (markdown.empty()) return;
  beforeContent();
  // A picture with no alternative text renders no text that could run into
  // a word beside it.
  block_.apart(markdown, !markdown.starts_with("![]("));
}

void ParagraphLine::lineBreak(pennick::Emphasis emphasis) {
  if (!blockHasContent_ || pending_ != Pending::nothing) return;
  pending_ = place_ == pennick::LinePlace::block ? Pending::lineBreak : Pending::space;
  pendingEmphasis_ = emphasis;
}

void ParagraphLine::pageBreak(pennick::Emphasis emphasis) {
  if (place_ != pennick::LinePlace::block || pageBreak_ == PageBreak::lineBreak) {
    lineBreak(emphasis);
  } else if (blockHasContent_) {
    pending_ = Pending::newParagraph;  // wins over a line break before it
  }
}

void ParagraphLine::shownText(std::string_view text, pennick::Emphasis emphasis) {
  std::size_t from = 0;
  while (from < text.size()) {
    constexpr char kMarks[] = {'\t', '\n', tessaro::kPageBreakMark};
    const std::size_t at = text.find_first_of(std::string_view(kMarks, sizeof kMarks), from);
    const std::size_t end = at == std::string_view::npos ? text.size() : at;
    this->text(text.substr(from, end - from), emphasis);
    if (end == text.size()) break;
    const char mark = text[end];
    if (mark == '\t') {
      // A tab before any text indents the line: no word stands before it.
      if (blockHasContent_ && pending_ != Pending::newParagraph) this->text(" ", emphasis);
    } else if (mark == tessaro::kPageBreakMark) {
      pageBreak(emphasis);
    } else {
      lineBreak(emphasis);
    }
    from = end + 1;
  }
}

std::string ParagraphLine::render() const {
  std::string block = block_.render(place_);
  // Most paragraphs are one block: it is the Markdown, uncopied.
  if (before_.empty()) return isBlankText(block) ? std::string() : block;
  std::string out = before_;
  addBlock(out, block);
  return out;
}

}  // namespace mardale
