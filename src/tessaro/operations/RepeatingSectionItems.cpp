#include "tessaro/operations/RepeatingSectionItems.h"

#include <iterator>
#include <set>
#include <utility>

#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/ContentControlEditing.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {

// The XML of a body block that may hold the section: a kept element, or a
// block control of the section's id (a section read from a file, or
// inserted, is one), so no other control is written out to look.
std::optional<std::string> sectionCandidateXML(const BodyChild& child, std::int64_t id) {
  if (const auto* raw = child.asRawBlockElement()) return raw->xml;
  if (const auto* block = child.asContentControl(); block && block->control.sdt.id == id) {
    return xmlForBodyChild(child);
  }
  return std::nullopt;
}

// Position in the body of the block holding the section, with its XML;
// empty when none does.
std::optional<std::pair<std::size_t, std::string>> sectionPosition(const WordDocument& document, std::int64_t id) {
  const auto& children = document.body.children.get();
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::optional<std::string> xml = sectionCandidateXML(children[i], id);
    if (xml && holdsRepeatingSection(*xml, id)) return std::pair{i, std::move(*xml)};
  }
  return std::nullopt;
}

const ListedContentControl* wrappedSectionIn(const std::vector<ListedContentControl>& listed, std::int64_t id) {
  for (const ListedContentControl& control : listed) {
    if (control.wrapped && control.wrapped->sdt.id == id && control.wrapped->sdt.type == SDTType::repeatingSection) {
      return &control;
    }
    if (const auto* found = wrappedSectionIn(control.held, id)) return found;
  }
  return nullptr;
}

// The texts of a section of table rows: its items are the controls around
// rows it holds, each item's text its text elements' joined.
std::optional<std::vector<std::string>> wrappedSectionItems(const WordDocument& document, std::int64_t id) {
  const std::vector<ListedContentControl> listed = listContentControls(document);
  const ListedContentControl* section = wrappedSectionIn(listed, id);
  if (!section) return std::nullopt;
  std::vector<std::string> texts;
  for (const ListedContentControl& item : section->held) {
    if (item.wrapped && item.wrapped->sdt.type == SDTType::repeatingSectionItem) {
      texts.push_back(contentControlText(item.wrapped->content));
    }
  }
  return texts;
}

}  // namespace

std::optional<std::vector<std::string>> repeatingSectionItems(const WordDocument& document, std::int64_t id) {
  const auto position = sectionPosition(document, id);
  if (!position) return wrappedSectionItems(document, id);
  return repeatingSectionItemTexts(position->second);
}

namespace {

RepeatingItemUpdate rewriteRepeatingSectionItem(WordDocument& document, std::int64_t id, std::int64_t index,
                                                std::string_view text) {
  const auto position = sectionPosition(document, id);
  if (!position) {
    const auto items = wrappedSectionItems(document, id);
    if (!items) return {RepeatingItemUpdate::Outcome::sectionNotFound, 0};
    const auto count = static_cast<std::int64_t>(items->size());
    if (index < 0 || index >= count) return {RepeatingItemUpdate::Outcome::itemOutOfRange, count};
    throw WordError::invalidParameter("parent_id", "repeating section " + std::to_string(id) +
                                                       " repeats table rows: an item's text is set cell by cell");
  }
  const auto& [at, xml] = *position;
  const auto count = static_cast<std::int64_t>(repeatingSectionItemTexts(xml).size());
  if (index < 0 || index >= count) return {RepeatingItemUpdate::Outcome::itemOutOfRange, count};
  std::string changed = withRepeatingSectionItemText(xml, index, text);
  // The records of changes the item's old text held go with it.
  const BlockList before = document.body.children;
  auto& children = document.body.children.edit();
  if (const auto* raw = children[at].asRawBlockElement()) {
    children[at] = BodyChild::rawBlockElement(RawElement{raw->name, std::move(changed)});
  } else {
    // A block control stays what a reopening reads, its changes the
    // document's.
    std::set<std::int64_t> replaced;
    collectRevisionIds({children[at]}, replaced);
    std::vector<BodyChild> read = readBuiltBlocks(document, std::move(changed));
    document.adoptBodyRevisions(read, replaced);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(read.begin()),
                    std::make_move_iterator(read.end()));
  }
  if (!document.revisions.revisions.empty()) document.forgetRevisionsOfReplacedBlocks(before);
  document.markPartDirty(kDocumentPart);
  return {RepeatingItemUpdate::Outcome::updated, count};
}

}  // namespace

RepeatingItemUpdate setRepeatingSectionItemText(WordDocument& document, std::int64_t id, std::int64_t index,
                                                std::string_view text) {
  return droppingUnreferenced(document, [&] { return rewriteRepeatingSectionItem(document, id, index, text); });
}

}  // namespace tessaro
