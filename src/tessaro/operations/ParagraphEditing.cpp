/*
 * Hands each paragraph edit of the model to droppingUnreferenced as a callback; the captured text
 * is moved only when that callback runs.
 */
#include "tessaro/operations/ParagraphEditing.h"

#include <utility>

#include "tessaro/operations/UnreferencedContent.h"

namespace tessaro {

void updateParagraph(WordDocument& document, std::int64_t index, std::string text) {
  droppingUnreferenced(document, [&] { document.updateParagraph(index, std::move(text)); });
}

void deleteParagraph(WordDocument& document, std::int64_t index) {
  droppingUnreferenced(document, [&] { document.deleteParagraph(index); });
}

}  // namespace tessaro
