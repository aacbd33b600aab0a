#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaro {

struct WordDocument;

// Puts text into the top-level paragraph of this index at a character
// position (clamped into the paragraph's text; none means the end), marking
// the document part. A paragraph of plain text runs becomes one plain run
// with the new text; any other keeps its pieces: the text goes into the run
// where the position falls, and pictures, hyperlinks and every run's
// formatting stay. Positions count the text shown: a tracked deletion or
// move away counts nothing and never takes the text, nor does a tracked
// insertion (the text gets a run of its own beside it). WordError::
// invalidIndex when there is no such paragraph.
void insertTextInParagraph(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                           std::optional<std::int64_t> position);

}  // namespace tessaro
