#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/Run.h"

namespace tessaro {

// Records that pair content with its tracked changes, for callers of the
// library; the document model itself keeps revisions in RevisionsCollection
// and on paragraphs.

struct TrackedRun {
  Run run;
  std::optional<Revision> revision{};
  bool isDeleted = false;

  friend bool operator==(const TrackedRun&, const TrackedRun&) = default;
};

struct TrackedParagraph {
  Paragraph paragraph;
  std::vector<TrackedRun> trackedRuns{};
  std::optional<Revision> paragraphRevision{};

  // Without tracked runs: one per run of the paragraph, in order, each with
  // no revision and not deleted.
  static TrackedParagraph make(Paragraph paragraph, std::optional<std::vector<TrackedRun>> trackedRuns = std::nullopt,
                               std::optional<Revision> paragraphRevision = std::nullopt);

  friend bool operator==(const TrackedParagraph&, const TrackedParagraph&) = default;
};

struct ParagraphFormatChange {
  std::int64_t id = 0;
  std::string author;
  Revision::Date date{};
  ParagraphProperties previousProperties{};

  friend bool operator==(const ParagraphFormatChange&, const ParagraphFormatChange&) = default;
};

// The two halves of one move.
struct MoveTracking {
  std::string moveId;
  Revision fromRevision;
  Revision toRevision;

  friend bool operator==(const MoveTracking&, const MoveTracking&) = default;
};

struct TableRowRevision {
  std::int64_t id = 0;
  RevisionType type = RevisionType::insertion;
  std::string author;
  Revision::Date date{};

  friend bool operator==(const TableRowRevision&, const TableRowRevision&) = default;
};

struct TableCellRevision {
  std::int64_t id = 0;
  std::string author;
  Revision::Date date{};
  bool isMerged = false;
  bool isDeleted = false;

  friend bool operator==(const TableCellRevision&, const TableCellRevision&) = default;
};

}  // namespace tessaro
