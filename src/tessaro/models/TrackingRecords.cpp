/*
 * Pairs a paragraph with its tracked runs, copying them from the paragraph when none are given.
 */
#include "tessaro/models/TrackingRecords.h"

#include <utility>

namespace tessaro {

TrackedParagraph TrackedParagraph::make(Paragraph paragraph, std::optional<std::vector<TrackedRun>> trackedRuns,
                                        std::optional<Revision> paragraphRevision) {
  std::vector<TrackedRun> runs;
  // A list given empty stays empty; only an absent one is filled from the paragraph.
  if (trackedRuns) {
    runs = std::move(*trackedRuns);
  } else {
    // Copied before the return below moves `paragraph` away.
    for (const Run* run : paragraph.runs()) runs.emplace_back().run = *run;
  }
  return {std::move(paragraph), std::move(runs), std::move(paragraphRevision)};
}

}  // namespace tessaro
