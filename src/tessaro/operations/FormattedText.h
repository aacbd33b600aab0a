#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// A quick look that rules out most texts without a match of a literal
// search (as TextMatcher does it: canonical composition, Unicode case
// folding unless case matches): mayHold() is false only when the text
// cannot hold the search text. Made for one search, used text after text.
class TextPrefilter {
 public:
  TextPrefilter(std::string_view find, bool matchCase);
  // Lower-cases the ASCII letters of `text` in place when case is ignored.
  bool mayHold(std::string& text) const;
  // A buffer for the caller's text, reused from call to call.
  std::string& scratch() const { return text_; }

 private:
  bool keepsItsBytes(std::int32_t codePoint) const;

  std::string key_;
  bool matchCase_;
  mutable std::string text_;
  // What keepsItsBytes() found for recent code points: a text uses few.
  struct Seen {
    std::int32_t codePoint;
    bool keeps;
  };
  mutable std::array<Seen, 512> seen_;
};

// The occurrences the matcher finds in the paragraph, in order, never
// overlapping nor spanning a barrier (SearchBarriers). A negative context
// counts as none. With a prefilter made for the same search, a paragraph it
// rules out is not searched further.
std::vector<TextOccurrence> findTextOccurrences(const Paragraph& paragraph, TextMatcher& matcher,
                                                std::int64_t contextCharacters,
                                                const TextPrefilter* prefilter = nullptr);

// The read-back markup of a stretch of a paragraph's runs (no hyperlink
// between them), with the marks appendRunMarkup() writes: adjacent runs with
// the same marks are written as one, so that a word split over several runs
// is not cut by marks that Markdown would read as other emphasis; runs
// without text write nothing and do not split a stretch; white space at
// either end of an emphasised stretch stands outside its "**", "*" and "~~"
// (emphasis that starts or ends with a space is no emphasis in Markdown)
// and inside its {{..}} marks.
void appendRunsMarkup(std::string& out, const std::vector<const Run*>& runs);

}  // namespace tessaro
