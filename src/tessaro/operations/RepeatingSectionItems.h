#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The items of repeating sections in the body: a section is found by its
// control's id in the first body-level block (kept element or block content
// control) whose XML holds it, else as a control around table rows (found
// where the control listing finds it) whose items are the controls around
// rows it holds.

// The section's item texts in order (references decoded); nothing when no
// body element holds the section.
std::optional<std::vector<std::string>> repeatingSectionItems(const WordDocument& document, std::int64_t id);

// What setting an item's text came to, with the section's item count when
// the section was found.
struct RepeatingItemUpdate {
  enum class Outcome { updated, sectionNotFound, itemOutOfRange };
  Outcome outcome = Outcome::updated;
  std::int64_t itemCount = 0;
};

// Sets the text of the section's item at `index` (escaped, taken literally:
// the item's first w:t gets it, its other w:t are emptied, an item with no
// w:t gets a paragraph and run holding it) and marks the body part. An
// unknown section or an index naming no item leaves the document unchanged
// and unmarked, and the outcome says which. The items of a section of table
// rows are not set (WordError::invalidParameter "parent_id"): an item's rows
// have one text per cell. A comment or note whose last reference mark the
// item's old text held goes too (UnreferencedContent.h).
RepeatingItemUpdate setRepeatingSectionItemText(WordDocument& document, std::int64_t id, std::int64_t index,
                                                std::string_view text);

}  // namespace tessaro
