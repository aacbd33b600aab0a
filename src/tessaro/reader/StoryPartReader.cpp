/*
 * Turns header, footer, footnote and endnote parts into their model records. The public functions
 * only choose a record type and element names; the work goes through readStoryPart, which fixes
 * the order of the steps, while block content is parsed by the callback the caller hands in. Notes
 * are listed first, then read into one slot each, then merged in document order, so the same code
 * serves a read in order and one spread over threads.
 */
#include "tessaro/reader/StoryPartReader.h"

#include <cstring>
#include <optional>
#include <vector>

#include "tessaro/errors/Warning.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/xml/RootAttributesReader.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::reader {
namespace {

// The names and values are moved out of the parser's temporary result, which lives until the loop
// ends. A root the parser rejects throws here, before any content is read.
KeptAttributes rootAttributesOf(const XMLPart& part) {
  KeptAttributes kept;
  for (auto& [name, value] : parseStoryRootAttributes(part)) kept.emplace(std::move(name), std::move(value));
  return kept;
}

// The tag as read stands in only for a root of the name the writer writes;
// a part whose root is spelt otherwise (another prefix, a default
// namespace) gets a rendered tag.
template <typename Record>
void keepRootTagIfNamed(Record& record, const XMLPart& part, std::string_view expectedName) {
  // The comparison takes in the prefix: a root spelt "x:hdr" does not match "w:hdr", even if both
  // prefixes are bound to the same namespace.
  if (part.root().name() != expectedName) return;
  if (auto tag = rootStartTag(part)) record.keepRootTagAsRead(std::move(*tag));
}

// The plumbing every story part is read with: its root attributes and
// relationships first, then its content; its root tag and the whole part are
// kept once everything read is in the record.
template <typename Record, typename ReadContent>
Record readStoryPart(const XMLPart& part, RelationshipsCollection relationships, std::string_view rootName,
                     ReadContent&& readContent) {
  Record record;
  record.rootAttributes = rootAttributesOf(part);
  record.relationships = std::move(relationships);
  // The callback fills the record through the reference. If it throws, the half-filled record is
  // dropped and the caller gets the error alone.
  readContent(record);
  keepRootTagIfNamed(record, part, rootName);
  record.keepPartAsRead(part.bytesSource());
  return record;
}

template <typename Record>
Record readHeaderOrFooter(const XMLPart& part, std::string id, std::string target,
                          RelationshipsCollection relationships, const BlockContentReader& readBlocks) {
  // The lambda moves from the id, so it may run only once; readStoryPart calls it exactly once.
  return readStoryPart<Record>(part, std::move(relationships), Record::rootName, [&](Record& record) {
    record.id = std::move(id);
    // The target is passed without a move because the warning below still needs its text when the
    // name is refused.
    if (!record.setOriginalFileName(target)) {
      writeWarning(std::string(Record::isHeader ? "Header" : "Footer") + ".originalFileName rejected unsafe path '" +
                   target + "' (#55 security baseline); falling back to type-based default");
    }
    if (part.root()) record.bodyChildren = readBlocks(part.root());
  });
}

// What one element of a notes part gives: a separator (or another special
// note) kept as read, a note, or nothing (a note without an integer id).
struct NotesPartSlot {
  // At most one of the two is set, since readEntry returns as soon as it has filled this one. Both
  // stay empty for a skipped element.
  std::optional<SeparatorNote> separator;
  std::optional<Note> note;
};

template <typename Collection>
Collection readNotes(const XMLPart& part, RelationshipsCollection relationships, std::size_t stretches,
                     const StretchBlockReader& readBlocks, const char* entryName, std::string_view rootName) {
  return readStoryPart<Collection>(part, std::move(relationships), rootName, [&](Collection& collection) {
    std::vector<pugi::xml_node> entries;
    // Only direct element children of the root count, matched by local name whatever their prefix.
    // Listing them first gives each an index, by which the work can be cut into stretches.
    for (pugi::xml_node entry : part.root().children()) {
      if (entry.type() == pugi::node_element && localName(entry) == entryName) entries.push_back(entry);
    }
    // Sized once, before any thread starts. Each index is written by a single call of readEntry,
    // so the slots need no lock, and the vector must not grow while stretches run.
    std::vector<NotesPartSlot> slots(entries.size());
    // May run on several threads at once: it only reads the part and the entries, and writes
    // nothing but slots[i]. Keep changes to the collection out of it; they belong in the merge
    // below.
    const auto readEntry = [&](std::size_t stretch, std::size_t i) {
      const pugi::xml_node entry = entries[i];
      const std::optional<std::int64_t> id = intAttribute(entry, "w:id");
      const std::string type = entry.attribute("w:type").value();
      // Separators and the continuation notice are the part's own notes, named
      // by the settings and by no reference of the text.
      if (!type.empty() && type != "normal") {
        // The id is stored as the optional it is, so a special note without an integer id is still
        // kept, where an ordinary note is skipped.
        slots[i].separator = SeparatorNote{id, part.sourceOf(entry)};
        return;
      }
      if (!id) return;
      Note note(Collection::kind);
      note.id = *id;
      note.bodyChildren = readBlocks(stretch, entry);
      // Derived from the body children, so it must follow their assignment.
      note.text = note.bodyText();
      // The id has its own field and is left out here. Other attributes are kept, including an
      // explicit w:type="normal".
      for (pugi::xml_attribute a : entry.attributes()) {
        if (std::strcmp(a.name(), "w:id") == 0) continue;
        note.rawAttributes.emplace(a.name(), *textAttribute(entry, a.name()));
      }
      note.keepElementAsRead(part.sourceText(entry));
      slots[i].note = std::move(note);
    };
    // With one stretch or at most one note, everything runs on the calling thread as stretch 0.
    if (stretches <= 1 || entries.size() <= 1) {
      for (std::size_t i = 0; i < entries.size(); ++i) readEntry(0, i);
    } else {
      // Each stretch gets the half-open range from..to and passes its number k on to the block
      // reader. The call has to be finished with all stretches before the slots are merged.
      runInStretches(entries.size(), stretches, [&](std::size_t k, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) readEntry(k, i);
      });
    }
    // Merging by index restores document order whichever stretch finished first. Separators and
    // notes go to separate lists, each in its own order.
    for (NotesPartSlot& slot : slots) {
      if (slot.separator) collection.separators.push_back(std::move(*slot.separator));
      if (slot.note) collection.notes.push_back(std::move(*slot.note));
    }
  });
}

// Adapts a reader that knows no stretches by dropping the stretch number. The result holds a
// reference to readBlocks and must not outlive it; the callers below use it only within their own
// call.
StretchBlockReader notesReadInOrder(const BlockContentReader& readBlocks) {
  return [&readBlocks](std::size_t, pugi::xml_node story) { return readBlocks(story); };
}

}  // namespace

std::optional<std::string> rootStartTag(const XMLPart& part) {
  if (!part.root()) return std::nullopt;
  const std::string element = part.sourceOf(part.root());
  // The end is the position just past the closing '>'. For "<w:hdr/>" it is 8, so the character at
  // 6 is the '/' of an empty element; for "<w:hdr>" it is 7 and the character at 5 is 'r'.
  const std::size_t end = startTagEnd(element, 0);
  if (end == std::string::npos || element[end - 2] == '/') return std::nullopt;
  return element.substr(0, end);
}

Header readHeaderPart(const XMLPart& part, std::string id, std::string target, RelationshipsCollection relationships,
                      const BlockContentReader& readBlocks) {
  return readHeaderOrFooter<Header>(part, std::move(id), std::move(target), std::move(relationships), readBlocks);
}

Footer readFooterPart(const XMLPart& part, std::string id, std::string target, RelationshipsCollection relationships,
                      const BlockContentReader& readBlocks) {
  return readHeaderOrFooter<Footer>(part, std::move(id), std::move(target), std::move(relationships), readBlocks);
}

FootnotesCollection readFootnotesPart(const XMLPart& part, RelationshipsCollection relationships,
                                      const BlockContentReader& readBlocks) {
  return readNotes<FootnotesCollection>(part, std::move(relationships), 1, notesReadInOrder(readBlocks), "footnote",
                                        "w:footnotes");
}

EndnotesCollection readEndnotesPart(const XMLPart& part, RelationshipsCollection relationships,
                                    const BlockContentReader& readBlocks) {
  return readNotes<EndnotesCollection>(part, std::move(relationships), 1, notesReadInOrder(readBlocks), "endnote", "w:endnotes");
}

// Calls of readBlocks with different stretch numbers may overlap in time, so the callback must not
// share unguarded state between stretches; within one stretch the calls follow each other.
FootnotesCollection readFootnotesPartSideBySide(const XMLPart& part, RelationshipsCollection relationships,
                                                std::size_t stretches, const StretchBlockReader& readBlocks) {
  return readNotes<FootnotesCollection>(part, std::move(relationships), stretches, readBlocks, "footnote",
                                        "w:footnotes");
}

EndnotesCollection readEndnotesPartSideBySide(const XMLPart& part, RelationshipsCollection relationships,
                                              std::size_t stretches, const StretchBlockReader& readBlocks) {
  return readNotes<EndnotesCollection>(part, std::move(relationships), stretches, readBlocks, "endnote",
                                       "w:endnotes");
}

}  // namespace tessaro::reader
