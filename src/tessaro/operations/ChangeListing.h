#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ChangePick.h"

namespace tessaro {

class MarkedStories;
class BlockNotes;

// One change as listed: every change the all-changes operations settle,
// those the revision records hold and those found by the walk that settles
// the rest (paragraph marks, rows, cells, table, section and numbering
// changes, changes nested in what the model keeps as read), in the body,
// headers, footers and notes.
struct ListedChange {
  // What accepting or rejecting it takes: the change's own w:id, unless
  // another change listed before it has that id or it has none (`fileId`
  // then says what the file holds).
  std::int64_t id = 0;
  std::string type;  // "ins", "rPrChange", "cellMerge", ... (records: the raw type)
  std::string author;
  std::int64_t paragraphIndex = 0;
  std::optional<std::string> originalText{};
  std::optional<std::string> newText{};
  std::string part;  // the part key
  std::string what;  // what it marks, when not content: "paragraph mark", "table row", ...
  bool renumbered = false;
  std::optional<std::string> fileId{};
  bool unknown = false;  // an element the library cannot settle: kept as read
};

// The same change read where it is held, nothing copied: valid while the
// listing and the document it was made from stay as they are. An absent
// text is null.
struct ListedChangeView {
  std::int64_t id = 0;
  std::string_view type;
  std::string_view author;
  std::int64_t paragraphIndex = 0;
  const std::string* originalText = nullptr;
  const std::string* newText = nullptr;
  std::string_view part;
  std::string_view what;
  bool renumbered = false;
  const std::string* fileId = nullptr;
  bool unknown = false;

  ListedChange copy() const;
};

// Every change of a document in the listing's order: the body's first, each
// other part's by part key, by paragraph within a part; within one
// paragraph a table's grid change first, then the records (the body's in
// text order, others in list order), then the rest in the walk's order (so
// a paragraph mark comes after the content it ends). A body record is listed
// at the paragraph that carries its change now, numbered as a reading of the
// saved file numbers it. Made once, it reads the records in place: what it
// costs per change is a few words, never a copy of the change's texts.
class ChangeListing {
 public:
  // `stories`, when given, says where the walk may find changes no record
  // holds (MarkedStories::of the same document).
  explicit ChangeListing(const WordDocument& document, const MarkedStories* stories = nullptr);
  // Every change, the stories looked at first (side by side) so that the
  // walk passes over those that hold none of its changes. What the listing
  // notes of each body block (the places of its records, whether the walk
  // has to look into it, its comment markers) stands while the block does:
  // with `earlier`, a listing made by `of` of a document whose nodes are all
  // still held (its own copy of it lives), the notes of every block this
  // document still holds are taken over and only the blocks an edit made
  // since are looked into.
  static ChangeListing of(const WordDocument& document, const ChangeListing* earlier = nullptr);

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  ListedChangeView operator[](std::size_t i) const;
  // The change the walk met, for one no record holds; null for a record.
  const MetChange* met(std::size_t i) const noexcept;

  // The body paragraph holding each comment's range markers, one entry per
  // comment, as reader::commentParagraphs finds them in the body this
  // listing was made from by `of` (none for a listing made otherwise).
  std::vector<std::optional<std::int64_t>> commentParagraphs(const std::vector<Comment>& comments) const;

 private:
  ChangeListing(const WordDocument& document, const MarkedStories* stories, std::shared_ptr<const BlockNotes> body);

  struct Entry {
    const Revision* record = nullptr;  // or the walk's change `met`
    std::uint32_t met = 0;
    std::uint32_t part = 0;  // into parts_
    std::int64_t id = 0;
    std::int64_t paragraph = 0;
    std::uint32_t rank = 0;  // the part's place in the listing
    std::uint32_t order = 0;  // a body, header or footer record's place among its paragraph's changes, in text order
    std::uint8_t tier = 0;
    bool renumbered = false;
  };
  std::uint32_t partSlot(std::string_view key);

  std::vector<std::string> parts_;
  std::vector<MetChange> met_;
  std::vector<Entry> entries_;
  std::shared_ptr<const BlockNotes> body_;  // what `of` noted of the body's blocks
  std::shared_ptr<const MarkedStories> stories_;  // and which stories it found marked
};

// The changes a record does not hold, as the walk that settles every
// change meets them (range markers and changes a record lists left out),
// given to `visit` in the walk's order; the document is not changed.
void forEachUnrecordedChange(const WordDocument& document, const MarkedStories* stories,
                             const std::function<void(const MetChange&)>& visit);

// The key of the part a record names, or empty when that part is gone.
std::string recordPart(const WordDocument& document, const RevisionSource& source);
// Whether the part a record names is there (recordPart not empty).
bool hasRecordPart(const WordDocument& document, const RevisionSource& source);

}  // namespace tessaro
