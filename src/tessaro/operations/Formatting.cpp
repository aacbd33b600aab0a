#include "tessaro/operations/Formatting.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {


// Hands the listed paragraph `index` to `change` (copied first when shared)
// and marks the body part.
template <typename Change>
void changeParagraph(WordDocument& document, std::int64_t index, Change&& change) {
  change(document.editListedParagraph(index));
  document.markPartDirty(kDocumentPart);
}

// Applies `change` to every own run of the listed paragraph `index`; a
// paragraph without runs is left as it is (its bytes as read stay), but the
// body part is marked all the same. Only formatting changes: a picture a run
// holds keeps its bytes as read.
template <typename Change>
void changeRuns(WordDocument& document, std::int64_t index, Change&& change) {
  if (!document.listedParagraph(index).runs().empty()) {
    for (ParagraphChild& child : document.editListedParagraph(index).children) {
      if (const Run* read = child.asRun()) {
        SourceText picture = read->pictureSource();
        Run& run = *child.editRun();
        change(run);
        run.keepPictureSource(std::move(picture));
      }
    }
  } else {
    document.checkListedParagraphEditable(index);  // a locked control refuses all the same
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

void formatParagraph(WordDocument& document, std::int64_t index, const RunProperties& properties,
                     const FormattingRemoval& removal) {
  changeRuns(document, index, [&](Run& run) {
    run.properties.merge(properties);
    if (removal.bold) run.properties.bold = OnOff::off();
    if (removal.italic) run.properties.italic = OnOff::off();
    if (removal.underline) run.properties.underline.reset();
  });
}

void setParagraphFormat(WordDocument& document, std::int64_t index, const ParagraphProperties& properties) {
  changeParagraph(document, index,
                  [&](Paragraph& paragraph) { paragraph.properties.merge(properties); });
}

void applyStyle(WordDocument& document, std::int64_t index, std::string styleId) {
  changeParagraph(document, index,
                  [&](Paragraph& paragraph) { paragraph.properties.style = std::move(styleId); });
}

void setParagraphBorder(WordDocument& document, std::int64_t index, const ParagraphBorder& border) {
  changeParagraph(document, index,
                  [&](Paragraph& paragraph) { paragraph.properties.extras.edit().border = border; });
}

void setParagraphShading(WordDocument& document, std::int64_t index, std::string fill,
                         std::optional<ShadingPattern> pattern) {
  changeParagraph(document, index, [&](Paragraph& paragraph) {
    paragraph.properties.extras.edit().shading = CellShading{std::move(fill), std::nullopt, pattern};
  });
}

void setCharacterSpacing(WordDocument& document, std::int64_t index, std::optional<std::int64_t> spacing,
                         std::optional<std::int64_t> position, std::optional<std::int64_t> kern) {
  const CharacterSpacing record{spacing, position, kern};
  changeRuns(document, index, [&](Run& run) {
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
  changeRuns(document, index, [&](Run& run) {
    RunPropertiesExtras& extras = run.properties.extras.edit();
    extras.textEffect = effect;
    // `none` writes no element, so an effect kept as read would survive it.
    dropKeptChildren(extras, {"effect"});
  });
}

}  // namespace tessaro
