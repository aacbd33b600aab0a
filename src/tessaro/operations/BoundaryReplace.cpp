#include "tessaro/operations/BoundaryReplace.h"

#include <map>
#include <utility>
#include <vector>

#include "tessaro/errors/ReplaceError.h"
#include "tessaro/math/MathList.h"
#include "tessaro/math/OMMLParser.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/SearchBarriers.h"
#include "tessaro/operations/TextReplacementEngine.h"
#include "tessaro/text/TextMatcher.h"

namespace tessaro {
namespace {

namespace engine = TextReplacementEngine;


bool isEquation(const RawElement& element) { return element.name == "oMath" || element.name == "oMathPara"; }

// A paragraph's text: its text-carrying runs (not those of a tracked
// deletion or move away) and the visible text of its equations, each piece numbered by its place among the paragraph's
// children, with the character span of each equation that shows text.
struct ExtendedText {
  FlatText flat;
  std::vector<CharacterSpan> ommlRanges;
};

ExtendedText extendedTextOf(const Paragraph& paragraph) {
  ExtendedText extended;
  std::vector<std::size_t> equationPieces;
  const RemovedRuns removed(paragraph.extras->revisions);
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const ParagraphChild& child = paragraph.children[i];
    if (const Run* run = child.asRun(); run && engine::carriesText(*run) && !removed.holds(*run)) {
      appendSearchedRun(extended.flat, i, *run);
    } else if (const auto* kept = child.as<RawElement>(); kept && isEquation(*kept)) {
      const std::string shown = visibleText(OMMLParser::parse(kept->xml));
      if (shown.empty()) continue;
      extended.flat.append(i, shown);
      equationPieces.push_back(i);
    }
  }
  if (equationPieces.empty()) return extended;
  std::map<std::size_t, CharacterSpan> spans;
  const auto& map = extended.flat.map();
  for (std::size_t k = 0; k < map.size(); ++k) {
    const auto at = static_cast<std::int64_t>(k);
    auto [entry, added] = spans.try_emplace(map[k].piece, CharacterSpan{at, at + 1});
    if (!added) entry->second.end = at + 1;
  }
  for (std::size_t piece : equationPieces) extended.ommlRanges.push_back(spans.at(piece));
  return extended;
}

struct ParagraphOutcome {
  std::int64_t replaced = 0;
  std::vector<ReplaceResult::Occurrence> refused;
};

// Only clear matches are made, each within the runs on one side of an
// equation; the paragraph node is copied only when something is replaced.
ParagraphOutcome replaceInParagraph(BodyChild& child, TextMatcher& matcher) {
  ParagraphOutcome outcome;
  const Paragraph& paragraph = *child.asParagraph();
  const ExtendedText extended = extendedTextOf(paragraph);
  if (extended.flat.empty() || matcher.findsNothing()) return outcome;

  std::vector<TextMatch> matches;
  try {
    matches = matcher.findAll(extended.flat);
  } catch (const ReplaceError&) {
    return outcome;  // a pattern that does not compile matches nothing
  }
  std::vector<TextMatch> clear;
  for (auto& match : matches) {
    const CharacterSpan span{static_cast<std::int64_t>(match.start), static_cast<std::int64_t>(match.end)};
    std::vector<CharacterSpan> overlapped;
    for (const CharacterSpan& range : extended.ommlRanges) {
      if (span.start < range.end && range.start < span.end) overlapped.push_back(range);
    }
    if (overlapped.empty()) {
      clear.push_back(std::move(match));
    } else {
      outcome.refused.push_back({span, std::move(overlapped)});
    }
  }
  if (clear.empty()) return outcome;

  const engine::RunListEdit edit = engine::planMatchesEdit(extended.flat, paragraph.children.size(), clear);
  outcome.replaced = edit.replacements;
  if (!edit.changesRuns()) return outcome;
  Paragraph& target = *child.editParagraph();
  engine::applyRunListEdit(
      edit, [&](std::size_t i) { return target.children[i].asRun(); },
      [&](std::size_t i) -> Run& { return *target.children[i].editRun(); },
      [&](std::size_t i) { target.children.erase(target.children.begin() + static_cast<std::ptrdiff_t>(i)); });
  return outcome;
}

}  // namespace

ReplaceResult replaceTextWithBoundaryDetection(WordDocument& document, std::string_view find, std::string_view with,
                                               const ReplaceOptions& options) {
  TextMatcher matcher(find, with, options);
  std::int64_t total = 0;
  std::vector<ReplaceResult::Occurrence> refused;
  // Read through the list as it is; it is copied only for a changed paragraph.
  const BlockList& children = document.body.children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!children[i].asParagraph()) continue;
    BodyChild copy = children[i];
    ParagraphOutcome outcome = replaceInParagraph(copy, matcher);
    if (!copy.sameNode(children[i])) document.body.children[i] = std::move(copy);
    total += outcome.replaced;
    refused.insert(refused.end(), std::make_move_iterator(outcome.refused.begin()),
                   std::make_move_iterator(outcome.refused.end()));
  }
  if (total > 0) document.markPartDirty(kDocumentPart);
  if (refused.empty()) return ReplaceResult::replaced(total);
  if (total == 0) return ReplaceResult::refusedDueToOMMLBoundary(std::move(refused));
  return ReplaceResult::mixed(total, std::move(refused));
}

}  // namespace tessaro
