#include "tessaro/operations/TrackedEdits.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/RunContent.h"
#include "tessaro/models/TextInsertion.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"

namespace tessaro {

namespace {


// A listed paragraph (WordDocument::getParagraphs()): its index there and
// its flat number.
struct Target {
  std::int64_t listed = 0;
  std::int64_t flat = 0;
};

void requireTracking(const WordDocument& document) {
  if (!isTrackChangesEnabled(document)) throw WordError::trackChangesNotEnabled();
}

// Refuses a paragraph of a locked control as it refuses a missing one: the
// flat number counts through the block controls on the way down.
Target locate(const WordDocument& document, std::int64_t paragraphIndex) {
  const std::vector<std::size_t> path = document.checkListedParagraphEditable(paragraphIndex);
  std::int64_t flat = 0;
  const std::vector<BodyChild>* blocks = &document.body.children.get();
  for (std::size_t depth = 0; depth < path.size(); ++depth) {
    flat += flatParagraphIndex(*blocks, path[depth]);
    if (depth + 1 < path.size()) blocks = &(*blocks)[path[depth]].asContentControl()->children;
  }
  return Target{paragraphIndex, flat};
}

const Paragraph& paragraphAt(const WordDocument& document, const Target& target) {
  return document.listedParagraph(target.listed);
}

// The characters the paragraph's own runs show: a tracked deletion or move
// away counts none.
std::int64_t totalLength(const Paragraph& paragraph) { return visibleRunLength(paragraph); }

struct Piece {
  std::string text;
  std::optional<std::int64_t> revisionId;
  // The marked range goes on before and after this piece, in other runs.
  std::pair<bool, bool> open{};
};

// The run cut into its non-empty pieces, each a copy of it: a piece with a
// revision id is the one the edit marks (the run is shown: a mark it holds
// is an insertion or a move-to). What the run holds besides its text
// stands where it stood (KeptContentCutter); raw XML is written once, with
// the last piece.
std::vector<ParagraphChild> cut(const Run& run, std::vector<Piece> pieces) {
  KeptContentCutter kept(run);
  std::erase_if(pieces, [](const Piece& p) { return p.text.empty(); });
  std::vector<ParagraphChild> out;
  std::size_t from = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t to = from + pieces[i].text.size();
    Run copy = run;
    copy.dropSources();
    copy.text = std::move(pieces[i].text);
    if (i + 1 < pieces.size()) copy.rawXML.reset();
    if (pieces[i].revisionId) {
      // Added text taken away stays inside its addition, as Word writes it:
      // the addition's mark goes on beside the new one.
      if (run.revisionId) copy.extras.edit().additionRevisionId = run.revisionId;
      copy.revisionId = pieces[i].revisionId;
      const auto [openStart, openEnd] = pieces[i].open;
      if (std::optional<Run> before = kept.change(copy, from, to, openStart, openEnd)) {
        out.emplace_back(std::move(*before));
      }
    } else {
      kept.keep(copy, from, to);
    }
    if (!holdsKeptContent(run)) copy.dropContentOrder();
    out.emplace_back(std::move(copy));
    from = to;
  }
  if (std::optional<Run> rest = kept.rest()) out.emplace_back(std::move(*rest));
  return out;
}

std::string leading(std::string_view text, std::int64_t characters) {
  return std::string(text.substr(0, text::characterByteOffset(text, characters)));
}
std::string trailing(std::string_view text, std::int64_t characters) {
  return std::string(text.substr(text::characterByteOffset(text, characters)));
}

// Places `added` at `position` (validated): in front of the shown run
// starting there, else inside the run spanning it, split in two around it;
// never inside a tracked deletion or move away (at the end it goes after a
// trailing one, at the start before a leading one).
void placeRun(Paragraph& paragraph, std::int64_t position, Run added, bool atEnd = false) {
  placeRunAtGap(paragraph, runGapAt(paragraph, position, atEnd), std::move(added));
}

// Marks the characters [start, end) (validated) with `id` and returns them.
std::string markRange(Paragraph& paragraph, std::int64_t start, std::int64_t end, std::int64_t id) {
  std::vector<ParagraphChild> rebuilt;
  rebuilt.reserve(paragraph.children.size() + 2);
  std::string marked;
  std::int64_t s = 0;
  // Read before the children move: the records stay as they are meanwhile.
  const RemovedRuns removed(paragraph.extras->revisions);
  for (ParagraphChild& child : paragraph.children) {
    const Run* run = child.asRun();
    // Text already deleted or moved away is neither counted nor marked again.
    if (!run || run->text.empty() || removed.holds(*run)) {
      rebuilt.push_back(std::move(child));
      continue;
    }
    const std::int64_t e = s + text::characterCount(run->text);
    if (e <= start || s >= end) {
      rebuilt.push_back(std::move(child));
    } else {
      const std::int64_t from = std::max(start, s) - s;
      const std::int64_t to = std::min(end, e) - s;
      std::string inside = text::characterSlice(run->text, from, to - from);
      marked += inside;
      const std::pair<bool, bool> open{from == 0 && start < s, s + to == e && end > e};
      for (auto& piece : cut(*run, {{leading(run->text, from), std::nullopt},
                                    {std::move(inside), id, open},
                                    {trailing(run->text, to), std::nullopt}})) {
        rebuilt.push_back(std::move(piece));
      }
    }
    s = e;
  }
  paragraph.children = std::move(rebuilt);
  return marked;
}

Run insertedRun(std::string text, std::int64_t id) {
  Run run(std::move(text), RunProperties{});
  run.revisionId = id;
  return run;
}

Revision::Date dateOrNow(const std::optional<Revision::Date>& date) {
  return date ? *date : std::chrono::system_clock::now();
}

// Stores the record in the paragraph and in the document-wide list.
void record(WordDocument& document, Paragraph& paragraph, const Revision& revision) {
  paragraph.extras.edit().revisions.push_back(revision);
  document.revisions.revisions.push_back(revision);
}

// Drops the record of the formatting change `id` of the kind, which a new
// change of the same run or paragraph takes over: the saved file holds one
// such change there. A change another run still carries stays.
void dropTakenOverChange(WordDocument& document, Paragraph& paragraph, std::int64_t id, bool ofRuns) {
  if (ofRuns) {
    std::size_t carrying = 0;
    for (const Run* run : paragraph.runs()) carrying += run->extras->formatChangeRevisionId == id ? 1 : 0;
    if (carrying > 0) return;
  }
  const auto taken = [&](const Revision& r) {
    return r.id == id && (ofRuns ? r.type == RevisionType::formatChange : r.type == RevisionType::paragraphChange);
  };
  const RevisionRecords& own = paragraph.extras->revisions;
  const auto found = std::find_if(own.begin(), own.end(), taken);
  if (found == own.end()) return;
  const RevisionSource source = found->source;
  paragraph.extras.edit().revisions.eraseIf(taken);
  RevisionList& list = document.revisions.revisions;
  list.keepOnly([&](std::size_t i) { return !(taken(list[i]) && list[i].source == source); });
}

Paragraph& editAt(WordDocument& document, const Target& target) {
  return document.editListedParagraph(target.listed);
}

// A change the edit parted (or marked in pieces) becomes a change per
// piece, as the saved file holds them (see partChanges).
void partChangesAt(WordDocument& document, std::int64_t listed) {
  // The edit split a run: each piece writes the format change it carried.
  if (splitsAFormatChange(std::as_const(document).listedParagraph(listed))) {
    std::int64_t nextId = allocateRevisionId(document);
    std::vector<RevisionRecords::Node> added;
    partFormatChanges(document.editListedParagraph(listed), nextId, added);
    for (RevisionRecords::Node& node : added) document.revisions.revisions.push_back(std::move(node));
  }
  if (!partsAChange(std::as_const(document).listedParagraph(listed))) return;
  std::int64_t nextId = allocateRevisionId(document);
  PartedChanges parted;
  if (!partChanges(document.editListedParagraph(listed), nextId, parted)) return;
  RevisionList& list = document.revisions.revisions;
  if (!parted.reworded.empty()) {
    list.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
      const Revision& record = list[i];
      if (record.source.kind != RevisionSource::Kind::body) return nullptr;
      for (const RevisionRecords::Node& node : parted.reworded) {
        if (node->id == record.id && node->type == record.type) return &node;
      }
      return nullptr;
    });
  }
  for (RevisionRecords::Node& node : parted.added) list.push_back(std::move(node));
}

// The insertion at a validated position.
std::int64_t insertAt(WordDocument& document, const Target& target, std::string text, std::int64_t position,
                      bool atEnd, const std::optional<std::string>& author, std::optional<Revision::Date> date) {
  const std::int64_t id = allocateRevisionId(document);
  const Revision revision = Revision::make(id, RevisionType::insertion, resolveAuthor(document, author), target.flat,
                                           std::nullopt, text, dateOrNow(date));
  Paragraph& paragraph = editAt(document, target);
  placeRun(paragraph, position, insertedRun(std::move(text), id), atEnd);
  record(document, paragraph, revision);
  partChangesAt(document, target.listed);
  document.markPartDirty(kDocumentPart);
  return id;
}

}  // namespace

std::int64_t insertTextAsRevision(WordDocument& document, std::string text, std::int64_t atParagraph,
                                  std::int64_t position, const std::optional<std::string>& author,
                                  std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  if (position < 0 || position > totalLength(paragraphAt(document, target))) {
    throw WordError::invalidIndex(position);
  }
  return insertAt(document, target, std::move(text), position, false, author, date);
}

void insertTextFollowingTracking(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                                 std::optional<std::int64_t> position) {
  if (!isTrackChangesEnabled(document) || text.empty()) {
    insertTextInParagraph(document, paragraphIndex, text, position);
    partChangesAt(document, paragraphIndex);
    return;
  }
  const Target target = locate(document, paragraphIndex);
  const std::int64_t total = totalLength(paragraphAt(document, target));
  const std::int64_t at = position ? std::clamp<std::int64_t>(*position, 0, total) : total;
  insertAt(document, target, text, at, !position, std::nullopt, std::nullopt);
}

std::int64_t deleteTextAsRevision(WordDocument& document, std::int64_t atParagraph, std::int64_t start,
                                  std::int64_t end, const std::optional<std::string>& author,
                                  std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  if (start < 0 || end < start || end > totalLength(paragraphAt(document, target))) {
    throw WordError::invalidIndex(end);
  }
  const std::int64_t id = allocateRevisionId(document);
  // Nothing to delete writes no change, so none is recorded.
  if (start == end) return id;
  const std::string who = resolveAuthor(document, author);
  Paragraph& paragraph = editAt(document, target);
  const std::string marked = markRange(paragraph, start, end, id);
  record(document, paragraph,
         Revision::make(id, RevisionType::deletion, who, target.flat, marked, std::nullopt, dateOrNow(date)));
  partChangesAt(document, target.listed);
  document.markPartDirty(kDocumentPart);
  return id;
}

std::pair<std::int64_t, std::int64_t> moveTextAsRevision(WordDocument& document, std::int64_t fromParagraph,
                                                         std::int64_t fromStart, std::int64_t fromEnd,
                                                         std::int64_t toParagraph, std::int64_t toPosition,
                                                         const std::optional<std::string>& author,
                                                         std::optional<Revision::Date> date) {
  requireTracking(document);
  if (fromParagraph == toParagraph) {
    throw WordError::invalidParameter("toParagraph",
                                      "single-paragraph move is out of scope; use delete + insert instead");
  }
  const Target source = locate(document, fromParagraph);
  const Target destination = locate(document, toParagraph);
  if (fromStart < 0 || fromEnd < fromStart || fromEnd > totalLength(paragraphAt(document, source))) {
    throw WordError::invalidIndex(fromEnd);
  }
  if (toPosition < 0 || toPosition > totalLength(paragraphAt(document, destination))) {
    throw WordError::invalidIndex(toPosition);
  }
  const std::int64_t fromId = allocateRevisionId(document);
  const std::int64_t toId = addOrThrow(fromId, 1, "The next revision id");
  const std::string who = resolveAuthor(document, author);
  const Revision::Date when = dateOrNow(date);

  // Moving nothing away writes no move-from (the move-to stands, empty).
  std::string moved;
  if (fromStart < fromEnd) {
    Paragraph& from = editAt(document, source);
    moved = markRange(from, fromStart, fromEnd, fromId);
    record(document, from, Revision::make(fromId, RevisionType::moveFrom, who, source.flat, moved, std::nullopt, when));
  }
  Paragraph& to = editAt(document, destination);
  placeRun(to, toPosition, insertedRun(moved, toId));
  record(document, to, Revision::make(toId, RevisionType::moveTo, who, destination.flat, std::nullopt, moved, when));
  // The move's ids are both taken before any piece takes one.
  partChangesAt(document, destination.listed);
  if (fromStart < fromEnd) partChangesAt(document, source.listed);
  document.markPartDirty(kDocumentPart);
  return {fromId, toId};
}

std::int64_t applyParagraphPropertiesAsRevision(WordDocument& document, std::int64_t atParagraph,
                                                ParagraphProperties newProperties,
                                                const std::optional<std::string>& author,
                                                std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  const std::int64_t id = allocateRevisionId(document);
  Revision revision = Revision::make(id, RevisionType::paragraphChange, resolveAuthor(document, author), target.flat,
                                     std::nullopt, std::nullopt, dateOrNow(date));
  revision.content.reset();
  revision.previousFormatDescription = "ParagraphProperties change";
  Paragraph& paragraph = editAt(document, target);
  // A change record holds neither the section end nor the mark's
  // formatting: they stay with the paragraph, or they would be lost.
  const ParagraphProperties& was = paragraph.properties;
  if (!newProperties.sectionBreak) newProperties.sectionBreak = was.sectionBreak;
  if (const ParagraphPropertiesExtras& before = *was.extras;
      before.markRunProperties || !before.sectionAttributes.empty() || !before.sectionChildren.empty()) {
    ParagraphPropertiesExtras& now = newProperties.extras.edit();
    if (!now.markRunProperties) now.markRunProperties = before.markRunProperties;
    if (now.sectionAttributes.empty() && now.sectionChildren.empty()) {
      now.sectionAttributes = before.sectionAttributes;
      now.sectionChildren = before.sectionChildren;
    }
  }
  paragraph.extras.edit().previousProperties = std::move(paragraph.properties);
  paragraph.properties = std::move(newProperties);
  const std::optional<std::int64_t> earlier = paragraph.extras->paragraphFormatChangeRevisionId;
  paragraph.extras.edit().paragraphFormatChangeRevisionId = id;
  if (earlier) dropTakenOverChange(document, paragraph, *earlier, false);
  record(document, paragraph, revision);
  document.markPartDirty(kDocumentPart);
  return id;
}

std::int64_t applyRunPropertiesAsRevision(WordDocument& document, std::int64_t atParagraph, std::int64_t atRunIndex,
                                          RunProperties newProperties, const std::optional<std::string>& author,
                                          std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  const auto runs = paragraphAt(document, target).runs();
  if (atRunIndex < 0 || atRunIndex >= static_cast<std::int64_t>(runs.size())) {
    throw WordError::invalidIndex(atRunIndex);
  }
  const std::int64_t id = allocateRevisionId(document);
  Revision revision = Revision::make(id, RevisionType::formatChange, resolveAuthor(document, author), target.flat,
                                     std::nullopt, std::nullopt, dateOrNow(date));
  revision.content.reset();
  // Only the formatting changes: a picture in the run keeps its bytes as read.
  SourceText picture = runs[static_cast<std::size_t>(atRunIndex)]->pictureSource();
  Paragraph& paragraph = editAt(document, target);
  Run& run = *paragraph.editRun(static_cast<std::size_t>(atRunIndex));
  run.keepPictureSource(std::move(picture));
  revision.previousFormat = run.properties;
  run.properties = std::move(newProperties);
  const std::optional<std::int64_t> earlier = run.extras->formatChangeRevisionId;
  run.extras.edit().formatChangeRevisionId = id;
  if (earlier) dropTakenOverChange(document, paragraph, *earlier, true);
  record(document, paragraph, revision);
  document.markPartDirty(kDocumentPart);
  return id;
}

}  // namespace tessaro
