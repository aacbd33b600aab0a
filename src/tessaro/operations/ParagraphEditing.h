#pragma once

#include <cstdint>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The paragraph edits a client asks for by index. Beside the model's own
// edit, a comment or note whose last reference mark the old content held
// goes too (UnreferencedContent.h). The model's members alone leave them
// (the model knows nothing of that bookkeeping, and other edits build on
// those members).

// WordDocument::updateParagraph, then the unreferenced comments and notes go.
void updateParagraph(WordDocument& document, std::int64_t index, std::string text);
// WordDocument::deleteParagraph, then the unreferenced comments and notes go.
void deleteParagraph(WordDocument& document, std::int64_t index);

}  // namespace tessaro
