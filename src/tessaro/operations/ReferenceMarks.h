#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Fields that point into the document or gather it: cross-references and
// index entries stand at the end of a paragraph; an index or a table of
// figures is a paragraph of its own. Each field is written with an empty
// result for Word to fill in on its next field update.

// A REF field to the bookmark `target` (PAGEREF when `pageNumber`), with
// "\h" when `hyperlink`, appended to the index-th paragraph of
// getParagraphs(); an index naming none is WordError::invalidIndex.
void insertCrossReference(WordDocument& document, std::int64_t at, const std::string& target, bool pageNumber,
                          bool hyperlink);

// The XE instruction of an index entry: XE "main" or XE "main:sub", then
// \t "see also" when a cross reference is given, \b for a bold and \i for
// an italic page number.
std::string indexEntryInstruction(const std::string& mainEntry, const std::optional<std::string>& subEntry,
                                  const std::optional<std::string>& crossReference, bool bold, bool italic);

// The XE field appended to the index-th paragraph of getParagraphs(); an
// index naming none is WordError::invalidIndex.
void insertIndexEntry(WordDocument& document, std::int64_t at, const std::string& instruction);

// A paragraph of the style holding one field with the instruction, at the
// body-child position `at`; `at` below 0 or above the number of paragraphs
// of getParagraphs() is WordError::invalidIndex, and nothing changes.
void insertFieldParagraph(WordDocument& document, std::int64_t at, const std::string& style,
                          const std::string& instruction);

}  // namespace tessaro
