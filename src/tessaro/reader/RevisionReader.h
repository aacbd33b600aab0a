#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/Run.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// What one w:ins, w:del, w:moveFrom or w:moveTo among a paragraph's children
// gives the paragraph.
struct RevisionWrapperRead {
  Revision revision;
  // The wrapper's runs, each with the revision's id.
  std::vector<Run> runs;
  // The whole wrapper, when it holds anything other than runs, range and
  // proofing markers and changes nested in it (links, fields, controls,
  // smart tags; markers without a run): the paragraph keeps it as a kept
  // element (named like the wrapper) in its place, and no runs are taken
  // from it.
  std::optional<RawElement> mixedContent;
  // Format changes of the wrapper's runs (inserted text formatted later),
  // each run marked with its own.
  std::vector<Revision> formatChanges{};
  // The deletions (moves away) of inserted (moved-in) text that an
  // insertion or move-to holds, in order: their runs are marked with their
  // own id and the addition's (Run::extras->additionRevisionId). A deletion
  // or move away around an addition (not valid, read without loss) gives
  // the additions here and marks its runs the same way.
  std::vector<Revision> nested{};
  // The bookmark, comment-range, permission and proofing markers among the
  // wrapper's runs (and those of the changes nested in it), in order, each
  // with how many of `runs` stand before it: the paragraph reads them as it
  // reads them outside a wrapper, among the runs.
  struct PlacedMarker {
    std::size_t runsBefore;
    pugi::xml_node node;
  };
  std::vector<PlacedMarker> markers{};
};

// Reads a revision wrapper among a paragraph's children. Id from w:id (0 when missing or not an integer), author from
// w:author ("Unknown" when missing), date from w:date (`readingTime` when
// missing or not an internet date-time without fractions). An insertion or
// move-to records the joined text of its runs as content and new text; a
// move-from as content and original text; a deletion the joined w:delText
// values of its runs. An addition holding deletions of its text (or a
// removal holding additions) is read as runs carrying both marks, the
// addition's content holding the deleted text too. Markers among the runs
// are given in `markers` (nodes of `part`). Never fails.
RevisionWrapperRead parseRevisionWrapper(const XMLPart& part, pugi::xml_node wrapper,
                                         const RelationshipsCollection& relationships, Revision::Date readingTime);

// The run-format change of a paragraph's direct run: when the run element's
// first w:rPr holds a w:rPrChange, a formatChange revision whose previous
// formatting is the change's inner w:rPr (plain formatting when it has none,
// so a reject never keeps the new formatting), and the run, read from that
// element, is marked with the revision's id. The change then moves from the
// run's kept formatting children to the revision, which the paragraph writer
// writes back; the run drops its source as read (which holds the change), so
// accepting the change cannot bring it back. Empty, and the run untouched,
// when there is no change.
std::optional<Revision> readFormatChange(const XMLPart& part, pugi::xml_node r, Run& run,
                                         Revision::Date readingTime);

// The paragraph-format change of a paragraph's w:pPr: when it holds a
// w:pPrChange, a paragraphChange revision (id, author and date as for a
// wrapper; the summary of the old w:pPr as its description) and the old
// properties read from the change's inner w:pPr (plain properties when it has
// none, so that rejecting the change never keeps the new formatting). Empty
// when there is no change.
struct ParagraphFormatChangeRead {
  Revision revision;
  ParagraphProperties previousProperties;
};
std::optional<ParagraphFormatChangeRead> readParagraphFormatChange(const XMLPart& part, pugi::xml_node pPr,
                                                                   Revision::Date readingTime);

}  // namespace tessaro::reader
