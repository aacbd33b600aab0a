#include "tessaro/operations/FormattedText.h"

#include <algorithm>

namespace tessaro {

std::vector<TextOccurrence> findTextOccurrences(const Paragraph& paragraph, TextMatcher& matcher,
                                                std::int64_t contextCharacters) {
  std::vector<TextOccurrence> found;
  if (matcher.findsNothing()) return found;
  // One piece per child holding text, numbered by its place among the
  // children, so that a match leads back to its run.
  FlatText text;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const ParagraphChild& child = paragraph.children[i];
    if (const Run* run = child.asRun()) {
      text.append(i, run->text);
    } else if (const auto* link = child.as<Hyperlink>()) {
      text.append(i, link->text());
    }
  }
  if (text.empty()) return found;
  const std::vector<TextMatch> matches = matcher.findAll(text);
  if (matches.empty()) return found;

  const std::size_t length = text.characterCount();
  const auto context = static_cast<std::uint64_t>(std::max<std::int64_t>(contextCharacters, 0));
  const std::size_t side = static_cast<std::size_t>(std::min<std::uint64_t>(context, length));
  for (const TextMatch& match : matches) {
    const std::size_t from = match.start > side ? match.start - side : 0;
    const std::size_t to = std::min(length, match.end + side);
    TextOccurrence occurrence;
    if (from > 0) occurrence.context = "...";
    occurrence.context += text.characters(from, to);
    if (to < length) occurrence.context += "...";
    if (match.start < length) {
      occurrence.run = paragraph.children[text.map()[match.start].piece].asRun();
    }
    found.push_back(std::move(occurrence));
  }
  return found;
}

}  // namespace tessaro
