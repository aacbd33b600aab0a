#include "tessaro/models/WordDocument.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <span>

#include "tessaro/errors/SDTError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/BlockStretches.h"
#include "tessaro/models/CutRanges.h"
#include "tessaro/models/ListedParagraph.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/text/Text.h"
#include "tessaro/text/WordScan.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/unicode/Utf8.h"

namespace tessaro {
namespace {


void collectTopLevelParagraphs(const std::vector<BodyChild>& children, std::vector<const Paragraph*>& out) {
  for (const auto& child : children) {
    if (const auto* p = child.asParagraph()) {
      out.push_back(p);
    } else if (const auto* control = child.asContentControl()) {
      collectTopLevelParagraphs(control->children, out);
    }
  }
}

void collectAllParagraphs(const std::vector<BodyChild>& children, std::vector<const Paragraph*>& out) {
  for (const auto& child : children) {
    if (const auto* p = child.asParagraph()) {
      out.push_back(p);
    } else if (const auto* control = child.asContentControl()) {
      collectAllParagraphs(control->children, out);
    } else if (const auto* table = child.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) {
          for (const Paragraph* paragraph : cell->paragraphs()) out.push_back(paragraph);
        }
      }
    }
  }
}

void appendTextOfBodyChild(const BodyChild& child, std::string& out) {
  if (const auto* p = child.asParagraph()) {
    p->appendText(out);
    out += '\n';
  } else if (const auto* table = child.asTable()) {
    table->appendText(out);
    out += '\n';
  } else if (const auto* control = child.asContentControl()) {
    for (const auto& c : control->children) appendTextOfBodyChild(c, out);
  }
}

// Calls visit(child) with each block whose text is one unit of the counts:
// paragraphs and tables, those of block controls included.
template <typename Visit>
void forEachTextBlock(const std::vector<BodyChild>& children, Visit& visit) {
  for (const auto& child : children) {
    if (const auto* control = child.asContentControl()) {
      forEachTextBlock(control->children, visit);
    } else if (child.asParagraph() || child.asTable()) {
      visit(child);
    }
  }
}

// The memo of a block that is as read; null for one changed or built since.
const TextCountsMemo* memoOf(const BodyChild& child) {
  if (const auto* p = child.asParagraph()) return p->source ? &p->textCounts : nullptr;
  if (const auto* t = child.asTable()) return t->source ? &t->textCounts : nullptr;
  return nullptr;
}

// A block's counts, as its memo keeps them or worked out afresh; `keepable`
// tells whether they fit the memo.
struct CountedBlock {
  BlockTextCounts counts;
  bool known = false;
  bool keepable = false;
};

CountedBlock countBlock(const BodyChild& child, std::string& unit) {
  if (const TextCountsMemo* memo = memoOf(child)) {
    if (auto known = memo->get()) return {*known, true, false};
  }
  unit.clear();
  appendTextOfBodyChild(child, unit);
  const std::int64_t characters = text::characterCount(unit);
  const std::int64_t words = countWords(unit);
  constexpr std::int64_t kMost = std::numeric_limits<std::uint32_t>::max();
  return {{static_cast<std::uint32_t>(characters), static_cast<std::uint32_t>(words), text::trimWhiteSpace(unit).empty()},
          false,
          characters <= kMost && words <= kMost};
}

// The counts of the blocks in order, each kept by its block once worked out
// while the block is as read. Many blocks are counted side by side; the
// memos are set afterwards on this thread, so a block held in two places is
// never written by two threads.
std::vector<BlockTextCounts> countsOfBlocks(const std::vector<const BodyChild*>& blocks) {
  constexpr std::size_t kStretchUnits = 4096;
  std::vector<CountedBlock> counted(blocks.size());
  // Cut by what the blocks hold: a body of a few long tables is as much work
  // as one of as many paragraphs as their cells.
  BlockStretches(blocks, kStretchUnits).run([&](std::size_t, std::size_t from, std::size_t to) {
    std::string unit;
    for (std::size_t i = from; i < to; ++i) counted[i] = countBlock(*blocks[i], unit);
  });
  std::vector<BlockTextCounts> counts(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    counts[i] = counted[i].counts;
    if (counted[i].known || !counted[i].keepable) continue;
    if (const TextCountsMemo* memo = memoOf(*blocks[i])) memo->set(counts[i]);
  }
  return counts;
}

struct TextCounts {
  std::int64_t characters = 0;
  std::int64_t words = 0;
};

// The characters and words of the body text trimmed of white space at both
// ends, counted block by block without the whole text: a line feed ends
// every block and always ends a character (a carriage return before it is in
// the same block), so the counts add up. Only the first and the last block
// with more than white space are cut by the trimming; they are counted again
// from their text. Words do not depend on the trimming.
TextCounts countTrimmedText(const std::vector<BodyChild>& children) {
  TextCounts counts;
  std::string unit;
  const BodyChild* first = nullptr;  // the first block with more than white space
  const BodyChild* last = nullptr;   // the latest one
  std::int64_t lastCharacters = 0;
  std::int64_t between = 0;  // characters of the blocks after `first`, up to `last` excluded
  std::int64_t pending = 0;  // characters of white-space blocks after `last`
  std::vector<const BodyChild*> blocks;
  auto list = [&blocks](const BodyChild& child) { blocks.push_back(&child); };
  forEachTextBlock(children, list);
  const std::vector<BlockTextCounts> blockCounts = countsOfBlocks(blocks);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BodyChild& child = *blocks[i];
    const BlockTextCounts& block = blockCounts[i];
    counts.words += block.words;
    if (block.whiteSpaceOnly) {
      if (first) pending += block.characters;
      continue;
    }
    if (first) {
      if (last != first) between += lastCharacters;
      between += pending;
    } else {
      first = &child;
    }
    pending = 0;
    last = &child;
    lastCharacters = block.characters;
  }
  if (!first) return counts;
  unit.clear();
  appendTextOfBodyChild(*first, unit);
  const std::string_view trimmed = text::trimWhiteSpace(unit);
  const auto leading = static_cast<std::size_t>(trimmed.data() - unit.data());
  if (first == last) {
    counts.characters = text::characterCount(trimmed);
    return counts;
  }
  counts.characters = text::characterCount(std::string_view(unit).substr(leading)) + between;
  unit.clear();
  appendTextOfBodyChild(*last, unit);
  const std::string_view lastTrimmed = text::trimWhiteSpace(unit);
  counts.characters += text::characterCount(
      std::string_view(unit).substr(0, static_cast<std::size_t>(lastTrimmed.data() - unit.data()) + lastTrimmed.size()));
  return counts;
}

std::int64_t countTopLevelParagraphs(const std::vector<BodyChild>& children) {
  std::int64_t count = 0;
  for (const auto& child : children) {
    if (child.asParagraph()) {
      ++count;
    } else if (const auto* control = child.asContentControl()) {
      count += countTopLevelParagraphs(control->children);
    }
  }
  return count;
}

// Tables of the body, those inside block content controls included (not
// those nested in cells).
std::int64_t countTables(const std::vector<BodyChild>& children) {
  std::int64_t count = 0;
  for (const auto& child : children) {
    if (child.asTable()) ++count;
    if (const auto* control = child.asContentControl()) count += countTables(control->children);
  }
  return count;
}

// Whether a control's lock keeps its content from being edited.
bool locksContent(const BlockContentControl& control) {
  const SDTLockType lock = control.control.sdt.lockType;
  return lock == SDTLockType::contentLocked || lock == SDTLockType::sdtContentLocked;
}

// Whether a control's lock keeps the control itself from being deleted.
bool locksControl(const BlockContentControl& control) {
  const SDTLockType lock = control.control.sdt.lockType;
  return lock == SDTLockType::sdtLocked || lock == SDTLockType::sdtContentLocked;
}

// Whether the blocks hold anything but bookmark markers once the one at
// `without` is gone.
bool holdsContentBeside(const std::vector<BodyChild>& blocks, std::size_t without) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i != without && blocks[i].kind() != BodyChild::Kind::bookmarkMarker) return true;
  }
  return false;
}

// Whether a paragraph is listed among the blocks from position `from` on.
bool listsParagraphFrom(const std::vector<BodyChild>& blocks, std::size_t from) {
  for (std::size_t i = from; i < blocks.size(); ++i) {
    if (blocks[i].asParagraph()) return true;
    if (const auto* control = blocks[i].asContentControl(); control && listsParagraphFrom(control->children, 0)) {
      return true;
    }
  }
  return false;
}

// The bookmark markers of controls that go with a deleted paragraph, in
// document order: those of `blocks` (at `depth` of the path) around the
// path's child, with those of the controls further down in its place.
void collectMarkersAround(const std::vector<BodyChild>& blocks, const std::vector<std::size_t>& path,
                          std::size_t depth, std::vector<BodyChild>& out) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i == path[depth]) {
      if (depth + 1 < path.size()) collectMarkersAround(blocks[i].asContentControl()->children, path, depth + 1, out);
    } else if (blocks[i].asBookmarkMarker()) {
      out.push_back(blocks[i]);
    }
  }
}

}  // namespace

std::int64_t countWords(std::string_view text) { return text::countSeparatedWords(text); }

namespace {

// Each paragraph of the blocks (in cells and block controls too) whose
// records `visit` is given, until it answers false; false then.
template <typename Visit>
bool visitParagraphRecords(std::span<const BodyChild> blocks, const Visit& visit) {
  for (const BodyChild& block : blocks) {
    if (const Paragraph* paragraph = block.asParagraph()) {
      if (!visit(paragraph->extras->revisions)) return false;
    } else if (const auto* control = block.asContentControl()) {
      if (!visitParagraphRecords(control->children, visit)) return false;
    } else if (const Table* table = block.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) {
          if (!visitParagraphRecords(cell->children, visit)) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

void collectRevisionIds(const std::vector<BodyChild>& blocks, std::set<std::int64_t>& ids) {
  visitParagraphRecords(blocks, [&](const RevisionRecords& records) {
    for (const Revision& record : records) ids.insert(record.id);
    return true;
  });
}

void WordDocument::forgetChangesNotCarried(Paragraph& paragraph, std::set<std::int64_t> ids,
                                           const RevisionSource& source) {
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      for (const auto& id : revisionIdsOf(*run)) {
        if (id) ids.erase(*id);
      }
    }
  }
  if (const auto& change = paragraph.extras->paragraphFormatChangeRevisionId) ids.erase(*change);
  // A wrapper kept as read carries its change in its XML.
  for (const Revision& record : paragraph.extras->revisions) {
    if (record.isMixedContentWrapper) ids.erase(record.id);
  }
  if (ids.empty()) return;
  paragraph.extras.edit().revisions.eraseIf([&](const Revision& record) { return ids.contains(record.id); });
  forgetRevisions(source, ids);
}

namespace {

// The first record of each id the blocks' paragraphs hold.
void collectRevisionNodes(const std::vector<BodyChild>& blocks, std::map<std::int64_t, RevisionRecords::Node>& nodes) {
  visitParagraphRecords(blocks, [&](const RevisionRecords& records) {
    for (std::size_t i = 0; i < records.size(); ++i) nodes.try_emplace(records[i].id, records.node(i));
    return true;
  });
}

}  // namespace

void WordDocument::adoptBodyRevisions(const std::vector<BodyChild>& blocks, const std::set<std::int64_t>& replaced) {
  std::map<std::int64_t, RevisionRecords::Node> read;
  collectRevisionNodes(blocks, read);
  if (read.empty()) return;
  RevisionList& records = revisions.revisions;
  std::set<std::int64_t> recorded;
  records.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
    const Revision& record = records[i];
    if (record.source.kind != RevisionSource::Kind::body) return nullptr;
    const auto at = read.find(record.id);
    if (at == read.end()) return nullptr;
    recorded.insert(record.id);
    return replaced.contains(record.id) ? &at->second : nullptr;
  });
  for (const auto& [id, node] : read) {
    if (!recorded.contains(id)) records.push_back(node);
  }
}

void WordDocument::forgetStoryRevisions(const RevisionSource& source) {
  RevisionList& records = revisions.revisions;
  if (std::none_of(records.begin(), records.end(), [&](const Revision& record) { return record.source == source; })) {
    return;
  }
  records.keepOnly([&](std::size_t i) { return !(records[i].source == source); });
}

namespace {

// Takes out of `ids` those the blocks' paragraphs record; false once none is left.
bool takeRecordedIds(std::span<const BodyChild> blocks, std::set<std::int64_t>& ids) {
  return visitParagraphRecords(blocks, [&](const RevisionRecords& records) {
    for (const Revision& record : records) ids.erase(record.id);
    return !ids.empty();
  });
}

}  // namespace

void WordDocument::forgetRevisionsOfReplacedBlocks(const BlockList& before) {
  const std::vector<BodyChild>& old = before.get();
  const std::vector<BodyChild>& now = body.children.get();
  // The blocks left stand before and after the replaced stretch.
  std::size_t head = 0;
  while (head < old.size() && head < now.size() && old[head].sameNode(now[head])) ++head;
  std::size_t tail = 0;
  while (tail < old.size() - head && tail < now.size() - head &&
         old[old.size() - 1 - tail].sameNode(now[now.size() - 1 - tail])) {
    ++tail;
  }
  const std::span<const BodyChild> all(now);
  std::set<std::int64_t> gone;
  collectRevisionIds(std::vector<BodyChild>(old.begin() + static_cast<std::ptrdiff_t>(head),
                                            old.end() - static_cast<std::ptrdiff_t>(tail)),
                     gone);
  if (gone.empty()) return;
  // What the new blocks or the blocks left record stays.
  if (takeRecordedIds(all.subspan(head, now.size() - head - tail), gone) && takeRecordedIds(all.first(head), gone)) {
    takeRecordedIds(all.last(tail), gone);
  }
  forgetBodyRevisions(gone);
}

void WordDocument::forgetBodyRevisions(const std::set<std::int64_t>& ids) { forgetRevisions(RevisionSource::body(), ids); }

void WordDocument::forgetRevisions(const RevisionSource& source, const std::set<std::int64_t>& ids) {
  if (ids.empty()) return;
  RevisionList& records = revisions.revisions;
  records.keepOnly([&](std::size_t i) {
    const Revision& record = records[i];
    return !ids.contains(record.id) || !(record.source == source);
  });
}

std::optional<std::string> WordDocument::packageEntry(std::string_view partName) const {
  if (!packageArchive) return std::nullopt;
  return packageArchive->read(partName);
}

void WordDocument::close() noexcept {
  packageArchive.reset();
}

void WordDocument::releaseBody() noexcept {
  try {
    std::vector<BodyChild> children = body.children.takeIfSole();
    constexpr std::size_t kStretchChildren = 1024;
    const std::size_t count = stretchCount(children.size(), kStretchChildren);
    if (count < 2) return;
    std::vector<std::vector<BodyChild>> stretches(count);
    for (std::size_t k = 0; k < count; ++k) {
      const auto from = static_cast<std::ptrdiff_t>(children.size() * k / count);
      const auto to = static_cast<std::ptrdiff_t>(children.size() * (k + 1) / count);
      stretches[k].assign(std::make_move_iterator(children.begin() + from),
                          std::make_move_iterator(children.begin() + to));
    }
    children.clear();
    runSideBySide(count, [&stretches](std::size_t k) { stretches[k].clear(); });
  } catch (...) {
    // Out of memory for the stretches: what was not freed side by side is
    // freed as it goes out of scope.
  }
}

WordDocument::Info WordDocument::getInfo() const {
  // Counted over the text getText() gives: line breaks are Unicode white space.
  const TextCounts counts = countTrimmedText(body.children);
  Info info;
  info.paragraphCount = countTopLevelParagraphs(body.children);
  info.characterCount = counts.characters;
  info.wordCount = counts.words;
  info.tableCount = countTables(body.children);
  return info;
}

std::vector<const Paragraph*> WordDocument::getParagraphs() const {
  std::vector<const Paragraph*> out;
  out.reserve(static_cast<std::size_t>(countTopLevelParagraphs(body.children)));
  collectTopLevelParagraphs(body.children, out);
  return out;
}

std::vector<const Paragraph*> WordDocument::getAllParagraphs() const {
  std::vector<const Paragraph*> out;
  collectAllParagraphs(body.children, out);
  return out;
}

std::string WordDocument::getText() const {
  // The text as shown (tabs, breaks, inline containers), not the run texts
  // that counts and searches work on.
  std::string text;
  appendShownText(body.children, text);
  return trimmedDocumentText(std::move(text));
}

void WordDocument::appendParagraph(Paragraph paragraph) {
  body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
  markPartDirty(kDocumentPart);
}

void WordDocument::insertParagraph(Paragraph paragraph, std::int64_t index) {
  const auto size = static_cast<std::int64_t>(body.children.size());
  const std::int64_t at = std::clamp<std::int64_t>(index, 0, size);
  body.children.insert(static_cast<std::size_t>(at), BodyChild::paragraph(std::move(paragraph)));
  markPartDirty(kDocumentPart);
}

std::vector<std::size_t> WordDocument::pathOfListedParagraph(std::int64_t index) const {
  std::vector<std::size_t> path;
  std::int64_t remaining = index;
  if (index < 0 || !pathToListedParagraph(body.children.get(), remaining, path)) throw WordError::invalidIndex(index);
  return path;
}

const Paragraph& WordDocument::listedParagraph(std::int64_t index) const {
  const std::vector<std::size_t> path = pathOfListedParagraph(index);
  const std::vector<BodyChild>* blocks = &body.children.get();
  for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) blocks = &(*blocks)[path[depth]].asContentControl()->children;
  return *(*blocks)[path.back()].asParagraph();
}

std::vector<std::size_t> WordDocument::checkListedParagraphEditable(std::int64_t index) const {
  std::vector<std::size_t> path = pathOfListedParagraph(index);
  const std::vector<BodyChild>* seen = &body.children.get();
  for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) {
    const BlockContentControl& control = *(*seen)[path[depth]].asContentControl();
    if (locksContent(control)) throw SDTError::lockViolation();
    seen = &control.children;
  }
  return path;
}

WordDocument::ParagraphSlot WordDocument::slotOfListedParagraph(std::int64_t index) {
  // Checked before anything is made this document's own, so a refusal
  // leaves the shared nodes shared.
  const std::vector<std::size_t> path = checkListedParagraphEditable(index);
  ParagraphSlot slot;
  slot.blocks = &body.children.edit();
  for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) {
    BlockContentControl& control = *(*slot.blocks)[path[depth]].editContentControl();
    slot.controls.push_back(&control);
    slot.blocks = &control.children;
  }
  slot.position = path.back();
  return slot;
}

void WordDocument::insertListedParagraph(Paragraph paragraph, std::int64_t index) {
  if (index == 0) {
    // Before the block that holds the first listed paragraph; appended to a
    // body that lists none.
    std::vector<std::size_t> first;
    std::int64_t none = 0;
    if (!pathToListedParagraph(body.children.get(), none, first)) {
      appendParagraph(std::move(paragraph));
      return;
    }
    body.children.insert(first.front(), BodyChild::paragraph(std::move(paragraph)));
    markPartDirty(kDocumentPart);
    return;
  }
  // The paragraph listed before the new one.
  std::vector<std::size_t> path;
  std::int64_t remaining = index - 1;
  if (index < 0 || !pathToListedParagraph(body.children.get(), remaining, path)) throw WordError::invalidIndex(index);
  std::vector<const BlockContentControl*> controls;
  const std::vector<BodyChild>* blocks = &body.children.get();
  for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) {
    controls.push_back((*blocks)[path[depth]].asContentControl());
    blocks = &controls.back()->children;
  }
  // Out of every control in which nothing is listed after that paragraph.
  std::size_t depth = path.size() - 1;
  while (depth > 0 && !listsParagraphFrom(controls[depth - 1]->children, path[depth] + 1)) --depth;
  for (std::size_t d = 0; d < depth; ++d) {
    if (locksContent(*controls[d])) throw SDTError::lockViolation();
  }
  std::vector<BodyChild>* list = &body.children.edit();
  for (std::size_t d = 0; d < depth; ++d) list = &(*list)[path[d]].editContentControl()->children;
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(path[depth] + 1), BodyChild::paragraph(std::move(paragraph)));
  markPartDirty(kDocumentPart);
}

std::size_t WordDocument::bodyPositionOfParagraph(std::int64_t index, std::string_view what) const {
  const std::vector<std::size_t> path = pathOfListedParagraph(index);
  if (path.size() > 1) {
    throw WordError::invalidParameter("paragraph_index", "paragraph " + std::to_string(index) +
                                                             " stands inside a content control, which " +
                                                             std::string(what) + " would split");
  }
  return path.front();
}

namespace {

// The children of a paragraph that hold field characters pairing with none
// in it: the end of a field opened in a paragraph before it (`closing`), and
// the code (begin, instruction, separator) of a field it opens and leaves
// open (`opening`), as a field whose result spans paragraphs has them.
struct UnpairedFieldPieces {
  std::vector<std::size_t> closing;
  std::vector<std::size_t> opening;
  bool empty() const { return closing.empty() && opening.empty(); }
};

UnpairedFieldPieces unpairedFieldPieces(const Paragraph& paragraph) {
  UnpairedFieldPieces out;
  std::vector<std::size_t> open;
  const auto& children = paragraph.children;
  auto holdsCode = [](const Run& run) {
    return run.rawElements && std::any_of(run.rawElements->begin(), run.rawElements->end(), [](const RawElement& e) {
             return e.name == "fldChar" || e.name == "instrText";
           });
  };
  for (std::size_t c = 0; c < children.size(); ++c) {
    const Run* run = children[c].asRun();
    if (run == nullptr || !run->rawElements) continue;
    for (const RawElement& element : *run->rawElements) {
      if (element.name != "fldChar") continue;
      if (element.xml.find("w:fldCharType=\"begin\"") != std::string::npos) {
        open.push_back(c);
      } else if (element.xml.find("w:fldCharType=\"end\"") != std::string::npos) {
        if (!open.empty()) {
          open.pop_back();
        } else if (out.closing.empty() || out.closing.back() != c) {
          out.closing.push_back(c);
        }
      }
    }
  }
  if (open.empty()) return out;
  for (std::size_t c = open.front(); c < children.size(); ++c) {
    if (const Run* run = children[c].asRun(); run != nullptr && holdsCode(*run)) out.opening.push_back(c);
  }
  return out;
}

WordError splitsSpanningField() {
  return WordError::invalidParameter(
      "index",
      "that paragraph holds one end of a field whose result spans paragraphs (such as a table of contents or a "
      "bibliography) and no paragraph beside it can take that end; delete the field's other paragraphs first");
}

}  // namespace

void WordDocument::updateParagraph(std::int64_t index, std::string text) {
  Paragraph& paragraph = editListedParagraph(index);
  // The runs that hold a comment's reference mark stay where they are, so the
  // comment stays anchored and shown; the new text stands where the first of
  // the other runs stood. A reference run that held more keeps only its marks.
  const auto isReference = [](const RawElement& element) { return element.name == "commentReference"; };
  // The changes only the runs replaced carried go with them.
  std::set<std::int64_t> replaced;
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      for (const auto& id : revisionIdsOf(*run)) {
        if (id) replaced.insert(*id);
      }
    }
  }
  // So do the pieces of a field whose result spans paragraphs (its code, or
  // its end): the field keeps both ends.
  const UnpairedFieldPieces pieces = unpairedFieldPieces(paragraph);
  std::set<std::size_t> fieldPieces(pieces.closing.begin(), pieces.closing.end());
  fieldPieces.insert(pieces.opening.begin(), pieces.opening.end());
  std::vector<ParagraphChild> children;
  children.reserve(paragraph.children.size() + 1);
  bool placed = false;
  for (std::size_t c = 0; c < paragraph.children.size(); ++c) {
    ParagraphChild& child = paragraph.children[c];
    const Run* run = child.asRun();
    if (run == nullptr || fieldPieces.contains(c)) {
      children.push_back(std::move(child));
      continue;
    }
    const std::vector<RawElement>* held = run->rawXML || !run->rawElements ? nullptr : &*run->rawElements;
    if (held != nullptr && std::any_of(held->begin(), held->end(), isReference)) {
      if (!run->text.empty() || run->drawing || !std::all_of(held->begin(), held->end(), isReference)) {
        Run& kept = *child.editRun();
        kept.text.clear();
        kept.drawing.reset();
        kept.dropContentOrder();
        std::erase_if(*kept.rawElements, [&](const RawElement& e) { return !isReference(e); });
      }
      children.push_back(std::move(child));
      continue;
    }
    if (!placed) children.push_back(Run(std::move(text), RunProperties{}));
    placed = true;
  }
  if (!placed) children.push_back(Run(std::move(text), RunProperties{}));
  paragraph.children = std::move(children);
  const std::set<std::int64_t> carried = replaced;
  forgetChangesNotCarried(paragraph, std::move(replaced));
  emptyChangesLeftWithoutText(paragraph, carried);
  markPartDirty(kDocumentPart);
}

void WordDocument::emptyChangesLeftWithoutText(Paragraph& paragraph, const std::set<std::int64_t>& ids) {
  // Only reference marks stay of the runs replaced: a change they still
  // carry holds no text now, as a reading of the saved wrapper lists it.
  std::map<std::int64_t, RevisionRecords::Node> emptied;
  for (std::size_t i = 0; i < paragraph.extras->revisions.size(); ++i) {
    const Revision& record = paragraph.extras->revisions[i];
    if (!ids.contains(record.id) || record.isMixedContentWrapper) continue;
    const bool adds = record.type == RevisionType::insertion || record.type == RevisionType::moveTo;
    if (!adds && record.type != RevisionType::deletion) continue;
    const std::optional<std::string>& shown = adds ? record.newText : record.originalText;
    if (record.content == "" && shown == "") continue;
    Revision& own = paragraph.extras.edit().revisions.edit(i);
    own.content = std::string();
    (adds ? own.newText : own.originalText) = std::string();
    emptied.try_emplace(own.id, paragraph.extras->revisions.node(i));
  }
  if (emptied.empty()) return;
  revisions.revisions.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
    const Revision& record = revisions.revisions[i];
    if (record.source.kind != RevisionSource::Kind::body) return nullptr;
    const auto at = emptied.find(record.id);
    return at == emptied.end() ? nullptr : &at->second;
  });
}

void WordDocument::deleteParagraph(std::int64_t index) {
  const std::vector<std::size_t> path = pathOfListedParagraph(index);
  std::vector<const BlockContentControl*> controls;
  const std::vector<BodyChild>* blocks = &body.children.get();
  for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) {
    controls.push_back((*blocks)[path[depth]].asContentControl());
    blocks = &controls.back()->children;
  }
  // What is erased stands at depth `cut`: the paragraph, or the outermost of
  // the controls that it leaves without content (Word shows an empty block
  // control as nothing it can put a cursor in).
  std::size_t cut = path.size() - 1;
  while (cut > 0 && !holdsContentBeside(controls[cut - 1]->children, path[cut])) --cut;
  for (std::size_t depth = 0; depth < controls.size(); ++depth) {
    if (locksContent(*controls[depth]) || (depth >= cut && locksControl(*controls[depth]))) {
      throw SDTError::lockViolation();
    }
  }
  // A field that spans paragraphs keeps both its ends: the end of one opened
  // before goes to the paragraph before, the code of one left open to the
  // paragraph after, as Word joins them when the paragraph goes.
  const std::size_t place = path.back();
  const Paragraph& erased = *(*blocks)[place].asParagraph();
  const UnpairedFieldPieces pieces = unpairedFieldPieces(erased);
  const bool carries = !pieces.empty();
  if (carries) {
    const bool before = pieces.closing.empty() || (place > 0 && (*blocks)[place - 1].asParagraph());
    const bool after = pieces.opening.empty() || (place + 1 < blocks->size() && (*blocks)[place + 1].asParagraph());
    if (cut + 1 != path.size() || !before || !after) throw splitsSpanningField();
  }
  std::vector<BodyChild> kept;
  if (cut + 1 < path.size()) collectMarkersAround(controls[cut]->children, path, cut + 1, kept);
  std::vector<BodyChild>* list = &body.children.edit();
  for (std::size_t depth = 0; depth < cut; ++depth) list = &(*list)[path[depth]].editContentControl()->children;
  if (carries) {
    const Paragraph source = *(*list)[place].asParagraph();
    if (!pieces.closing.empty()) {
      auto& into = (*list)[place - 1].editParagraph()->children;
      for (std::size_t c : pieces.closing) into.push_back(source.children[c]);
    }
    if (!pieces.opening.empty()) {
      auto& into = (*list)[place + 1].editParagraph()->children;
      std::vector<ParagraphChild> code;
      for (std::size_t c : pieces.opening) code.push_back(source.children[c]);
      into.insert(into.begin(), code.begin(), code.end());
    }
  }
  const auto at = list->begin() + static_cast<std::ptrdiff_t>(path[cut]);
  std::set<std::int64_t> gone;
  collectRevisionIds({*at}, gone);
  // A range with one half in what goes keeps its other half: the half that
  // went moves to where the paragraph stood.
  CutRanges ranges;
  ranges.cut(*at);
  for (const BodyChild& marker : kept) ranges.keep(marker);
  const std::size_t keptCount = kept.size();
  list->insert(list->erase(at), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  placeCutHalves(*list, path[cut] + keptCount, ranges.unpaired());
  forgetBodyRevisions(gone);
  markPartDirty(kDocumentPart);
}

bool operator==(const WordDocument& a, const WordDocument& b) {
  return a.body == b.body && a.styles == b.styles && a.properties == b.properties && a.numbering == b.numbering &&
         a.sectionProperties == b.sectionProperties && a.headers == b.headers && a.footers == b.footers &&
         a.images == b.images && a.hyperlinkReferences == b.hyperlinkReferences && a.comments == b.comments &&
         a.revisions == b.revisions && a.footnotes == b.footnotes && a.endnotes == b.endnotes &&
         a.nextBookmarkId == b.nextBookmarkId && a.nextHyperlinkId == b.nextHyperlinkId &&
         a.documentRootAttributes == b.documentRootAttributes && a.strict == b.strict;
}

}  // namespace tessaro
