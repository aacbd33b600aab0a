#include "tessaro/operations/ChangeListing.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "tessaro/models/BlockStretches.h"
#include "tessaro/operations/StructuralRevisions.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/reader/DocumentPasses.h"

namespace tessaro {

namespace {

constexpr std::size_t kRecordsAhead = 8;

bool isContentRecord(RevisionType type) {
  return type == RevisionType::insertion || type == RevisionType::deletion || type == RevisionType::moveFrom ||
         type == RevisionType::moveTo;
}

// The element a record stands for, as the walk names what it meets.
std::string_view recordElementName(RevisionType type) {
  if (isContentRecord(type)) {
    switch (type) {
      case RevisionType::deletion: return "del";
      case RevisionType::moveTo: return "moveTo";
      case RevisionType::moveFrom: return "moveFrom";
      default: return "ins";
    }
  }
  return type == RevisionType::paragraphChange ? "pPrChange" : "rPrChange";
}

template <typename Stories>
std::string storyPartKey(const Stories& stories, const std::string& id) {
  for (const auto& story : stories.get()) {
    if (story.id == id) return "word/" + story.fileName();
  }
  return {};
}

}  // namespace

std::string recordPart(const WordDocument& document, const RevisionSource& source) {
  using Kind = RevisionSource::Kind;
  switch (source.kind) {
    case Kind::body:
      return kDocumentPart;
    case Kind::header:
      return storyPartKey(document.headers, source.partId);
    case Kind::footer:
      return storyPartKey(document.footers, source.partId);
    // A property change of a note settles even when its note is gone.
    case Kind::footnote:
      return "word/footnotes.xml";
    case Kind::endnote:
      return "word/endnotes.xml";
  }
  return {};
}

bool hasRecordPart(const WordDocument& document, const RevisionSource& source) {
  using Kind = RevisionSource::Kind;
  return source.kind == Kind::body || source.kind == Kind::footnote || source.kind == Kind::endnote ||
         !recordPart(document, source).empty();
}

void forEachUnrecordedChange(const WordDocument& document, const MarkedStories* stories,
                             const std::function<void(const MetChange&)>& visit) {
  // Looked at only once the walk meets a change: most documents hold none.
  std::optional<std::set<std::pair<std::string, std::string>>> recorded;
  const auto isRecorded = [&](const MetChange& change) {
    if (!recorded) {
      recorded.emplace();
      for (const Revision& r : document.revisions.revisions.get()) {
        if (hasRecordPart(document, r.source)) {
          recorded->insert({std::string(recordElementName(r.type)), std::to_string(r.id)});
        }
      }
    }
    return recorded->contains({change.name, change.id.value_or("")});
  };
  // On a copy, taking nothing.
  ChangePick lister(
      [&](const MetChange& change) {
        if (!change.marker && !isRecorded(change)) visit(change);
        return false;
      },
      true);
  WordDocument copy = document;
  resolveStructuralRevisions(copy, true, &lister, stories);
}

ListedChange ListedChangeView::copy() const {
  ListedChange listed;
  listed.id = id;
  listed.type = std::string(type);
  listed.author = std::string(author);
  listed.paragraphIndex = paragraphIndex;
  if (originalText) listed.originalText = *originalText;
  if (newText) listed.newText = *newText;
  listed.part = std::string(part);
  listed.what = std::string(what);
  listed.renumbered = renumbered;
  if (fileId) listed.fileId = *fileId;
  listed.unknown = unknown;
  return listed;
}

std::uint32_t ChangeListing::partSlot(std::string_view key) {
  for (std::size_t i = parts_.size(); i-- > 0;) {
    if (parts_[i] == key) return static_cast<std::uint32_t>(i);
  }
  parts_.emplace_back(key);
  return static_cast<std::uint32_t>(parts_.size() - 1);
}

namespace {

// The node a block holds: the same address while a document holding it
// lives is the same unchanged block.
const void* blockNode(const BodyChild& block) {
  return std::visit([](const auto& held) -> const void* { return &*held; }, block.value);
}

}  // namespace

// What a listing notes of each block of a story, in story order, by the
// block's node: the places of the records its paragraphs carry and hold,
// and (`full`: the body of a listing made by `of`) whether the walk of the
// changes no record holds has to look into it and where its comment
// markers stand. All of it follows from the block alone, so a later listing
// takes over the notes of every block it still holds and walks only the
// others; a story's numbers are its blocks' counts added up.
class BlockNotes {
 public:
  // A record's place as the walk of one block meets it: its paragraph
  // numbered from the block's first.
  struct Place {
    std::int64_t id = 0;
    std::int64_t paragraph = 0;
    std::uint32_t order = 0;
  };
  struct Block {
    const void* node = nullptr;
    std::uint32_t paragraphs = 0;         // as records are numbered (cells and controls entered)
    std::uint32_t commentParagraphs = 0;  // as comments are placed (outside tables)
    // Where its entries end in the lists below (they begin where the block
    // before it ends them).
    std::uint32_t carriedEnd = 0;
    std::uint32_t heldEnd = 0;
    std::uint32_t markersEnd = 0;
    bool marked = false;
  };

  explicit BlockNotes(bool full) : full(full) {}

  // Notes of `blocks`, those of `earlier` (notes of the same kind) taken
  // over for each block it noted that the story still holds.
  static std::shared_ptr<BlockNotes> of(const std::vector<BodyChild>& blocks, bool full,
                                        const BlockNotes* earlier);

  // What the listing reads of each record of the document, in list order,
  // by the record's node (`full` only): read again only for the records
  // the list did not hold in the same place before.
  struct Record {
    const Revision* record = nullptr;
    std::int64_t id = 0;
    std::int64_t paragraph = 0;
    RevisionSource::Kind kind = RevisionSource::Kind::body;
  };
  void noteRecords(const RevisionList& list, const BlockNotes* earlier);

  bool full;
  std::vector<Record> records;
  std::vector<Block> blocks;
  std::vector<Place> carried;  // in text order, as the runs carry them
  std::vector<Place> held;     // every record its paragraphs hold
  std::vector<std::pair<std::int64_t, std::int64_t>> markers;  // comment id, paragraph from the block's first
  std::size_t markedBlocks = 0;

 private:
  // Notes one block (`full`), or a stretch of blocks as one (node null).
  void walk(std::span<const BodyChild> stretch, const void* node);
  void walk(const BodyChild& block) { walk(std::span<const BodyChild>(&block, 1), blockNode(block)); }
  // Blocks first to last (not included) of `from`, as noted there.
  void take(const BlockNotes& from, std::size_t first, std::size_t last);
  void noteComments(const BodyChild& block, std::uint32_t& paragraphs);
};

namespace {

// The record of a change kept whole as read that this paragraph child is,
// by the id its start tag names (only when the paragraph holds such a
// record: an id read twice is another change's).
std::optional<std::int64_t> keptWrapperId(const RawElement& kept, const RevisionRecords& held) {
  if (kept.name != "ins" && kept.name != "del" && kept.name != "moveFrom" && kept.name != "moveTo") return std::nullopt;
  const std::optional<std::int64_t> id = ownMarkId(kept);
  if (!id) return std::nullopt;
  for (const Revision& record : held) {
    if (record.id == *id && record.isMixedContentWrapper) return id;
  }
  return std::nullopt;
}

}  // namespace

void BlockNotes::walk(std::span<const BodyChild> stretch, const void* node) {
  Block noted;
  noted.node = node;
  std::uint32_t number = 0;
  reader::forEachNumberedParagraph(stretch, [&](const Paragraph& paragraph) {
    const RevisionRecords& records = paragraph.extras->revisions;
    if (!records.empty()) {
      std::uint32_t order = 0;
      const auto place = [&](const std::optional<std::int64_t>& id) {
        if (id) carried.push_back({*id, number, order++});
      };
      // In text order, as the runs (and the wrappers kept as read) carry them.
      place(paragraph.extras->paragraphFormatChangeRevisionId);
      const std::vector<ParagraphChild>& children = paragraph.children;
      for (std::size_t i = 0; i < children.size(); ++i) {
        // Each run and its extras are nodes of their own: those a few
        // places on are asked for ahead, so that the misses overlap.
        if (i + 4 < children.size()) {
          if (const Run* ahead = children[i + 4].asRun()) __builtin_prefetch(&ahead->extras);
        }
        if (i + 2 < children.size()) {
          if (const Run* ahead = children[i + 2].asRun()) __builtin_prefetch(&*ahead->extras);
        }
        const ParagraphChild& child = children[i];
        if (const Run* run = child.asRun()) {
          // An insertion holding a deletion comes before it, as they are read.
          for (const auto& id : revisionIdsOf(*run)) place(id);
        } else if (const RawElement* kept = child.as<RawElement>()) {
          if (const std::optional<std::int64_t> id = keptWrapperId(*kept, records)) place(id);
        }
      }
      // What its runs do not carry is placed here only when no run
      // anywhere carries it.
      for (const Revision& record : records) held.push_back({record.id, number, order++});
    }
    ++number;
  });
  noted.paragraphs = number;
  if (full) {
    noted.marked = blockHoldsWalkedChanges(stretch.front());
    noteComments(stretch.front(), noted.commentParagraphs);
  }
  noted.carriedEnd = static_cast<std::uint32_t>(carried.size());
  noted.heldEnd = static_cast<std::uint32_t>(held.size());
  noted.markersEnd = static_cast<std::uint32_t>(markers.size());
  if (noted.marked) ++markedBlocks;
  blocks.push_back(noted);
}

// As reader::commentParagraphs counts and finds them.
void BlockNotes::noteComments(const BodyChild& block, std::uint32_t& paragraphs) {
  if (const Paragraph* paragraph = block.asParagraph()) {
    for (const ParagraphChild& child : paragraph->children) {
      if (const auto* marker = child.as<CommentRangeMarker>()) markers.push_back({marker->id, paragraphs});
    }
    ++paragraphs;
  } else if (const BlockContentControl* control = block.asContentControl()) {
    for (const BodyChild& inner : control->children) noteComments(inner, paragraphs);
  }
}

void BlockNotes::take(const BlockNotes& from, std::size_t first, std::size_t last) {
  if (first == last) return;
  // The entries of blocks first to last, moved to where they now stand.
  const auto copy = [&](const auto& source, auto& into, std::uint32_t Block::*end) {
    const std::uint32_t begin = first > 0 ? from.blocks[first - 1].*end : 0;
    const auto base = static_cast<std::uint32_t>(into.size());
    into.insert(into.end(), source.begin() + begin, source.begin() + from.blocks[last - 1].*end);
    return base - begin;  // modulo 2^32, as the ends are
  };
  const std::uint32_t carriedBy = copy(from.carried, carried, &Block::carriedEnd);
  const std::uint32_t heldBy = copy(from.held, held, &Block::heldEnd);
  const std::uint32_t markersBy = copy(from.markers, markers, &Block::markersEnd);
  for (std::size_t k = first; k < last; ++k) {
    Block noted = from.blocks[k];
    noted.carriedEnd += carriedBy;
    noted.heldEnd += heldBy;
    noted.markersEnd += markersBy;
    if (noted.marked) ++markedBlocks;
    blocks.push_back(noted);
  }
}

std::shared_ptr<BlockNotes> BlockNotes::of(const std::vector<BodyChild>& blocks, bool full,
                                           const BlockNotes* earlier) {
  if (earlier && earlier->full != full) earlier = nullptr;
  const std::size_t count = blocks.size();
  if (!full && !earlier) {
    // Places alone, never taken over: a stretch is noted as one block.
    const BlockStretches cut(blocks, 1024);
    std::vector<BlockNotes> walked(cut.count(), BlockNotes(false));
    cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
      walked[k].walk(std::span<const BodyChild>(blocks).subspan(from, to - from), nullptr);
    });
    auto notes = std::make_shared<BlockNotes>(false);
    for (const BlockNotes& stretch : walked) notes->take(stretch, 0, stretch.blocks.size());
    return notes;
  }
  // Where each block was noted before, if it was: most edits change a
  // stretch, so the blocks before and after it are matched in order and
  // those between by node.
  constexpr std::size_t kFresh = std::numeric_limits<std::size_t>::max();
  std::size_t same = 0;  // blocks before the stretch
  std::size_t sameAfter = 0;  // after it
  std::unordered_map<const void*, std::size_t> between;
  if (earlier) {
    const std::vector<Block>& was = earlier->blocks;
    const std::size_t shorter = std::min(count, was.size());
    while (same < shorter && blockNode(blocks[same]) == was[same].node) ++same;
    while (sameAfter < shorter - same &&
           blockNode(blocks[count - 1 - sameAfter]) == was[was.size() - 1 - sameAfter].node) {
      ++sameAfter;
    }
    if (same + sameAfter < count) {
      for (std::size_t k = same; k + sameAfter < was.size(); ++k) between.try_emplace(was[k].node, k);
    }
  }
  const auto earlierOf = [&](std::size_t i) -> std::size_t {
    if (!earlier) return kFresh;
    if (i < same) return i;
    if (i >= count - sameAfter) return earlier->blocks.size() - (count - i);
    const auto found = between.find(blockNode(blocks[i]));
    return found == between.end() ? kFresh : found->second;
  };
  // The blocks to walk, walked side by side when they are many.
  std::vector<const BodyChild*> fresh;
  if (!earlier) {
    fresh.reserve(count);
    for (const BodyChild& block : blocks) fresh.push_back(&block);
  } else {
    for (std::size_t i = same; i < count - sameAfter; ++i) {
      if (earlierOf(i) == kFresh) fresh.push_back(&blocks[i]);
    }
  }
  std::vector<BlockNotes> walked;
  const BlockStretches cut(fresh, 1024);
  if (cut.count() < 2) {
    walked.emplace_back(full);
    for (const BodyChild* block : fresh) walked.back().walk(*block);
  } else {
    walked.assign(cut.count(), BlockNotes(full));
    cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) walked[k].walk(*fresh[i]);
    });
  }
  if (!earlier && walked.size() == 1) return std::make_shared<BlockNotes>(std::move(walked.front()));
  // In story order: the blocks taken over and those walked.
  auto notes = std::make_shared<BlockNotes>(full);
  notes->blocks.reserve(count);
  std::size_t stretch = 0;
  std::size_t next = 0;  // in walked[stretch]
  for (std::size_t i = 0; i < count;) {
    const std::size_t k = earlierOf(i);
    if (k == kFresh) {
      while (next == walked[stretch].blocks.size()) {
        ++stretch;
        next = 0;
      }
      notes->take(walked[stretch], next, next + 1);
      ++next;
      ++i;
      continue;
    }
    // Blocks that stood together before are taken over together.
    std::size_t end = i + 1;
    while (end < count && earlierOf(end) == k + (end - i)) ++end;
    notes->take(*earlier, k, k + (end - i));
    i = end;
  }
  return notes;
}

void BlockNotes::noteRecords(const RevisionList& list, const BlockNotes* earlier) {
  const std::size_t count = list.size();
  records.resize(count);
  // An edit adds records at the end or drops a stretch of them: those
  // before and after it stand where they stood.
  std::size_t same = 0;
  std::size_t sameAfter = 0;
  if (earlier && earlier->full) {
    const std::vector<Record>& was = earlier->records;
    const std::size_t shorter = std::min(count, was.size());
    while (same < shorter && &list[same] == was[same].record) ++same;
    while (sameAfter < shorter - same && &list[count - 1 - sameAfter] == was[was.size() - 1 - sameAfter].record) {
      ++sameAfter;
    }
    std::copy(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(same), records.begin());
    std::copy(was.end() - static_cast<std::ptrdiff_t>(sameAfter), was.end(),
              records.end() - static_cast<std::ptrdiff_t>(sameAfter));
  }
  for (std::size_t i = same; i < count - sameAfter; ++i) {
    // Each record is a node of its own: the ones a few places on are asked
    // for ahead, so that their cache misses overlap.
    if (i + kRecordsAhead < count) {
      const Revision& ahead = list[i + kRecordsAhead];
      __builtin_prefetch(&ahead.id);
      __builtin_prefetch(&ahead.source);
      __builtin_prefetch(&ahead.paragraphIndex);
    }
    const Revision& r = list[i];
    records[i] = Record{&r, r.id, r.paragraphIndex, r.source.kind};
  }
}

namespace {

// Where a record of the body stands now: the paragraph whose runs (or
// properties) carry its change, numbered as a reading of the saved file
// numbers it, and the change's place among that paragraph's in text order.
struct RecordPlace {
  std::int64_t paragraph = -1;  // -1: carried nowhere
  std::uint32_t order = 0;
};

// The places of the changes a story's paragraphs carry, by id (the first
// paragraph carrying one keeps it), from the notes of its blocks: edits
// since the read or the change move paragraphs. Only paragraphs holding
// records are looked into, since a run's change is recorded by its
// paragraph, and a record its paragraph holds is placed there even when no
// run carries it any more. Ids are held in a table by their distance from
// the lowest when they lie close together, as they mostly do, else by hash.
class RecordPlaces {
 public:
  explicit RecordPlaces(const BlockNotes& notes) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (const auto* list : {&notes.carried, &notes.held}) {
      for (const BlockNotes::Place& place : *list) {
        lowest = std::min(lowest, place.id);
        highest = std::max(highest, place.id);
      }
    }
    lowest_ = lowest;
    const std::size_t count = notes.carried.size() + notes.held.size();
    if (count == 0) return;
    const auto span = static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(lowest);
    if (span < 4 * static_cast<std::uint64_t>(count) + 1024) byDistance_.resize(span + 1);
    // Those the runs carry first, then those held only, as one walk in
    // order would note them.
    const auto noteAll = [&](const std::vector<BlockNotes::Place>& list, std::uint32_t BlockNotes::Block::*end) {
      std::int64_t before = 0;
      std::size_t at = 0;
      for (const BlockNotes::Block& block : notes.blocks) {
        for (; at < block.*end; ++at) note(list[at].id, RecordPlace{list[at].paragraph + before, list[at].order});
        before += block.paragraphs;
      }
    };
    noteAll(notes.carried, &BlockNotes::Block::carriedEnd);
    noteAll(notes.held, &BlockNotes::Block::heldEnd);
  }

  const RecordPlace* find(std::int64_t id) const {
    if (byDistance_.empty()) {
      const auto it = byHash_.find(id);
      return it == byHash_.end() ? nullptr : &it->second;
    }
    if (id < lowest_ || static_cast<std::uint64_t>(id - lowest_) >= byDistance_.size()) return nullptr;
    const RecordPlace& place = byDistance_[static_cast<std::size_t>(id - lowest_)];
    return place.paragraph < 0 ? nullptr : &place;
  }

 private:
  void note(std::int64_t id, RecordPlace place) {
    if (byDistance_.empty()) {
      byHash_.try_emplace(id, place);
    } else {
      RecordPlace& slot = byDistance_[static_cast<std::size_t>(id - lowest_)];
      if (slot.paragraph < 0) slot = place;
    }
  }

  std::int64_t lowest_ = 0;
  std::vector<RecordPlace> byDistance_;
  std::unordered_map<std::int64_t, RecordPlace> byHash_;
};

// Sorted as std::stable_sort sorts them, by merging the runs that stand in
// order already pairwise: the records of one edit stand in order, so a
// listing holds a few runs however many changes it lists. Merging through
// one buffer, each round into the other: std::inplace_merge takes a buffer
// of its own at each merge and moves every entry out and back (a tenth to
// a third slower on 33,000 entries in 2 to 1,000 runs), and std::stable_sort
// does not see the runs (ten times slower on one run).
template <typename Entry, typename Before>
void sortByRuns(std::vector<Entry>& entries, const Before& before) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (before(entries[i], entries[i - 1])) cuts.push_back(i);
  }
  cuts.push_back(entries.size());
  if (cuts.size() <= 2) return;
  std::vector<Entry> buffer(entries.size());
  std::vector<Entry>* from = &entries;
  std::vector<Entry>* into = &buffer;
  while (cuts.size() > 2) {
    const std::size_t runs = cuts.size() - 1;
    std::vector<std::size_t> merged{0};
    for (std::size_t k = 0; k < runs; k += 2) {
      const std::size_t first = cuts[k];
      const std::size_t middle = cuts[k + 1];
      const std::size_t last = k + 1 < runs ? cuts[k + 2] : middle;
      const auto at = [](std::vector<Entry>& list, std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
      // Of equal entries, those of the first run come first: stable.
      std::merge(at(*from, first), at(*from, middle), at(*from, middle), at(*from, last), at(*into, first), before);
      merged.push_back(last);
    }
    cuts = std::move(merged);
    std::swap(from, into);
  }
  if (from != &entries) entries.swap(*from);
}

}  // namespace

ChangeListing::ChangeListing(const WordDocument& document, const MarkedStories* stories)
    : ChangeListing(document, stories, nullptr) {}

ChangeListing::ChangeListing(const WordDocument& document, const MarkedStories* stories,
                             std::shared_ptr<const BlockNotes> body)
    : body_(std::move(body)) {
  parts_.emplace_back(kDocumentPart);
  const RevisionList& records = document.revisions.revisions.get();
  entries_.reserve(records.size());
  // The body's records are placed from the notes of its blocks, made once
  // (when `of` has not made them already).
  std::optional<RecordPlaces> bodyPlaces;
  const auto placesOfBody = [&]() -> const RecordPlaces& {
    if (!bodyPlaces) {
      if (body_) bodyPlaces.emplace(*body_);
      else bodyPlaces.emplace(*BlockNotes::of(document.body.children.get(), false, nullptr));
    }
    return *bodyPlaces;
  };
  // A header's or footer's key is looked up once for a run of its records,
  // and its records placed by one walk of its blocks, as the body's are.
  const RevisionSource* lastStory = nullptr;
  std::optional<std::uint32_t> lastStorySlot;
  std::map<std::pair<RevisionSource::Kind, std::string>, RecordPlaces> storyPlaces;
  const auto placesOfStory = [&](const RevisionSource& source) -> const RecordPlaces* {
    const auto key = std::pair(source.kind, source.partId);
    if (const auto at = storyPlaces.find(key); at != storyPlaces.end()) return &at->second;
    const std::vector<BodyChild>* blocks = nullptr;
    const auto find = [&](const auto& stories) {
      for (const auto& story : stories.get()) {
        if (story.id == source.partId) blocks = &story.bodyChildren;
      }
    };
    if (source.kind == RevisionSource::Kind::header) find(document.headers);
    else find(document.footers);
    if (!blocks) return nullptr;
    return &storyPlaces.try_emplace(key, *BlockNotes::of(*blocks, false, nullptr)).first->second;
  };
  // A note's records are placed by one walk of its blocks; the notes of a
  // part one after another, each one's places after those of the notes
  // before it, so that records of equal paragraphs stand in the part's order.
  struct NotePlaces {
    RecordPlaces places;
    std::uint32_t offset = 0;
  };
  std::map<std::pair<RevisionSource::Kind, std::int64_t>, NotePlaces> notePlaces;
  std::set<RevisionSource::Kind> notesPlaced;
  const auto placesOfNote = [&](RevisionSource::Kind kind, std::int64_t id) -> const NotePlaces* {
    if (notesPlaced.insert(kind).second) {
      std::uint32_t offset = 0;
      const auto place = [&](const auto& notes) {
        for (const Note& note : notes) {
          const std::shared_ptr<const BlockNotes> noted = BlockNotes::of(note.bodyChildren, false, nullptr);
          const auto count = static_cast<std::uint32_t>(noted->carried.size() + noted->held.size());
          notePlaces.try_emplace(std::pair(kind, note.id), NotePlaces{RecordPlaces(*noted), offset});
          offset += count;
        }
      };
      if (kind == RevisionSource::Kind::footnote) place(document.footnotes.notes);
      else place(document.endnotes.notes);
    }
    const auto at = notePlaces.find(std::pair(kind, id));
    return at == notePlaces.end() ? nullptr : &at->second;
  };
  // What `of` read of the records already, else each record as it comes.
  const std::vector<BlockNotes::Record>* read =
      body_ && body_->full && body_->records.size() == records.size() ? &body_->records : nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    BlockNotes::Record r;
    if (read) {
      r = (*read)[i];
    } else {
      // Each record is a node of its own: the ones a few places on are
      // asked for ahead, so that their cache misses overlap.
      if (i + kRecordsAhead < records.size()) {
        const Revision& ahead = records[i + kRecordsAhead];
        __builtin_prefetch(&ahead.id);
        __builtin_prefetch(&ahead.source);
        __builtin_prefetch(&ahead.paragraphIndex);
      }
      const Revision& record = records[i];
      r = BlockNotes::Record{&record, record.id, record.paragraphIndex, record.source.kind};
    }
    using Kind = RevisionSource::Kind;
    Entry entry;
    entry.paragraph = r.paragraph;
    switch (r.kind) {
      case Kind::body:
        entry.part = 0;
        // One no paragraph carries stays where it was recorded.
        if (const RecordPlace* place = placesOfBody().find(r.id)) {
          entry.paragraph = place->paragraph;
          entry.order = place->order;
        }
        break;
      case Kind::footnote:
      case Kind::endnote:
        entry.part = partSlot(r.kind == Kind::footnote ? "word/footnotes.xml" : "word/endnotes.xml");
        if (const NotePlaces* note = placesOfNote(r.kind, r.record->source.noteId)) {
          if (const RecordPlace* place = note->places.find(r.id)) {
            entry.paragraph = place->paragraph;
            entry.order = note->offset + place->order;
          }
        }
        break;
      case Kind::header:
      case Kind::footer: {
        const RevisionSource& source = r.record->source;
        if (!lastStory || lastStory->kind != source.kind || lastStory->partId != source.partId) {
          const std::string key = recordPart(document, source);
          lastStorySlot = key.empty() ? std::nullopt : std::optional(partSlot(key));
          lastStory = &source;
        }
        // A record whose part is gone is no change the document holds.
        if (!lastStorySlot) continue;
        entry.part = *lastStorySlot;
        if (const RecordPlaces* places = placesOfStory(source)) {
          if (const RecordPlace* place = places->find(r.id)) {
            entry.paragraph = place->paragraph;
            entry.order = place->order;
          }
        }
        break;
      }
    }
    entry.record = r.record;
    entry.id = r.id;
    entry.tier = 1;
    entries_.push_back(entry);
  }
  // What settling all would settle beside the records.
  forEachUnrecordedChange(document, stories, [&](const MetChange& change) { met_.push_back(change); });
  for (std::size_t i = 0; i < met_.size(); ++i) {
    Entry entry;
    entry.met = static_cast<std::uint32_t>(i);
    entry.part = partSlot(met_[i].part);
    entry.paragraph = std::max<std::int64_t>(met_[i].paragraph, 0);
    entry.tier = met_[i].what == "table grid" ? 0 : 2;
    entries_.push_back(entry);
  }
  // Ids: each change's own, unless taken by one before it or missing.
  if (!met_.empty()) {
    std::unordered_set<std::int64_t> used;
    used.reserve(entries_.size());
    std::int64_t top = 0;
    for (const Entry& entry : entries_) {
      if (entry.record) {
        used.insert(entry.id);
        top = std::max(top, entry.id);
      } else if (const std::optional<std::string>& id = met_[entry.met].id) {
        std::int64_t value = 0;
        if (std::from_chars(id->data(), id->data() + id->size(), value).ec == std::errc()) top = std::max(top, value);
      }
    }
    for (Entry& entry : entries_) {
      if (entry.record) continue;
      std::int64_t value = 0;
      const std::string text = met_[entry.met].id.value_or("");
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && !used.contains(value)) {
        entry.id = value;
      } else {
        entry.id = ++top;
        entry.renumbered = true;
      }
      used.insert(entry.id);
    }
  }
  // The parts in the listing's order: the body first, the others by key.
  std::vector<std::uint32_t> byKey(parts_.size());
  std::iota(byKey.begin(), byKey.end(), 0U);
  std::sort(byKey.begin() + 1, byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return parts_[a] < parts_[b]; });
  std::vector<std::uint32_t> rank(parts_.size());
  for (std::uint32_t k = 0; k < byKey.size(); ++k) rank[byKey[k]] = k;
  for (Entry& entry : entries_) entry.rank = rank[entry.part];
  // In one place as settling all goes: a table's grid change first (a
  // record's edit of the table would drop it), then the records, then the
  // rest in the walk's order. Most often the records stand in that order
  // already.
  const auto before = [](const Entry& a, const Entry& b) {
    return std::tie(a.rank, a.paragraph, a.tier, a.order) < std::tie(b.rank, b.paragraph, b.tier, b.order);
  };
  sortByRuns(entries_, before);
}

ChangeListing ChangeListing::of(const WordDocument& document, const ChangeListing* earlier) {
  const BlockNotes* before = earlier ? earlier->body_.get() : nullptr;
  std::shared_ptr<BlockNotes> body = BlockNotes::of(document.body.children.get(), true, before);
  body->noteRecords(document.revisions.revisions.get(), before);
  // The stories are looked at first (the body by its notes): the walk then
  // passes over those that hold no change, most often all of them.
  auto stories = std::make_shared<const MarkedStories>(
      MarkedStories::of(document, body->markedBlocks > 0, earlier ? earlier->stories_.get() : nullptr));
  ChangeListing listing(document, stories.get(), std::move(body));
  listing.stories_ = std::move(stories);
  return listing;
}

std::vector<std::optional<std::int64_t>> ChangeListing::commentParagraphs(const std::vector<Comment>& comments) const {
  std::vector<std::optional<std::int64_t>> out(comments.size());
  if (!body_ || body_->markers.empty()) return out;
  // The last paragraph naming a comment wins.
  std::unordered_map<std::int64_t, std::int64_t> places;
  std::int64_t before = 0;
  std::size_t at = 0;
  for (const BlockNotes::Block& block : body_->blocks) {
    for (; at < block.markersEnd; ++at) places[body_->markers[at].first] = body_->markers[at].second + before;
    before += block.commentParagraphs;
  }
  // The first comment of an id takes its place.
  std::unordered_set<std::int64_t> placed;
  for (std::size_t i = 0; i < comments.size(); ++i) {
    if (!placed.insert(comments[i].id).second) continue;
    if (const auto it = places.find(comments[i].id); it != places.end()) out[i] = it->second;
  }
  return out;
}

ListedChangeView ChangeListing::operator[](std::size_t i) const {
  // Listings are read in order, and each record is a node of its own: the
  // one a few places on is asked for now, so that the cache misses overlap.
  if (i + kRecordsAhead < entries_.size()) {
    if (const Revision* ahead = entries_[i + kRecordsAhead].record) {
      __builtin_prefetch(&ahead->type);
      __builtin_prefetch(&ahead->author);
      __builtin_prefetch(&ahead->paragraphIndex);
      __builtin_prefetch(&ahead->originalText);
      __builtin_prefetch(&ahead->newText);
    }
  }
  const Entry& entry = entries_[i];
  ListedChangeView view;
  view.id = entry.id;
  view.part = parts_[entry.part];
  view.renumbered = entry.renumbered;
  if (const Revision* r = entry.record) {
    view.type = rawValue(r->type);
    view.author = r->author;
    view.paragraphIndex = entry.paragraph;
    view.originalText = r->originalText ? &*r->originalText : nullptr;
    view.newText = r->newText ? &*r->newText : nullptr;
    return view;
  }
  const MetChange& change = met_[entry.met];
  view.type = change.name;
  view.author = change.author;
  view.paragraphIndex = entry.paragraph;
  view.what = change.what;
  view.fileId = change.id ? &*change.id : nullptr;
  view.unknown = change.unknown;
  return view;
}

const MetChange* ChangeListing::met(std::size_t i) const noexcept {
  const Entry& entry = entries_[i];
  return entry.record ? nullptr : &met_[entry.met];
}

}  // namespace tessaro
