#include "tessaro/operations/RunRemoval.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tessaro/operations/BlockParagraphScan.h"

namespace tessaro {
namespace {

// Applies `change` to each paragraph's run children: it returns the run's
// replacement (nothing to drop it) and counts what it removed; a paragraph
// is edited only when `touches` says one of its runs is concerned.
std::size_t rewriteRuns(Body& body, const std::function<bool(const Run&)>& touches,
                        const std::function<std::optional<Run>(const Run&, std::size_t&)>& change) {
  std::size_t removed = 0;
  const auto concerned = [&](const Paragraph& paragraph) {
    return std::any_of(paragraph.children.begin(), paragraph.children.end(), [&](const auto& c) {
      const Run* run = c.asRun();
      return run != nullptr && touches(*run);
    });
  };
  auto visit = [&](BodyChild& child, bool) {
    if (!concerned(*child.asParagraph())) return false;
    Paragraph& edited = *child.editParagraph();
    std::vector<ParagraphChild> kept;
    kept.reserve(edited.children.size());
    for (ParagraphChild& c : edited.children) {
      const Run* run = c.asRun();
      if (run == nullptr || !touches(*run)) {
        kept.push_back(std::move(c));
        continue;
      }
      if (std::optional<Run> replacement = change(*run, removed)) kept.emplace_back(std::move(*replacement));
    }
    edited.children = std::move(kept);
    return true;
  };
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  if (walkConcernedBlocksForEdit(body.children.get(), true, concerned, visit, changed)) {
    for (auto& [at, replacement] : changed) body.children[at] = std::move(replacement);
  }
  return removed;
}

}  // namespace

std::size_t removeRunsWhere(Body& body, const std::function<bool(const Run&)>& matches) {
  return rewriteRuns(body, matches, [](const Run&, std::size_t& removed) -> std::optional<Run> {
    ++removed;
    return std::nullopt;
  });
}

std::size_t removeRunElementsWhere(Body& body, const std::function<bool(const RawElement&)>& matches) {
  auto touches = [&](const Run& run) {
    return run.rawElements && std::any_of(run.rawElements->begin(), run.rawElements->end(), matches);
  };
  return rewriteRuns(body, touches, [&](const Run& run, std::size_t& removed) -> std::optional<Run> {
    Run edited = run;
    edited.dropSources();
    std::vector<RawElement>& elements = *edited.rawElements;
    removed += static_cast<std::size_t>(std::erase_if(elements, matches));
    // The recorded order named the removed elements; the plain order stands.
    edited.dropContentOrder();
    if (edited.text.empty() && elements.empty() && !edited.drawing && !edited.rawXML) return std::nullopt;
    return edited;
  });
}

}  // namespace tessaro
