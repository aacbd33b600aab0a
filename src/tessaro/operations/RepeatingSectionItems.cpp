#include "tessaro/operations/RepeatingSectionItems.h"

#include <utility>

#include "tessaro/operations/ContentControlEditing.h"

namespace tessaro {
namespace {

// Position in the body of the kept element holding the section; empty when
// none does.
std::optional<std::size_t> sectionPosition(const WordDocument& document, std::int64_t id) {
  const auto& children = document.body.children.get();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto* raw = children[i].asRawBlockElement();
    if (raw && holdsRepeatingSection(raw->xml, id)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> repeatingSectionItems(const WordDocument& document, std::int64_t id) {
  const auto position = sectionPosition(document, id);
  if (!position) return std::nullopt;
  return repeatingSectionItemTexts(document.body.children.get()[*position].asRawBlockElement()->xml);
}

RepeatingItemUpdate setRepeatingSectionItemText(WordDocument& document, std::int64_t id, std::int64_t index,
                                                std::string_view text) {
  const auto position = sectionPosition(document, id);
  if (!position) return {RepeatingItemUpdate::Outcome::sectionNotFound, 0};
  const RawElement& kept = *document.body.children.get()[*position].asRawBlockElement();
  const auto count = static_cast<std::int64_t>(repeatingSectionItemTexts(kept.xml).size());
  if (index < 0 || index >= count) return {RepeatingItemUpdate::Outcome::itemOutOfRange, count};
  RawElement changed = kept;
  changed.xml = withRepeatingSectionItemText(changed.xml, index, text);
  document.body.children.edit()[*position] = BodyChild::rawBlockElement(std::move(changed));
  document.markPartDirty(kDocumentPart);
  return {RepeatingItemUpdate::Outcome::updated, count};
}

}  // namespace tessaro
