#pragma once

#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro::operationstest {

// A document made in memory with one plain paragraph per text and nothing
// marked modified.
inline WordDocument paragraphsDocument(const std::vector<std::string>& texts) {
  WordDocument document;
  for (const auto& text : texts) document.appendParagraph(Paragraph(text));
  document.modifiedParts.clear();
  return document;
}

}  // namespace tessaro::operationstest
