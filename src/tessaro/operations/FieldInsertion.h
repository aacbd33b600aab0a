#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/TableOfContents.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// A table of contents at the body-child index (clamped into the body); at
// the start of the body when no index is given.
void insertTableOfContents(WordDocument& document, std::optional<std::int64_t> at, std::optional<std::string> title,
                           HeadingLevels headingLevels, bool includePageNumbers, bool useHyperlinks);

// Form fields, appended as inline content controls to the index-th
// paragraph of getParagraphs() (paragraphs inside block content controls
// count, those in tables do not). An index naming none is
// WordError::invalidIndex, and nothing changes.
void insertTextField(WordDocument& document, std::int64_t at, std::string name,
                     std::optional<std::string> defaultValue, std::optional<std::int64_t> maxLength);
void insertCheckbox(WordDocument& document, std::int64_t at, std::string name, bool isChecked);
// A selected index past the last option shows the last one; a negative one
// or an empty list shows none.
void insertDropdown(WordDocument& document, std::int64_t at, std::string name, std::vector<std::string> options,
                    std::int64_t selectedIndex);

// What Word shows for a merge field until a merge fills it: its name
// between guillemets, «Name». Without a result the field shows nothing, and
// some readers then hide its whole paragraph.
std::string mergeFieldPlaceholder(std::string_view fieldName);

// A run holding `xml` verbatim, appended to the index-th paragraph of
// getParagraphs(); an index naming none is WordError::invalidIndex, and
// nothing changes.
void appendInlineXMLToParagraph(WordDocument& document, std::int64_t index, std::string xml);

}  // namespace tessaro
