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

// Where a record of the body stands now: the paragraph whose runs (or
// properties) carry its change, numbered as a reading of the saved file
// numbers it, and the change's place among that paragraph's in text order.
struct RecordPlace {
  std::int64_t paragraph = -1;  // -1: carried nowhere
  std::uint32_t order = 0;
};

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

// The places of the changes the body's paragraphs carry, by id (the first
// paragraph carrying one keeps it): edits since the read or the change move
// paragraphs. Only paragraphs holding records are looked into, since a run's
// change is recorded by its paragraph, and a record its paragraph holds is
// placed there even when no run carries it any more. Ids from `lowest` to `highest` (those
// of the records asked about) are held in a table by their distance from
// the lowest when they lie close together, as they mostly do, else by hash.
class RecordPlaces {
 public:
  RecordPlaces(const std::vector<BodyChild>& blocks, std::int64_t lowest, std::int64_t highest, std::size_t records)
      : lowest_(lowest) {
    const auto span = static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(lowest);
    if (span < 4 * static_cast<std::uint64_t>(records) + 1024) byDistance_.resize(span + 1);
    // The walk reads node after node (paragraph, its extras, each run and
    // its extras) and waits on memory for each: stretches of the story are
    // walked side by side, each numbering its paragraphs from 0, and their
    // places noted in story order once all are done, each stretch's
    // numbers moved on by the paragraphs of the stretches before it.
    const BlockStretches cut(blocks, 1024);
    std::vector<StretchPlaces> found(cut.count());
    cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
      found[k] = walk(std::span<const BodyChild>(blocks).subspan(from, to - from));
    });
    // Those the runs carry first, then those held only, as one walk in
    // order would note them.
    std::int64_t before = 0;
    for (const StretchPlaces& stretch : found) {
      for (const auto& [id, place] : stretch.carried) note(id, RecordPlace{place.paragraph + before, place.order});
      before += stretch.paragraphs;
    }
    before = 0;
    for (const StretchPlaces& stretch : found) {
      for (const auto& [id, place] : stretch.held) note(id, RecordPlace{place.paragraph + before, place.order});
      before += stretch.paragraphs;
    }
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
  // One stretch's places, its paragraphs numbered from 0.
  struct StretchPlaces {
    std::vector<std::pair<std::int64_t, RecordPlace>> carried;  // in text order, as the runs carry them
    std::vector<std::pair<std::int64_t, RecordPlace>> held;  // every record its paragraphs hold
    std::int64_t paragraphs = 0;
  };

  static StretchPlaces walk(std::span<const BodyChild> blocks) {
    StretchPlaces found;
    std::int64_t& number = found.paragraphs;
    reader::forEachNumberedParagraph(blocks, [&](const Paragraph& paragraph) {
      const RevisionRecords& held = paragraph.extras->revisions;
      if (!held.empty()) {
        std::uint32_t order = 0;
        const auto place = [&](const std::optional<std::int64_t>& id) {
          if (id) found.carried.push_back({*id, RecordPlace{number, order++}});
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
            if (const std::optional<std::int64_t> id = keptWrapperId(*kept, held)) place(id);
          }
        }
        // What its runs do not carry is placed here only when no run
        // anywhere carries it.
        for (const Revision& record : held) found.held.push_back({record.id, RecordPlace{number, order++}});
      }
      ++number;
    });
    return found;
  }

  void note(std::int64_t id, RecordPlace place) {
    if (byDistance_.empty()) {
      byHash_.try_emplace(id, place);
    } else if (id >= lowest_ && static_cast<std::uint64_t>(id - lowest_) < byDistance_.size()) {
      RecordPlace& slot = byDistance_[static_cast<std::size_t>(id - lowest_)];
      if (slot.paragraph < 0) slot = place;
    }
  }

  std::int64_t lowest_;
  std::vector<RecordPlace> byDistance_;
  std::unordered_map<std::int64_t, RecordPlace> byHash_;
};

}  // namespace

ChangeListing::ChangeListing(const WordDocument& document, const MarkedStories* stories) {
  parts_.emplace_back(kDocumentPart);
  const RevisionList& records = document.revisions.revisions.get();
  entries_.reserve(records.size());
  // The places of a story's records (those of `source`), by a walk of its blocks.
  const auto placesIn = [&](const std::vector<BodyChild>& blocks, const RevisionSource& source) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    std::size_t count = 0;
    for (const Revision& r : records) {
      if (!(r.source == source)) continue;
      lowest = std::min(lowest, r.id);
      highest = std::max(highest, r.id);
      ++count;
    }
    return RecordPlaces(blocks, lowest, highest, count);
  };
  // The body's records are placed by one walk of the body, once.
  std::optional<RecordPlaces> bodyPlaces;
  const auto placesOfBody = [&]() -> const RecordPlaces& {
    if (!bodyPlaces) bodyPlaces.emplace(placesIn(document.body.children.get(), RevisionSource::body()));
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
    return &storyPlaces.try_emplace(key, placesIn(*blocks, source)).first->second;
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Each record is a node of its own: the ones a few places on are asked
    // for ahead, so that their cache misses overlap.
    if (i + kRecordsAhead < records.size()) {
      const Revision& ahead = records[i + kRecordsAhead];
      __builtin_prefetch(&ahead.id);
      __builtin_prefetch(&ahead.source);
      __builtin_prefetch(&ahead.paragraphIndex);
    }
    const Revision& r = records[i];
    using Kind = RevisionSource::Kind;
    Entry entry;
    entry.paragraph = r.paragraphIndex;
    switch (r.source.kind) {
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
        entry.part = partSlot(r.source.kind == Kind::footnote ? "word/footnotes.xml" : "word/endnotes.xml");
        break;
      case Kind::header:
      case Kind::footer:
        if (!lastStory || lastStory->kind != r.source.kind || lastStory->partId != r.source.partId) {
          const std::string key = recordPart(document, r.source);
          lastStorySlot = key.empty() ? std::nullopt : std::optional(partSlot(key));
          lastStory = &r.source;
        }
        // A record whose part is gone is no change the document holds.
        if (!lastStorySlot) continue;
        entry.part = *lastStorySlot;
        if (const RecordPlaces* places = placesOfStory(r.source)) {
          if (const RecordPlace* place = places->find(r.id)) {
            entry.paragraph = place->paragraph;
            entry.order = place->order;
          }
        }
        break;
    }
    entry.record = &r;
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
  if (!std::is_sorted(entries_.begin(), entries_.end(), before)) {
    std::stable_sort(entries_.begin(), entries_.end(), before);
  }
}

ChangeListing ChangeListing::of(const WordDocument& document) {
  // The stories are looked at side by side first: the walk then passes over
  // those that hold no change, most often all of them.
  const MarkedStories stories = MarkedStories::of(document);
  return ChangeListing(document, &stories);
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
