#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/NoteError.h"
#include "tessaro/models/BodyChild.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/StoryPart.h"

namespace tessaro {

// Which notes part a note belongs to.
enum class NoteKind { footnote, endnote };

struct Note;

// A note element as read, with what it was read with. Held shared, so copies
// of the note keep it; the element is written as read while the note holds
// those very children (a changed child is a node of its own, since
// Shared::edit copies a node this record shares) and those fields.
struct NoteAsRead {
  SourceText text{};
  NoteKind kind = NoteKind::footnote;
  std::int64_t id = 0;
  std::string noteText;
  KeptAttributes rawAttributes{};
  std::vector<BodyChild> children{};

  // Provenance is not content.
  friend bool operator==(const NoteAsRead&, const NoteAsRead&) { return true; }
};

// One note of word/footnotes.xml or word/endnotes.xml. A note made in memory
// has only its text, written as one paragraph after the reference mark; a
// note read from a package has its block content as read, and the text is
// not written.
struct Note {
  NoteKind kind = NoteKind::footnote;
  std::int64_t id = 0;  // w:id; the body's reference mark uses the same number
  std::string text;
  // The body paragraph holding the reference; for listing only.
  std::int64_t paragraphIndex = 0;
  std::vector<BodyChild> bodyChildren{};
  // Other attributes of the note element as read (such as a w:type of
  // continuationNotice), written after w:id.
  KeptAttributes rawAttributes{};
  // The element as read, written while the note is unchanged.
  Shared<NoteAsRead> asRead{};

  Note() = default;
  explicit Note(NoteKind kind) : kind(kind) {}
  Note(NoteKind kind, std::int64_t id, std::string text, std::int64_t paragraphIndex)
      : kind(kind), id(id), text(std::move(text)), paragraphIndex(paragraphIndex) {}

  std::vector<Paragraph> paragraphs() const;
  void setParagraphs(std::vector<Paragraph> paragraphs);
  // The text of the note's paragraphs, one space between two: what `text`
  // holds for a note read from a package, kept so as its blocks change.
  std::string bodyText() const;
  // The block content the note is written with: its own, or for a note made
  // in memory the one paragraph its text is written as (the styled mark, then
  // a blank and the text), so that an edit of it gives what the saved file holds.
  std::vector<BodyChild> writtenBody() const;

  // The w:footnote or w:endnote element; fails only with what a body
  // child's writer raises.
  std::string toXML() const;
  std::string modelXML() const;
  // The element's bytes as read, a slice of the part's own bytes.
  void keepElementAsRead(SourceText xml);
  // The element as read while nothing it was read with changed; else nothing.
  std::optional<std::string_view> elementAsReadIfUnchanged() const;

  friend bool operator==(const Note&, const Note&) = default;
};

// A separator, continuation-separator or continuation-notice note as read
// (a note with a type other than "normal"). Notes parts written
// from the model carry the standard pair (ids -1 and 0); a part read with
// its own (which some writers number 0 and 1) gets those back instead.
struct SeparatorNote {
  std::optional<std::int64_t> id{};  // its w:id, when an integer
  std::string xml;                   // the element as read

  friend bool operator==(const SeparatorNote&, const SeparatorNote&) = default;
};

// A notes part (word/footnotes.xml or word/endnotes.xml): its notes in part
// order, without the separators. Its notes are of its kind.
template <NoteKind Kind>
struct NotesCollection : StoryPartRecord {
  // Shared by copies of the document until one of them changes the list.
  SharedVector<Note> notes{};
  // The separator notes as read, in order; empty for a part made in memory.
  std::vector<SeparatorNote> separators{};

  static constexpr NoteKind kind = Kind;
  static constexpr std::string_view contentType =
      Kind == NoteKind::footnote ? "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"
                                 : "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
  static constexpr std::string_view relationshipType =
      Kind == NoteKind::footnote ? "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes"
                                 : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";

  NotesCollection() = default;
  NotesCollection(std::vector<Note> notes, KeptAttributes rootAttributes)
      : StoryPartRecord{std::move(rootAttributes)}, notes(std::move(notes)) {}

  // Whether the package holds the part: while it has notes, or separators
  // as read (a part read from a file stays, with its separators, when its
  // last note goes: the settings name them).
  bool holdsPart() const noexcept { return !notes.empty() || !separators.empty(); }

  // The largest id in use (notes and kept separators) plus 1; 1 when there
  // is none above 0. WordError::invalidFormat when the largest is INT64_MAX.
  std::int64_t nextNoteId() const;

  // The whole part: as read when unchanged, else modelXML(). Stops at the
  // first note that fails to write, with its error.
  std::string toXML() const;
  // Declaration line, root start tag, the separators, the notes, end tag.
  std::string modelXML() const;

  // Record the part as read. Call once everything read is in the model.
  void keepPartAsRead(SourceText partText);

  // The part as read, with the ids of its notes in order, its separators and
  // root attributes as read; written while those are unchanged and every note
  // is written as read. Held shared, so copies keep it.
  struct AsRead {
    SourceText text{};
    std::vector<std::int64_t> noteIds{};
    std::vector<SeparatorNote> separators{};
    KeptAttributes rootAttributes{};

    friend bool operator==(const AsRead&, const AsRead&) { return true; }
  };
  Shared<AsRead> partAsRead{};
  void keepRootTagAsRead(std::string startTag);

  friend bool operator==(const NotesCollection&, const NotesCollection&) = default;
};

using FootnotesCollection = NotesCollection<NoteKind::footnote>;
using EndnotesCollection = NotesCollection<NoteKind::endnote>;

extern template struct NotesCollection<NoteKind::footnote>;
extern template struct NotesCollection<NoteKind::endnote>;

}  // namespace tessaro
