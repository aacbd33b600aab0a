#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridlow/StreamingOutput.h"
#include "mardale/ConversionContext.h"

namespace mardale {

// A paragraph's block once it is known what it is: a heading of `level`
// (above 0), else a list item when `listItemStart` is given, else a
// paragraph. blockStart() is called before a block other than a list item;
// a list item's line goes to listItem(start, content).
template <typename BlockStart, typename ListItem>
void writeParagraphBlock(std::string_view content, std::int64_t level,
                         const std::optional<ListItemStart>& listItemStart, bridlow::StreamingOutput& output,
                         BlockStart blockStart, ListItem listItem) {
  if (level > 0) {
    blockStart();
    output.writeLine(std::string(static_cast<std::size_t>(level), '#') + " " + std::string(content));
    output.writeBlankLine();
  } else if (listItemStart) {
    listItem(*listItemStart, content);
  } else {
    blockStart();
    output.writeLine(content);
    output.writeBlankLine();
  }
}

// The Markdown of a body held until it is whole: the text as written, and
// the paragraphs that are headings or not by their font size alone, kept
// both ways while the heading heuristic is still counting the body. From the
// first such paragraph on, or from the start of a stretch of the body
// converted apart from the text before it, where blocks start and list items
// end is marked too, since the empty line a block may need depends on how
// the text before it ends. append() joins such stretches in order; settle()
// writes it all out.
class HeldMarkdown final : public bridlow::StreamingOutput {
 public:
  // `ending`: how the text before the held Markdown ends; none when it is
  // not known yet.
  explicit HeldMarkdown(std::optional<ConversionContext::Ending> ending) : ending_(ending) {}

  void write(std::string_view text) override { text_.append(text); }
  void writeLine(std::string_view text) override {
    text_.append(text);
    text_.push_back('\n');
  }
  void writeBlankLine() override { text_.push_back('\n'); }
  void flush() override {}

  // A block other than a list item starts here (what startBlock does).
  void startBlock();
  // A list item's line: its start, indented under the items before it
  // once those are known, and its content.
  void listItem(const ListItemStart& start, std::string_view content);
  // A paragraph that is a heading when its font size gets a level: its
  // Markdown after "# " and as a paragraph (none where blank), and the start
  // of its line as a list item when it is one.
  void sizedParagraph(std::int64_t size, std::optional<std::string> asHeading, std::optional<std::string> asParagraph,
                      std::optional<ListItemStart> listItemStart);

  // Adds what `later` holds after this, as if written here; `later` was
  // begun with no ending known.
  void append(HeldMarkdown&& later);

  // The start of the Markdown that settle() writes as it stands: the text
  // before the first mark (all of it while there is none). Only for held
  // Markdown begun with its ending known; it never shrinks.
  std::string_view settledText() const noexcept {
    return marks_.empty() ? std::string_view(text_) : std::string_view(text_).substr(0, marks_.front().at);
  }

  // Writes the Markdown to `output` with the sizes' heading levels, and
  // answers how it ends. Once only, with the ending before it known.
  ConversionContext::Ending settle(const std::map<std::int64_t, std::int64_t>& sizeToLevel,
                                   bridlow::StreamingOutput& output);

 private:
  struct SizedParagraph {
    std::int64_t size = 0;
    std::optional<std::string> asHeading;
    std::optional<std::string> asParagraph;
    std::optional<ListItemStart> listItemStart;
  };
  struct Mark {
    enum class Kind { blockStart, listItem, sizedParagraph };
    Kind kind;
    std::size_t at;  // offset in text_
    // Index in paragraphs_ for a sized paragraph, in listItemStarts_ for a
    // list item.
    std::size_t paragraph = 0;
  };

  // Where a list item's line starts.
  void listItemLine(const ListItemStart& start);

  std::string text_;
  // How the text ends, while no mark is needed; how it ends at the first
  // mark, where settle() starts.
  std::optional<ConversionContext::Ending> ending_;
  ConversionContext::Ending first_ = ConversionContext::Ending::nothing;
  // The list items open where the text ends, while no mark is needed; where
  // it ends at the first mark.
  OpenListItems listItems_;
  OpenListItems firstListItems_;
  std::vector<Mark> marks_;
  std::vector<SizedParagraph> paragraphs_;
  std::vector<ListItemStart> listItemStarts_;
};

}  // namespace mardale
