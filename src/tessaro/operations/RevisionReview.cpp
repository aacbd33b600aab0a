#include "tessaro/operations/RevisionReview.h"

#include "tessaro/operations/BuiltMarkupReading.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessaro/errors/RevisionError.h"
#include "tessaro/models/Table.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/BlockEditWalk.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/BlockParagraphScan.h"
#include "tessaro/operations/ChangePick.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/KeptRevisionMarkup.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/operations/StructuralRevisions.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

namespace {

bool isContentKind(RevisionType type) {
  return type == RevisionType::insertion || type == RevisionType::deletion || type == RevisionType::moveFrom ||
         type == RevisionType::moveTo;
}
// Each record is a node of its own, far from the next: a pass over
// thousands asks for the fields it reads a few records ahead, so that their
// cache misses overlap instead of coming one after another.
// The caller checks that the record is there: GCC drops the asks of a
// helper that checks it itself.
constexpr std::size_t kRecordsAhead = 8;
void readRecordAhead(const Revision& record) {
  __builtin_prefetch(&record.id);
  __builtin_prefetch(&record.source);
  __builtin_prefetch(&record.paragraphIndex);
}

bool isRunFormatKind(RevisionType type) {
  return type == RevisionType::formatChange || type == RevisionType::formatting;
}

// Whether accepting (rejecting) removes the content the revision marks.
bool dropsContent(RevisionType type, bool accept) {
  const bool added = type == RevisionType::insertion || type == RevisionType::moveTo;
  const bool removed = type == RevisionType::deletion || type == RevisionType::moveFrom;
  return accept ? removed : added;
}

bool marks(const Run& run, std::int64_t id) {
  const auto ids = revisionIdsOf(run);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The paragraph's own runs and those inside its hyperlinks.
template <typename Visit>
bool anyRun(const Paragraph& paragraph, Visit visit) {
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun(); run && visit(*run)) return true;
    if (const Hyperlink* link = child.as<Hyperlink>()) {
      if (std::any_of(link->runs.begin(), link->runs.end(), visit)) return true;
    }
  }
  return false;
}

bool holdsMark(const Paragraph& paragraph, std::int64_t id) {
  return paragraph.extras->paragraphFormatChangeRevisionId == id ||
         anyRun(paragraph, [&](const Run& run) { return marks(run, id); });
}

// The ids of the changes nested in one another in the paragraph's runs: a
// deletion of added text and the addition, and a format change of runs a
// change of content holds (settling that change may take them away).
void addNestedMarkIds(const Paragraph& paragraph, std::set<std::int64_t>& ids) {
  anyRun(paragraph, [&](const Run& run) {
    if (const std::optional<std::int64_t>& addition = run.extras->additionRevisionId) {
      ids.insert(*addition);
      if (run.revisionId) ids.insert(*run.revisionId);
    }
    if (const std::optional<std::int64_t>& format = run.extras->formatChangeRevisionId; format && run.revisionId) {
      ids.insert(*format);
    }
    return false;
  });
}

// A deleted run whose deletion is rejected: its w:delText pieces become
// text again and its w:delInstrText field codes w:instrText, in place.
void undelete(Run& run) {
  if (!run.rawElements || std::none_of(run.rawElements->begin(), run.rawElements->end(), [](const RawElement& e) {
        return e.name == "delText" || e.name == "delInstrText";
      })) {
    return;
  }
  std::vector<RunContentPiece> pieces;
  if (run.extras->contentOrder) {
    pieces = *run.extras->contentOrder;
  } else {
    if (run.drawing) pieces.push_back({RunContentPiece::Kind::drawing, {}});
    else if (!run.text.empty()) pieces.push_back({RunContentPiece::Kind::text, run.text.str()});
    for (std::size_t i = 0; i < run.rawElements->size(); ++i) pieces.push_back({RunContentPiece::Kind::element, {}});
  }
  std::vector<RawElement> kept;
  std::string text;
  std::size_t next = 0;
  for (RunContentPiece& piece : pieces) {
    if (piece.kind == RunContentPiece::Kind::text) text += piece.text;
    if (piece.kind != RunContentPiece::Kind::element || next >= run.rawElements->size()) continue;
    RawElement element = (*run.rawElements)[next++];
    if (element.name == "delText") {
      pugi::xml_document doc;
      // A space standing alone in deleted text is text, not layout.
      doc.load_buffer(element.xml.data(), element.xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                      pugi::encoding_utf8);
      piece = {RunContentPiece::Kind::text, reader::elementText(doc.first_child())};
      text += piece.text;
      continue;
    }
    if (element.name == "delInstrText") {
      for (const std::string_view tag : {"<w:delInstrText", "</w:delInstrText"}) {
        if (const auto at = element.xml.find(tag); at != std::string::npos) {
          element.xml.replace(at, tag.size(), tag[1] == '/' ? "</w:instrText" : "<w:instrText");
        }
      }
      element.name = "instrText";
    }
    kept.push_back(std::move(element));
  }
  for (std::size_t i = next; i < run.rawElements->size(); ++i) kept.push_back((*run.rawElements)[i]);
  run.text = std::move(text);
  if (kept.empty()) run.rawElements.reset();
  else run.rawElements = std::move(kept);
  run.extras.edit().contentOrder = std::move(pieces);
}

// A math run is written from its raw XML as read, which holds the run's own
// formatting change (its first w:rPrChange, in the run's w:rPr) too.
void settleRawFormatChange(Run& run, bool accept) {
  if (!run.rawXML || !(run.rawXML->starts_with("<w:r>") || run.rawXML->starts_with("<w:r ")) ||
      run.rawXML->find("<w:rPrChange") == std::string::npos) {
    return;
  }
  bool met = false;
  ChangePick own([&](const MetChange& change) { return change.name == "rPrChange" && !std::exchange(met, true); });
  if (auto settled = settledKeptElement(*run.rawXML, accept, &own); settled && !settled->empty()) {
    run.rawXML = std::move(*settled);
  }
}

// Resolves one run: false when it is to be removed. A run deleting added
// text goes with either change that drops content; rejecting its deletion
// leaves it added, accepting its addition leaves it deleted.
bool resolveRun(Run& run, const Revision& revision, bool drop, bool restore) {
  const bool ownMark = run.revisionId == revision.id;
  const bool additionMark = run.extras->additionRevisionId == revision.id;
  if (drop && (ownMark || additionMark)) return false;
  if (!drop && ownMark && revision.type == RevisionType::deletion) undelete(run);
  if (additionMark) {
    run.extras.edit().additionRevisionId.reset();
  } else if (ownMark && run.extras->additionRevisionId) {
    run.revisionId = run.extras->additionRevisionId;
    run.extras.edit().additionRevisionId.reset();
  }
  if (isRunFormatKind(revision.type) && run.extras->formatChangeRevisionId == revision.id) {
    settleRawFormatChange(run, !restore);
  }
  if (restore && isRunFormatKind(revision.type) && run.extras->formatChangeRevisionId == revision.id &&
      revision.previousFormat) {
    run.properties = *revision.previousFormat;
  }
  if (run.revisionId == revision.id) run.revisionId.reset();
  if (run.extras->formatChangeRevisionId == revision.id) run.extras.edit().formatChangeRevisionId.reset();
  return true;
}

// The properties a rejected paragraph change restores: those it recorded,
// with the mark's formatting and the section end of the current ones, which
// a change record never holds.
ParagraphProperties withUnrecordedParts(ParagraphProperties previous, const ParagraphProperties& current) {
  previous.sectionBreak = current.sectionBreak;
  const ParagraphPropertiesExtras& now = *current.extras;
  const ParagraphPropertiesExtras& before = *previous.extras;
  if (before.markRunProperties != now.markRunProperties || before.sectionAttributes != now.sectionAttributes ||
      before.sectionChildren != now.sectionChildren) {
    ParagraphPropertiesExtras& extras = previous.extras.edit();
    extras.markRunProperties = now.markRunProperties;
    extras.sectionAttributes = now.sectionAttributes;
    extras.sectionChildren = now.sectionChildren;
  }
  return previous;
}

// What one record's settle does in the paragraph it settles in.
struct ParagraphSettle {
  const Revision* revision = nullptr;
  // The record's id, beside it: a long paragraph's settles are looked up by
  // id, and the records lie far apart.
  std::int64_t id = 0;
  bool drop = false;     // the content it marks goes
  bool restore = false;  // the properties it recorded come back
};

// The first settle of each id among a paragraph's settles. Most paragraphs
// settle a few records, looked through in turn; a long one settles
// thousands, whose ids a tracked edit numbered one after another: those
// are looked up by their distance from the smallest, in a table, and ids
// spread too far apart in a sorted list.
class FirstSettles {
 public:
  explicit FirstSettles(std::span<const ParagraphSettle> settles) : settles_(settles) {
    if (settles.size() <= kFew) return;
    std::int64_t low = settles.front().id;
    std::int64_t high = low;
    for (const ParagraphSettle& settle : settles) {
      low = std::min(low, settle.id);
      high = std::max(high, settle.id);
    }
    // As unsigned: ids far apart must not overflow the span.
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    if (span < kSpread * settles.size()) {
      low_ = low;
      // 0: none; else the settle's place plus one. The first of an id is kept.
      table_.assign(static_cast<std::size_t>(span) + 1, 0);
      for (std::size_t i = settles.size(); i-- > 0;) {
        table_[static_cast<std::size_t>(settles[i].id - low)] = static_cast<std::uint32_t>(i + 1);
      }
      return;
    }
    sorted_.reserve(settles.size());
    for (std::size_t i = 0; i < settles.size(); ++i) sorted_.emplace_back(settles[i].id, i);
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  sorted_.end());
  }

  const ParagraphSettle* of(const std::optional<std::int64_t>& id) const {
    if (!id) return nullptr;
    if (settles_.size() <= kFew) {
      for (const ParagraphSettle& settle : settles_) {
        if (settle.id == *id) return &settle;
      }
      return nullptr;
    }
    if (!table_.empty()) {
      if (*id < low_) return nullptr;
      const auto at = static_cast<std::uint64_t>(*id) - static_cast<std::uint64_t>(low_);
      if (at >= table_.size()) return nullptr;
      const std::uint32_t place = table_[static_cast<std::size_t>(at)];
      return place == 0 ? nullptr : &settles_[place - 1];
    }
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), *id,
                                     [](const auto& entry, std::int64_t value) { return entry.first < value; });
    return at != sorted_.end() && at->first == *id ? &settles_[at->second] : nullptr;
  }

 private:
  static constexpr std::size_t kFew = 8;
  // A table at most this many entries for each settle.
  static constexpr std::uint64_t kSpread = 4;
  std::span<const ParagraphSettle> settles_;
  std::int64_t low_ = 0;
  std::vector<std::uint32_t> table_;
  std::vector<std::pair<std::int64_t, std::size_t>> sorted_;
};

// Settles the records of `settles` in a paragraph in one walk, as settling
// each in turn, in that order, would: a mark goes with the first record of
// its id (those after it find none), and a run whose content goes takes its
// other mark with it. Each child settles on its own, so a long paragraph's
// children may be settled in stretches side by side and joined.
class ParagraphSettling {
 public:
  explicit ParagraphSettling(std::span<const ParagraphSettle> settles) : firsts_(settles) {}

  // The children that stay, settled, appended to `kept` (moved from `children`).
  void settleChildren(std::span<ParagraphChild> children, std::vector<ParagraphChild>& kept) const {
    for (ParagraphChild& child : children) {
      if (const Run* run = child.asRun(); run && marked(*run)) {
        if (goes(*run)) continue;
        // Settling changes marks and formatting, never a picture the run holds.
        SourceText picture = run->pictureSource();
        Run& settled = *child.editRun();
        if (!settleRun(settled)) continue;
        settled.keepPictureSource(std::move(picture));
      } else if (const Hyperlink* link = child.as<Hyperlink>();
                 link && std::any_of(link->runs.begin(), link->runs.end(), [&](const Run& r) { return marked(r); })) {
        auto& runs = child.edit<Hyperlink>()->runs;
        std::erase_if(runs, [&](Run& r) { return !settleRun(r); });
      }
      kept.push_back(std::move(child));
    }
  }

  // What the paragraph holds beside its children: its format change and
  // the records it carries.
  void settleOwn(Paragraph& paragraph) const {
    if (const ParagraphSettle* change = firstOf(paragraph.extras->paragraphFormatChangeRevisionId)) {
      ParagraphExtras& extras = paragraph.extras.edit();
      if (change->restore && change->revision->type == RevisionType::paragraphChange && extras.previousProperties) {
        paragraph.properties = withUnrecordedParts(*extras.previousProperties, paragraph.properties);
      }
      // Settled either way, the old properties are done with: an accepted
      // change leaves them out of the file, and what they named (a list) is
      // no longer in use.
      extras.previousProperties.reset();
      extras.paragraphFormatChangeRevisionId.reset();
    }
    if (!paragraph.extras->revisions.empty()) {
      paragraph.extras.edit().revisions.eraseIf([&](const Revision& r) { return firstOf(r.id) != nullptr; });
    }
  }

 private:
  const ParagraphSettle* firstOf(const std::optional<std::int64_t>& id) const { return firsts_.of(id); }
  // Whether settling the run takes it away: some settle of its content
  // mark, or of the addition it deletes from, drops what it marks. It goes
  // however its other marks settle first, so it is not copied to settle them.
  bool goes(const Run& run) const {
    const ParagraphSettle* own = firstOf(run.revisionId);
    const ParagraphSettle* addition = firstOf(run.extras->additionRevisionId);
    return (own && own->drop) || (addition && addition->drop);
  }
  bool marked(const Run& run) const {
    return firstOf(run.revisionId) != nullptr || firstOf(run.extras->formatChangeRevisionId) != nullptr ||
           firstOf(run.extras->additionRevisionId) != nullptr;
  }
  // The run's marks settled in the order of their records; false when the run goes.
  bool settleRun(Run& run) const {
    const ParagraphSettle* addition = firstOf(run.extras->additionRevisionId);
    std::array<const ParagraphSettle*, 3> order{firstOf(run.revisionId), firstOf(run.extras->formatChangeRevisionId),
                                                addition};
    if (order[1] == order[0]) order[1] = nullptr;
    const auto before = [](const ParagraphSettle* a, const ParagraphSettle* b) {
      return b == nullptr ? a != nullptr : a != nullptr && a < b;
    };
    if (addition) {
      std::sort(order.begin(), order.end(), before);
    } else if (before(order[1], order[0])) {
      std::swap(order[0], order[1]);
    }
    for (const ParagraphSettle* settle : order) {
      if (settle && !resolveRun(run, *settle->revision, settle->drop, settle->restore)) return false;
    }
    return true;
  }

  FirstSettles firsts_;
};

void resolveParagraph(Paragraph& paragraph, std::span<const ParagraphSettle> settles) {
  const ParagraphSettling settling(settles);
  std::vector<ParagraphChild> kept;
  kept.reserve(paragraph.children.size());
  settling.settleChildren(paragraph.children, kept);
  paragraph.children = std::move(kept);
  settling.settleOwn(paragraph);
}

void resolveParagraph(Paragraph& paragraph, const Revision& revision, bool drop, bool restore) {
  const ParagraphSettle settle{&revision, revision.id, drop, restore};
  resolveParagraph(paragraph, std::span<const ParagraphSettle>(&settle, 1));
}

// A part's block children for reading, and a way to edit them.
struct PartBlocks {
  const std::vector<BodyChild>* children = nullptr;
  std::string key;
  std::function<bool(std::int64_t, const std::function<void(Paragraph&)>&)> editFlat;
};

template <typename List>
std::optional<std::size_t> firstWithId(const List& list, const auto& id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return std::nullopt;
}

// A header's or footer's blocks, by the model's id.
template <typename Story>
std::optional<PartBlocks> storyBlocks(SharedVector<Story>& stories, const std::string& id) {
  const auto at = firstWithId(stories.get(), id);
  if (!at) return std::nullopt;
  return PartBlocks{&stories.get()[*at].bodyChildren, "word/" + stories.get()[*at].fileName(),
                    [&stories, i = *at](std::int64_t flat, const std::function<void(Paragraph&)>& mutate) {
                      return editFlatParagraph(stories[i].bodyChildren, flat, mutate);
                    }};
}

std::optional<PartBlocks> partBlocks(WordDocument& document, const RevisionSource& source) {
  using Kind = RevisionSource::Kind;
  switch (source.kind) {
    case Kind::body:
      return PartBlocks{&document.body.children.get(), kDocumentPart,
                        [&document](std::int64_t flat, const std::function<void(Paragraph&)>& mutate) {
                          return editFlatParagraph(document.body.children, flat, mutate);
                        }};
    case Kind::header:
      return storyBlocks(document.headers, source.partId);
    case Kind::footer:
      return storyBlocks(document.footers, source.partId);
    case Kind::footnote:
    case Kind::endnote: {
      const bool foot = source.kind == Kind::footnote;
      auto& notes = foot ? document.footnotes.notes : document.endnotes.notes;
      const std::string key = foot ? "word/footnotes.xml" : "word/endnotes.xml";
      const auto at = firstWithId(notes.get(), source.noteId);
      if (!at) return PartBlocks{nullptr, key, {}};
      return PartBlocks{&notes.get()[*at].bodyChildren, key,
                        [&notes, i = *at](std::int64_t flat, const std::function<void(Paragraph&)>& mutate) {
                          Note& note = notes[i];
                          const auto edited = editFlatParagraph(note.bodyChildren, flat, mutate);
                          note.text = note.bodyText();  // the listing's text follows what settled
                          return edited;
                        }};
    }
  }
  return std::nullopt;
}

// Flat numbers of the paragraphs of a block list that satisfy `test`, in
// flat order (the order of TrackChanges' numbering).
template <typename Test>
void collectFlat(const std::vector<BodyChild>& children, Test& test, std::int64_t& counter,
                 std::vector<std::int64_t>& out);

template <typename Test>
void collectFlatTable(const Table& table, Test& test, std::int64_t& counter, std::vector<std::int64_t>& out) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = *table.rows[r];
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const TableCell& cell = *row.cells[c];
      // The cell's own paragraphs, those of its content controls among
      // them, then its nested tables.
      for (const BodyChild& child : cell.children) {
        if (const Paragraph* p = child.asParagraph()) {
          if (test(*p)) out.push_back(counter);
          ++counter;
        } else if (const auto* control = child.asContentControl()) {
          collectFlat(control->children, test, counter, out);
        }
      }
      for (const BodyChild& child : cell.children) {
        if (const Table* nested = child.asTable()) collectFlatTable(*nested, test, counter, out);
      }
    }
  }
}

template <typename Test>
void collectFlat(const std::vector<BodyChild>& children, Test& test, std::int64_t& counter,
                 std::vector<std::int64_t>& out) {
  for (const BodyChild& child : children) {
    if (const Paragraph* p = child.asParagraph()) {
      if (test(*p)) out.push_back(counter);
      ++counter;
    } else if (const Table* table = child.asTable()) {
      collectFlatTable(*table, test, counter, out);
    } else if (const auto* control = child.asContentControl()) {
      collectFlat(control->children, test, counter, out);
    }
  }
}

template <typename Test>
std::vector<std::int64_t> flatWhere(const std::vector<BodyChild>& children, Test test) {
  std::int64_t counter = 0;
  std::vector<std::int64_t> out;
  collectFlat(children, test, counter, out);
  return out;
}

// The paragraph with flat number `left` (counted down as blocks are
// passed), in the numbering of collectFlat; blocks before it are passed by
// their count, and only the table that holds it is walked.
const Paragraph* flatParagraphAmong(const std::vector<BodyChild>& children, std::int64_t& left) {
  for (const BodyChild& child : children) {
    const std::int64_t count = flatParagraphCount(child);
    if (left >= count) {
      left -= count;
      continue;
    }
    if (const Paragraph* p = child.asParagraph()) return p;
    if (const Table* table = child.asTable()) {
      const Paragraph* found = nullptr;
      std::int64_t counter = 0;
      std::vector<std::int64_t> none;
      const auto find = [&](const Paragraph& paragraph) {
        if (counter == left) found = &paragraph;
        return false;
      };
      collectFlatTable(*table, find, counter, none);
      return found;
    }
    if (const auto* control = child.asContentControl()) return flatParagraphAmong(control->children, left);
    return nullptr;
  }
  return nullptr;
}

const Paragraph* flatParagraphAt(const std::vector<BodyChild>& children, std::int64_t number) {
  if (number < 0) return nullptr;
  return flatParagraphAmong(children, number);
}

// --- Revisions held as kept wrapper elements ---

std::string_view wrapperName(RevisionType type) {
  switch (type) {
    case RevisionType::deletion: return "del";
    case RevisionType::moveTo: return "moveTo";
    case RevisionType::moveFrom: return "moveFrom";
    default: return "ins";
  }
}

// Replaces the first kept wrapper of this name and id by its content (by its
// range markers when the content goes), or removes it. True when there was one.
bool transformParagraph(Paragraph& paragraph, std::int64_t id, std::string_view name, bool keepContent,
                        std::optional<bool> nestedAccept) {
  const std::string opening = "<w:" + std::string(name);
  const std::string idAttribute = "w:id=\"" + std::to_string(id) + "\"";
  const std::string closing = "</w:" + std::string(name) + ">";
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const RawElement* kept = paragraph.children[i].as<RawElement>();
    if (!kept || kept->name != name || !kept->xml.starts_with(opening)) continue;
    const auto tagEnd = startTagClose(kept->xml);
    if (tagEnd == std::string::npos) continue;
    // The name must end where the start tag's name ends ("<w:ins" is not "<w:insX").
    const char after = kept->xml[opening.size()];
    if (after != ' ' && after != '>' && after != '/' && after != '\t' && after != '\n' && after != '\r') continue;
    const std::string_view startTag(kept->xml.data(), tagEnd);
    const auto idAt = startTag.find(idAttribute);
    if (idAt == std::string_view::npos || (startTag[idAt - 1] != ' ' && startTag[idAt - 1] != '\t' &&
                                           startTag[idAt - 1] != '\n' && startTag[idAt - 1] != '\r')) {
      continue;
    }
    const auto closeAt = kept->xml.rfind(closing);
    std::string inner = resolvedKeptWrapper(kept->xml, tagEnd, closeAt, keepContent, nestedAccept);
    const auto at = paragraph.children.begin() + static_cast<std::ptrdiff_t>(i);
    if (inner.empty()) {
      paragraph.children.erase(at);
    } else if (std::optional<std::vector<ParagraphChild>> runs = readPlainRuns(inner)) {
      // What is left is text the paragraph shows, read as a reopening reads it.
      paragraph.children.erase(at);
      paragraph.children.insert(paragraph.children.begin() + static_cast<std::ptrdiff_t>(i),
                                std::make_move_iterator(runs->begin()), std::make_move_iterator(runs->end()));
    } else {
      *at = RawElement{"raw", std::move(inner)};
    }
    if (!paragraph.extras->revisions.empty()) {
      paragraph.extras.edit().revisions.eraseIf([&](const Revision& r) { return r.id == id; });
    }
    return true;
  }
  return false;
}

// The changed top-level children after applying the wrapper transform to the
// first paragraph of the list that holds the wrapper (only the path down to
// it is edited); empty when none does.
std::vector<std::pair<std::size_t, BodyChild>> transformInBlocks(const std::vector<BodyChild>& read, std::int64_t id,
                                                                 std::string_view name, bool keepContent,
                                                                 std::optional<bool> nestedAccept) {
  bool done = false;
  auto visit = [&](BodyChild& child, bool) {
    if (done) return false;
    const Paragraph& read = *child.asParagraph();
    if (std::none_of(read.children.begin(), read.children.end(), [&](const ParagraphChild& c) {
          const RawElement* kept = c.as<RawElement>();
          return kept && kept->name == name;
        })) {
      return false;
    }
    Paragraph copy = read;
    if (!transformParagraph(copy, id, name, keepContent, nestedAccept)) return false;
    *child.editParagraph() = std::move(copy);
    done = true;
    return true;
  };
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  walkBlockListForEdit(read, true, visit, changed);
  return changed;
}

template <typename List>
void store(List& list, std::vector<std::pair<std::size_t, BodyChild>>& changed) {
  for (auto& [at, replacement] : changed) list[at] = std::move(replacement);
}

// Tries the body, the headers, the footers, the footnotes and the endnotes
// in turn; the key of the part where the wrapper was resolved.
std::optional<std::string> resolveWrapper(WordDocument& document, const Revision& revision, bool accept,
                                          std::optional<bool> nested) {
  const std::string_view name = wrapperName(revision.type);
  const bool keep = !dropsContent(revision.type, accept);
  const std::int64_t id = revision.id;
  if (auto changed = transformInBlocks(document.body.children.get(), id, name, keep, nested); !changed.empty()) {
    store(document.body.children, changed);
    return kDocumentPart;
  }
  for (std::size_t i = 0; i < document.headers.size(); ++i) {
    if (auto changed = transformInBlocks(document.headers.get()[i].bodyChildren, id, name, keep, nested); !changed.empty()) {
      store(document.headers[i].bodyChildren, changed);
      return "word/" + document.headers.get()[i].fileName();
    }
  }
  for (std::size_t i = 0; i < document.footers.size(); ++i) {
    if (auto changed = transformInBlocks(document.footers.get()[i].bodyChildren, id, name, keep, nested); !changed.empty()) {
      store(document.footers[i].bodyChildren, changed);
      return "word/" + document.footers.get()[i].fileName();
    }
  }
  for (auto* notes : {&document.footnotes.notes, &document.endnotes.notes}) {
    for (std::size_t i = 0; i < notes->size(); ++i) {
      if (auto changed = transformInBlocks(notes->get()[i].bodyChildren, id, name, keep, nested); !changed.empty()) {
        Note& note = (*notes)[i];
        store(note.bodyChildren, changed);
        note.text = note.bodyText();
        return notes == &document.footnotes.notes ? "word/footnotes.xml" : "word/endnotes.xml";
      }
    }
  }
  return std::nullopt;
}

// --- The listing, and settling one listed change ---

void resolve(WordDocument& document, std::int64_t revisionId, bool accept);

// Where the listing puts a change: the body first, then the other parts by
// name; by paragraph within a part.
using ListingPlace = std::tuple<bool, std::string, std::int64_t>;
ListingPlace listingPlace(std::string part, std::int64_t paragraphIndex) {
  const bool otherPart = part != kDocumentPart;
  return {otherPart, std::move(part), paragraphIndex};
}

// A listed change and where to find it again: a record, or a change the
// walk meets (by part, name, file id and place among those alike).
struct Found {
  ListedChange listed;
  std::optional<MetChange> met;
};

std::vector<Found> findChanges(const WordDocument& document, const MarkedStories* stories = nullptr) {
  const ChangeListing listing(document, stories);
  std::vector<Found> found;
  found.reserve(listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const MetChange* met = listing.met(i);
    found.push_back({listing[i].copy(), met ? std::optional<MetChange>(*met) : std::nullopt});
  }
  return found;
}

// The ids of the marks each part's paragraphs hold (runs, links, paragraph
// changes, kept wrappers), by which a record is found.
using HeldMarks = std::set<std::pair<std::string, std::int64_t>>;
HeldMarks heldMarks(const WordDocument& document) {
  HeldMarks held;
  const auto collect = [&](const std::vector<BodyChild>& blocks, const std::string& key) {
    flatWhere(blocks, [&](const Paragraph& paragraph) {
      if (const auto& change = paragraph.extras->paragraphFormatChangeRevisionId) held.insert({key, *change});
      anyRun(paragraph, [&](const Run& run) {
        if (run.revisionId) held.insert({key, *run.revisionId});
        if (run.extras->formatChangeRevisionId) held.insert({key, *run.extras->formatChangeRevisionId});
        if (run.extras->additionRevisionId) held.insert({key, *run.extras->additionRevisionId});
        return false;
      });
      for (const ParagraphChild& child : paragraph.children) {
        const RawElement* kept = child.as<RawElement>();
        if (!kept || (kept->name != "ins" && kept->name != "del" && kept->name != "moveFrom" && kept->name != "moveTo")) {
          continue;
        }
        // The id is read from the start tag only.
        const std::string_view tag = std::string_view(kept->xml).substr(0, startTagClose(kept->xml));
        constexpr std::string_view kId = " w:id=\"";
        if (const auto at = tag.find(kId); at != std::string_view::npos) {
          std::int64_t value = 0;
          const char* from = tag.data() + at + kId.size();
          if (std::from_chars(from, tag.data() + tag.size(), value).ec == std::errc()) held.insert({key, value});
        }
      }
      return false;
    });
  };
  collect(document.body.children.get(), kDocumentPart);
  for (const Header& header : document.headers.get()) collect(header.bodyChildren, "word/" + header.fileName());
  for (const Footer& footer : document.footers.get()) collect(footer.bodyChildren, "word/" + footer.fileName());
  for (const auto& note : document.footnotes.notes.get()) collect(note.bodyChildren, "word/footnotes.xml");
  for (const auto& note : document.endnotes.notes.get()) collect(note.bodyChildren, "word/endnotes.xml");
  return held;
}

// Records whose marks went with a change settled by the walk (runs in a row
// or cell taken away, a paragraph joined) leave the list with them.
void dropRecordsGoneWith(WordDocument& document, const HeldMarks& heldBefore) {
  const HeldMarks heldAfter = heldMarks(document);
  auto& records = document.revisions.revisions;
  records.keepOnly([&](std::size_t i) {
    const Revision& r = records[i];
    const std::pair<std::string, std::int64_t> at{recordPart(document, r.source), r.id};
    return !heldBefore.contains(at) || heldAfter.contains(at);
  });
}

bool isMove(const ListedChange& change) { return change.type == "moveFrom" || change.type == "moveTo"; }

// The markers of where moves begin and end go once no move is left.
void dropMoveMarkersWhenNoMoveIsLeft(WordDocument& document) {
  const std::vector<Found> left = findChanges(document);
  if (std::any_of(left.begin(), left.end(), [](const Found& f) { return isMove(f.listed); })) return;
  ChangePick markers([](const MetChange& change) { return change.marker && change.name.starts_with("move"); });
  for (const std::string& part : resolveStructuralRevisions(document, true, &markers)) repairSettledFields(document, part);
}

// The record the listing would show first under this id, found without
// the walk that lists the changes held as marks: a record keeps its own id
// there, and no such change takes a record's id. Empty when no record whose
// part is there has it.
std::optional<std::size_t> firstListedRecord(const WordDocument& document, std::int64_t id) {
  const auto& records = document.revisions.revisions.get();
  std::optional<std::size_t> first;
  ListingPlace firstRank;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].id != id) continue;
    std::string part = recordPart(document, records[i].source);
    if (part.empty()) continue;
    ListingPlace rank = listingPlace(std::move(part), records[i].paragraphIndex);
    if (!first || rank < firstRank) {
      first = i;
      firstRank = std::move(rank);
    }
  }
  return first;
}

// Whether the record's paragraph holds a link or simple field whose whole
// content is a removal or move's arrival of the record's id (see
// changeHeldWhole): a deletion or a move that ran across it.
bool runsAcrossContainer(WordDocument& document, const Revision& record) {
  if (record.type != RevisionType::deletion && record.type != RevisionType::moveFrom &&
      record.type != RevisionType::moveTo) {
    return false;
  }
  const std::optional<PartBlocks> blocks = partBlocks(document, record.source);
  if (!blocks || !blocks->children) return false;
  const Paragraph* paragraph = flatParagraphAt(*blocks->children, record.paragraphIndex);
  return paragraph && std::any_of(paragraph->children.begin(), paragraph->children.end(), [&](const ParagraphChild& c) {
           return changeHeldWhole(c) == record.id;
         });
}

// The wrapper such a link or field holds is kept as read: the walk over kept
// markup settles it in the record's part, as the record settled the runs
// around it, so that the change settles whole.
void settleHeldRemoval(WordDocument& document, std::int64_t id, const std::string& part, bool accept) {
  const std::string written = std::to_string(id);
  WordDocument changed = document;
  ChangePick held([&](const MetChange& change) {
    return change.part == part && change.id == written &&
           (change.name == "del" || change.name == "moveFrom" || change.name == "moveTo");
  });
  const std::set<std::string> parts = resolveStructuralRevisions(changed, accept, &held);
  if (held.takenCount() == 0) return;
  for (const std::string& settled : parts) repairSettledFields(changed, settled);
  document = std::move(changed);
}

void settleOne(WordDocument& document, std::int64_t id, bool accept) {
  if (const std::optional<std::size_t> record = firstListedRecord(document, id)) {
    const std::string_view type = rawValue(document.revisions.revisions[*record].type);
    const bool move = type == "moveFrom" || type == "moveTo";
    const bool across = runsAcrossContainer(document, document.revisions.revisions[*record]);
    const std::string part = recordPart(document, document.revisions.revisions[*record].source);
    resolve(document, id, accept);
    if (across) settleHeldRemoval(document, id, part, accept);
    if (move) dropMoveMarkersWhenNoMoveIsLeft(document);
    return;
  }
  const std::vector<Found> found = findChanges(document);
  const auto at = std::find_if(found.begin(), found.end(), [&](const Found& f) { return f.listed.id == id; });
  if (at == found.end() || !at->met) {
    // A record not listed (its part is gone) still gets its say.
    resolve(document, id, accept);
  } else {
    const MetChange& target = *at->met;
    if (target.unknown) {
      const std::string reason = "w:" + target.name + " (revision " + std::to_string(id) +
                                 ") is not a change this server can settle; it is kept as read";
      throw accept ? RevisionError::cannotAccept(reason) : RevisionError::cannotReject(reason);
    }
    WordDocument changed = document;
    const std::string end = rangeEndOf(target.name);
    ChangePick one([&](const MetChange& change) {
      if (change.part != target.part || change.id != target.id) return false;
      return (change.name == target.name && change.ordinal == target.ordinal) || (!end.empty() && change.name == end);
    });
    const std::set<std::string> parts = resolveStructuralRevisions(changed, accept, &one);
    if (one.takenCount() == 0) throw RevisionError::notFound(id);
    for (const std::string& part : parts) repairSettledFields(changed, part);
    dropRecordsGoneWith(changed, heldMarks(document));
    document = std::move(changed);
  }
  if (at != found.end() && isMove(at->listed)) dropMoveMarkersWhenNoMoveIsLeft(document);
}

// --- Settling every record in one pass ---

// A paragraph settled in a copy, to be stored in its place: by flat
// number, and where it stands among the story's blocks.
struct SettledParagraph {
  struct Place {
    std::size_t block = 0;          // the story's block that holds it
    std::int64_t blockFirst = 0;    // the flat number of that block's first paragraph
    bool isBlock = false;           // it is that block itself
  };
  std::int64_t number = 0;
  Place place;
  // The block settled anew, held by the first settled paragraph it holds
  // (the paragraph itself when it is a block of its own).
  std::optional<BodyChild> block;
};

// Stores the settled copies into a block list by their flat numbers; only
// the paths down to them are edited.
template <typename List>
void storeTaken(List& children, std::map<std::int64_t, Paragraph>& taken) {
  FlatParagraphEdit store;
  store.wants = [&](std::int64_t number) { return taken.contains(number); };
  store.edit = [&](std::int64_t number, BodyChild& paragraph) {
    const auto at = taken.find(number);
    paragraph = BodyChild::paragraph(std::move(at->second));
    taken.erase(at);
  };
  store.firstOnly = false;
  store.done = [&] { return taken.empty(); };
  editFlatParagraphs(children, store);
}

// A list whose first few entries stand in place: most paragraphs settle a
// record or two, and thousands of small lists, one a paragraph, cost more
// to make and to free than what they hold.
template <typename T, std::size_t N>
class FewInPlace {
 public:
  void push_back(const T& value) {
    if (more_.empty() && size_ < N) {
      inPlace_[size_++] = value;
      return;
    }
    if (more_.empty()) more_.assign(inPlace_.begin(), inPlace_.begin() + static_cast<std::ptrdiff_t>(size_));
    more_.push_back(value);
    size_ = more_.size();
  }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::span<const T> view() const noexcept {
    return more_.empty() ? std::span<const T>(inPlace_.data(), size_) : std::span<const T>(more_);
  }

 private:
  std::array<T, N> inPlace_{};
  std::size_t size_ = 0;
  std::vector<T> more_;
};

// The ids settled in one paragraph, each with whether the first record of
// the id dropped the content it marks: a few in place, more in a sorted
// list, a paragraph with thousands of changes in a table, so that each
// record costs the same.
class SettledIds {
 public:
  // Whether the id's first record dropped its content; null when the id
  // has not settled here.
  const bool* find(std::int64_t id) const {
    if (many_) {
      const auto at = many_->find(id);
      return at == many_->end() ? nullptr : &at->second;
    }
    if (few_.empty()) {
      for (std::size_t i = 0; i < inPlaceCount_; ++i) {
        if (inPlace_[i].first == id) return &inPlace_[i].second;
      }
      return nullptr;
    }
    const auto at = lowerBound(id);
    return at != few_.end() && at->first == id ? &at->second : nullptr;
  }
  // The first settle of an id is the one kept.
  void add(std::int64_t id, bool dropped) {
    if (many_) {
      many_->try_emplace(id, dropped);
      return;
    }
    if (few_.empty()) {
      for (std::size_t i = 0; i < inPlaceCount_; ++i) {
        if (inPlace_[i].first == id) return;
      }
      if (inPlaceCount_ < kInPlace) {
        inPlace_[inPlaceCount_++] = {id, dropped};
        return;
      }
      few_.assign(inPlace_.begin(), inPlace_.end());
      std::sort(few_.begin(), few_.end());  // the ids differ
      inPlaceCount_ = 0;
    }
    const auto at = lowerBound(id);
    if (at != few_.end() && at->first == id) return;
    if (few_.size() < kFew) {
      few_.insert(at, {id, dropped});
      return;
    }
    many_ = std::make_unique<std::unordered_map<std::int64_t, bool>>(few_.begin(), few_.end());
    many_->try_emplace(id, dropped);
    few_ = {};
  }

 private:
  static constexpr std::size_t kInPlace = 4;
  static constexpr std::size_t kFew = 32;
  std::vector<std::pair<std::int64_t, bool>>::const_iterator lowerBound(std::int64_t id) const {
    return std::lower_bound(few_.begin(), few_.end(), id,
                            [](const auto& entry, std::int64_t value) { return entry.first < value; });
  }
  std::array<std::pair<std::int64_t, bool>, kInPlace> inPlace_{};
  std::size_t inPlaceCount_ = 0;
  std::vector<std::pair<std::int64_t, bool>> few_;
  std::unique_ptr<std::unordered_map<std::int64_t, bool>> many_;
};

// Where stretches of about equal weight begin, for `stretches` of them over
// items of these weights, and last the end. A cut is moved on past an item
// that goes `together` with the one before it.
template <typename Together>
std::vector<std::size_t> cutsByWeight(const std::vector<std::size_t>& weights, std::size_t stretches,
                                      Together together) {
  std::size_t left = 0;
  for (const std::size_t weight : weights) left += weight;
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < stretches; ++k) {
    // What is left shared among the stretches left: after a heavy item the
    // others share the rest.
    const std::size_t wanted = left / (stretches - k + 1);
    std::size_t end = cuts.back();
    std::size_t weighed = 0;
    while (end < weights.size() && (weighed < wanted || (end > cuts.back() && together(end)))) {
      weighed += weights[end++];
    }
    left -= weighed;
    cuts.push_back(end);
  }
  cuts.push_back(weights.size());
  return cuts;
}

// The paragraphs of one part as settling every record meets them. A
// record's settle is noted against its paragraph and every paragraph is
// settled once, in one walk, when the pass stores them (copied then, its
// source as read dropped, as an edit drops it); the copies are stored back
// in one walk. Settling only takes marks away, and a mark goes with the
// first record of its id that settles in its paragraph, or with its run
// when a record drops the run's content: so which marks a paragraph holds
// at any point follows from the marks it held as read and the records noted
// against it. A record's paragraph is found among those that held its mark
// as read, indexed by id when a record first needs it.
struct PartInPlay {
  // A mark a paragraph held as read: a format change mark of a run that
  // holds a content mark of another id goes with that run too (`run`), and
  // the marks of a run deleting added text go with either change dropping
  // it (`alsoWith`).
  struct HeldMark {
    std::int64_t id = 0;
    std::optional<std::int64_t> run;
    std::optional<std::int64_t> alsoWith{};
  };
  struct InPlay {
    // Its marks as read, by id: `count` of them from `from` on in pools[pool].
    std::uint32_t pool = 0;
    std::size_t from = 0;
    std::size_t count = 0;
    FewInPlace<ParagraphSettle, 4> settles;
    // The ids settled here, each with whether its first record dropped
    // the content it marks.
    SettledIds settled;
  };

  std::string key;
  const std::vector<BodyChild>* children = nullptr;  // none for a note that is gone
  std::vector<const Paragraph*> flat;                // by flat number
  std::vector<SettledParagraph::Place> places;       // by flat number
  std::vector<std::int32_t> slots;                   // by flat number: into inPlay, or -1
  std::vector<InPlay> inPlay;
  // The marks as read of the paragraphs in play, in a few long lists rather
  // than one list each: thousands of small lists, made on other threads,
  // cost more to free than to fill. The first holds those read on demand.
  std::vector<std::vector<HeldMark>> pools = std::vector<std::vector<HeldMark>>(1);
  std::optional<std::unordered_map<std::int64_t, std::vector<std::int64_t>>> heldBy;

  PartInPlay(std::string partKey, const std::vector<BodyChild>* blocks) : key(std::move(partKey)), children(blocks) {
    if (!children) return;
    flat.reserve(children->size());
    places.reserve(children->size());
    std::vector<std::int64_t> none;
    for (std::size_t i = 0; i < children->size(); ++i) {
      const BodyChild& block = (*children)[i];
      const SettledParagraph::Place place{i, static_cast<std::int64_t>(flat.size()), block.asParagraph() != nullptr};
      std::int64_t counter = 0;
      const auto note = [&](const Paragraph& paragraph) {
        flat.push_back(&paragraph);
        places.push_back(place);
        return false;
      };
      if (const Paragraph* paragraph = block.asParagraph()) {
        note(*paragraph);
      } else if (const Table* table = block.asTable()) {
        collectFlatTable(*table, note, counter, none);
      } else if (const auto* control = block.asContentControl()) {
        collectFlat(control->children, note, counter, none);
      }
    }
    slots.assign(flat.size(), -1);
  }

  std::int64_t size() const { return static_cast<std::int64_t>(flat.size()); }

  // Appends the paragraph's marks as read to `marks`, by id.
  static void appendMarksAsRead(const Paragraph& paragraph, std::vector<HeldMark>& marks) {
    const auto first = static_cast<std::ptrdiff_t>(marks.size());
    if (const auto& change = paragraph.extras->paragraphFormatChangeRevisionId) marks.push_back({*change, std::nullopt});
    anyRun(paragraph, [&](const Run& run) {
      const std::optional<std::int64_t>& addition = run.extras->additionRevisionId;
      if (run.revisionId) marks.push_back({*run.revisionId, addition});
      if (addition) marks.push_back({*addition, run.revisionId});
      if (const auto& format = run.extras->formatChangeRevisionId) {
        marks.push_back({*format, run.revisionId == format ? std::nullopt : run.revisionId,
                         addition == format ? std::nullopt : addition});
      }
      return false;
    });
    const auto byId = [](const HeldMark& a, const HeldMark& b) { return a.id < b.id; };
    // A paragraph holds a few marks: sorted in place (stable_sort asks for
    // a buffer each time).
    constexpr std::ptrdiff_t kInPlace = 32;
    const std::ptrdiff_t added = static_cast<std::ptrdiff_t>(marks.size()) - first;
    // Nothing to order (and no iterator past an empty list's start).
    if (added < 2) return;
    if (added > kInPlace) {
      // A long paragraph's changes mostly come in the order they were made.
      if (!std::is_sorted(marks.begin() + first, marks.end(), byId)) {
        std::stable_sort(marks.begin() + first, marks.end(), byId);
      }
      return;
    }
    for (auto at = marks.begin() + first + 1; at < marks.end(); ++at) {
      HeldMark mark = std::move(*at);
      auto to = at;
      for (; to > marks.begin() + first && byId(mark, *(to - 1)); --to) *to = std::move(*(to - 1));
      *to = std::move(mark);
    }
  }

  // Reads the paragraph's marks as read into the pool for `entry`.
  void readMarks(InPlay& entry, std::uint32_t pool, const Paragraph& paragraph) {
    std::vector<HeldMark>& marks = pools[pool];
    entry.pool = pool;
    entry.from = marks.size();
    appendMarksAsRead(paragraph, marks);
    entry.count = marks.size() - entry.from;
  }

  std::span<const HeldMark> marksOf(const InPlay& entry) const {
    return {pools[entry.pool].data() + entry.from, entry.count};
  }

  InPlay& at(std::int64_t number) {
    std::int32_t& slot = slots[static_cast<std::size_t>(number)];
    if (slot < 0) {
      slot = static_cast<std::int32_t>(inPlay.size());
      readMarks(inPlay.emplace_back(), 0, *flat[static_cast<std::size_t>(number)]);
    }
    return inPlay[static_cast<std::size_t>(slot)];
  }


  // The marks as read of the paragraphs with these numbers, made ahead of
  // the records that look at them: a long list in stretches side by side.
  void readMarksOf(const std::vector<std::int64_t>& numbers) {
    std::vector<std::size_t> fresh;
    // How many records named each: about how many marks it holds.
    std::vector<std::size_t> named;
    const std::size_t firstFresh = inPlay.size();
    for (const std::int64_t number : numbers) {
      if (number < 0 || number >= size()) continue;
      std::int32_t& slot = slots[static_cast<std::size_t>(number)];
      if (slot >= 0) {
        if (static_cast<std::size_t>(slot) >= firstFresh) ++named[static_cast<std::size_t>(slot) - firstFresh];
        continue;
      }
      slot = static_cast<std::int32_t>(firstFresh + fresh.size());
      fresh.push_back(static_cast<std::size_t>(number));
      named.push_back(1);
    }
    // Made in one go: grown one by one, the list is moved and faulted in
    // again and again.
    inPlay.resize(firstFresh + fresh.size());
    constexpr std::size_t kStretchParagraphs = 512;
    const std::size_t stretches =
        fresh.size() < 2 * kStretchParagraphs ? 1 : stretchCount(fresh.size(), kStretchParagraphs);
    // Cut so that each stretch reads about as many marks: a paragraph
    // holding thousands is read beside the rest, not after its neighbours.
    const std::vector<std::size_t> cuts = cutsByWeight(named, stretches, [](std::size_t) { return false; });
    // Each stretch reads into a pool of its own.
    const std::size_t firstPool = pools.size();
    pools.resize(firstPool + stretches);
    runSideBySide(stretches, [&](std::size_t k) {
      const auto pool = static_cast<std::uint32_t>(firstPool + k);
      for (std::size_t i = cuts[k]; i < cuts[k + 1]; ++i) {
        readMarks(inPlay[static_cast<std::size_t>(slots[fresh[i]])], pool, *flat[fresh[i]]);
      }
    });
  }

  // The marks of this id the paragraph held as read.
  std::pair<std::span<const HeldMark>::iterator, std::span<const HeldMark>::iterator> marksWithId(
      const InPlay& paragraph, std::int64_t id) const {
    const std::span<const HeldMark> marks = marksOf(paragraph);
    return std::equal_range(marks.begin(), marks.end(), HeldMark{id, std::nullopt},
                            [](const HeldMark& a, const HeldMark& b) { return a.id < b.id; });
  }

  // Whether the paragraph with this number holds a mark of this id now.
  bool holds(std::int64_t number, std::int64_t id) {
    if (number < 0 || number >= size()) return false;
    const InPlay& paragraph = at(number);
    if (paragraph.settled.find(id)) return false;
    const auto [from, to] = marksWithId(paragraph, id);
    return std::any_of(from, to, [&](const HeldMark& mark) {
      for (const std::optional<std::int64_t>& holder : {mark.run, mark.alsoWith}) {
        const bool* dropped = holder ? paragraph.settled.find(*holder) : nullptr;
        if (dropped && *dropped) return false;
      }
      return true;
    });
  }

  // Whether the paragraph held a mark of this id as read that went with
  // the run of another change settled here since (a deletion of inserted
  // text whose insertion was rejected): its record settles there, with
  // nothing left to do.
  bool wentWithItsRun(std::int64_t number, std::int64_t id) {
    if (number < 0 || number >= size()) return false;
    const InPlay& paragraph = at(number);
    if (paragraph.settled.find(id)) return false;
    const auto [from, to] = marksWithId(paragraph, id);
    return from != to && !holds(number, id);
  }

  // The first paragraph, in flat order, whose marks of this id as read all
  // went with runs settled since (firstHolding() asked first).
  std::optional<std::int64_t> firstWhereItWentWithItsRun(std::int64_t id) {
    if (!heldBy) return std::nullopt;
    if (const auto found = heldBy->find(id); found != heldBy->end()) {
      for (const std::int64_t number : found->second) {
        if (slots[static_cast<std::size_t>(number)] >= 0 && wentWithItsRun(number, id)) return number;
      }
    }
    return std::nullopt;
  }

  // The first paragraph, in flat order, that holds a mark of this id now.
  std::optional<std::int64_t> firstHolding(std::int64_t id) {
    if (!heldBy) {
      heldBy.emplace();
      for (std::int64_t number = 0; number < size(); ++number) {
        const std::int32_t slot = slots[static_cast<std::size_t>(number)];
        std::vector<HeldMark> read;
        if (slot < 0) appendMarksAsRead(*flat[static_cast<std::size_t>(number)], read);
        for (const HeldMark& mark :
             slot < 0 ? std::span<const HeldMark>(read) : marksOf(inPlay[static_cast<std::size_t>(slot)])) {
          auto& places = (*heldBy)[mark.id];
          if (places.empty() || places.back() != number) places.push_back(number);
        }
      }
    }
    if (const auto found = heldBy->find(id); found != heldBy->end()) {
      for (const std::int64_t number : found->second) {
        if (holds(number, id)) return number;
      }
    }
    return std::nullopt;
  }

  void settle(std::int64_t number, const ParagraphSettle& settle) {
    InPlay& paragraph = at(number);
    paragraph.settles.push_back(settle);
    paragraph.settled.add(settle.id, settle.drop);
  }

  // The settles noted against the paragraph with this number.
  std::span<const ParagraphSettle> settlesOf(std::int64_t number) const {
    return inPlay[static_cast<std::size_t>(slots[static_cast<std::size_t>(number)])].settles.view();
  }

  // The paragraph with this number, copied and settled as the records
  // noted against it say.
  Paragraph settledCopy(std::int64_t number) const {
    Paragraph copy = *flat[static_cast<std::size_t>(number)];
    copy.source = {};
    resolveParagraph(copy, settlesOf(number));
    return copy;
  }

  // Every paragraph a record settled in, settled, in flat order: a long
  // list in stretches side by side (each settles copies of its own, and
  // the document, which still holds every node the copies share, is only
  // read meanwhile).
  std::vector<SettledParagraph> taken() const {
    std::vector<SettledParagraph> settled;
    for (std::int64_t number = 0; number < size(); ++number) {
      const std::int32_t slot = slots[static_cast<std::size_t>(number)];
      if (slot >= 0 && !inPlay[static_cast<std::size_t>(slot)].settles.empty()) {
        settled.push_back({number, places[static_cast<std::size_t>(number)], {}});
      }
    }
    // Cut where a block ends, so that each block is made anew by one
    // stretch: a table holding settled paragraphs is rebuilt there too, and
    // the store only puts blocks in place. Each stretch takes about as
    // many settles as the others.
    constexpr std::size_t kStretchParagraphs = 256;
    const std::size_t stretches =
        settled.size() < 2 * kStretchParagraphs ? 1 : stretchCount(settled.size(), kStretchParagraphs);
    constexpr std::size_t kParagraphWeight = 8;
    std::vector<std::size_t> weights(settled.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < settled.size(); ++i) {
      // Besides its settles, settling a paragraph costs about what eight of them do.
      weights[i] = kParagraphWeight + settlesOf(settled[i].number).size();
      total += weights[i];
    }
    // A paragraph of its own that weighs more than a stretch's share (one
    // of thousands of changes) is settled in pieces of its children, side
    // by side with the rest, and joined by the stretch that ends its last
    // piece: alone it would keep the others waiting.
    constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
    constexpr std::size_t kPieceChildren = 512;
    struct Unit {
      std::size_t paragraph = 0;  // into `settled`
      std::size_t piece = kWhole;  // into `pieces`, or the whole paragraph
    };
    struct Piece {
      std::size_t split = 0;
      std::size_t from = 0;
      std::size_t to = 0;
      std::vector<ParagraphChild> kept;
    };
    struct Split {
      std::size_t paragraph = 0;
      std::optional<ParagraphSettling> settling;
      std::size_t firstPiece = 0;
      std::size_t pieces = 0;
      std::atomic<std::size_t> left{0};
    };
    std::vector<Unit> units;
    std::vector<std::size_t> unitWeights;
    std::vector<Piece> pieces;
    std::deque<Split> splits;
    units.reserve(settled.size());
    unitWeights.reserve(settled.size());
    const std::size_t share = total / stretches;
    for (std::size_t i = 0; i < settled.size(); ++i) {
      // The paragraph itself is looked at only when it weighs that much.
      const bool heavy = stretches > 1 && settled[i].place.isBlock && weights[i] > share;
      const std::size_t childCount = heavy ? flat[static_cast<std::size_t>(settled[i].number)]->children.size() : 0;
      if (heavy && childCount >= 2 * kPieceChildren) {
        // Finer than the share, so that the cuts can even the stretches out.
        const std::size_t count =
            std::min({stretches, childCount / kPieceChildren, (2 * weights[i] + share - 1) / share});
        Split& split = splits.emplace_back();
        split.paragraph = i;
        split.settling.emplace(settlesOf(settled[i].number));
        split.firstPiece = pieces.size();
        split.pieces = count;
        split.left = count;
        for (std::size_t p = 0; p < count; ++p) {
          pieces.push_back({splits.size() - 1, childCount * p / count, childCount * (p + 1) / count, {}});
          units.push_back({i, pieces.size() - 1});
          unitWeights.push_back(1 + weights[i] / count);
        }
        continue;
      }
      units.push_back({i, kWhole});
      unitWeights.push_back(weights[i]);
    }
    const auto sameBlock = [&](std::size_t a, std::size_t b) {
      return units[a].piece == kWhole && units[b].piece == kWhole &&
             settled[units[a].paragraph].place.block == settled[units[b].paragraph].place.block;
    };
    const std::vector<std::size_t> cuts =
        cutsByWeight(unitWeights, stretches, [&](std::size_t j) { return sameBlock(j, j - 1); });
    // The pieces of a split paragraph joined, in order, and what the
    // paragraph holds beside its children settled.
    const auto join = [&](Split& split) {
      SettledParagraph& paragraph = settled[split.paragraph];
      Paragraph joined = *flat[static_cast<std::size_t>(paragraph.number)];
      joined.source = {};
      std::size_t count = 0;
      for (std::size_t p = 0; p < split.pieces; ++p) count += pieces[split.firstPiece + p].kept.size();
      std::vector<ParagraphChild> children;
      children.reserve(count);
      for (std::size_t p = 0; p < split.pieces; ++p) {
        std::vector<ParagraphChild>& kept = pieces[split.firstPiece + p].kept;
        std::move(kept.begin(), kept.end(), std::back_inserter(children));
        kept = {};
      }
      joined.children = std::move(children);
      split.settling->settleOwn(joined);
      paragraph.block.emplace(BodyChild::paragraph(std::move(joined)));
    };
    runSideBySide(stretches, [&](std::size_t k) {
      for (std::size_t j = cuts[k]; j < cuts[k + 1];) {
        const Unit unit = units[j];
        if (unit.piece != kWhole) {
          Piece& piece = pieces[unit.piece];
          Split& split = splits[piece.split];
          const std::vector<ParagraphChild>& read = flat[static_cast<std::size_t>(settled[unit.paragraph].number)]->children;
          std::vector<ParagraphChild> slice(read.begin() + static_cast<std::ptrdiff_t>(piece.from),
                                            read.begin() + static_cast<std::ptrdiff_t>(piece.to));
          piece.kept.reserve(slice.size());
          split.settling->settleChildren(slice, piece.kept);
          // The last piece done joins them (and sees what the others wrote).
          if (split.left.fetch_sub(1, std::memory_order_acq_rel) == 1) join(split);
          ++j;
          continue;
        }
        const std::size_t i = unit.paragraph;
        const SettledParagraph::Place place = settled[i].place;
        if (place.isBlock) {
          settled[i].block.emplace(BodyChild::paragraph(settledCopy(settled[i].number)));
          ++j;
          continue;
        }
        std::map<std::int64_t, Paragraph> inBlock;
        for (const std::size_t first = j; j < cuts[k + 1] && (j == first || sameBlock(j, first)); ++j) {
          const std::int64_t number = settled[units[j].paragraph].number;
          inBlock.emplace(number - place.blockFirst, settledCopy(number));
        }
        std::vector<BodyChild> block{(*children)[place.block]};
        storeTaken(block, inBlock);
        settled[i].block.emplace(std::move(block.front()));
      }
    });

    return settled;
  }
};

// Calls `store` with the block list of the part a record names, when it is there.
template <typename Store>
void withPartBlocks(WordDocument& document, RevisionSource::Kind kind, const std::string& partId, std::int64_t noteId,
                    Store store) {
  using Kind = RevisionSource::Kind;
  if (kind == Kind::body) {
    store(document.body.children);
  } else if (kind == Kind::header || kind == Kind::footer) {
    const auto storeInStory = [&](auto& stories) {
      if (const auto at = firstWithId(stories.get(), partId)) store(stories[*at].bodyChildren);
    };
    if (kind == Kind::header) storeInStory(document.headers);
    else storeInStory(document.footers);
  } else {
    auto& notes = kind == Kind::footnote ? document.footnotes.notes : document.endnotes.notes;
    if (const auto at = firstWithId(notes.get(), noteId)) {
      Note& note = notes[*at];
      store(note.bodyChildren);
      note.text = note.bodyText();
    }
  }
}

// Stores settled copies into the blocks of the part a record names.
void storeTakenInPart(WordDocument& document, RevisionSource::Kind kind, const std::string& partId,
                      std::int64_t noteId, std::map<std::int64_t, Paragraph>& taken) {
  withPartBlocks(document, kind, partId, noteId, [&](auto& children) { storeTaken(children, taken); });
}

// Puts the blocks settled anew where they stand.
template <typename List>
void storeSettled(List& children, std::vector<SettledParagraph>& settled) {
  for (SettledParagraph& paragraph : settled) {
    if (paragraph.block) children[paragraph.place.block] = std::move(*paragraph.block);
  }
}

}  // namespace

std::string additionText(const Paragraph& paragraph, std::int64_t id) {
  std::string text;
  for (const ParagraphChild& child : paragraph.children) {
    const Run* run = child.asRun();
    if (!run) continue;
    if (run->revisionId == id && !run->extras->additionRevisionId) {
      text += run->text.view();
    } else if (run->extras->additionRevisionId == id) {
      if (!run->text.empty() || !run->rawElements) {
        text += run->text.view();
        continue;
      }
      for (const RawElement& element : *run->rawElements) {
        if (element.name != "delText") continue;
        pugi::xml_document doc;
        doc.load_buffer(element.xml.data(), element.xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                        pugi::encoding_utf8);
        text += reader::elementText(doc.first_child());
      }
    }
  }
  return text;
}

std::optional<RevisionRecords::Node> rewordAddition(Paragraph& paragraph, std::int64_t id) {
  const RevisionRecords& records = paragraph.extras->revisions;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Revision& record = records[i];
    if (record.id != id || (record.type != RevisionType::insertion && record.type != RevisionType::moveTo)) continue;
    std::string text = additionText(paragraph, id);
    if (record.newText == text) return std::nullopt;
    Revision& own = paragraph.extras.edit().revisions.edit(i);
    own.content = text;
    own.newText = std::move(text);
    return paragraph.extras->revisions.node(i);
  }
  return std::nullopt;
}

namespace {

// Settles one record in the paragraph its index names when that paragraph
// holds its mark, as RecordSettling would choose it, without indexing the
// whole part; empty when the record must be looked for.
// `gone` gets the ids of the nested changes whose marks went with it (a
// deletion of the text a rejected insertion added): their records leave the
// paragraph here, and the document's list is left to the caller.
// `reworded` gets the records of additions whose nested deletion it
// accepted, made anew with the text left (the records as they were are
// shared with the document's list and earlier versions).
std::optional<std::string> resolveInItsParagraph(WordDocument& document, const Revision& revision, bool accept,
                                                 std::set<std::int64_t>& gone,
                                                 std::vector<RevisionRecords::Node>& reworded) {
  const std::optional<PartBlocks> blocks = partBlocks(document, revision.source);
  if (!blocks || !blocks->children) return std::nullopt;
  const Paragraph* read = flatParagraphAt(*blocks->children, revision.paragraphIndex);
  if (!read || !holdsMark(*read, revision.id)) return std::nullopt;
  const bool drop = isContentKind(revision.type) && dropsContent(revision.type, accept);
  const bool restore = !accept && !isContentKind(revision.type);
  std::map<std::int64_t, Paragraph> taken;
  Paragraph& settled = taken.emplace(revision.paragraphIndex, *read).first->second;
  settled.source = {};
  resolveParagraph(settled, revision, drop, restore);
  std::set<std::int64_t> nested;
  addNestedMarkIds(*read, nested);
  nested.erase(revision.id);
  for (const std::int64_t id : nested) {
    if (!holdsMark(settled, id)) {
      gone.insert(id);
      continue;
    }
    if (!drop) continue;
    if (auto record = rewordAddition(settled, id)) reworded.push_back(std::move(*record));
  }
  if (!gone.empty()) settled.extras.edit().revisions.eraseIf([&](const Revision& r) { return gone.contains(r.id); });
  storeTakenInPart(document, revision.source.kind, revision.source.partId, revision.source.noteId, taken);
  return blocks->key;
}

// Settles records held as marks, one after another, without a walk of the
// part per record. A record's paragraph is found by its marks (the stored
// index only breaks ties), so records whose index went stale still settle,
// and a change whose marked content is nowhere to be found is never
// reported settled.
class RecordSettling {
 public:
  explicit RecordSettling(WordDocument& document) : document_(document) {}

  // The key of the part it settles in (kept until the next store), or
  // null when it cannot settle.
  const std::string* resolveMarked(const Revision& revision, bool accept) {
    PartInPlay* part = partOf(revision.source);
    if (!part) return nullptr;
    const std::int64_t id = revision.id;
    std::optional<std::int64_t> target;
    if (part->children) {
      if (part->holds(revision.paragraphIndex, id)) {
        target = revision.paragraphIndex;
      } else if (const std::optional<std::int64_t> first = part->firstHolding(id)) {
        target = first;
      } else if (part->wentWithItsRun(revision.paragraphIndex, id)) {
        target = revision.paragraphIndex;
      } else if (const std::optional<std::int64_t> went = part->firstWhereItWentWithItsRun(id)) {
        // Where it stands now, when edits before it moved it.
        target = went;
      } else if (isContentKind(revision.type) && revision.content && !revision.content->empty()) {
        return nullptr;
      } else if (revision.paragraphIndex >= 0 && revision.paragraphIndex < part->size()) {
        target = revision.paragraphIndex;
      }
    }
    const bool drop = isContentKind(revision.type) && dropsContent(revision.type, accept);
    const bool restore = !accept && !isContentKind(revision.type);
    if (target) {
      part->settle(*target, {&revision, id, drop, restore});
      lastTarget_ = {part, *target};
      return &part->key;
    }
    if (revision.type == RevisionType::insertion || revision.type == RevisionType::deletion) return nullptr;
    return &part->key;
  }

  // The paragraph the last record settled in, as it was, and its flat
  // number; valid until the next store.
  const Paragraph* lastSettledAsRead() const {
    return lastTarget_.first ? lastTarget_.first->flat[static_cast<std::size_t>(lastTarget_.second)] : nullptr;
  }
  std::int64_t lastSettledNumber() const { return lastTarget_.second; }

  // Notes the paragraph a record names, whose marks prepare() reads ahead.
  void name(const Revision& revision) {
    if (revision.isMixedContentWrapper) return;
    if (PartInPlay* part = partOf(revision.source); part && part->children) {
      if (part != lastNamed_) {
        lastNamed_ = part;
        lastNumbers_ = &named_[part];
      }
      lastNumbers_->push_back(revision.paragraphIndex);
    }
  }
  // Reads ahead the marks of the paragraphs the records named.
  void prepare() {
    for (auto& [part, numbers] : named_) part->readMarksOf(numbers);
    named_.clear();
    lastNamed_ = nullptr;
  }

  // Puts every settled paragraph in its place; what was read of the parts
  // is let go (the document may change under it after this).
  void store() {
    for (auto& [where, part] : parts_) {
      if (!part) continue;
      std::vector<SettledParagraph> settled = part->taken();
      if (settled.empty()) continue;
      const auto& [kind, partId, noteId] = where;
      withPartBlocks(document_, kind, partId, noteId, [&](auto& children) { storeSettled(children, settled); });
    }
    parts_.clear();

    last_ = nullptr;
    lastTarget_ = {};
  }

 private:
  using Where = std::tuple<RevisionSource::Kind, std::string, std::int64_t>;

  PartInPlay* partOf(const RevisionSource& source) {
    // Records come in runs of one part: the last part is asked first.
    if (last_ && lastSource_.kind == source.kind && lastSource_.noteId == source.noteId &&
        lastSource_.partId == source.partId) {
      return last_;
    }
    const Where where{source.kind, source.partId, source.noteId};
    auto at = parts_.find(where);
    if (at == parts_.end()) {
      std::unique_ptr<PartInPlay> part;
      if (const std::optional<PartBlocks> blocks = partBlocks(document_, source)) {
        part = std::make_unique<PartInPlay>(blocks->key, blocks->children);
      }
      at = parts_.emplace(where, std::move(part)).first;
    }
    lastSource_ = source;
    last_ = at->second.get();
    return last_;
  }

  WordDocument& document_;
  std::map<Where, std::unique_ptr<PartInPlay>> parts_;
  RevisionSource lastSource_;
  PartInPlay* last_ = nullptr;
  std::pair<PartInPlay*, std::int64_t> lastTarget_{};
  std::map<PartInPlay*, std::vector<std::int64_t>> named_;
  PartInPlay* lastNamed_ = nullptr;
  std::vector<std::int64_t>* lastNumbers_ = nullptr;
};

// Settles one record, on a copy so that a failure leaves the document as it
// was. Changes nested inside a wrapper kept as read stay as they are (only
// settling all settles them with it).
void resolve(WordDocument& document, std::int64_t revisionId, bool accept) {
  const auto& list = document.revisions.revisions;
  const auto found = firstWithId(list, revisionId);
  if (!found) throw RevisionError::notFound(revisionId);
  const Revision revision = list[*found];
  WordDocument changed = document;
  std::optional<std::string> key;
  std::set<std::int64_t> gone;
  std::vector<RevisionRecords::Node> reworded;
  if (revision.isMixedContentWrapper) {
    key = resolveWrapper(changed, revision, accept, std::nullopt);
  } else if (!(key = resolveInItsParagraph(changed, revision, accept, gone, reworded))) {
    RecordSettling settling(changed);
    if (const std::string* in = settling.resolveMarked(revision, accept)) key = *in;
    // The nested changes whose marks went with it, in the paragraph it settled in.
    std::set<std::int64_t> nested;
    if (const Paragraph* before = settling.lastSettledAsRead()) addNestedMarkIds(*before, nested);
    const std::int64_t number = settling.lastSettledNumber();
    settling.store();
    nested.erase(revisionId);
    if (const std::optional<PartBlocks> blocks = partBlocks(changed, revision.source);
        !nested.empty() && blocks && blocks->children) {
      const Paragraph* after = flatParagraphAt(*blocks->children, number);
      std::set<std::int64_t> held;
      for (const std::int64_t id : nested) {
        if (after && holdsMark(*after, id)) held.insert(id);
      }
      std::erase_if(nested, [&](std::int64_t id) { return held.contains(id); });
      gone = std::move(nested);
      // An addition the settled change stood in lost that text too, and the
      // records of the changes that went leave the paragraph, as in
      // resolveInItsParagraph: a record left would give its kind to the next
      // change that takes the freed id.
      const bool dropped = isContentKind(revision.type) && dropsContent(revision.type, accept);
      const auto recordsGone = [&](const Paragraph& p) {
        const RevisionRecords& own = p.extras->revisions;
        return std::any_of(own.begin(), own.end(), [&](const Revision& r) { return gone.contains(r.id); });
      };
      if (after && ((dropped && !held.empty()) || (!gone.empty() && recordsGone(*after)))) {
        std::map<std::int64_t, Paragraph> taken;
        Paragraph& settled = taken.emplace(number, *after).first->second;
        bool edited = false;
        if (dropped) {
          for (const std::int64_t id : held) {
            if (auto record = rewordAddition(settled, id)) {
              reworded.push_back(std::move(*record));
              edited = true;
            }
          }
        }
        if (!gone.empty() && recordsGone(settled)) {
          settled.extras.edit().revisions.eraseIf([&](const Revision& r) { return gone.contains(r.id); });
          edited = true;
        }
        if (edited) {
          storeTakenInPart(changed, revision.source.kind, revision.source.partId, revision.source.noteId, taken);
        }
      }
    }
  }
  if (!key) throw RevisionError::notFound(revisionId);
  changed.revisions.revisions.erase(*found);
  if (!gone.empty()) {
    // Records of nested changes that went with this one's content.
    auto& records = changed.revisions.revisions;
    records.keepOnly([&](std::size_t i) { return !(gone.contains(records[i].id) && records[i].source == revision.source); });
  }
  if (!reworded.empty()) {
    auto& records = changed.revisions.revisions;
    records.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
      const Revision& record = records[i];
      if (record.source != revision.source) return nullptr;
      for (const RevisionRecords::Node& node : reworded) {
        if (node->id == record.id && node->type == record.type) return &node;
      }
      return nullptr;
    });
  }
  changed.markPartDirty(*key);
  repairSettledFields(changed, *key);
  document = std::move(changed);
}

// Settles every change; the ids of the records that failed, in the order
// they failed. `stories` says where the document held changes the walk
// settles as the pass began; the parts where settling a record may bring
// one back are told to it.
std::vector<std::int64_t> resolveAll(WordDocument& document, bool accept, MarkedStories& stories,
                                     std::size_t* recordsListed = nullptr) {
  const RevisionList records = document.revisions.revisions;
  std::vector<std::int64_t> failed;
  // A record's edit of a table drops the table's grid change, which the
  // model keeps only in the table's source: those are settled first.
  ChangePick grids([](const MetChange& change) { return change.what == "table grid"; });
  std::set<std::string> changed = resolveStructuralRevisions(document, accept, &grids, &stories);
  // The parts changed otherwise than by settling records in their runs.
  std::set<std::string> beyondRuns = changed;
  // From the last record to the first; each settles the first record left
  // with its id, as settling them one at a time by id would.
  // The records of each id in list order: (id, index) pairs by id, each
  // record's `group` the first pair of its id, `done` how many of a group
  // have settled. The list is mostly in id order already.
  // One pass over the records reads what the others need: ids, the
  // paragraphs whose marks are read ahead, and, when asked, how many the
  // listing shows.
  RecordSettling settling(document);
  std::vector<std::pair<std::int64_t, std::size_t>> byId;
  byId.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i + kRecordsAhead < records.size()) readRecordAhead(records[i + kRecordsAhead]);
    const Revision& record = records[i];
    byId.emplace_back(record.id, i);
    settling.name(record);
    if (recordsListed && hasRecordPart(document, record.source)) ++*recordsListed;
  }
  settling.prepare();
  if (!std::is_sorted(byId.begin(), byId.end())) std::sort(byId.begin(), byId.end());
  std::vector<std::size_t> group(records.size());
  for (std::size_t j = 0; j < byId.size(); ++j) {
    group[byId[j].second] = j > 0 && byId[j - 1].first == byId[j].first ? group[byId[j - 1].second] : j;
  }
  std::vector<std::size_t> done(records.size(), 0);
  std::vector<bool> settled(records.size(), false);
  std::string lastMarked;
  for (std::size_t k = records.size(); k-- > 0;) {
    if (k >= kRecordsAhead) readRecordAhead(records[k - kRecordsAhead]);
    const std::int64_t id = records[k].id;
    const std::size_t next = group[k] + done[group[k]];
    if (next == byId.size() || byId[next].first != id) {
      failed.push_back(id);
      continue;
    }
    const Revision& revision = records[byId[next].second];
    std::optional<std::string> wrapperKey;
    const std::string* key = nullptr;
    if (revision.isMixedContentWrapper) {
      settling.store();
      if ((wrapperKey = resolveWrapper(document, revision, accept, accept))) key = &*wrapperKey;
    } else {
      key = settling.resolveMarked(revision, accept);
    }
    if (!key) {
      failed.push_back(id);
      continue;
    }
    // Kept content unwrapped, or recorded paragraph properties back, may
    // hold changes again.
    if (revision.isMixedContentWrapper || revision.type == RevisionType::paragraphChange) stories.touch(*key);
    if (revision.isMixedContentWrapper) beyondRuns.insert(*key);
    settled[byId[next].second] = true;
    ++done[group[k]];
    // Most records settle in the part the one before settled in.
    if (*key != lastMarked) {
      document.markPartDirty(*key);
      changed.insert(*key);
      lastMarked = *key;
    }
  }
  settling.store();
  document.revisions.revisions.keepOnly([&](std::size_t i) { return !settled[i]; });
  // Marked paragraph marks and rows are not listed but are part of "all".
  std::set<std::string> structural = resolveStructuralRevisions(document, accept, nullptr, &stories);
  beyondRuns.insert(structural.begin(), structural.end());
  changed.merge(structural);
  for (const std::string& part : changed) {
    // A body that held no field piece holds none after its records alone.
    if (part == kDocumentPart && !stories.bodyMayMeetFieldPieces() && !beyondRuns.contains(part)) continue;
    repairSettledFields(document, part, true);
  }
  return failed;
}

void resolveAll(WordDocument& document, bool accept) {
  MarkedStories stories = MarkedStories::of(document);
  std::vector<std::int64_t> failed = resolveAll(document, accept, stories);
  if (!failed.empty()) throw RevisionError::partialFailure(std::move(failed));
}

}  // namespace

std::vector<ListedChange> listChanges(const WordDocument& document) {
  const ChangeListing listing = ChangeListing::of(document);
  std::vector<ListedChange> listed;
  listed.reserve(listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) listed.push_back(listing[i].copy());
  return listed;
}

namespace {

// A settle that took away the last reference of a comment or a note (a
// deletion of it accepted, an insertion of it rejected) takes the comment
// or the note with it, as Word does: one left without it is shown nowhere.
template <typename Settle>
void settlingReferences(WordDocument& document, Settle&& settle) {
  const ReferenceWatch watch(document, ReferenceWatch::Ranges::keepNothing);
  try {
    settle();
  } catch (const RevisionError&) {
    // What settled before the failure stays, and so does what follows from it.
    watch.dropUnreferenced(document);
    throw;
  }
  watch.dropUnreferenced(document);
}

}  // namespace

void acceptRevision(WordDocument& document, std::int64_t revisionId) {
  settlingReferences(document, [&] { settleOne(document, revisionId, true); });
}
void rejectRevision(WordDocument& document, std::int64_t revisionId) {
  settlingReferences(document, [&] { settleOne(document, revisionId, false); });
}

AllChangesSettled settleAllChanges(WordDocument& document, bool accept) {
  // Looked at once; the listing and every walk after it pass over the
  // stories that hold no change the walk settles.
  MarkedStories stories = MarkedStories::of(document);
  AllChangesSettled report;
  // As many as the listing shows, those kept as read left out: counted
  // without making the listing's rows.
  forEachUnrecordedChange(document, &stories, [&](const MetChange& change) { report.settles += change.unknown ? 0 : 1; });
  // The records the listing shows are counted by the pass, before it settles any.
  settlingReferences(document, [&] { report.failed = resolveAll(document, accept, stories, &report.settles); });
  report.unsettled = unsettledChanges(document, &stories);
  return report;
}

void tryAcceptAllRevisions(WordDocument& document) {
  settlingReferences(document, [&] { resolveAll(document, true); });
}
void tryRejectAllRevisions(WordDocument& document) {
  settlingReferences(document, [&] { resolveAll(document, false); });
}

void acceptAllRevisions(WordDocument& document) {
  try {
    tryAcceptAllRevisions(document);
  } catch (const RevisionError&) {
    // Dropped by design: the changes that succeeded stay.
  }
}
void rejectAllRevisions(WordDocument& document) {
  try {
    tryRejectAllRevisions(document);
  } catch (const RevisionError&) {
    // Dropped by design: the changes that succeeded stay.
  }
}

}  // namespace tessaro
