#include "tessaro/operations/Formatting.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {


// Hands the paragraph at body position `at` to `change` (copied first when
// shared) and marks the body part.
template <typename Change>
void changeParagraph(WordDocument& document, std::size_t at, Change&& change) {
  change(*document.body.children[at].editParagraph());
  document.markPartDirty(kDocumentPart);
}

// The body position of the paragraph an index bounded by the paragraph
// listing names; the listing counts paragraphs inside block content
// controls, which are no top-level paragraph, so both bounds apply.
std::size_t listedParagraphPosition(const WordDocument& document, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= document.getParagraphs().size()) {
    throw WordError::invalidIndex(index);
  }
  return document.bodyPositionOfParagraph(index);
}

// Applies `change` to every own run of the paragraph at `at`; a paragraph
// without runs is left as it is (its bytes as read stay), but the body part
// is marked all the same.
template <typename Change>
void changeRuns(WordDocument& document, std::size_t at, Change&& change) {
  if (!document.body.children.at(at).asParagraph()->runs().empty()) {
    Paragraph& paragraph = *document.body.children[at].editParagraph();
    for (ParagraphChild& child : paragraph.children) {
      if (child.asRun()) change(*child.editRun());
    }
  }
  document.markPartDirty(kDocumentPart);
}

// Removes the run-property children kept as read under these local names.
void dropKeptChildren(RunPropertiesExtras& extras, std::initializer_list<std::string_view> names) {
  if (!extras.rawChildren) return;
  std::erase_if(*extras.rawChildren, [&](const RawElement& kept) {
    return std::find(names.begin(), names.end(), kept.name) != names.end();
  });
  if (extras.rawChildren->empty()) extras.rawChildren.reset();
}

}  // namespace

void formatParagraph(WordDocument& document, std::int64_t index, const RunProperties& properties) {
  changeRuns(document, document.bodyPositionOfParagraph(index), [&](Run& run) { run.properties.merge(properties); });
}

void setParagraphFormat(WordDocument& document, std::int64_t index, const ParagraphProperties& properties) {
  changeParagraph(document, document.bodyPositionOfParagraph(index),
                  [&](Paragraph& paragraph) { paragraph.properties.merge(properties); });
}

void applyStyle(WordDocument& document, std::int64_t index, std::string styleId) {
  changeParagraph(document, document.bodyPositionOfParagraph(index),
                  [&](Paragraph& paragraph) { paragraph.properties.style = std::move(styleId); });
}

void setParagraphBorder(WordDocument& document, std::int64_t index, const ParagraphBorder& border) {
  changeParagraph(document, listedParagraphPosition(document, index),
                  [&](Paragraph& paragraph) { paragraph.properties.extras.edit().border = border; });
}

void setParagraphShading(WordDocument& document, std::int64_t index, std::string fill,
                         std::optional<ShadingPattern> pattern) {
  changeParagraph(document, listedParagraphPosition(document, index), [&](Paragraph& paragraph) {
    paragraph.properties.extras.edit().shading = CellShading{std::move(fill), std::nullopt, pattern};
  });
}

void setCharacterSpacing(WordDocument& document, std::int64_t index, std::optional<std::int64_t> spacing,
                         std::optional<std::int64_t> position, std::optional<std::int64_t> kern) {
  const CharacterSpacing record{spacing, position, kern};
  changeRuns(document, listedParagraphPosition(document, index), [&](Run& run) {
    RunPropertiesExtras& extras = run.properties.extras.edit();
    extras.characterSpacing = record;
    // The record stands for all three elements: what a read run held of
    // them (kept as read, or the kerning read on its own) goes, also where
    // the record leaves a value out.
    extras.kern.reset();
    dropKeptChildren(extras, {"spacing", "position", "kern"});
  });
}

void setTextEffect(WordDocument& document, std::int64_t index, TextEffect effect) {
  changeRuns(document, listedParagraphPosition(document, index), [&](Run& run) {
    RunPropertiesExtras& extras = run.properties.extras.edit();
    extras.textEffect = effect;
    // `none` writes no element, so an effect kept as read would survive it.
    dropKeptChildren(extras, {"effect"});
  });
}

}  // namespace tessaro
