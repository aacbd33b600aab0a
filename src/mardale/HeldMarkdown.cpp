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
    marks_.push_back({Mark::Kind::blockStart, text_.size()});
    return;
  }
  if (*ending_ == Ending::listItem) text_.push_back('\n');
  ending_ = Ending::emptyLine;
}

void HeldMarkdown::endListItem() {
  if (!ending_) {
    marks_.push_back({Mark::Kind::listItemEnd, text_.size()});
    return;
  }
  ending_ = Ending::listItem;
}

void HeldMarkdown::sizedParagraph(std::int64_t size, std::optional<std::string> asHeading,
                                  std::optional<std::string> asParagraph, std::optional<std::string> listItemStart) {
  // How the text ends is known again only once the levels are.
  if (ending_ && marks_.empty()) first_ = *ending_;
  ending_.reset();
  marks_.push_back({Mark::Kind::sizedParagraph, text_.size(), paragraphs_.size()});
  paragraphs_.push_back({size, std::move(asHeading), std::move(asParagraph), std::move(listItemStart)});
}

void HeldMarkdown::append(HeldMarkdown&& later) {
  walkHeldMarks(
      later.text_, later.marks_, [this](std::string_view text) { text_.append(text); },
      [this, &later](const Mark& mark) {
        switch (mark.kind) {
          case Mark::Kind::blockStart:
            startBlock();
            break;
          case Mark::Kind::listItemEnd:
            endListItem();
            break;
          case Mark::Kind::sizedParagraph: {
            SizedParagraph& paragraph = later.paragraphs_[mark.paragraph];
            sizedParagraph(paragraph.size, std::move(paragraph.asHeading), std::move(paragraph.asParagraph),
                           std::move(paragraph.listItemStart));
            break;
          }
        }
      });
  later = HeldMarkdown(std::nullopt);
}

Ending HeldMarkdown::settle(const std::map<std::int64_t, std::int64_t>& sizeToLevel,
                            bridlow::StreamingOutput& output) {
  Ending ending = marks_.empty() ? ending_.value_or(Ending::nothing) : first_;
  if (marks_.empty()) {
    if (auto* text = dynamic_cast<bridlow::StringOutput*>(&output); text && text->content.empty()) {
      text->content = std::move(text_);
    } else {
      output.write(text_);
    }
    return ending;
  }
  const auto startBlock = [&] {
    if (ending == Ending::listItem) output.writeBlankLine();
    ending = Ending::emptyLine;
  };
  walkHeldMarks(
      text_, marks_, [&output](std::string_view text) { output.write(text); },
      [&](const Mark& mark) {
        switch (mark.kind) {
          case Mark::Kind::blockStart:
            startBlock();
            break;
          case Mark::Kind::listItemEnd:
            ending = Ending::listItem;
            break;
          case Mark::Kind::sizedParagraph: {
            // As the paragraph is written when its size's level is known.
            const SizedParagraph& paragraph = paragraphs_[mark.paragraph];
            const auto level = sizeToLevel.find(paragraph.size);
            const bool heading = level != sizeToLevel.end();
            const std::optional<std::string>& content = heading ? paragraph.asHeading : paragraph.asParagraph;
            if (!content) break;
            writeParagraphBlock(*content, heading ? level->second : 0,
                                heading ? std::nullopt : paragraph.listItemStart, output, startBlock,
                                [&ending] { ending = Ending::listItem; });
            break;
          }
        }
      });
  std::string().swap(text_);
  return ending;
}

}  // namespace mardale
