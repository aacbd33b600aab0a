#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro/models/Paragraph.h"
#include "tessaro/text/TextMatcher.h"

namespace tessaro {

// One occurrence of a search text in a paragraph's text (getText()): the
// occurrence with up to `contextCharacters` characters on each side, "..."
// marking each side where the paragraph goes on, and the paragraph's own run
// in which it starts (null when it starts in a hyperlink's text).
struct TextOccurrence {
  std::string context;
  const Run* run = nullptr;
};

// The occurrences the matcher finds in the paragraph, in order, never
// overlapping. A negative context counts as none.
std::vector<TextOccurrence> findTextOccurrences(const Paragraph& paragraph, TextMatcher& matcher,
                                                std::int64_t contextCharacters);

}  // namespace tessaro
