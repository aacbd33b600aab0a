// Markdown held until the heading heuristic has counted the whole body.
#include "mardale/HeldMarkdown.h"

#include <utility>

namespace mardale {

using Ending = ConversionContext::Ending;

namespace {

// Goes through held text and its marks in order: onText(piece) for the text
// before each mark and after the last, atMark(mark) at each.
template <typename Marks, typename OnText, typename AtMark>
void walkHeldMarks(std::string_view text, const Marks& marks, OnText onText, AtMark atMark) {
  // Each piece runs from the previous mark's offset to this one's. Text is only ever appended, so
  // offsets never fall and the subtraction cannot wrap; two marks at one offset give an empty
  // piece between them.
  std::size_t written = 0;
  for (const auto& mark : marks) {
    onText(text.substr(written, mark.at - written));
    written = mark.at;
    atMark(mark);
  }
  onText(text.substr(written));
}

}  // namespace

void HeldMarkdown::startBlock() {
  if (!ending_) {
    // With the ending unknown, only the place is kept; whether an empty line belongs there is
    // decided when the mark is replayed, by append() or settle().
    marks_.push_back({Mark::Kind::blockStart, text_.size()});
    return;
  }
  if (*ending_ == Ending::listItem) text_.push_back('\n');
  ending_ = Ending::emptyLine;
  listItems_.close();
}

void HeldMarkdown::listItemLine(const ListItemStart& start) {
  if (!ending_) {
    // The index is taken before the push, so it is that of the start added next. No line start
    // goes into the text yet: the mark stands right where the item's content will follow.
    marks_.push_back({Mark::Kind::listItem, text_.size(), listItemStarts_.size()});
    listItemStarts_.push_back(start);
    return;
  }
  text_ += listItems_.lineStart(start);
  ending_ = Ending::listItem;
}

void HeldMarkdown::listItem(const ListItemStart& start, std::string_view content) {
  listItemLine(start);
  text_.append(content);
  text_.push_back('\n');
}

void HeldMarkdown::sizedParagraph(std::int64_t size, std::optional<std::string> asHeading,
                                  std::optional<std::string> asParagraph, std::optional<ListItemStart> listItemStart) {
  // How the text ends is known again only once the levels are.
  if (ending_ && marks_.empty()) {
    // Saved at the first mark only. From here ending_ stays unset, so every later block start or
    // list item becomes a mark, and settle() resumes from this saved state.
    first_ = *ending_;
    firstListItems_ = listItems_;
  }
  ending_.reset();
  // Neither form of the paragraph enters text_; the mark's offset is where the chosen one will be
  // written.
  marks_.push_back({Mark::Kind::sizedParagraph, text_.size(), paragraphs_.size()});
  paragraphs_.push_back({size, std::move(asHeading), std::move(asParagraph), std::move(listItemStart)});
}

void HeldMarkdown::append(HeldMarkdown&& later) {
  // Replaying through this object's own methods resolves marks while the ending here is known and
  // records them anew otherwise. New marks take offsets in this text: with 10 bytes held here and
  // no ending known, a first mark at 4 becomes 14.
  walkHeldMarks(
      later.text_, later.marks_, [this](std::string_view text) { text_.append(text); },
      [this, &later](const Mark& mark) {
        switch (mark.kind) {
          case Mark::Kind::blockStart:
            startBlock();
            break;
          case Mark::Kind::listItem:
            listItemLine(later.listItemStarts_[mark.paragraph]);
            break;
          case Mark::Kind::sizedParagraph: {
            SizedParagraph& paragraph = later.paragraphs_[mark.paragraph];
            sizedParagraph(paragraph.size, std::move(paragraph.asHeading), std::move(paragraph.asParagraph),
                           std::move(paragraph.listItemStart));
            break;
          }
        }
      });
  // The paragraphs' strings were moved out, so the rest is dropped too, leaving an empty stretch
  // with no ending known.
  later = HeldMarkdown(std::nullopt);
}

Ending HeldMarkdown::settle(const std::map<std::int64_t, std::int64_t>& sizeToLevel,
                            bridlow::StreamingOutput& output) {
  Ending ending = marks_.empty() ? ending_.value_or(Ending::nothing) : first_;
  if (marks_.empty()) {
    // An empty string output can take over the whole buffer without a copy; one that already has
    // content must be appended to.
    if (auto* text = dynamic_cast<bridlow::StringOutput*>(&output); text && text->content.empty()) {
      text->content = std::move(text_);
    } else {
      output.write(text_);
    }
    return ending;
  }
  OpenListItems listItems = marks_.empty() ? listItems_ : firstListItems_;
  // These two repeat the member functions' rules on the output, carrying the ending and the open
  // list items from mark to mark, so the marks must be replayed in order.
  const auto startBlock = [&] {
    if (ending == Ending::listItem) output.writeBlankLine();
    ending = Ending::emptyLine;
    listItems.close();
  };
  const auto listItemLine = [&](const ListItemStart& start) {
    output.write(listItems.lineStart(start));
    ending = Ending::listItem;
  };
  walkHeldMarks(
      text_, marks_, [&output](std::string_view text) { output.write(text); },
      [&](const Mark& mark) {
        switch (mark.kind) {
          case Mark::Kind::blockStart:
            startBlock();
            break;
          case Mark::Kind::listItem:
            listItemLine(listItemStarts_[mark.paragraph]);
            break;
          case Mark::Kind::sizedParagraph: {
            // As the paragraph is written when its size's level is known.
            const SizedParagraph& paragraph = paragraphs_[mark.paragraph];
            const auto level = sizeToLevel.find(paragraph.size);
            // With levels {32: 1, 28: 2}, size 28 gives a line starting "## ", while size 24 is
            // absent and takes the paragraph form.
            const bool heading = level != sizeToLevel.end();
            const std::optional<std::string>& content = heading ? paragraph.asHeading : paragraph.asParagraph;
            // A blank form writes nothing and leaves the ending and open list items as they were,
            // so a list can go on past it.
            if (!content) break;
            writeParagraphBlock(*content, heading ? level->second : 0,
                                heading ? std::nullopt : paragraph.listItemStart, output, startBlock,
                                [&](const ListItemStart& start, std::string_view line) {
                                  listItemLine(start);
                                  output.writeLine(line);
                                });
            break;
          }
        }
      });
  // Swapping with an empty string gives the buffer's memory back, where clear() would usually keep
  // the capacity.
  std::string().swap(text_);
  return ending;
}

}  // namespace mardale
