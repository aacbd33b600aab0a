#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/RunProperties.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Edits of a top-level body paragraph recorded as tracked changes: each marks
// the runs or the paragraph with a new revision id, records the revision in
// the paragraph and in the document-wide list, and returns the id.
// Positions count user-perceived characters shown by the paragraph's own
// runs: text already deleted or moved away counts nothing, is never marked
// again, and new text never goes inside it.
// Each throws WordError (tracking off, paragraph or offset out of range) and
// then leaves the document unchanged and consumes no id.

std::int64_t insertTextAsRevision(WordDocument& document, std::string text, std::int64_t atParagraph,
                                  std::int64_t position, const std::optional<std::string>& author = std::nullopt,
                                  std::optional<Revision::Date> date = std::nullopt);

// The text of insert_text: while the document tracks changes, an insertion
// revision of its own (the tracking author, the current time) at the
// position clamped into the paragraph's shown text (none: the end, after a
// trailing deletion); otherwise insertTextInParagraph. Empty text is never
// tracked. WordError::invalidIndex when there is no such paragraph.
void insertTextFollowingTracking(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                                 std::optional<std::int64_t> position);

// Marks [start, end) as deleted. An empty range changes nothing and
// records nothing (the id it would have had is returned).
std::int64_t deleteTextAsRevision(WordDocument& document, std::int64_t atParagraph, std::int64_t start,
                                  std::int64_t end, const std::optional<std::string>& author = std::nullopt,
                                  std::optional<Revision::Date> date = std::nullopt);

// Marks [fromStart, fromEnd) of one paragraph as moved away and inserts the
// text at toPosition of another. Returns the ids of both halves; an empty
// range records no move away, only the (empty) move-to.
std::pair<std::int64_t, std::int64_t> moveTextAsRevision(WordDocument& document, std::int64_t fromParagraph,
                                                         std::int64_t fromStart, std::int64_t fromEnd,
                                                         std::int64_t toParagraph, std::int64_t toPosition,
                                                         const std::optional<std::string>& author = std::nullopt,
                                                         std::optional<Revision::Date> date = std::nullopt);

// Replaces the paragraph's properties, keeping the old ones for rejection.
std::int64_t applyParagraphPropertiesAsRevision(WordDocument& document, std::int64_t atParagraph,
                                                ParagraphProperties newProperties,
                                                const std::optional<std::string>& author = std::nullopt,
                                                std::optional<Revision::Date> date = std::nullopt);

// Replaces the properties of the paragraph's atRunIndex-th own run.
std::int64_t applyRunPropertiesAsRevision(WordDocument& document, std::int64_t atParagraph, std::int64_t atRunIndex,
                                          RunProperties newProperties,
                                          const std::optional<std::string>& author = std::nullopt,
                                          std::optional<Revision::Date> date = std::nullopt);

}  // namespace tessaro
