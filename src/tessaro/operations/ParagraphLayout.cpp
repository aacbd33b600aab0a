// Drop caps, symbols, bottom lines and pagination flags of paragraphs.
#include "tessaro/operations/ParagraphLayout.h"

#include <algorithm>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {


Paragraph& editParagraph(WordDocument& document, std::int64_t paragraphIndex) {
  const std::size_t at = document.bodyPositionOfParagraph(paragraphIndex);
  return *document.body.children[at].editParagraph();
}

template <typename Properties>
auto& flagOf(Properties& properties, PaginationFlag flag) {
  switch (flag) {
    case PaginationFlag::keepNext:
      return properties.keepNext;
    case PaginationFlag::keepLines:
      return properties.keepLines;
    case PaginationFlag::pageBreakBefore:
      break;
  }
  return properties.pageBreakBefore;
}

OnOff flagValue(bool on) { return on ? OnOff::on() : OnOff(); }

bool isFrame(const RawElement& child) { return keptNameMatches(child.name, "w:framePr"); }

}  // namespace

bool isXMLCharacter(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void insertSymbol(WordDocument& document, std::int64_t paragraphIndex, char32_t character,
                  const std::optional<std::string>& font, bool atStart) {
  if (!isXMLCharacter(character)) {
    throw WordError::invalidParameter("char", "not a character XML allows in text");
  }
  RunProperties properties;
  if (font) properties.fontName = *font;
  Run run(text::fromCodePoints(std::u32string(1, character)), std::move(properties));
  Paragraph& paragraph = editParagraph(document, paragraphIndex);
  auto& children = paragraph.children;
  if (atStart) {
    // Before the first run, so that it is the first run written; markers
    // that stood before that run stay before it.
    const auto first = std::find_if(children.begin(), children.end(),
                                    [](const ParagraphChild& child) { return child.asRun() != nullptr; });
    children.insert(first == children.end() ? children.begin() : first, ParagraphChild(std::move(run)));
  } else {
    children.emplace_back(std::move(run));
  }
  document.markPartDirty(kDocumentPart);
}

void setDropCap(WordDocument& document, std::int64_t paragraphIndex, const std::optional<DropCap>& dropCap) {
  const std::size_t at = document.bodyPositionOfParagraph(paragraphIndex);
  const Paragraph& read = *document.body.children[at].asParagraph();
  const auto& kept = read.properties.extras->rawChildren;
  const bool framed = std::any_of(kept.begin(), kept.end(), isFrame);
  if (dropCap || framed) {
    Paragraph& paragraph = *document.body.children[at].editParagraph();
    ParagraphPropertiesExtras& extras = paragraph.properties.extras.edit();
    std::erase_if(extras.rawChildren, isFrame);
    extras.elementAttributes.erase("w:framePr");
    if (dropCap) {
      std::string frame;
      XMLElement(frame, "w:framePr")
          .attribute("w:dropCap", dropCap->kind == DropCapKind::drop ? "drop" : "margin")
          .attribute("w:lines", dropCap->lines)
          .attribute("w:hSpace", dropCap->distance)
          .attribute("w:wrap", "around")
          .attribute("w:vAnchor", "text")
          .attribute("w:hAnchor", "text")
          .end();
      extras.rawChildren.push_back({"framePr", std::move(frame)});
      if (dropCap->font) {
        if (Run* first = paragraph.editRun(0)) first->properties.fontName = *dropCap->font;
      }
    }
  }
  document.markPartDirty(kDocumentPart);
}

void setBottomLine(WordDocument& document, std::int64_t paragraphIndex, ParagraphBorderType type, std::string color,
                   std::int64_t size) {
  Paragraph& paragraph = editParagraph(document, paragraphIndex);
  ParagraphBorder border;
  border.bottom = ParagraphBorderStyle{type, std::move(color), size, 1};
  ParagraphPropertiesExtras& extras = paragraph.properties.extras.edit();
  extras.border = std::move(border);
  extras.elementAttributes.erase("w:pBdr");
  document.markPartDirty(kDocumentPart);
}

void setPaginationFlag(WordDocument& document, std::int64_t paragraphIndex, PaginationFlag flag, bool on) {
  flagOf(editParagraph(document, paragraphIndex).properties, flag) = flagValue(on);
  document.markPartDirty(kDocumentPart);
}

void setPaginationFlagEverywhere(WordDocument& document, PaginationFlag flag, bool on) {
  const OnOff value = flagValue(on);
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* read = document.body.children[i].asParagraph();
    if (read == nullptr) continue;
    // Only paragraphs that change are copied: the others stay shared.
    if (flagOf(read->properties, flag) == value) continue;
    flagOf(document.body.children[i].editParagraph()->properties, flag) = value;
  }
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
