#include "tessaro/operations/TrackChanges.h"

#include <algorithm>
#include <chrono>

#include "tessaro/models/Table.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

namespace {

constexpr const char* kSettingsPart = "word/settings.xml";

std::int64_t flatCount(const BodyChild& child);

std::int64_t flatCount(const Table& table) {
  std::int64_t n = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = *table.rows[r];
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const TableCell& cell = *row.cells[c];
      // The cell's own paragraphs, those of its content controls among them.
      for (const BodyChild& child : cell.children) {
        if (!child.asTable()) n += flatCount(child);
      }
      for (const BodyChild& child : cell.children) {
        if (const Table* nested = child.asTable()) n += flatCount(*nested);
      }
    }
  }
  return n;
}

std::int64_t flatCount(const BodyChild& child) {
  if (child.asParagraph()) return 1;
  if (const Table* table = child.asTable()) return flatCount(*table);
  if (const auto* control = child.asContentControl()) {
    std::int64_t n = 0;
    for (const BodyChild& inner : control->children) n += flatCount(inner);
    return n;
  }
  return 0;
}

bool editInChild(BodyChild& child, std::int64_t target, std::int64_t& counter,
                 const std::function<void(Paragraph&)>& mutate);

bool editInTable(BodyChild& child, std::int64_t target, std::int64_t& counter,
                 const std::function<void(Paragraph&)>& mutate) {
  const Table& table = *child.asTable();
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = *table.rows[r];
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const TableCell& cell = *row.cells[c];
      const auto editCell = [&]() -> TableCell& { return child.editTable()->rows[r].edit().cells[c].edit(); };
      for (std::size_t i = 0; i < cell.children.size(); ++i) {
        if (cell.children[i].asTable()) continue;
        if (cell.children[i].asParagraph()) {
          if (counter++ != target) continue;
          mutate(*editCell().children[i].editParagraph());
          return true;
        }
        BodyChild copy = cell.children[i];  // a content control: its paragraphs
        if (!editInChild(copy, target, counter, mutate)) continue;
        editCell().children[i] = std::move(copy);
        return true;
      }
      for (std::size_t i = 0; i < cell.children.size(); ++i) {
        if (!cell.children[i].asTable()) continue;
        BodyChild copy = cell.children[i];
        if (!editInChild(copy, target, counter, mutate)) continue;
        editCell().children[i] = std::move(copy);
        return true;
      }
    }
  }
  return false;
}

bool editInChild(BodyChild& child, std::int64_t target, std::int64_t& counter,
                 const std::function<void(Paragraph&)>& mutate) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph:
      if (counter++ != target) return false;
      mutate(*child.editParagraph());
      return true;
    case BodyChild::Kind::table:
      return editInTable(child, target, counter, mutate);
    case BodyChild::Kind::contentControl: {
      const auto& inner = child.asContentControl()->children;
      for (std::size_t i = 0; i < inner.size(); ++i) {
        BodyChild copy = inner[i];
        if (!editInChild(copy, target, counter, mutate)) continue;
        child.editContentControl()->children[i] = std::move(copy);
        return true;
      }
      return false;
    }
    case BodyChild::Kind::bookmarkMarker:
    case BodyChild::Kind::rawBlockElement:
      return false;
  }
  return false;
}

template <typename List>
bool editFlatParagraphIn(List& children, std::int64_t target, const std::function<void(Paragraph&)>& mutate) {
  if (target < 0) return false;
  std::int64_t counter = 0;
  const std::size_t size = children.size();
  for (std::size_t i = 0; i < size && counter <= target; ++i) {
    BodyChild copy = std::as_const(children)[i];
    if (!editInChild(copy, target, counter, mutate)) continue;
    children[i] = std::move(copy);
    return true;
  }
  return false;
}

}  // namespace

void enableTrackChanges(WordDocument& document, std::string author) {
  auto& settings = document.revisions.settings;
  settings.enabled = true;
  settings.author = std::move(author);
  settings.dateTime = std::chrono::system_clock::now();
  document.markPartDirty(kSettingsPart);
}

void disableTrackChanges(WordDocument& document) {
  document.revisions.settings.enabled = false;
  document.markPartDirty(kSettingsPart);
}

bool isTrackChangesEnabled(const WordDocument& document) { return document.revisions.settings.enabled; }

std::int64_t allocateRevisionId(const WordDocument& document) {
  std::optional<std::int64_t> largest = document.revisions.revisions.largestId();
  // Changes kept as read hold ids in the file that no record lists.
  const std::int64_t asRead = document.revisions.largestMarkIdAsRead;
  if (asRead > 0 && (!largest || *largest < asRead)) largest = asRead;
  if (!largest) return 1;
  return addOrThrow(*largest, 1, "The next revision id");
}

std::string resolveAuthor(const WordDocument& document, const std::optional<std::string>& author) {
  if (author && !author->empty()) return *author;
  if (!document.revisions.settings.author.empty()) return document.revisions.settings.author;
  return "Unknown";
}

std::optional<std::size_t> bodyIndexForParagraph(const WordDocument& document, std::int64_t paragraphIndex) {
  if (paragraphIndex < 0) return std::nullopt;
  const auto& children = document.body.children.get();
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].asParagraph() && seen++ == paragraphIndex) return i;
  }
  return std::nullopt;
}

std::int64_t flatParagraphCount(const BodyChild& child) { return flatCount(child); }

std::int64_t flatParagraphIndex(const std::vector<BodyChild>& children, std::size_t position) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < position && i < children.size(); ++i) n += flatCount(children[i]);
  return n;
}

bool editFlatParagraph(std::vector<BodyChild>& children, std::int64_t target,
                       const std::function<void(Paragraph&)>& mutate) {
  return editFlatParagraphIn(children, target, mutate);
}

bool editFlatParagraph(BlockList& children, std::int64_t target, const std::function<void(Paragraph&)>& mutate) {
  return editFlatParagraphIn(children, target, mutate);
}

std::vector<RevisionSummary> getRevisions(const WordDocument& document) {
  std::vector<RevisionSummary> out;
  for (const Revision& r : document.revisions.revisions.get()) {
    if (r.source.kind != RevisionSource::Kind::body) continue;
    out.push_back(RevisionSummary{r.id, std::string(rawValue(r.type)), r.author, r.paragraphIndex, r.originalText,
                                  r.newText});
  }
  return out;
}

}  // namespace tessaro
