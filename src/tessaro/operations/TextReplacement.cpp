#include "tessaro/operations/TextReplacement.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tessaro/errors/ReplaceError.h"
#include "tessaro/models/BlockStretches.h"
#include "tessaro/models/RunContent.h"
#include "tessaro/models/RunText.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/SearchBarriers.h"
#include "tessaro/operations/TextReplacementEngine.h"
#include "tessaro/operations/TrackedContainerContent.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace {

namespace engine = TextReplacementEngine;

// While the document tracks changes, a replacement in a paragraph's own runs
// is recorded: the replaced text is marked deleted and the replacement stands
// after it as an insertion, each with a new id. The records are gathered
// in a copy of the document's list (which shares its records), in id order
// since ids are taken in the order paragraphs are replaced in, and stored
// with the document only when the whole request succeeded.
//
// A stretch of a long body replaced side by side with others lists its
// records (as its paragraphs hold them) for the request's list to take over
// once all are done. Each but the first numbers its ids from 0 and its paragraphs
// from its first, as it cannot know what the stretches before it take; it
// notes where it put those numbers, to be moved to their places then.
struct Tracking {
  // A paragraph edited with stretch numbers: its records from firstRecord
  // on and the runs at `runs` (children indexes) carry them. The node is the
  // stretch's own until the request stores it.
  struct NumberedParagraph {
    Paragraph* paragraph = nullptr;
    std::size_t firstRecord = 0;
    std::vector<std::size_t> runs{};
  };

  std::string author;
  Revision::Date date;
  std::int64_t nextId = 1;
  RevisionSource source = RevisionSource::body();
  RevisionList records{};
  // Set for a stretch side by side: its records, in id order, are listed in
  // `made` and not added to `records`.
  bool sideBySide = false;
  std::vector<RevisionRecords::Node> made{};
  // Set for a stretch numbering from 0: the paragraphs to renumber.
  bool stretchNumbers = false;
  std::vector<NumberedParagraph> numbered{};
  // A link, field or control whose changes are written into its kept
  // markup with stretch numbers: written again once they are moved up.
  struct NumberedContainer {
    Paragraph* paragraph = nullptr;
    const void* node = nullptr;  // the written child, found by its node
    ParagraphChild original;
    std::vector<Paragraph> contents;  // as trackableContent gave them, their changes made
    // By content: where its records and runs with stretch numbers are (the
    // others are as read).
    std::vector<NumberedParagraph> numbered{};
  };
  std::vector<NumberedContainer> numberedContainers{};
  // Whether ids went into kept markup, which no record lists.
  bool markedKept = false;
  // Whether the document records a format change a split run may carry.
  bool formatChanged = false;
  // Insertions (or moves here) whose whole text matches took out: their
  // records go from the document's list too.
  struct Emptied {
    RevisionSource source;
    std::int64_t id = 0;
  };
  std::vector<Emptied> emptied{};
  // Insertions (or moves here) some of whose text matches took out: the
  // document's list takes their records with the text left (`record`).
  struct Reworded {
    RevisionSource source;
    std::int64_t id = 0;
    RevisionRecords::Node record;
  };
  std::vector<Reworded> reworded{};

  std::int64_t takeId() {
    const std::int64_t id = nextId;
    nextId = addOrThrow(nextId, 1, "The next revision id");
    return id;
  }
};

// One match of a paragraph's own runs, as children indexes and bytes of
// their texts: from the byte where it starts to the byte after its end;
// with the ids its deletion and insertion take (none when it deletes or
// inserts nothing) and, once made, the text it deleted.
struct TrackedMatch {
  std::size_t fromChild = 0;
  std::size_t fromByte = 0;
  std::size_t toChild = 0;
  std::size_t toByte = 0;
  std::string replacement;
  std::optional<std::int64_t> deletionId{};
  std::optional<std::int64_t> insertionId{};
  std::string deleted{};
  // Every text it covers was put in by a tracked change: it takes that
  // text out and deletes nothing.
  bool takesOutOnly = false;
  // It deleted a run without text that it runs across: its id is used.
  bool deletesRuns = false;
  // Runs left standing among the text it deletes (standsAmongDeleted) part its
  // deletion into stretches; each after the first takes an id of its own
  // (`partIds`) and records the text it deleted (`partsDeleted`), as a
  // reading of the saved file finds them.
  std::size_t partings = 0;
  std::vector<std::int64_t> partIds{};
  std::vector<std::string> partsDeleted{};
  // The stretches up to this one (1 for the first after the first) deleted a
  // run without text: their ids are used even where they deleted no text.
  std::size_t partsDeletingRuns = 0;
  // It lies inside one run of an insertion (a move here) whose text stands
  // before and after it (`partedFrom`, its id): its replacement parts that
  // insertion in two, and the end after it takes an id of its own
  // (`splitId`), so that no two wrappers share an id.
  std::optional<std::int64_t> partedFrom{};
  std::optional<std::int64_t> splitId{};
};

// The longest text a view can hold (SourceText keeps its place in 32 bits).
constexpr std::size_t kViewableText = std::numeric_limits<std::uint32_t>::max();

// The texts of tracked insertions, one by one in text order: views of one
// string holding them all (one of them when they are alike, as a plain
// text's are), so that many insertions cost one string. A few take strings
// of their own.
class TrackedInsertionTexts {
 public:
  // For matches [from, to).
  TrackedInsertionTexts(const std::vector<TrackedMatch>& matches, std::size_t from, std::size_t to) {
    constexpr std::size_t kShared = 4;
    if (to - from < kShared) return;
    const std::string* first = nullptr;
    bool alike = true;
    std::string all;
    for (std::size_t k = from; k < to; ++k) {
      const TrackedMatch& match = matches[k];
      if (!match.insertionId) continue;
      if (!first) first = &match.replacement;
      alike = alike && match.replacement == *first;
      all += match.replacement;
    }
    if (!first || all.size() > kViewableText) return;
    alike_ = alike;
    texts_ = SourceText::copyOf(alike ? *first : all);
  }

  // The text of the next insertion, which puts in `replacement`.
  RunText next(const std::string& replacement) {
    if (!texts_) return RunText(replacement);
    const std::string_view text = texts_.text().substr(alike_ ? 0 : at_, replacement.size());
    at_ += replacement.size();
    return RunText::viewing(texts_.slice(text));
  }

 private:
  SourceText texts_{};
  bool alike_ = false;
  std::size_t at_ = 0;
};

// What one stretch of a paragraph's tracked matches makes: the children
// from where the match before it ended to where its last match ends (the
// runs it cuts as pieces, the others as they were), and its matches'
// records, each match's deletion and then its insertion, in text order.
struct TrackedStretch {
  std::vector<ParagraphChild> children{};
  // Indexes in `children` of the pieces and insertions that carry ids this
  // request takes.
  std::vector<std::size_t> numberedRuns{};
  std::vector<RevisionRecords::Node> records{};
  // The same records as the paragraph lists them, from its last match back,
  // when it is one of several.
  std::vector<RevisionRecords::Node> listed{};
  // Ids of inserted runs some of whose text a match took out: insertions as
  // read, and (apart, since a stretch's own numbers may equal ids as read)
  // ends that this request parted off an insertion.
  std::vector<std::int64_t> shortened{};
  std::vector<std::int64_t> shortenedEnds{};
};


// The paragraph's insertion (or move here) record of this id.
const Revision* insertionRecord(const RevisionRecords& records, std::int64_t id) {
  for (const Revision& record : records) {
    if (record.id == id && (record.type == RevisionType::insertion || record.type == RevisionType::moveTo)) {
      return &record;
    }
  }
  return nullptr;
}

// Whether a tracked replacement takes the run's inserted text out rather
// than marking it deleted: an insertion (a move here) of the replacing author,
// as Word takes an author's own insertion out. Another author's insertion
// keeps the text under a deletion nested in it, so that rejecting the
// replacement gives that author's text back. An insertion without its record
// counts as the author's own.
// `records` are the paragraph's (a container's content holds the records of
// the insertions kept in it).
bool takesOutInserted(const Run& run, const RevisionRecords& records, const RemovedRunIds& removed,
                      const std::string* author) {
  if (!run.revisionId || removed.holds(run)) return false;
  if (author == nullptr) return true;
  const Revision* record = insertionRecord(records, *run.revisionId);
  return record == nullptr || record->author == *author;
}

// Matches a stretch of one paragraph takes at least, so that a paragraph
// with thousands of them is built side by side.
constexpr std::size_t kTrackedMatchesPerStretch = 1024;

// The records of matches [from, to), made in text order (each match's
// deletion, then its insertion), given to `take` in the order a paragraph
// lists them: from its last match back.
template <typename Take>
void fromTheLastMatchBack(const std::vector<TrackedMatch>& matches, std::size_t from, std::size_t to,
                          const std::vector<RevisionRecords::Node>& records, Take&& take) {
  std::size_t end = records.size();
  for (std::size_t k = to; k-- > from;) {
    const std::size_t count = (matches[k].deletionId ? 1 : 0) + matches[k].partIds.size() +
                              (matches[k].insertionId ? 1 : 0) + (matches[k].splitId ? 1 : 0);
    for (std::size_t i = end - count; i < end; ++i) take(records[i]);
    end -= count;
  }
}

// The children that carry a number a stretch of a long body gave them
// (moved up to an id once every stretch is done), by children index; empty
// when ids were taken as they are. Such a number may equal an id as read.
using NumberedChildren = std::vector<bool>;

bool numberedAt(const NumberedChildren& numbered, std::size_t i) { return i < numbered.size() && numbered[i]; }

// The ids the paragraph's runs (its own and its links') carry.
std::unordered_set<std::int64_t> idsRunsCarry(const Paragraph& paragraph, const NumberedChildren& numbered) {
  std::unordered_set<std::int64_t> ids;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    if (numberedAt(numbered, i)) continue;
    const ParagraphChild& child = paragraph.children[i];
    if (const Run* run = child.asRun(); run && run->revisionId) {
      ids.insert(*run->revisionId);
      // An insertion holding a deletion of another's: its runs carry both.
      if (const auto& outer = run->extras->additionRevisionId) ids.insert(*outer);
    }
    if (const Hyperlink* link = child.as<Hyperlink>()) {
      for (const Run& run : link->runs) {
        if (run.revisionId) ids.insert(*run.revisionId);
      }
    }
  }
  return ids;
}

// The kinds of change whose record goes once no run carries its id: an
// insertion (or a move here) and a change of a run's formatting.
bool carriedByRuns(RevisionType type) {
  return type == RevisionType::insertion || type == RevisionType::moveTo || type == RevisionType::formatChange;
}

// Whether the record is one of those, numbered as one of `ids`.
bool goneWithItsRuns(const Revision& record, const std::unordered_set<std::int64_t>& ids) {
  return carriedByRuns(record.type) && ids.contains(record.id);
}

// The format changes the paragraph's own runs carry.
std::unordered_set<std::int64_t> formatChangesRunsCarry(const Paragraph& paragraph) {
  std::unordered_set<std::int64_t> ids;
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun(); run && run->extras->formatChangeRevisionId) {
      ids.insert(*run->extras->formatChangeRevisionId);
    }
  }
  return ids;
}

// Whether a run a match runs across stands unmarked among the pieces it
// deletes, parting its deletion: a run of another deletion, an addition of
// no text (an empty move), or one holding no text the match can reach. An
// unchanged run without text goes with the deleted text instead.
bool standsAmongDeleted(const Run& run, const RemovedRunIds& removed) {
  if (removed.holds(run)) return true;
  if (run.text.empty()) return run.revisionId.has_value();
  return !engine::carriesText(run);
}

// Makes matches [from, to) of the paragraph's (in text order, not
// overlapping): in each run a match touches, the bytes it covers are marked
// with its deletion, and its replacement follows them as its insertion in
// the run where it ends. Each piece of a run keeps the run's formatting.
// Runs already removed, runs without text and children other than text
// runs stay as they are, moved into the stretch. A stretch after the first
// takes up the run where the match before it ended at the byte after it; a
// stretch before the last stops where its last match ends, leaving the
// rest of that run to the next.
TrackedStretch trackStretch(Paragraph& paragraph, const RemovedRunIds& removed, std::vector<TrackedMatch>& matches,
                            std::size_t from, std::size_t to, std::int64_t flatIndex, const Tracking& tracking) {
  const bool first = from == 0;
  const bool last = to == matches.size();
  const std::size_t fromChild = first ? 0 : matches[from - 1].toChild;
  const std::size_t fromByte = first ? 0 : matches[from - 1].toByte;
  const std::size_t toChild = last ? paragraph.children.size() : matches[to - 1].toChild + 1;
  const bool numbers = tracking.stretchNumbers;
  TrackedStretch made;
  made.children.reserve(toChild - fromChild + 3 * (to - from));
  if (numbers) made.numberedRuns.reserve(2 * (to - from));
  TrackedInsertionTexts insertedTexts(matches, from, to);
  std::vector<ParagraphChild>& out = made.children;
  std::size_t next = from;  // the first match not yet wholly made
  // An insertion a replacement parted (its id as read, the split id): the
  // runs of its end after the replacement carry the split id. A stretch
  // that takes up a run where the one before it ended goes on from there.
  std::optional<std::pair<std::int64_t, std::int64_t>> parted;
  for (std::size_t k = from; k-- > 0 && matches[k].toChild == fromChild;) {
    if (!matches[k].splitId) continue;
    parted.emplace(*matches[k].partedFrom, *matches[k].splitId);
    break;
  }
  const auto idAfterParting = [&parted](std::optional<std::int64_t> id) {
    return parted && id == parted->first ? std::optional<std::int64_t>(parted->second) : id;
  };
  // The stretch of its deletion the match `open` is in (0 for the first),
  // and whether a run of another deletion stood since its last piece.
  std::size_t open = to;
  std::size_t part = 0;
  bool standing = false;
  const auto deletionOf = [&](std::size_t k) -> std::optional<std::int64_t> {
    TrackedMatch& match = matches[k];
    if (k != open) {
      open = k;
      part = 0;
      standing = false;
    } else if (standing && part < match.partIds.size()) {
      ++part;
      standing = false;
    }
    return part == 0 ? match.deletionId : std::optional<std::int64_t>(match.partIds[part - 1]);
  };
  // Whether the text the open match deleted last stands in another author's
  // insertion: a piece on the other side of that edge begins a stretch.
  std::optional<bool> deletedNested;
  const auto deletionFor = [&](std::size_t k, bool nested) {
    if (k == open && deletedNested && *deletedNested != nested) standing = true;
    const std::optional<std::int64_t> id = deletionOf(k);
    deletedNested = nested;
    return id;
  };
  const auto deletedTextOf = [&](std::size_t k) -> std::string& {
    return part == 0 ? matches[k].deleted : matches[k].partsDeleted[part - 1];
  };
  for (std::size_t i = fromChild; i < toChild; ++i) {
    ParagraphChild& child = paragraph.children[i];
    while (next < to && matches[next].toChild < i) ++next;
    // A run shared with the stretch before or after is one a match cuts.
    const bool begunBefore = !first && i == fromChild;
    const bool endedAfter = !last && i + 1 == toChild;
    const Run* run = child.asRun();
    // A run with no text that a match runs across (a soft hyphen the search
    // crosses) goes with the deleted text: left standing, it would part the
    // deletion into two wrappers of one id.
    const bool across = next < to && matches[next].fromChild < i && matches[next].toChild > i;
    if (run && run->text.empty() && !run->revisionId && !removed.holds(*run) && across && matches[next].deletionId) {
      Run& deleted = *child.editRun();
      deleted.revisionId = deletionFor(next, false);
      if (part == 0) {
        matches[next].deletesRuns = true;
      } else {
        matches[next].partsDeletingRuns = std::max(matches[next].partsDeletingRuns, part);
      }
      if (numbers) made.numberedRuns.push_back(out.size());
      out.push_back(std::move(child));
      continue;
    }
    if (run && across && standsAmongDeleted(*run, removed) && open == next) standing = true;
    if (!run || (!begunBefore && !endedAfter &&
                 (next == to || matches[next].fromChild > i || !engine::carriesText(*run) || run->text.empty() ||
                  removed.holds(*run)))) {
      if (run && parted &&
          (run->revisionId == parted->first || (!numbers && run->extras->additionRevisionId == parted->first))) {
        Run& renamed = *child.editRun();
        if (renamed.revisionId == parted->first) renamed.revisionId = parted->second;
        // A stretch numbering from 0 moves up run ids alone: a nested mark keeps the id as read there.
        if (!numbers && renamed.extras->additionRevisionId == parted->first) {
          renamed.extras.edit().additionRevisionId = parted->second;
        }
        if (numbers && renamed.revisionId == parted->second) made.numberedRuns.push_back(out.size());
      }
      out.push_back(std::move(child));
      continue;
    }
    // The pieces copy a bare run, and their texts view one copy of the
    // run's, shared: a long run cut many times is copied once (once per
    // stretch that cuts it).
    const SourceText shared =
        run->text.size() <= kViewableText ? SourceText::copyOf(run->text) : SourceText();
    const std::string_view text = shared ? shared.text() : run->text.view();
    Run bare = *run;
    bare.dropSources();
    bare.text.clear();
    bare.rawElements.reset();  // handed out by `kept`
    bare.dropContentOrder();
    // What the run holds besides its text stands where it stood among the pieces.
    KeptContentCutter kept(*run, begunBefore ? std::min(fromByte, text.size()) : 0);
    // Text the replacing author's tracked change put in is taken out, not
    // marked deleted: a deletion of it alone would come back as plain text
    // when the changes are rejected. Another author's inserted text is
    // marked deleted inside that insertion (takesOutInserted).
    const bool inserted = takesOutInserted(*run, paragraph.extras->revisions, removed, &tracking.author);
    const std::optional<std::int64_t> addition =
        run->revisionId && !removed.holds(*run) && !inserted ? run->revisionId : std::nullopt;
    // `taken`: the id is one this request takes; `changed`: the match marks the
    // bytes; `open`: the match goes on before and after them, in other runs.
    auto piece = [&](std::size_t lo, std::size_t hi, std::optional<std::int64_t> revisionId, bool taken, bool changed,
                     std::pair<bool, bool> open = {}) {
      if (lo >= hi) return;
      const std::string_view part = text.substr(lo, hi - lo);
      Run cut = bare;
      cut.text = shared ? RunText::viewing(shared.slice(part)) : RunText(std::string(part));
      cut.revisionId = revisionId;
      if (kept.holds()) {
        if (!changed) {
          kept.keep(cut, lo, hi);
        } else if (std::optional<Run> before = kept.change(cut, lo, hi, open.first, open.second)) {
          out.emplace_back(std::move(*before));
        }
      }
      if (numbers && (taken || (parted && revisionId == parted->second)) && revisionId) {
        made.numberedRuns.push_back(out.size());
      }
      out.emplace_back(std::move(cut));
    };
    // Bytes [lo, hi) of inserted text taken out; what stands among them stays in the insertion.
    auto takeOut = [&](std::size_t lo, std::size_t hi, std::pair<bool, bool> open) {
      if (lo >= hi) return;
      const std::int64_t insertion = *idAfterParting(run->revisionId);
      std::vector<std::int64_t>& shortened =
          parted && run->revisionId == parted->first ? made.shortenedEnds : made.shortened;
      if (shortened.empty() || shortened.back() != insertion) shortened.push_back(insertion);
      if (!kept.holds()) return;
      Run holder = bare;
      holder.revisionId = insertion;
      if (std::optional<Run> before = kept.change(holder, lo, hi, open.first, open.second)) {
        out.emplace_back(std::move(*before));
      }
      if (holder.rawElements || holder.drawing) out.emplace_back(std::move(holder));
    };
    std::size_t at = begunBefore ? std::min(fromByte, text.size()) : 0;
    for (std::size_t k = next; k < to && matches[k].fromChild <= i; ++k) {
      TrackedMatch& match = matches[k];
      const std::size_t lo = std::max(at, i == match.fromChild ? std::min(match.fromByte, text.size()) : 0);
      const std::size_t hi = std::max(lo, i == match.toChild ? std::min(match.toByte, text.size()) : text.size());
      piece(at, lo, idAfterParting(run->revisionId), false, false);
      if (inserted) {
        takeOut(lo, hi, {i > match.fromChild, match.toChild > i});
      } else {
        const std::optional<std::int64_t> deletion = lo < hi ? deletionFor(k, addition.has_value()) : match.deletionId;
        piece(lo, hi, deletion, true, true, {i > match.fromChild, match.toChild > i});
        if (lo < hi) {
          deletedTextOf(k).append(text.substr(lo, hi - lo));
          // Deleted text of another author's insertion stays in it. A stretch
          // numbering from 0 moves up run ids alone: the nested mark keeps
          // the id as read there.
          if (addition) out.back().editRun()->extras.edit().additionRevisionId = numbers ? addition : idAfterParting(addition);
        }
      }
      at = hi;
      if (match.toChild > i) break;  // it goes on in a later run
      if (match.insertionId) {
        Run inserted;
        inserted.text = insertedTexts.next(match.replacement);
        inserted.properties = bare.properties;
        inserted.revisionId = *match.insertionId;
        if (numbers) made.numberedRuns.push_back(out.size());
        out.emplace_back(std::move(inserted));
      }
      // What is left of the insertion after the replacement is an insertion of its own.
      if (match.splitId) parted.emplace(*match.partedFrom, *match.splitId);
    }
    if (!endedAfter) {
      piece(at, text.size(), idAfterParting(run->revisionId), false, false);
      if (std::optional<Run> rest = kept.rest()) out.emplace_back(std::move(*rest));
    }
  }

  made.records.reserve(2 * (to - from));
  const auto record = [&](std::int64_t id, RevisionType type, std::optional<std::string> originalText,
                          std::optional<std::string> newText) {
    Revision revision = Revision::make(id, type, tracking.author, flatIndex, std::move(originalText),
                                       std::move(newText), tracking.date);
    revision.source = tracking.source;
    made.records.push_back(std::make_shared<const Revision>(std::move(revision)));
  };
  for (std::size_t k = from; k < to; ++k) {
    TrackedMatch& match = matches[k];
    // A stretch foreseen and not met takes no record: its id goes unused.
    while (match.partIds.size() > match.partsDeletingRuns && match.partsDeleted.back().empty()) {
      match.partIds.pop_back();
      match.partsDeleted.pop_back();
    }
    // A match that took out inserted text alone deletes nothing: its id goes unused.
    if (match.deletionId && match.deleted.empty() && !match.deletesRuns) match.deletionId.reset();
    if (match.deletionId) record(*match.deletionId, RevisionType::deletion, match.deleted, std::nullopt);
    for (std::size_t j = 0; j < match.partIds.size(); ++j) {
      record(match.partIds[j], RevisionType::deletion, match.partsDeleted[j], std::nullopt);
    }
    if (match.insertionId) record(*match.insertionId, RevisionType::insertion, std::nullopt, match.replacement);
    if (match.splitId) {
      // The parted insertion's end: its author, date and kind; the text its
      // runs carry is put in once the paragraph is whole (splitTexts).
      Revision revision = Revision::make(*match.splitId, RevisionType::insertion, tracking.author, flatIndex,
                                         std::nullopt, std::string(), tracking.date);
      if (match.partedFrom) {
        if (const Revision* from = insertionRecord(paragraph.extras->revisions, *match.partedFrom)) {
          revision.type = from->type;
          revision.author = from->author;
          revision.date = from->date;
        }
      }
      revision.source = tracking.source;
      made.records.push_back(std::make_shared<const Revision>(std::move(revision)));
    }
  }
  if (!first || !last) {  // shared on this thread
    made.listed.reserve(made.records.size());
    fromTheLastMatchBack(matches, from, to, made.records,
                         [&made](const RevisionRecords::Node& record) { made.listed.push_back(record); });
  }
  return made;
}

// The text a run under a removal nested in an insertion holds: its own and
// that of the w:delText it keeps as read.
std::string nestedRemovedText(const Run& run) {
  std::string text(run.text.view());
  if (!run.rawElements) return text;
  for (const RawElement& element : *run.rawElements) {
    if (element.name != "delText") continue;
    pugi::xml_document fragment;
    if (fragment.load_buffer(element.xml.data(), element.xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
      text += fragment.document_element().text().get();
    }
  }
  return text;
}

// The text the paragraph's own runs carrying this id show, and the text
// of deletions nested in it, as the record of a read insertion lists it.
std::string textOfInsertion(const Paragraph& paragraph, std::int64_t id, const NumberedChildren& numbered) {
  std::string text;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    if (numberedAt(numbered, i)) continue;
    const Run* run = paragraph.children[i].asRun();
    if (!run) continue;
    if (run->extras->additionRevisionId) {
      if (run->extras->additionRevisionId == id) text += nestedRemovedText(*run);
    } else if (run->revisionId == id) {
      text += run->text.view();
    }
  }
  return text;
}

// Puts in the records of the ends parted insertions left the text their
// runs carry. The records are the stretches' own: nothing else holds them yet.
// Numbered (a long body's stretches), an end's id is a stretch's number,
// which an id as read may equal: only the runs that carry a number count.
void splitTexts(const Paragraph& paragraph, const std::vector<TrackedMatch>& matches,
                std::vector<TrackedStretch>& stretches, const NumberedChildren* numbered) {
  std::unordered_map<std::int64_t, std::string> texts;
  for (const TrackedMatch& match : matches) {
    if (match.splitId) texts.emplace(*match.splitId, std::string());
  }
  if (texts.empty()) return;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const Run* run = paragraph.children[i].asRun();
    if (!run || (numbered && !numberedAt(*numbered, i))) continue;
    // Text under a deletion nested in the insertion is the insertion's too, as the listing of a read one has it.
    if (const auto& outer = run->extras->additionRevisionId) {
      if (const auto at = texts.find(*outer); at != texts.end()) at->second += nestedRemovedText(*run);
      continue;
    }
    if (!run->revisionId) continue;
    if (const auto at = texts.find(*run->revisionId); at != texts.end()) at->second += run->text.view();
  }
  for (TrackedStretch& stretch : stretches) {
    for (const RevisionRecords::Node& record : stretch.records) {
      const auto at = texts.find(record->id);
      if (at == texts.end() || record->type == RevisionType::deletion || record->newText != "") continue;
      auto& own = const_cast<Revision&>(*record);
      own.content = at->second;
      own.newText = at->second;
    }
  }
}

// Gives the insertion record of `id` in `revisions` (the paragraph's list
// being made, its first `asRead` records those it held) the text the
// paragraph's runs now carry, in a record of its own, and notes it for the
// document's list; once per id.
void rewordInsertion(const Paragraph& paragraph, const NumberedChildren& numbered, RevisionRecords& revisions,
                     std::size_t asRead, std::int64_t id, const std::unordered_set<std::int64_t>& untouched,
                     Tracking& tracking) {
  if (untouched.contains(id)) return;
  for (std::size_t i = 0; i < asRead; ++i) {
    const Revision& record = revisions[i];
    if (record.id != id || (record.type != RevisionType::insertion && record.type != RevisionType::moveTo)) continue;
    std::string text = textOfInsertion(paragraph, id, numbered);
    if (record.newText == text) return;
    Revision& own = revisions.edit(i);
    own.content = text;
    own.newText = std::move(text);
    tracking.reworded.push_back({tracking.source, id, revisions.node(i)});
    return;
  }
}

// Records the matches of a paragraph's own runs (in text order, not
// overlapping) as tracked (trackStretch), in one pass over its children, or,
// with thousands of matches, in stretches of them side by side joined in
// order: the same children, ids and records either way. What a cut run
// holds besides its text stands where it stood (KeptContentCutter).
void trackMatches(Paragraph& paragraph, const RemovedRunIds& removed, std::vector<TrackedMatch>& matches,
                  std::int64_t flatIndex, Tracking& tracking) {
  // Most paragraphs hold a few matches: they do not ask how many processors there are.
  const std::size_t count = matches.size() < 2 * kTrackedMatchesPerStretch
                                ? 1
                                : stretchCount(matches.size(), kTrackedMatchesPerStretch);
  std::vector<TrackedStretch> stretches(count);
  // The format changes the runs carry before: one whose runs all go is gone.
  std::unordered_set<std::int64_t> formatted;
  for (const Revision& record : paragraph.extras->revisions) {
    if (record.type == RevisionType::formatChange) {
      formatted = formatChangesRunsCarry(paragraph);
      break;
    }
  }
  const auto build = [&](std::size_t k) {
    stretches[k] = trackStretch(paragraph, removed, matches, matches.size() * k / count,
                                matches.size() * (k + 1) / count, flatIndex, tracking);
  };
  if (count == 1) {
    build(0);
  } else {
    runSideBySide(count, build);
  }

  Tracking::NumberedParagraph* numbered = nullptr;
  if (tracking.stretchNumbers) {
    numbered = &tracking.numbered.emplace_back();
    numbered->paragraph = &paragraph;
    numbered->firstRecord = paragraph.extras->revisions.size();
    if (count > 1) numbered->runs.reserve(2 * matches.size());
  }
  std::size_t size = 0;
  std::size_t recordCount = 0;
  for (const TrackedStretch& stretch : stretches) {
    size += stretch.children.size();
    recordCount += stretch.records.size();
  }
  // One stretch's children are taken as they are; several are joined in order.
  std::vector<ParagraphChild> rebuilt;
  if (count == 1) {
    rebuilt = std::move(stretches[0].children);
    if (numbered) numbered->runs = std::move(stretches[0].numberedRuns);
  } else {
    rebuilt.reserve(size);
    for (TrackedStretch& stretch : stretches) {
      const std::size_t offset = rebuilt.size();
      if (numbered) {
        for (const std::size_t at : stretch.numberedRuns) numbered->runs.push_back(offset + at);
      }
      std::move(stretch.children.begin(), stretch.children.end(), std::back_inserter(rebuilt));
    }
  }
  paragraph.children = std::move(rebuilt);
  NumberedChildren numberedChildren;
  if (numbered) {
    numberedChildren.assign(paragraph.children.size(), false);
    for (const std::size_t at : numbered->runs) numberedChildren[at] = true;
  }
  splitTexts(paragraph, matches, stretches, numbered ? &numberedChildren : nullptr);
  // An insertion whose whole text went holds nothing to review any more.
  std::unordered_set<std::int64_t> emptied;
  if (std::any_of(stretches.begin(), stretches.end(), [](const TrackedStretch& s) { return !s.shortened.empty(); })) {
    const std::unordered_set<std::int64_t> carried = idsRunsCarry(paragraph, numberedChildren);
    for (const TrackedStretch& stretch : stretches) {
      for (const std::int64_t id : stretch.shortened) {
        if (!carried.contains(id)) emptied.insert(id);
      }
    }
    if (!formatted.empty()) {
      const std::unordered_set<std::int64_t> still = formatChangesRunsCarry(paragraph);
      for (const std::int64_t id : formatted) {
        if (!still.contains(id)) emptied.insert(id);
      }
    }
  }
  // An end this request parted off an insertion that a later match of it
  // emptied is no change at all: its record is not made. Its id is this
  // request's (in a long body, a stretch's own number, which an id as read
  // may equal): the runs that carry one are this request's.
  if (std::any_of(stretches.begin(), stretches.end(), [](const TrackedStretch& s) { return !s.shortenedEnds.empty(); })) {
    std::unordered_set<std::int64_t> carried;
    for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
      const Run* run = paragraph.children[i].asRun();
      if (run && run->revisionId && (!numbered || numberedAt(numberedChildren, i))) carried.insert(*run->revisionId);
    }
    std::unordered_set<std::int64_t> gone;
    for (const TrackedStretch& stretch : stretches) {
      for (const std::int64_t id : stretch.shortenedEnds) {
        if (!carried.contains(id)) gone.insert(id);
      }
    }
    if (!gone.empty()) {
      for (TrackedMatch& match : matches) {
        if (match.splitId && gone.contains(*match.splitId)) match.splitId.reset();
      }
      const auto made = [&](const RevisionRecords::Node& record) {
        return record->type != RevisionType::deletion && gone.contains(record->id);
      };
      for (TrackedStretch& stretch : stretches) {
        std::erase_if(stretch.records, made);
        std::erase_if(stretch.listed, made);
      }
    }
  }

  // The paragraph lists its records from the last match back, as it always
  // has (each stretch listed its own so). Its list as it was (the records'
  // nodes, shared) is copied once, into a list with room for the new ones (a
  // copy assignment keeps room that fits), and the new extras take the
  // place of the shared ones.
  ParagraphExtras extras;
  RevisionRecords& revisions = extras.revisions;
  revisions.reserve(paragraph.extras->revisions.size() + recordCount);
  extras = *paragraph.extras;
  // The records as read alone: a new one may still carry a stretch's number equal to an emptied id.
  if (!emptied.empty()) {
    revisions.eraseIf([&emptied](const Revision& record) { return goneWithItsRuns(record, emptied); });
    for (const std::int64_t id : emptied) tracking.emptied.push_back({tracking.source, id});
    if (numbered) numbered->firstRecord = revisions.size();
  }
  const std::size_t asRead = revisions.size();
  if (count == 1) {
    fromTheLastMatchBack(matches, 0, matches.size(), stretches[0].records,
                         [&revisions](const RevisionRecords::Node& record) { revisions.push_back(record); });
  }
  for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
    for (RevisionRecords::Node& record : stretch->listed) revisions.push_back(std::move(record));
  }
  // An insertion that kept some of its text, or its first end when a
  // replacement parted it, is recorded anew with the text left: the record
  // as it was is shared with the document's list and earlier versions.
  const std::unordered_set<std::int64_t>& untouched = emptied;
  for (const TrackedStretch& stretch : stretches) {
    for (const std::int64_t id : stretch.shortened) rewordInsertion(paragraph, numberedChildren, revisions, asRead, id, untouched, tracking);
  }
  for (const TrackedMatch& match : matches) {
    if (match.partedFrom) rewordInsertion(paragraph, numberedChildren, revisions, asRead, *match.partedFrom, untouched, tracking);
  }
  paragraph.extras = {};
  paragraph.extras.edit() = std::move(extras);
  // The request's list takes them in text order, which is their ids' order.
  for (TrackedStretch& stretch : stretches) {
    for (RevisionRecords::Node& record : stretch.records) {
      if (tracking.sideBySide) {
        tracking.made.push_back(std::move(record));
      } else {
        tracking.records.push_back(std::move(record));
      }
    }
  }
}

// A link, field, inline control or alternate content of a paragraph with
// tracked matches: its children index, its contents (trackableContent) and
// the matches in the text of each content's runs (alternate content's
// branches match alike, or are replaced in place).
struct TrackedContainer {
  std::size_t child = 0;
  TrackableContent content;
  std::vector<std::vector<TrackedMatch>> matches;  // by content
  const void* node = nullptr;  // the child written, once it is
  // By content, in a stretch numbering from 0: what carries its numbers.
  std::vector<Tracking::NumberedParagraph> numbered{};

  // The matches counted: the counted content's, or every stretch's of a
  // content in text order.
  std::size_t found() const {
    if (!content.inTextOrder) return matches[content.counted].size();
    std::size_t count = 0;
    for (const std::vector<TrackedMatch>& one : matches) count += one.size();
    return count;
  }
};

bool isTrackableContainer(const ParagraphChild& child) {
  const ParagraphChild::Kind kind = child.kind();
  return kind == ParagraphChild::Kind::hyperlink || kind == ParagraphChild::Kind::field ||
         kind == ParagraphChild::Kind::contentControl || kind == ParagraphChild::Kind::alternateContent;
}

const void* trackedContainerNode(const ParagraphChild& child) {
  if (const Hyperlink* link = child.as<Hyperlink>()) return link;
  if (const FieldSimple* field = child.as<FieldSimple>()) return field;
  if (const AlternateContent* alternate = child.as<AlternateContent>()) return alternate;
  return child.as<ContentControl>();
}

// The matches of a container made in its content (their ids taken) and the
// container written with them (withTrackedContent). Its records only say
// how the writer wraps its runs: the changes stand in its kept markup, where
// the review tools find them, and the document lists no record of them.
ParagraphChild writeTrackedContainer(const ParagraphChild& original, TrackedContainer& container,
                                     std::int64_t flatIndex, const Tracking& tracking) {
  std::vector<Paragraph>& contents = container.content.contents;
  container.numbered.assign(contents.size(), {});
  for (std::size_t k = 0; k < contents.size(); ++k) {
    if (container.matches[k].empty()) continue;
    Tracking inner;
    inner.author = tracking.author;
    inner.date = tracking.date;
    inner.source = tracking.source;
    inner.stretchNumbers = tracking.stretchNumbers;
    trackMatches(contents[k], RemovedRunIds(), container.matches[k], flatIndex, inner);
    if (!inner.numbered.empty()) container.numbered[k] = std::move(inner.numbered.front());
  }
  return withTrackedContent(original, contents);
}

// Moves a container's stretch numbers up by `by` and writes it again where it stands.
void renumberTrackedContainer(Tracking::NumberedContainer& numbered, std::int64_t by) {
  for (std::size_t k = 0; k < numbered.contents.size(); ++k) {
    Paragraph& content = numbered.contents[k];
    const Tracking::NumberedParagraph& place = numbered.numbered[k];
    if (!place.paragraph) continue;
    const RevisionRecords& records = content.extras->revisions;
    // The content's own records: nothing else holds them. Those before
    // firstRecord and the runs that carry their ids are as read.
    for (std::size_t i = place.firstRecord; i < records.size(); ++i) const_cast<Revision&>(records[i]).id += by;
    for (const std::size_t at : place.runs) *content.children[at].editRun()->revisionId += by;
  }
  std::vector<ParagraphChild>& children = numbered.paragraph->children;
  for (ParagraphChild& child : children) {
    if (trackedContainerNode(child) == numbered.node) {
      child = withTrackedContent(numbered.original, numbered.contents);
      return;
    }
  }
}

// Each run of a paragraph is a node of its own, and reading the fields a
// walk looks at (its text, its pictures and kept XML, its revision id)
// misses the cache once per run: asking for them a few runs ahead lets the
// misses of a long paragraph overlap instead of coming one after another.
constexpr std::size_t kRunsAhead = 8;
void prefetchRunFields(const Run* run) noexcept {
  if (run == nullptr) return;
  __builtin_prefetch(run);
  __builtin_prefetch(&run->properties.extras);
  __builtin_prefetch(&run->revisionId);
}

// One replacement request walked over block content. Every walk reads the
// nodes as they are and edits a copy of the child that holds a change, so
// only the path down to a change is copied and the caller decides when to
// store it.
class Replacer {
 public:
  Replacer(TextMatcher& matcher, Tracking* tracking) : matcher_(matcher), tracking_(tracking) {}

  // Starts a story (the body, a header, a footer, a note): its paragraphs
  // are numbered from 0 and its records name it.
  void beginStory(RevisionSource source) {
    flat_ = 0;
    if (tracking_) {
      tracking_->source = std::move(source);
    } else {
      source_ = std::move(source);
    }
  }

  // Untracked replacements inside inserted text: the insertions whose
  // records now hold another text, or none.
  Tracking* tracking() noexcept { return tracking_; }
  std::vector<Tracking::Reworded>& reworded() noexcept { return reworded_; }
  std::vector<Tracking::Emptied>& emptied() noexcept { return emptied_; }
  // Takes over what a replacer of a stretch of the same story found.
  void takeRecordEditsOf(Replacer& other) {
    std::move(other.reworded_.begin(), other.reworded_.end(), std::back_inserter(reworded_));
    std::move(other.emptied_.begin(), other.emptied_.end(), std::back_inserter(emptied_));
  }

  // Replaces in a list of block children; changed children go to `changed`
  // by index. The number replaced.
  std::int64_t blocks(const std::vector<BodyChild>& children, bool inCell,
                      std::vector<std::pair<std::size_t, BodyChild>>& changed) {
    return blocks(children, 0, children.size(), inCell, changed);
  }
  // The same for children [from, to) of the list.
  std::int64_t blocks(const std::vector<BodyChild>& children, std::size_t from, std::size_t to, bool inCell,
                      std::vector<std::pair<std::size_t, BodyChild>>& changed) {
    std::int64_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
      std::optional<BodyChild> edited;
      count += block(children[i], inCell, edited);
      if (edited) changed.emplace_back(i, std::move(*edited));
    }
    return count;
  }

  // The paragraphs numbered so far in the story (a stretch's: since its first block).
  std::int64_t paragraphsNumbered() const noexcept { return flat_; }

 private:
  // A child is read where it stands; `edited` gets a copy with the changes
  // when there are any.
  std::int64_t block(const BodyChild& child, bool inCell, std::optional<BodyChild>& edited) {
    switch (child.kind()) {
      case BodyChild::Kind::paragraph:
        return paragraph(child, edited, flat_++);
      case BodyChild::Kind::table:
        return inCell ? 0 : table(child, edited);
      case BodyChild::Kind::contentControl: {
        std::vector<std::pair<std::size_t, BodyChild>> changed;
        const std::int64_t count = blocks(child.asContentControl()->children, inCell, changed);
        if (!changed.empty()) {
          BlockContentControl& control = *edited.emplace(child).editContentControl();
          for (auto& [at, replacement] : changed) control.children[at] = std::move(replacement);
        }
        return count;
      }
      case BodyChild::Kind::bookmarkMarker:
      case BodyChild::Kind::rawBlockElement:
        return 0;
    }
    return 0;
  }

  std::int64_t table(const BodyChild& child, std::optional<BodyChild>& edited) {
    const Table& table = *child.asTable();
    Table* own = nullptr;
    std::int64_t count = 0;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const TableRow& row = *table.rows[r];
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        std::vector<std::pair<std::size_t, BodyChild>> changed;
        // A cell's nested tables, which are not searched, still hold numbered paragraphs.
        const std::int64_t cellStart = flat_;
        count += blocks(row.cells[c]->children, true, changed);
        flat_ = cellStart + flatParagraphIndex(row.cells[c]->children, row.cells[c]->children.size());
        if (changed.empty()) continue;
        if (!own) own = edited.emplace(child).editTable();
        TableCell& cell = own->rows[r].edit().cells[c].edit();
        for (auto& [at, replacement] : changed) cell.children[at] = std::move(replacement);
      }
    }
    return count;
  }

  // A paragraph's surfaces, each searched on its own. Everything is found
  // before the paragraph is touched, so an unchanged paragraph keeps its
  // node (and its bytes as read).
  //
  // Only the text shown is searched: runs of a tracked deletion or move away
  // are left out, so a match never takes in deleted text and no replacement
  // is written into it.
  std::int64_t paragraph(const BodyChild& child, std::optional<BodyChild>& edited, std::int64_t flatIndex) {
    const Paragraph& paragraph = *child.asParagraph();
    std::int64_t count = 0;

    // The shown runs (by children index) and their text are read into room
    // kept from paragraph to paragraph; most paragraphs are passed over after
    // a quick look at the text.
    std::vector<std::size_t>& runChildren = runChildren_;
    runChildren.clear();
    ownText_.clear();
    removed_.read(paragraph.extras->revisions);
    const RemovedRunIds& removed = removed_;
    const std::vector<ParagraphChild>& children = paragraph.children;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i + kRunsAhead < children.size()) prefetchRunFields(children[i + kRunsAhead].asRun());
      const Run* run = children[i].asRun();
      if (run && !removed.holds(*run)) {
        if (!holdsTextAlone(*run)) {
          appendSearchedRun(ownText_, runChildren.size(), *run, engine::carriesText(*run));
        } else if (engine::carriesText(*run)) {
          ownText_.append(runChildren.size(), run->text);
        }
        runChildren.push_back(i);
      } else if (!run && (standsApart(children[i]) || children[i].as<Hyperlink>() || children[i].as<FieldSimple>())) {
        // Searched on its own, or not at all: it keeps the runs on its sides apart.
        ownText_.addBarrier();
      }
    }
    engine::RunListEdit ownRuns;
    std::vector<TrackedMatch> trackedMatches;
    const bool mayMatch = matcher_.mayMatchIn(ownText_.text());
    if (mayMatch && tracking_) {
      trackedMatches = trackedMatchesIn(runChildren);
      markTakeOuts(trackedMatches, paragraph, removed, &tracking_->author);
      count += static_cast<std::int64_t>(trackedMatches.size());
    } else if (mayMatch) {
      const std::vector<TextMatch> matches = matcher_.findAll(ownText_);
      if (!matches.empty()) ownRuns = engine::planMatchesEdit(ownText_, runChildren.size(), matches);
      count += ownRuns.replacements;
    }

    std::vector<std::pair<std::size_t, ParagraphChild>> replaced;
    std::vector<TrackedContainer> containers;
    for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
      const ParagraphChild& item = paragraph.children[i];
      std::int64_t found = 0;
      std::optional<ParagraphChild> copy;
      if (tracking_ && isTrackableContainer(item)) {
        if (!mayHoldTrackedMatch(item)) continue;
        if (std::optional<TrackedContainer> tracked = trackedContainer(item, i)) {
          count += static_cast<std::int64_t>(tracked->found());
          if (tracked->found() > 0) containers.push_back(std::move(*tracked));
          continue;
        }
      }
      if (!tracking_ && keepsInsertedText(item)) {
        if (std::optional<std::int64_t> done = replaceWithKeptInsertions(item, copy)) {
          count += *done;
          if (copy) replaced.emplace_back(i, std::move(*copy));
          continue;
        }
      }
      if (const Hyperlink* link = item.as<Hyperlink>()) {
        const engine::RunListEdit edit = engine::planRunListReplacement(engine::runViews(link->runs), matcher_);
        found = edit.replacements;
        if (found > 0) copy.emplace(editedLink(*link, edit));
      } else if (const FieldSimple* field = item.as<FieldSimple>()) {
        const engine::RunListEdit edit = engine::planRunListReplacement(engine::runViews(field->runs), matcher_);
        found = edit.replacements;
        if (found > 0) {
          FieldSimple own = *field;
          engine::applyRunListEdit(own.runs, edit);
          copy.emplace(std::move(own));
        }
      } else if (const AlternateContent* alternate = item.as<AlternateContent>()) {
        std::optional<AlternateContent> own;
        found = engine::replaceInAlternateContent(*alternate, matcher_, own);
        if (own) copy.emplace(std::move(*own));
      } else if (const ContentControl* control = item.as<ContentControl>()) {
        std::optional<ContentControl> own;
        found = contentControl(*control, own);
        if (own) copy.emplace(std::move(*own));
      }
      count += found;
      if (copy) replaced.emplace_back(i, std::move(*copy));
    }

    if (!ownRuns.changesRuns() && trackedMatches.empty() && replaced.empty() && containers.empty()) return count;
    Paragraph& target = *edited.emplace(child).editParagraph();
    // Ids are taken in text order: a container's between those of the own
    // matches that begin before it and after it.
    if (tracking_) {
      const auto number = [this](TrackedMatch& match) {
        if (deletes(match)) {
          match.deletionId = tracking_->takeId();
          for (std::size_t j = 0; j < match.partings; ++j) match.partIds.push_back(tracking_->takeId());
          match.partsDeleted.resize(match.partIds.size());
        }
        if (inserts(match)) match.insertionId = tracking_->takeId();
        if (inserts(match) && match.partedFrom) match.splitId = tracking_->takeId();
      };
      std::size_t next = 0;
      for (TrackedContainer& container : containers) {
        for (; next < trackedMatches.size() && trackedMatches[next].fromChild < container.child; ++next) {
          number(trackedMatches[next]);
        }
        // Each branch of alternate content in the order they stand, each change an id of its own;
        // each stretch of a control with nested controls in text order.
        for (std::vector<TrackedMatch>& matches : container.matches) {
          for (TrackedMatch& match : matches) number(match);
        }
      }
      for (; next < trackedMatches.size(); ++next) number(trackedMatches[next]);
    }
    for (TrackedContainer& container : containers) {
      replaced.emplace_back(container.child,
                            writeTrackedContainer(paragraph.children[container.child], container, flatIndex, *tracking_));
      tracking_->markedKept = true;
    }
    // The replaced nodes are new ones: written from the model.
    for (auto& [at, node] : replaced) target.children[at] = std::move(node);
    for (TrackedContainer& container : containers) container.node = trackedContainerNode(target.children[container.child]);
    engine::applyRunListEdit(
        ownRuns, [&](std::size_t i) { return target.children[runChildren[i]].asRun(); },
        [&](std::size_t i) -> Run& { return *target.children[runChildren[i]].editRun(); },
        [&](std::size_t i) { target.children.erase(target.children.begin() + static_cast<std::ptrdiff_t>(runChildren[i])); });
    if (ownRuns.changesRuns() && !tracking_) {
      rewordUntracked(paragraph, target);
      forgetFormatChangesOfRunsGone(paragraph, target);
    }
    if (!trackedMatches.empty()) trackMatches(target, removed, trackedMatches, flatIndex, *tracking_);
    if (tracking_ && !containers.empty()) noteContainers(paragraph, target, containers);
    return count;
  }

  // An untracked replacement in inserted text leaves the insertion's record
  // with the text its runs show now, as a reading of the saved file gives
  // it; one whose runs are all gone is no change any more. Only records that
  // held what the runs showed before are touched (not those of runs kept
  // in links, fields or controls).
  void rewordUntracked(const Paragraph& before, Paragraph& after) {
    const auto inserts = [](const Revision& record) {
      return !record.isMixedContentWrapper &&
             (record.type == RevisionType::insertion || record.type == RevisionType::moveTo);
    };
    const RevisionRecords& records = after.extras->revisions;
    std::unordered_map<std::int64_t, std::pair<std::string, std::string>> texts;  // before, after
    for (const Revision& record : records) {
      if (inserts(record)) texts.try_emplace(record.id);
    }
    if (texts.empty()) return;
    // One walk of each version for all the insertions: a paragraph may hold thousands.
    const auto collect = [&texts](const Paragraph& paragraph, bool later) {
      for (const ParagraphChild& child : paragraph.children) {
        const Run* run = child.asRun();
        if (!run || !run->revisionId) continue;
        // Text under a deletion nested in the insertion is the insertion's too, as its record lists it.
        if (const auto& outer = run->extras->additionRevisionId) {
          if (const auto at = texts.find(*outer); at != texts.end()) {
            (later ? at->second.second : at->second.first) += nestedRemovedText(*run);
          }
          continue;
        }
        if (const auto at = texts.find(*run->revisionId); at != texts.end()) {
          (later ? at->second.second : at->second.first) += run->text.view();
        }
      }
    };
    collect(before, false);
    collect(after, true);
    std::unordered_set<std::int64_t> gone;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Revision& record = records[i];
      if (!inserts(record)) continue;
      auto& [was, text] = texts.at(record.id);
      if (was != record.newText.value_or("") || text == record.newText) continue;
      if (text.empty()) {
        gone.insert(record.id);
        continue;
      }
      Revision& own = after.extras.edit().revisions.edit(i);
      own.content = text;
      own.newText = text;
      reworded_.push_back({source_, own.id, after.extras->revisions.node(i)});
    }
    if (gone.empty()) return;
    after.extras.edit().revisions.eraseIf(
        [&](const Revision& record) { return inserts(record) && gone.contains(record.id); });
    for (const std::int64_t id : gone) emptied_.push_back({source_, id});
  }

  // An untracked replacement that took a run away whole takes the change of
  // its formatting with it, as a reading of the saved file finds no such
  // change.
  void forgetFormatChangesOfRunsGone(const Paragraph& before, Paragraph& after) {
    std::unordered_set<std::int64_t> gone = formatChangesRunsCarry(before);
    if (gone.empty()) return;
    for (const std::int64_t id : formatChangesRunsCarry(after)) gone.erase(id);
    if (gone.empty()) return;
    after.extras.edit().revisions.eraseIf(
        [&](const Revision& record) { return record.type == RevisionType::formatChange && gone.contains(record.id); });
    for (const std::int64_t id : gone) emptied_.push_back({source_, id});
  }

  // False when a quick look shows the container holds no match, before it is
  // taken apart: the text of its runs (alternate content's fallback runs, as
  // the replacement in place looks at) and of the insertions it keeps as
  // read, or a control's content without text.
  bool mayHoldTrackedMatch(const ParagraphChild& item) {
    const auto runsMayMatch = [this](const std::vector<Run>& runs, std::string text) {
      for (const Run& run : runs) {
        if (engine::carriesText(run)) text += run.text;
      }
      return matcher_.mayMatchIn(text);
    };
    if (const Hyperlink* link = item.as<Hyperlink>()) {
      std::string kept;
      if (link->childrenHoldRuns()) {
        for (const HyperlinkChild& child : link->children) {
          const std::string* xml = std::get_if<std::string>(&child);
          if (xml && keptMarkupAddsText(*xml)) kept += flatTextOfContentXML(*xml);
        }
      }
      return runsMayMatch(link->runs, std::move(kept));
    }
    if (const FieldSimple* field = item.as<FieldSimple>()) {
      const bool keepsInsertions = field->source && keptMarkupAddsText(field->source.text());
      return runsMayMatch(field->runs, keepsInsertions ? flatTextOfContentXML(field->source.text()) : std::string());
    }
    if (const AlternateContent* alternate = item.as<AlternateContent>()) {
      return keptMarkupAddsText(alternate->rawXML) || runsMayMatch(alternate->fallbackRuns(), {});
    }
    const ContentControl& control = *item.as<ContentControl>();
    return !control.children.empty() || control.content.find("<w:t") != std::string::npos;
  }

  // Whether a link or field keeps insertions as read, whose text its runs do
  // not hold, or a link keeps removals so: written from its runs alone, the
  // link would hold them where no listing finds them.
  static bool keepsInsertedText(const ParagraphChild& item) {
    if (const Hyperlink* link = item.as<Hyperlink>()) {
      if (!link->childrenHoldRuns()) return false;
      return std::any_of(link->children.begin(), link->children.end(), [](const HyperlinkChild& child) {
        const std::string* xml = std::get_if<std::string>(&child);
        return xml && (keptMarkupAddsText(*xml) || keptMarkupRemovesText(*xml));
      });
    }
    const FieldSimple* field = item.as<FieldSimple>();
    return field && field->source && keptMarkupAddsText(field->source.text());
  }

  // Untracked, in a link or field keeping insertions as read: taken apart
  // as a tracked replacement takes it, so that the text of those insertions
  // is searched with its runs and replaced where it stands (a run in an
  // insertion stays in it), then written back. Empty when it cannot be
  // taken apart (it is then replaced in its runs alone).
  std::optional<std::int64_t> replaceWithKeptInsertions(const ParagraphChild& item, std::optional<ParagraphChild>& copy) {
    std::optional<TrackableContent> content = trackableContent(item);
    if (!content || content->contents.size() != 1) return std::nullopt;
    Paragraph& one = content->contents.front();
    if (!readContainerText(one)) return 0;
    const std::vector<TextMatch> matches = matcher_.findAll(containerText_);
    if (matches.empty()) return 0;
    const engine::RunListEdit edit = engine::planMatchesEdit(containerText_, containerRuns_.size(), matches);
    if (!edit.changesRuns()) return edit.replacements;
    const std::vector<std::size_t>& runs = containerRuns_;
    engine::applyRunListEdit(
        edit, [&](std::size_t i) { return one.children[runs[i]].asRun(); },
        [&](std::size_t i) -> Run& { return *one.children[runs[i]].editRun(); },
        [&](std::size_t i) { one.children.erase(one.children.begin() + static_cast<std::ptrdiff_t>(runs[i])); });
    copy.emplace(withTrackedContent(item, content->contents));
    return edit.replacements;
  }

  // A container's contents and their matches; empty when it cannot be
  // taken apart, or when its branches do not match alike (they are then
  // replaced in place).
  std::optional<TrackedContainer> trackedContainer(const ParagraphChild& item, std::size_t at) {
    std::optional<TrackableContent> content = trackableContent(item);
    if (!content) return std::nullopt;
    TrackedContainer made{at, std::move(*content), {}};
    for (const Paragraph& one : made.content.contents) made.matches.push_back(containerMatches(one));
    if (made.content.inTextOrder) return made;
    const std::vector<TrackedMatch>& counted = made.matches[made.content.counted];
    for (const std::vector<TrackedMatch>& other : made.matches) {
      if (other.size() != counted.size()) return std::nullopt;
      for (std::size_t k = 0; k < other.size(); ++k) {
        if (deletes(other[k]) != deletes(counted[k]) || inserts(other[k]) != inserts(counted[k])) return std::nullopt;
      }
    }
    return made;
  }

  // Reads the text of a container's runs into containerText_ (their
  // children indexes into containerRuns_); false when a quick look shows it
  // holds no match.
  bool readContainerText(const Paragraph& content) {
    containerText_.clear();
    containerRuns_.clear();
    for (std::size_t i = 0; i < content.children.size(); ++i) {
      const Run* run = content.children[i].asRun();
      if (!run) {
        // What keeps a paragraph's own runs apart keeps a container's apart too.
        if (standsApart(content.children[i])) containerText_.addBarrier();
        continue;
      }
      appendSearchedRun(containerText_, containerRuns_.size(), *run, engine::carriesText(*run));
      containerRuns_.push_back(i);
    }
    return matcher_.mayMatchIn(containerText_.text());
  }

  // The tracked matches in the text of a container's runs.
  std::vector<TrackedMatch> containerMatches(const Paragraph& content) {
    if (!readContainerText(content)) return {};
    std::vector<TrackedMatch> matches = trackedMatchesIn(containerText_, containerRuns_);
    markTakeOuts(matches, content, RemovedRunIds(), tracking_ ? &tracking_->author : nullptr);
    return matches;
  }

  // A stretch numbering from 0 notes the containers it wrote, to be written
  // again with their ids moved up.
  void noteContainers(const Paragraph& source, Paragraph& target, std::vector<TrackedContainer>& containers) {
    if (!tracking_->stretchNumbers) return;
    for (TrackedContainer& container : containers) {
      tracking_->numberedContainers.push_back(
          {&target, container.node, source.children[container.child], std::move(container.content.contents),
           std::move(container.numbered)});
    }
  }

  // A tracked match takes an id for its deletion when it covers text, and
  // one for its insertion when it puts text in.
  static bool deletes(const TrackedMatch& match) {
    return !match.takesOutOnly && (match.fromChild != match.toChild || match.fromByte != match.toByte);
  }

  // Marks the matches whose text lies wholly in runs a tracked change put
  // in, and those whose replacement parts an insertion.
  static void markTakeOuts(std::vector<TrackedMatch>& matches, const Paragraph& paragraph,
                           const RemovedRunIds& removed, const std::string* author) {
    const RevisionRecords& records = paragraph.extras->revisions;
    for (TrackedMatch& match : matches) {
      bool inserted = match.fromChild != match.toChild || match.fromByte != match.toByte;
      bool takenOut = inserted;
      for (std::size_t i = match.fromChild; inserted && i <= match.toChild && i < paragraph.children.size(); ++i) {
        const Run* run = paragraph.children[i].asRun();
        if (run && !removed.holds(*run) && engine::carriesText(*run) && !run->text.empty()) {
          if (!run->revisionId) inserted = false;
          if (!takesOutInserted(*run, records, removed, author)) takenOut = false;
        }
      }
      match.takesOutOnly = inserted && takenOut;
      if (!match.takesOutOnly) match.partings = partingsOf(match, paragraph, removed, records, author);
      // Inside one insertion (in one of its runs or over several), with text
      // of the insertion before and after it.
      const std::size_t at = match.toChild;
      if (!inserted || at >= paragraph.children.size()) continue;
      const Run* run = paragraph.children[at].asRun();
      if (!run || !run->revisionId) continue;
      const Run* firstRun = paragraph.children[match.fromChild].asRun();
      if (!firstRun || firstRun->revisionId != run->revisionId) continue;
      bool oneInsertion = true;
      for (std::size_t i = match.fromChild + 1; oneInsertion && i < at; ++i) {
        const Run* between = paragraph.children[i].asRun();
        oneInsertion = !between || removed.holds(*between) || !engine::carriesText(*between) ||
                       between->text.empty() || between->revisionId == run->revisionId;
      }
      if (!oneInsertion) continue;
      // The run next to it that way, beyond the markers the wrapper holds among its runs.
      const auto sameInsertion = [&](std::size_t i, bool forward) {
        while (i < paragraph.children.size() && standsInChangeWrapper(paragraph.children[i])) {
          if (!forward && i == 0) return false;
          i = forward ? i + 1 : i - 1;
        }
        const Run* other = i < paragraph.children.size() ? paragraph.children[i].asRun() : nullptr;
        // A run under a deletion nested in the insertion is the insertion's too.
        return other && (other->revisionId == run->revisionId || other->extras->additionRevisionId == run->revisionId);
      };
      // What the run holds besides its text stays in the insertion where it stands.
      bool keptBefore = false;
      bool keptAfter = false;
      if (firstRun->rawElements || firstRun->drawing) {
        for (const StandingPiece& piece : standingContent(*firstRun)) keptBefore = keptBefore || piece.at <= match.fromByte;
      }
      if (run->rawElements || run->drawing) {
        for (const StandingPiece& piece : standingContent(*run)) keptAfter = keptAfter || piece.at >= match.toByte;
      }
      // Text deleted inside another author's insertion stays in it, before the replacement.
      const bool before = !match.takesOutOnly || match.fromByte > 0 || keptBefore ||
                          (match.fromChild > 0 && sameInsertion(match.fromChild - 1, false));
      const bool after = match.toByte < run->text.size() || keptAfter || sameInsertion(at + 1, true);
      if (before && after) match.partedFrom = run->revisionId;
    }
  }
  static bool inserts(const TrackedMatch& match) { return !match.replacement.empty(); }

  // How many times runs left standing (standsAmongDeleted) part the runs
  // whose text the match deletes.
  // Deleted text inside another author's insertion and deleted text beside
  // it are stretches of their own too, as a reading of the saved file finds
  // the nested deletion and the one outside apart.
  static std::size_t partingsOf(const TrackedMatch& match, const Paragraph& paragraph, const RemovedRunIds& removed,
                                const RevisionRecords& records, const std::string* author) {
    std::size_t partings = 0;
    bool deleting = false;
    bool standing = false;
    std::optional<bool> nestedBefore;  // whether the text deleted last stands in an insertion
    for (std::size_t i = match.fromChild; i <= match.toChild && i < paragraph.children.size(); ++i) {
      const Run* run = paragraph.children[i].asRun();
      if (!run) continue;
      if (standsAmongDeleted(*run, removed)) {
        standing = deleting;
        continue;
      }
      bool nested = false;
      if (run->revisionId) {
        if (takesOutInserted(*run, records, removed, author)) continue;
        nested = true;
      }
      if (run->text.empty()) {
        // One the match runs across is deleted with it (a comment's
        // reference, a soft hyphen): after a run left standing, it begins a
        // stretch even when no text of the match follows it.
        if (i > match.fromChild && i < match.toChild) {
          if (standing || nestedBefore.value_or(false)) ++partings;
          deleting = true;
          standing = false;
          nestedBefore = false;
        }
        continue;
      }
      const std::size_t lo = i == match.fromChild ? match.fromByte : 0;
      const std::size_t hi = i == match.toChild ? match.toByte : run->text.size();
      if (lo >= hi) continue;
      if (standing || (nestedBefore && *nestedBefore != nested)) ++partings;
      deleting = true;
      standing = false;
      nestedBefore = nested;
    }
    return partings;
  }

  // The matches in the paragraph's own runs' text, as read into ownText_.
  std::vector<TrackedMatch> trackedMatchesIn(const std::vector<std::size_t>& runChildren) {
    return trackedMatchesIn(ownText_, runChildren);
  }
  // The matches in a text of runs, whose pieces stand at `runChildren`.
  std::vector<TrackedMatch> trackedMatchesIn(const FlatText& flat, const std::vector<std::size_t>& runChildren) {
    std::vector<TrackedMatch> out;
    if (matcher_.findsNothing()) return out;
    std::vector<TextMatch> matches = matcher_.findAll(flat);
    // Placed by their bytes, so that the text is never segmented for them:
    // a character lies in one piece, so a match's last byte tells the run
    // its end is taken in, and the end of the text is the end of its last run.
    const std::size_t size = flat.text().size();
    for (TextMatch& match : matches) {
      if (size == 0 || match.endByte > size || match.endByte < match.firstByte) continue;
      TrackedMatch place;
      place.replacement = std::move(match.replacement);
      const FlatText::PiecePlace from = flat.placeOfByte(match.firstByte);
      place.fromChild = runChildren[from.piece];
      place.fromByte = from.byte;
      if (match.endByte == match.firstByte) {
        place.toChild = place.fromChild;
        place.toByte = place.fromByte;
      } else {
        const FlatText::PiecePlace last = flat.placeOfByte(match.endByte - 1);
        place.toChild = runChildren[last.piece];
        place.toByte = last.byte + 1;
      }
      out.push_back(std::move(place));
    }
    return out;
  }

  // A link with an edit of its runs. A link read and not edited is written
  // from its children as read, in their order: the same edit goes to the
  // runs among them, so the link keeps that order.
  static Hyperlink editedLink(const Hyperlink& link, const engine::RunListEdit& edit) {
    Hyperlink own = link;
    if (own.childrenHoldRuns()) {
      std::vector<std::size_t> runChildren;
      for (std::size_t i = 0; i < own.children.size(); ++i) {
        if (std::holds_alternative<Run>(own.children[i])) runChildren.push_back(i);
      }
      // Changed as the runs are, so that the children still hold them.
      const auto runAt = [&](std::size_t i) -> Run& { return std::get<Run>(own.children[runChildren[i]]); };
      engine::applyRunListEdit(
          edit, [&](std::size_t i) { return &runAt(i); },
          [&](std::size_t i) -> Run& {
            runAt(i).dropSources();
            return runAt(i);
          },
          [&](std::size_t i) { own.children.erase(own.children.begin() + static_cast<std::ptrdiff_t>(runChildren[i])); });
    }
    engine::applyRunListEdit(own.runs, edit);
    return own;
  }

  // An inline content control: its content XML when it holds text, then
  // each nested control. `changed` gets the control with the edits when
  // there were any; it is written from the model, so it lets go of its
  // bytes as read.
  std::int64_t contentControl(const ContentControl& control, std::optional<ContentControl>& changed) {
    std::int64_t count = 0;
    auto own = [&]() -> ContentControl& {
      if (!changed) {
        changed = control;
        changed->source = {};
      }
      return *changed;
    };
    if (!control.content.empty() && control.content.find("<w:t") != std::string::npos) {
      engine::ContentXMLReplaceResult result = engine::replaceInContentXML(control.content, matcher_);
      if (result.replacements > 0) {
        own().content = std::move(result.xml);
        count += result.replacements;
      }
    }
    for (std::size_t i = 0; i < control.children.size(); ++i) {
      std::optional<ContentControl> nested;
      count += contentControl(control.children[i], nested);
      if (nested) own().children[i] = std::move(*nested);
    }
    return count;
  }

  TextMatcher& matcher_;
  RevisionSource source_ = RevisionSource::body();  // the story's, when untracked
  std::vector<Tracking::Reworded> reworded_;
  std::vector<Tracking::Emptied> emptied_;
  Tracking* tracking_ = nullptr;
  std::int64_t flat_ = 0;
  FlatText ownText_;  // a paragraph's own runs' text, its room kept from paragraph to paragraph
  FlatText containerText_;  // a container's, likewise
  std::vector<std::size_t> containerRuns_;
  std::vector<std::size_t> runChildren_;  // the children indexes of those runs, likewise
  RemovedRunIds removed_;  // which of a paragraph's runs are removed, likewise
};

// Tracked replacement in stretches side by side: each stretch replaces in
// its own blocks, the first numbering its ids and paragraphs as the request
// does, each other one from 0. Once all are done, the ids and paragraph
// numbers of every stretch after the first are moved up by what the
// stretches before it took, in their records and runs; then the request's
// list takes the records over in stretch order. So the ids, numbers and records
// are those of one walk in document order.
std::int64_t replaceTrackedSideBySide(SiblingMatchers& matcherOf, std::size_t count,
                                      const std::vector<std::size_t>& cuts, Tracking* tracking,
                                      const std::vector<BodyChild>& children,
                                      std::vector<std::pair<std::size_t, BodyChild>>& changed) {
  std::vector<Tracking> own(count);
  for (std::size_t k = 0; k < count; ++k) {
    own[k].author = tracking->author;
    own[k].date = tracking->date;
    own[k].source = tracking->source;
    own[k].nextId = k == 0 ? tracking->nextId : 0;
    own[k].sideBySide = true;
    own[k].stretchNumbers = k > 0;
  }
  std::vector<std::vector<std::pair<std::size_t, BodyChild>>> changes(count);
  std::vector<std::int64_t> counts(count, 0);
  std::vector<std::int64_t> paragraphs(count, 0);
  runSideBySide(count, [&](std::size_t k) {
    Replacer stretch(matcherOf(k), &own[k]);
    counts[k] = stretch.blocks(children, cuts[k], cuts[k + 1], false, changes[k]);
    paragraphs[k] = stretch.paragraphsNumbered();
  });
  // Where each stretch's numbers start (the first's as they are); and, last,
  // the id after them all.
  std::vector<std::int64_t> firstId(count + 1, 0);
  std::vector<std::int64_t> firstParagraph(count, 0);
  firstId[1] = own[0].nextId;
  for (std::size_t k = 1; k < count; ++k) {
    firstId[k + 1] = addOrThrow(firstId[k], own[k].nextId, "The next revision id");
    firstParagraph[k] = firstParagraph[k - 1] + paragraphs[k - 1];
  }
  runSideBySide(count - 1, [&](std::size_t stretch) {
    const std::size_t k = stretch + 1;
    const std::int64_t idBy = firstId[k];
    const std::int64_t paragraphBy = firstParagraph[k];
    for (const Tracking::NumberedParagraph& numbered : own[k].numbered) {
      Paragraph& paragraph = *numbered.paragraph;
      // The records are changed where they stand, in the nodes the stretch's
      // `made` shares: trackMatches made them, and nothing else holds them.
      const RevisionRecords& records = paragraph.extras->revisions;
      for (std::size_t i = numbered.firstRecord; i < records.size(); ++i) {
        auto& record = const_cast<Revision&>(records[i]);
        record.id += idBy;
        record.paragraphIndex += paragraphBy;
      }
      for (const std::size_t at : numbered.runs) *paragraph.children[at].editRun()->revisionId += idBy;
    }
    for (Tracking::NumberedContainer& numbered : own[k].numberedContainers) renumberTrackedContainer(numbered, idBy);
  });
  // The request's list takes the stretches' nodes over (no count of holders
  // changes hands): made lists where each one stands.
  std::vector<RevisionRecords::Node*> made;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    total += counts[k];
    for (auto& change : changes[k]) changed.push_back(std::move(change));
    for (Tracking::Emptied& emptied : own[k].emptied) tracking->emptied.push_back(std::move(emptied));
    for (Tracking::Reworded& reworded : own[k].reworded) tracking->reworded.push_back(std::move(reworded));
    for (RevisionRecords::Node& record : own[k].made) made.push_back(&record);
  }
  tracking->records.appendMade(
      made.size(), [&made](std::size_t i) -> RevisionRecords::Node& { return *made[i]; },
      [](std::size_t stretches, const std::function<void(std::size_t)>& work) { runSideBySide(stretches, work); });
  tracking->nextId = firstId[count];
  for (const Tracking& stretch : own) tracking->markedKept = tracking->markedKept || stretch.markedKept;
  return total;
}

// Replaces in a story's top-level blocks: a long story is cut into
// stretches searched side by side, each with a matcher of its own, and their
// changes are joined in document order. The document is only read
// meanwhile. Untracked, nothing depends on the blocks before a block, and
// each stretch replaces in its own. Tracked, revision ids are taken in
// document order and records name their paragraphs by number: each stretch
// replaces in its own with numbers of its own, moved into place once all are
// done (replaceTrackedSideBySide). A pattern that does not
// compile is left to the walk of one thread, which reports it where it meets
// text, as any walk does.
std::int64_t replaceInBlocksSideBySide(TextMatcher& matcher, Replacer& replacer, Tracking* tracking,
                                       const std::vector<BodyChild>& children,
                                       std::vector<std::pair<std::size_t, BodyChild>>& changed) {
  const bool tracked = tracking != nullptr;
  // Cut by what the blocks hold: a few long paragraphs or tables do not
  // all fall to one stretch.
  const BlockStretches cut(children, 1024);
  const std::size_t count = cut.count();
  if (count < 2 || matcher.findsNothing() || !matcher.prepare()) return replacer.blocks(children, false, changed);
  SiblingMatchers matcherOf(matcher, count);
  const std::vector<std::size_t>& cuts = cut.cuts();

  if (tracked) return replaceTrackedSideBySide(matcherOf, count, cuts, tracking, children, changed);
  std::vector<std::vector<std::pair<std::size_t, BodyChild>>> found(count);
  std::vector<std::int64_t> counts(count, 0);
  std::vector<std::optional<Replacer>> own(count);
  runSideBySide(count, [&](std::size_t k) {
    Replacer& stretch = own[k].emplace(matcherOf(k), nullptr);
    counts[k] = stretch.blocks(children, cuts[k], cuts[k + 1], false, found[k]);
  });
  std::int64_t total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    total += counts[k];
    for (auto& change : found[k]) changed.push_back(std::move(change));
    if (own[k]) replacer.takeRecordEditsOf(*own[k]);
  }
  return total;
}

// A tracked replacement splits runs: each piece of one that carried a
// format change writes it, under an id of its own.
void partSplitFormatChanges(BodyChild& block, Tracking* tracking) {
  if (!tracking || !tracking->formatChanged) return;
  std::vector<RevisionRecords::Node> added;
  if (!partFormatChanges(block, tracking->nextId, added)) return;
  for (RevisionRecords::Node& node : added) {
    // The document's list names the story the copy stands in.
    if (node->source == tracking->source) {
      tracking->records.push_back(std::move(node));
    } else {
      Revision copy = *node;
      copy.source = tracking->source;
      tracking->records.push_back(std::move(copy));
    }
  }
}

// Replaces in the block content of entry i of a list of headers, footers or
// notes, storing the changed children in the list's own copy of the entry.
template <typename Entry>
std::int64_t replaceInEntry(SharedVector<Entry>& list, std::size_t i, Replacer& replacer,
                            const WordDocument& document) {
  // A note made in memory holds only its text, and a page-number footer only
  // its format: each is searched as the paragraph it is written as, and takes
  // that paragraph when it changes.
  std::vector<BodyChild> made;
  const bool madeHere = [&] {
    const Entry& entry = list.get()[i];
    if (!entry.bodyChildren.empty()) return false;
    if constexpr (std::is_same_v<Entry, Note>) {
      made = entry.writtenBody();
    } else if constexpr (std::is_same_v<Entry, Footer>) {
      // As the package writer writes it: a footer read empty stays as read.
      const std::string part = entry.partXML();
      const std::size_t from = part.find("<w:p>");
      const std::size_t to = part.rfind("</w:ftr>");
      if (from != std::string::npos && to != std::string::npos && from < to) {
        made = readBuiltBlocks(document, part.substr(from, to - from));
      }
    }
    return !made.empty();
  }();
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  const std::int64_t count = replacer.blocks(madeHere ? made : list.get()[i].bodyChildren, false, changed);
  if (changed.empty()) return count;
  Entry& entry = list[i];
  if (madeHere) {
    entry.bodyChildren = std::move(made);
    if constexpr (std::is_same_v<Entry, Footer>) entry.pageNumberFormat.reset();
  }
  for (auto& [at, replacement] : changed) {
    partSplitFormatChanges(replacement, replacer.tracking());
    entry.bodyChildren[at] = std::move(replacement);
  }
  return count;
}

}  // namespace

std::int64_t replaceText(WordDocument& document, std::string_view find, std::string_view with,
                         const ReplaceOptions& options, std::int32_t timeLimit) {
  TextMatcher matcher(find, with, options, timeLimit);
  // A pattern is otherwise compiled at the first text it meets: one that
  // cannot be is refused even where no text is.
  if (options.regex && !matcher.findsNothing() && !matcher.prepare()) throw ReplaceError::invalidRegex(find);
  std::optional<Tracking> tracking;
  if (isTrackChangesEnabled(document)) {
    tracking.emplace();
    tracking->author = resolveAuthor(document, std::nullopt);
    tracking->date = std::chrono::system_clock::now();
    tracking->nextId = allocateRevisionId(document);
    tracking->records = document.revisions.revisions;
    tracking->formatChanged = tracking->records.holdsFormatChanges();
  }
  Replacer replacer(matcher, tracking ? &*tracking : nullptr);
  // Everything is done on copies (which share every node they do not
  // change) and stored only at the end, so a pattern that fails half-way
  // leaves the document as it was.
  std::set<std::string> marked;
  BlockList body = document.body.children;
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  replacer.beginStory(RevisionSource::body());
  std::int64_t total = replaceInBlocksSideBySide(matcher, replacer, tracking ? &*tracking : nullptr, body.get(), changed);
  for (auto& [at, replacement] : changed) {
    partSplitFormatChanges(replacement, tracking ? &*tracking : nullptr);
    body[at] = std::move(replacement);
  }
  if (total > 0) marked.insert(kDocumentPart);
  // The records of tracked replacements join the document's list.
  auto storeRecords = [&] {
    // The request's list started as the document's: it holds more when
    // anything was recorded.
    if (tracking && tracking->records.size() > document.revisions.revisions.size()) {
      document.revisions.revisions = std::move(tracking->records);
    }
    std::vector<Tracking::Emptied>& emptied = tracking ? tracking->emptied : replacer.emptied();
    const std::vector<Tracking::Reworded>& reworded = tracking ? tracking->reworded : replacer.reworded();
    if (!emptied.empty()) {
      std::sort(emptied.begin(), emptied.end(),
                [](const Tracking::Emptied& a, const Tracking::Emptied& b) { return a.id < b.id; });
      RevisionList& list = document.revisions.revisions;
      // The list is mostly in id order, as the emptied are: each record's
      // place among them is looked for from the one before's on, by steps
      // that double, so a walk in order costs a step or two a record.
      const std::size_t emptiedCount = emptied.size();
      std::size_t at = 0;  // the first emptied whose id is not below the last record's
      const auto firstNotBelow = [&](std::int64_t id) {
        const auto below = [](const Tracking::Emptied& gone, std::int64_t value) { return gone.id < value; };
        std::size_t from = 0;
        std::size_t to = emptiedCount;
        if (at == 0 || emptied[at - 1].id < id) {
          std::size_t step = 1;
          from = at;
          while (from + step < emptiedCount && emptied[from + step].id < id) {
            from += step;
            step *= 2;
          }
          to = std::min(emptiedCount, from + step + 1);
        }
        at = static_cast<std::size_t>(
            std::lower_bound(emptied.begin() + static_cast<std::ptrdiff_t>(from),
                             emptied.begin() + static_cast<std::ptrdiff_t>(to), id, below) -
            emptied.begin());
        return at;
      };
      list.keepOnly([&](std::size_t i) {
        const Revision& record = list[i];
        if (!carriedByRuns(record.type)) return true;
        for (std::size_t k = firstNotBelow(record.id); k < emptiedCount && emptied[k].id == record.id; ++k) {
          if (emptied[k].source == record.source) return false;
        }
        return true;
      });
    }
    if (!reworded.empty()) {
      // By id: thousands of insertions may have been reworded at once.
      std::unordered_multimap<std::int64_t, const Tracking::Reworded*> byId;
      byId.reserve(reworded.size());
      for (const Tracking::Reworded& one : reworded) byId.emplace(one.id, &one);
      RevisionList& list = document.revisions.revisions;
      // A paragraph's own records read as the body's: elsewhere (a header, a
      // note) the list's record keeps its story and place and takes the text.
      std::deque<RevisionRecords::Node> retexted;
      list.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
        const Revision& record = list[i];
        if (record.type != RevisionType::insertion && record.type != RevisionType::moveTo) return nullptr;
        const auto [from, to] = byId.equal_range(record.id);
        for (auto at = from; at != to; ++at) {
          if (at->second->source != record.source) continue;
          if (record.source == RevisionSource::body()) return &at->second->record;
          Revision listed = record;
          listed.content = at->second->record->content;
          listed.newText = at->second->record->newText;
          return &retexted.emplace_back(std::make_shared<const Revision>(std::move(listed)));
        }
        return nullptr;
      });
    }
    // Ids written into kept markup are not in the list: the next change is numbered above them too.
    if (tracking && tracking->markedKept) {
      std::int64_t& largest = document.revisions.largestMarkIdAsRead;
      largest = std::max(largest, tracking->nextId - 1);
    }
  };
  if (options.scope == ReplaceScope::bodyAndTables) {
    if (total > 0) document.body.children = std::move(body);
    storeRecords();
    for (const auto& part : marked) document.markPartDirty(part);
    return total;
  }

  auto stories = [&](auto list, auto source) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      replacer.beginStory(source(list.get()[i]));
      const std::int64_t count = replaceInEntry(list, i, replacer, document);
      total += count;
      if (count > 0) marked.insert("word/" + list.get()[i].fileName());
    }
    return list;
  };
  SharedVector<Header> headers = stories(document.headers, [](const Header& h) { return RevisionSource::header(h.id); });
  SharedVector<Footer> footers = stories(document.footers, [](const Footer& f) { return RevisionSource::footer(f.id); });

  auto notes = [&](SharedVector<Note> list, const std::string& partPath, bool footnotes) {
    std::int64_t partCount = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::int64_t id = list.get()[i].id;
      replacer.beginStory(footnotes ? RevisionSource::footnote(id) : RevisionSource::endnote(id));
      partCount += replaceInEntry(list, i, replacer, document);
    }
    total += partCount;
    if (partCount > 0) marked.insert(partPath);
    return list;
  };
  SharedVector<Note> footnotes = notes(document.footnotes.notes, "word/footnotes.xml", true);
  SharedVector<Note> endnotes = notes(document.endnotes.notes, "word/endnotes.xml", false);

  document.body.children = std::move(body);
  document.headers = std::move(headers);
  document.footers = std::move(footers);
  document.footnotes.notes = std::move(footnotes);
  document.endnotes.notes = std::move(endnotes);
  storeRecords();
  for (const auto& part : marked) document.markPartDirty(part);
  return total;
}

}  // namespace tessaro
