/*
 * Takes whole runs or single kept elements out of paragraphs, then clears the change records left
 * without a run. Both removals share one rewriting pass and differ in the test that picks a run
 * and in the callback that drops or replaces it. Ids gathered from dropped runs can be handed to
 * the clean-up, which has to come after the removal because it reads the runs still in the body to
 * decide which ids are gone.
 */
#include "tessaro/operations/RunRemoval.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tessaro/models/RunContent.h"
#include "tessaro/operations/BlockParagraphScan.h"
#include "tessaro/reader/DocumentPasses.h"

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
    // Answering before editParagraph keeps a paragraph without a matching run from being opened
    // for editing.
    if (!concerned(*child.asParagraph())) return false;
    Paragraph& edited = *child.editParagraph();
    std::vector<ParagraphChild> kept;
    kept.reserve(edited.children.size());
    for (ParagraphChild& c : edited.children) {
      const Run* run = c.asRun();
      // `touches` already ran in `concerned`, so a predicate must give the same answer each time
      // it sees the same run.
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
    // Replacements go in by index; the number of body children stays the same, so each index still
    // holds.
    for (auto& [at, replacement] : changed) body.children[at] = std::move(replacement);
  }
  return removed;
}

}  // namespace

std::size_t removeRunsWhere(Body& body, const std::function<bool(const Run&)>& matches,
                            std::set<std::int64_t>* droppedIds) {
  return rewriteRuns(body, matches, [&](const Run& run, std::size_t& removed) -> std::optional<Run> {
    ++removed;
    if (droppedIds) {
      for (const auto& id : revisionIdsOf(run)) {
        if (id) droppedIds->insert(*id);
      }
    }
    return std::nullopt;
  });
}

std::size_t removeRunElementsWhere(Body& body, const std::function<bool(const RawElement&)>& matches,
                                   std::set<std::int64_t>* droppedIds) {
  auto touches = [&](const Run& run) {
    return run.rawElements && std::any_of(run.rawElements->begin(), run.rawElements->end(), matches);
  };
  return rewriteRuns(body, touches, [&](const Run& run, std::size_t& removed) -> std::optional<Run> {
    Run edited = run;
    edited.dropSources();
    // What is left stands where it stood.
    const std::vector<StandingPiece> places = standingContent(run);
    std::vector<std::size_t> left;
    std::size_t element = 0;
    for (std::size_t k = 0; k < places.size(); ++k) {
      // `element` advances only on element pieces, pairing the nth of them with rawElements[n].
      // For element, other piece, element with only the last matching, k = 0 tests rawElements[0],
      // k = 1 tests nothing, k = 2 tests rawElements[1], and `left` becomes {0, 1}.
      if (places[k].kind == RunContentPiece::Kind::element && matches((*run.rawElements)[element++])) {
        ++removed;
      } else {
        left.push_back(k);
      }
    }
    giveKeptContent(edited, run, places, left, 0);
    // Ids are reported only when the whole run goes; a run that keeps text, an element, a drawing
    // or raw XML stays in the paragraph.
    if (edited.text.empty() && !edited.rawElements && !edited.drawing && !edited.rawXML) {
      if (droppedIds) {
        for (const auto& id : revisionIdsOf(run)) {
          if (id) droppedIds->insert(*id);
        }
      }
      return std::nullopt;
    }
    return edited;
  });
}

void forgetChangesNoRunCarries(WordDocument& document, std::set<std::int64_t> ids) {
  if (ids.empty()) return;
  reader::forEachNumberedParagraph(document.body.children.get(), [&](const Paragraph& paragraph) {
    for (const Run* run : paragraph.runs()) {
      for (const auto& carried : revisionIdsOf(*run)) {
        // One change can span several runs, so a single surviving carrier keeps its record: with
        // ids {4, 7} and a run still carrying 7, only 4 is forgotten.
        if (carried) ids.erase(*carried);
      }
    }
  });
  if (ids.empty()) return;
  // The paragraphs that recorded them forget them too: an id the document
  // frees may be taken again, and a record left would name the new change's
  // kind wrongly where it is written.
  const auto records = [&](const Paragraph& paragraph) {
    const RevisionRecords& held = paragraph.extras->revisions;
    return std::any_of(held.begin(), held.end(), [&](const Revision& r) { return ids.contains(r.id); });
  };
  auto forget = [&](BodyChild& child, bool) {
    if (!records(*child.asParagraph())) return false;
    child.editParagraph()->extras.edit().revisions.eraseIf([&](const Revision& r) { return ids.contains(r.id); });
    return true;
  };
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  if (walkConcernedBlocksForEdit(document.body.children.get(), true, records, forget, changed)) {
    for (auto& [at, replacement] : changed) document.body.children[at] = std::move(replacement);
  }
  document.forgetBodyRevisions(ids);
}

}  // namespace tessaro
