#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Lists: numbering definitions and instances (word/numbering.xml) and the
// numbering reference of top-level body paragraphs (word/document.xml). A
// paragraph index counts the paragraphs that are direct body children;
// out of range it is WordError::invalidIndex carrying it. Every check comes
// before any change: a refused call changes nothing and marks nothing.
// Levels are 0 to 8.

inline constexpr std::int64_t kMaxListLevel = 8;

// A nine-level bullet (or numbered) definition with an instance over it, and
// one paragraph per item at level 0 of that instance: appended, or from the
// body-child index clamped into the body, in item order. Marks the
// numbering part (also without items) and, with items, the body part.
// Returns the new numId.
std::int64_t insertBulletList(WordDocument& document, const std::vector<std::string>& items,
                              std::optional<std::int64_t> at = std::nullopt);
std::int64_t insertNumberedList(WordDocument& document, const std::vector<std::string>& items,
                                std::optional<std::int64_t> at = std::nullopt);

// The level of a list paragraph. WordError::invalidFormat for a paragraph in
// no list, then WordError::invalidParameter for a level outside 0..8.
void setListLevel(WordDocument& document, std::int64_t paragraphIndex, std::int64_t level);
// Sets the paragraph's reference, unchecked.
void addToList(WordDocument& document, std::int64_t paragraphIndex, std::int64_t numId, std::int64_t level);
// Clears the paragraph's reference.
void removeFromList(WordDocument& document, std::int64_t paragraphIndex);

// A definition of the levels as given (1 to 9 of them, else
// WordError::invalidIndex carrying their number) with an instance over it;
// returns the new numId.
std::int64_t createNumberingDefinition(WordDocument& document, std::vector<Level> levels);
// The instance's start override for the level, replaced or appended.
// WordError::numIdNotFound for an unknown instance.
void overrideNumberingLevel(WordDocument& document, std::int64_t numId, std::int64_t level,
                            std::int64_t startValue);
// Puts the paragraph in an existing instance (WordError::numIdNotFound,
// checked before the index). Marks both parts.
void assignNumberingToParagraph(WordDocument& document, std::int64_t paragraphIndex, std::int64_t numId,
                                std::int64_t level);
// The paragraph at level 0 of an existing instance.
void continueList(WordDocument& document, std::int64_t paragraphIndex, std::int64_t previousListNumId);
// A new instance over an existing definition (WordError::abstractNumIdNotFound),
// with the paragraph in it; the paragraph index is checked before the
// instance is added. The instance restarts every level of the definition at
// the level's start (a start override per level), so that its numbering does
// not carry on from earlier instances. Returns the new numId.
std::int64_t startNewList(WordDocument& document, std::int64_t paragraphIndex, std::int64_t abstractNumId,
                          std::int64_t level);

// Removes the instances no paragraph refers to and returns their numIds,
// ascending (once per instance). References count from every paragraph of
// the body, its tables (nested ones too) and content controls, the headers,
// footers, footnotes and endnotes, tracked earlier paragraph formatting and
// the styles, so no instance in use anywhere is removed. Definitions stay.
// Marks the numbering part only when something was removed.
std::vector<std::int64_t> gcOrphanNumbering(WordDocument& document);

}  // namespace tessaro
