/*
 * Moves the texts a change carries into the document's properties, then marks their part for
 * writing.
 */
#include "tessaro/operations/CoreProperties.h"

#include <utility>

namespace tessaro {

void setCoreProperties(WordDocument& document, CorePropertiesChange change) {
  DocumentProperties& properties = document.properties;
  for (auto [given, field] : {std::pair{&change.title, &properties.title}, {&change.subject, &properties.subject},
                              {&change.creator, &properties.creator}, {&change.keywords, &properties.keywords},
                              {&change.description, &properties.description}}) {
    // An empty string still counts as given and overwrites the old value.
    if (*given) *field = std::move(**given);
  }
  document.markPartDirty(kCorePropertiesPart);
}

}  // namespace tessaro
