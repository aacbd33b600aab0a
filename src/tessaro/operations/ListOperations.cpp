/*
 * Creates, applies, restarts and prunes the numbering instances that turn paragraphs into list
 * items. A paragraph holds a numId and a level; the numId leads to an instance (Num), whose
 * abstractNumId leads to the definition (AbstractNum) with the levels, and new lists are built
 * along that chain. Edits to existing paragraphs go through editListParagraph, which marks the
 * body part, while changes to instances or definitions end with the numbering part marked. Pruning
 * runs the other way: the collect functions gather the numIds in use into one set, from the model
 * and from XML kept as text, and instances outside that set are dropped.
 */
#include "tessaro/operations/ListOperations.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

constexpr const char* kNumberingPart = "word/numbering.xml";

// The listed paragraph at the index, to change; the body part marked.
// Callers have made every other check before.
Paragraph& editListParagraph(WordDocument& document, std::int64_t at) {
  // Fetched before the part is marked, so an index that is refused by an exception leaves the part
  // unmarked.
  Paragraph& paragraph = document.editListedParagraph(at);
  document.markPartDirty(kDocumentPart);
  return paragraph;
}

bool hasNum(const Numbering& numbering, std::int64_t numId) {
  return std::any_of(numbering.nums.begin(), numbering.nums.end(),
                     [numId](const Shared<Num>& num) { return num->numId == numId; });
}

std::int64_t insertList(WordDocument& document, const std::vector<std::string>& items, std::optional<std::int64_t> at,
                        bool bullets) {
  Numbering& numbering = document.numbering;
  const std::int64_t numId = bullets ? numbering.createBulletList() : numbering.createNumberedList();
  // The position counts body children of every kind, tables included, not paragraphs. In a body of
  // 3 children, 10 becomes 3 (append) and -2 becomes 0.
  const auto count = static_cast<std::int64_t>(document.body.children.size());
  const auto first = static_cast<std::size_t>(at ? std::clamp<std::int64_t>(*at, 0, count) : count);
  for (std::size_t k = 0; k < items.size(); ++k) {
    ParagraphProperties properties;
    properties.numbering = NumberingInfo{numId, 0};
    // Adding k keeps the items in order: with first = 3 they land at 3, 4, 5, and what stood at 3
    // moves behind them.
    document.body.children.insert(first + k, BodyChild::paragraph(Paragraph(items[k], std::move(properties))));
    // Marked inside the loop so that an empty item list, which adds no paragraph, does not mark
    // the body.
    document.markPartDirty(kDocumentPart);
  }
  document.markPartDirty(kNumberingPart);
  return numId;
}

// The w:val of a definition's kept child with that name (w:styleLink,
// w:numStyleLink); empty when it has none.
std::string keptChildValue(const AbstractNum& definition, std::string_view name) {
  for (const RawElement& child : definition.rawChildren) {
    if (child.name != name) continue;
    pugi::xml_document parsed;
    // A child that does not parse is passed over for the next one of that name. One that parses
    // but has no w:val ends the search with an empty string, since pugixml gives an empty value
    // for an absent attribute.
    if (!parsed.load_buffer(child.xml.data(), child.xml.size(), pugi::parse_default)) continue;
    return parsed.document_element().attribute("w:val").value();
  }
  return {};
}

// Null when no definition has the id; the first wins if two share it. The pointer reaches into
// numbering.abstractNums, so it must not be held across a change to that list.
const AbstractNum* definitionWithId(const Numbering& numbering, std::int64_t abstractNumId) {
  for (const auto& definition : numbering.abstractNums) {
    if (definition->abstractNumId == abstractNumId) return &*definition;
  }
  return nullptr;
}

// A new instance counts on from where earlier instances of the definition
// stopped unless it restarts its levels: one start override per level of the
// definition (through its numbering style when it only links to one), at the
// level's own start, in level order. A definition whose levels cannot be
// found restarts the level the paragraph takes, at 1.
std::vector<LvlOverride> restartOverrides(const Numbering& numbering, std::int64_t abstractNumId,
                                          std::int64_t level) {
  const AbstractNum* definition = definitionWithId(numbering, abstractNumId);
  // A definition without levels may only name a numbering style; the levels then come from the
  // definition whose styleLink carries the same name.
  if (definition && definition->levels.empty()) {
    const std::string style = keptChildValue(*definition, "numStyleLink");
    const auto linked = std::find_if(numbering.abstractNums.begin(), numbering.abstractNums.end(),
                                     [&](const Shared<AbstractNum>& candidate) {
                                       // Without the test for an empty style, a definition that
                                       // links to nothing would match the first one that has
                                       // levels but no styleLink. Requiring levels keeps the
                                       // search from ending on another bare link.
                                       return !style.empty() && !candidate->levels.empty() &&
                                              keptChildValue(*candidate, "styleLink") == style;
                                     });
    definition = linked == numbering.abstractNums.end() ? nullptr : &**linked;
  }
  // The map puts the overrides in level order whatever order the definition lists them in, and
  // emplace keeps the first start when a level appears twice. Levels 1 (start 3) and 0 (start 1)
  // give overrides (0, 1), (1, 3).
  std::map<std::int64_t, std::int64_t> starts;
  if (definition) {
    for (const auto& defined : definition->levels) {
      if (defined->ilvl >= 0 && defined->ilvl <= kMaxListLevel) starts.emplace(defined->ilvl, defined->start);
    }
  }
  // The level is clamped because the caller passes it on unchecked: 12 gives the single override
  // (8, 1).
  if (starts.empty()) starts.emplace(std::clamp<std::int64_t>(level, 0, kMaxListLevel), 1);
  std::vector<LvlOverride> overrides;
  for (const auto& [ilvl, start] : starts) overrides.emplace_back(ilvl, start);
  return overrides;
}

void collectReferences(const ParagraphProperties& properties, std::set<std::int64_t>& out) {
  if (properties.numbering) out.insert(properties.numbering->numId);
  // A numPr the model does not hold is kept as read, yet its instance is in
  // use: Word ties heading styles to a list with a numId and no ilvl.
  for (const RawElement& kept : properties.extras->rawChildren) {
    if (!keptNameMatches(kept.name, "w:numPr")) continue;
    if (const auto value = rawAttributeValueOf(kept.xml, "w:numId", "w:val")) {
      if (const auto numId = parseInt64(*value)) out.insert(*numId);
    }
  }
}

// The lists named in XML kept as read (a comment's paragraphs, a text box).
void collectKeptReferences(std::string_view xml, std::set<std::int64_t>& out) {
  // Scans the text for start tags instead of parsing it, so each w:numId counts however deeply it
  // is nested. A value that is missing or not a number is skipped.
  while (const auto tag = findStartTag(xml, "w:numId")) {
    if (const auto value = rawAttributeValue(*tag, "w:val")) {
      if (const auto numId = parseInt64(*value)) out.insert(*numId);
    }
    // The tag is a view into xml, so the pointer difference is its offset: a tag of 20 characters
    // at offset 40 drops 60. Cutting past the tag is what moves the loop on to the next one.
    xml.remove_prefix(static_cast<std::size_t>(tag->data() - xml.data()) + tag->size());
  }
}

// The paragraphs of text boxes, held in the shapes kept as read.
void collectBoxReferences(const Paragraph& paragraph, std::set<std::int64_t>& out) {
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      if (run->drawing) collectKeptReferences(run->drawing->source.text(), out);
      if (run->rawElements) {
        for (const RawElement& element : *run->rawElements) collectKeptReferences(element.xml, out);
      }
    } else if (const auto* alternate = child.as<AlternateContent>()) {
      collectKeptReferences(alternate->rawXML, out);
    } else if (const auto* kept = child.as<RawElement>()) {
      collectKeptReferences(kept->xml, out);
    }
  }
}

// Declared ahead because the overload for one child and this one call each other to descend into
// table cells and content controls.
void collectReferences(const std::vector<BodyChild>& children, std::set<std::int64_t>& out);

void collectReferences(const BodyChild& child, std::set<std::int64_t>& out) {
  if (const Paragraph* paragraph = child.asParagraph()) {
    collectReferences(paragraph->properties, out);
    // Rejecting the tracked formatting change would bring this numbering back, so its instance
    // still counts as in use.
    if (paragraph->extras->previousProperties) collectReferences(*paragraph->extras->previousProperties, out);
    collectBoxReferences(*paragraph, out);
  } else if (const Table* table = child.asTable()) {
    for (const auto& row : table->rows) {
      for (const auto& cell : row->cells) collectReferences(cell->children, out);
    }
  } else if (const BlockContentControl* control = child.asContentControl()) {
    collectReferences(control->children, out);
  }
}

void collectReferences(const std::vector<BodyChild>& children, std::set<std::int64_t>& out) {
  for (const BodyChild& child : children) collectReferences(child, out);
}

// Works for headers, footers and notes alike, as each holds its blocks in bodyChildren.
template <typename Parts>
void collectPartReferences(const Parts& parts, std::set<std::int64_t>& out) {
  for (const auto& part : parts) collectReferences(part.bodyChildren, out);
}


}  // namespace

std::int64_t insertBulletList(WordDocument& document, const std::vector<std::string>& items,
                              std::optional<std::int64_t> at) {
  return insertList(document, items, at, true);
}

std::int64_t insertNumberedList(WordDocument& document, const std::vector<std::string>& items,
                                std::optional<std::int64_t> at) {
  return insertList(document, items, at, false);
}

void setListLevel(WordDocument& document, std::int64_t paragraphIndex, std::int64_t level) {
  const std::int64_t at = paragraphIndex;
  // Read without editing first: the edit below dereferences the numbering, so it must be known to
  // exist.
  if (!document.listedParagraph(at).properties.numbering) {
    throw WordError::invalidFormat("Paragraph is not part of a list");
  }
  if (level < 0 || level > kMaxListLevel) throw WordError::invalidParameter("level", "Must be between 0 and 8");
  editListParagraph(document, at).properties.numbering->level = level;
}

void addToList(WordDocument& document, std::int64_t paragraphIndex, std::int64_t numId, std::int64_t level) {
  const std::int64_t at = paragraphIndex;
  editListParagraph(document, at).properties.numbering = NumberingInfo{numId, level};
}

void removeFromList(WordDocument& document, std::int64_t paragraphIndex) {
  const std::int64_t at = paragraphIndex;
  // A plain read comes first, so a paragraph without numbering is not opened for editing.
  if (!document.listedParagraph(at).properties.numbering) {
    // Nothing to clear: the paragraph keeps its bytes as read.
    document.markPartDirty(kDocumentPart);
    return;
  }
  editListParagraph(document, at).properties.numbering.reset();
}

std::int64_t createNumberingDefinition(WordDocument& document, std::vector<Level> levels) {
  if (levels.empty() || levels.size() > static_cast<std::size_t>(kMaxListLevel + 1)) {
    throw WordError::invalidIndex(static_cast<std::int64_t>(levels.size()));
  }
  Numbering& numbering = document.numbering;
  // Definition ids and instance ids are numbered separately; abstractId is what ties the two new
  // entries together.
  const std::int64_t abstractId = numbering.nextAbstractNumId();
  const std::int64_t numId = numbering.nextNumId();
  AbstractNum definition;
  definition.abstractNumId = abstractId;
  for (Level& level : levels) definition.levels.emplace_back(std::move(level));
  numbering.abstractNums.emplace_back(std::move(definition));
  Num instance;
  instance.numId = numId;
  instance.abstractNumId = abstractId;
  numbering.nums.emplace_back(std::move(instance));
  document.markPartDirty(kNumberingPart);
  return numId;
}

void overrideNumberingLevel(WordDocument& document, std::int64_t numId, std::int64_t level,
                            std::int64_t startValue) {
  auto& nums = document.numbering.nums;
  const auto found =
      std::find_if(nums.begin(), nums.end(), [numId](const Shared<Num>& num) { return num->numId == numId; });
  if (found == nums.end()) throw WordError::numIdNotFound(numId);
  auto& overrides = found->edit().lvlOverrides;
  // Only the start of an existing override changes; its other fields stay. With overrides [(0,
  // 1)], level 0 and start 5 give [(0, 5)], while level 2 and start 5 give [(0, 1), (2, 5)].
  const auto existing = std::find_if(overrides.begin(), overrides.end(),
                                     [level](const LvlOverride& override) { return override.ilvl == level; });
  if (existing != overrides.end()) {
    existing->startOverride = startValue;
  } else {
    overrides.emplace_back(level, startValue);
  }
  document.markPartDirty(kNumberingPart);
}

void assignNumberingToParagraph(WordDocument& document, std::int64_t paragraphIndex, std::int64_t numId,
                                std::int64_t level) {
  if (!hasNum(document.numbering, numId)) throw WordError::numIdNotFound(numId);
  const std::int64_t at = paragraphIndex;
  editListParagraph(document, at).properties.numbering = NumberingInfo{numId, level};
  // startNewList relies on this mark: it adds an instance and leaves the marking to this function.
  document.markPartDirty(kNumberingPart);
}

void continueList(WordDocument& document, std::int64_t paragraphIndex, std::int64_t previousListNumId) {
  assignNumberingToParagraph(document, paragraphIndex, previousListNumId, 0);
}

std::int64_t startNewList(WordDocument& document, std::int64_t paragraphIndex, std::int64_t abstractNumId,
                          std::int64_t level) {
  const auto& definitions = document.numbering.abstractNums;
  if (std::none_of(definitions.begin(), definitions.end(), [abstractNumId](const Shared<AbstractNum>& definition) {
        return definition->abstractNumId == abstractNumId;
      })) {
    throw WordError::abstractNumIdNotFound(abstractNumId);
  }
  // Checked before the instance is added, so a bad index leaves no unused instance behind.
  document.checkListedParagraphEditable(paragraphIndex);
  const std::int64_t numId = document.numbering.nextNumId();
  Num instance;
  instance.numId = numId;
  instance.abstractNumId = abstractNumId;
  // Worked out before the instance joins the list. The level matters here only when the definition
  // yields no usable levels.
  instance.lvlOverrides = restartOverrides(document.numbering, abstractNumId, level);
  document.numbering.nums.emplace_back(std::move(instance));
  // Must follow the insertion, since this call looks the numId up among the instances and throws
  // when it is not there.
  assignNumberingToParagraph(document, paragraphIndex, numId, level);
  return numId;
}

std::vector<std::int64_t> gcOrphanNumbering(WordDocument& document) {
  // Has to be complete before anything is erased: a source left out here would make a list still
  // in use look like an orphan. A collected numId that has no instance does no harm.
  std::set<std::int64_t> referenced;
  collectReferences(document.body.children.get(), referenced);
  collectPartReferences(document.headers, referenced);
  collectPartReferences(document.footers, referenced);
  collectPartReferences(document.footnotes.notes, referenced);
  collectPartReferences(document.endnotes.notes, referenced);
  for (const Comment& comment : document.comments->comments) {
    // Comments are searched as text, both their content and their source; a numId found in both
    // counts once in the set.
    collectKeptReferences(comment.content.text(), referenced);
    collectKeptReferences(comment.source.text(), referenced);
  }
  for (const auto& style : document.styles) {
    if (style->paragraphProperties) collectReferences(*style->paragraphProperties, referenced);
  }

  std::vector<std::int64_t> orphans;
  // With instances 1, 2, 3 and references {2, 7}, the orphans are 1 and 3, and instance 2 stays.
  for (const auto& num : document.numbering.nums) {
    if (!referenced.count(num->numId)) orphans.push_back(num->numId);
  }
  std::sort(orphans.begin(), orphans.end());
  if (orphans.empty()) return orphans;
  // Uses the same test as the loop above, so what is erased matches the returned numIds exactly.
  std::erase_if(document.numbering.nums, [&](const Shared<Num>& num) { return !referenced.count(num->numId); });
  document.markPartDirty(kNumberingPart);
  return orphans;
}

}  // namespace tessaro
