// Markdown held until the heading heuristic has counted the whole body.
#include "mardale/HeldMarkdown.h"

#include <utility>

namespace mardale {

using Ending = ConversionContext::Ending;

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
  std::size_t written = 0;
  for (const Mark& mark : later.marks_) {
    text_.append(later.text_, written, mark.at - written);
    written = mark.at;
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
  }
  text_.append(later.text_, written);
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
  const std::string_view text = text_;
  std::size_t written = 0;
  for (const Mark& mark : marks_) {
    output.write(text.substr(written, mark.at - written));
    written = mark.at;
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
        writeParagraphBlock(*content, heading ? level->second : 0, heading ? std::nullopt : paragraph.listItemStart,
                            output, startBlock, [&ending] { ending = Ending::listItem; });
        break;
      }
    }
  }
  output.write(text.substr(written));
  std::string().swap(text_);
  return ending;
}

}  // namespace mardale
