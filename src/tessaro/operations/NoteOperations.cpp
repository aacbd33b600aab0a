// Inserting, deleting and listing footnotes and endnotes.
#include "tessaro/operations/NoteOperations.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tessaro/errors/NoteError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/RunRemoval.h"
#include "tessaro/operations/StyleOperations.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/reader/DocumentPasses.h"

namespace tessaro {
namespace {


// What differs between the two kinds.
struct NoteNames {
  const char* partPath;        // "word/footnotes.xml"
  const char* referenceStyle;  // character style of the reference run
  const char* referenceName;   // local name of the reference element
  const char* referenceTag;    // its start, for reading the id
  const char* textStyle;       // paragraph style of the note's text
  const char* markName;        // local name of the note's own number mark
  const char* referenceStyleName;  // Word's names of the two styles
  const char* textStyleName;
};

constexpr NoteNames kFootnote{"word/footnotes.xml", "FootnoteReference", "footnoteReference", "<w:footnoteReference",
                              "FootnoteText", "footnoteRef", "footnote reference", "footnote text"};
constexpr NoteNames kEndnote{"word/endnotes.xml", "EndnoteReference", "endnoteReference", "<w:endnoteReference",
                             "EndnoteText", "endnoteRef", "endnote reference", "endnote text"};

template <NoteKind Kind>
const NoteNames& namesOf() {
  return Kind == NoteKind::footnote ? kFootnote : kEndnote;
}

Run referenceRun(const NoteNames& names, std::int64_t id) {
  Run run;
  run.properties.rStyle = std::string(names.referenceStyle);
  run.rawElements = std::vector<RawElement>{
      {names.referenceName, std::string(names.referenceTag) + " w:id=\"" + std::to_string(id) + "\"/>"}};
  return run;
}

// The styles a note's reference and text are written in, as Word defines
// them, where the document lacks them: without them Word shows the numbers
// at full size on the line, and the note's text as body text.
void ensureNoteStyles(WordDocument& document, const NoteNames& names) {
  if (!hasStyle(document, names.referenceStyle)) {
    RunProperties raised;
    raised.verticalAlign = VerticalAlign::superscript;
    std::optional<std::string> basedOn;
    if (hasStyle(document, "DefaultParagraphFont")) basedOn = "DefaultParagraphFont";
    addStyle(document, Style(names.referenceStyle, names.referenceStyleName, StyleType::character, basedOn,
                             std::nullopt, false, {}, std::nullopt, {}, {}, {}, std::nullopt, std::move(raised)));
  }
  if (!hasStyle(document, names.textStyle)) {
    ParagraphProperties paragraph;
    paragraph.spacing = Spacing{std::nullopt, 0, 240, LineRule::auto_};
    RunProperties smaller;
    smaller.fontSize = 20;
    std::optional<std::string> basedOn;
    if (hasStyle(document, "Normal")) basedOn = "Normal";
    addStyle(document, Style(names.textStyle, names.textStyleName, StyleType::paragraph, basedOn, std::nullopt, false,
                             {}, std::nullopt, {}, {}, {}, std::move(paragraph), std::move(smaller)));
  }
}

// The paragraph a note's new text is written in: Word numbers the note at
// the foot of the page by the mark its first paragraph starts with, so the
// mark stays first, and the paragraph keeps its style (a note made here:
// the note-text style and the styled mark it is written with).
Paragraph noteTextParagraph(const Note& note, const NoteNames& names, std::string text) {
  Paragraph paragraph;
  std::optional<Run> mark;
  const Paragraph* first = nullptr;
  for (const BodyChild& child : note.bodyChildren) {
    if ((first = child.asParagraph())) break;
  }
  if (first) {
    // Its style, not the changes its properties carried.
    paragraph.properties.style = first->properties.style;
    for (const Run* run : first->runs()) {
      const bool marks = run->rawElements && std::any_of(run->rawElements->begin(), run->rawElements->end(),
                                                         [&](const RawElement& e) { return e.name == names.markName; });
      if (marks) {
        // Its formatting and elements, not the changes its old text carried.
        mark.emplace();
        mark->properties = run->properties;
        mark->rawElements = run->rawElements;
        break;
      }
    }
  } else {
    paragraph.properties.style = std::string(names.textStyle);
  }
  if (!mark) {
    mark.emplace();
    mark->properties.rStyle = std::string(names.referenceStyle);
    mark->rawElements = std::vector<RawElement>{{names.markName, "<w:" + std::string(names.markName) + "/>"}};
  }
  paragraph.children.emplace_back(std::move(*mark));
  paragraph.children.emplace_back(Run(std::move(text), {}));
  return paragraph;
}

// The notes part and the body; when the part comes or goes with this
// change, its relationship and content type too.
void markNoteParts(WordDocument& document, const NoteNames& names, bool partComesOrGoes) {
  document.markPartDirty(names.partPath);
  document.markPartDirty(kDocumentPart);
  if (partComesOrGoes) {
    document.markPartDirty("word/_rels/document.xml.rels");
    document.markPartDirty("[Content_Types].xml");
  }
}

bool isReferenceTo(const RawElement& element, const NoteNames& names, std::int64_t id) {
  if (element.name != names.referenceName) return false;
  const std::int64_t found = largestAttributeNumber(element.xml, names.referenceTag, "w:id");
  // No id at all reads as 0: only a written "0" is note 0.
  return found == id && (id != 0 || element.xml.find("\"0\"") != std::string::npos);
}

template <NoteKind Kind>
std::int64_t insertNote(WordDocument& document, NotesCollection<Kind>& notes, std::string text,
                        std::int64_t paragraphIndex) {
  WordDocument::ParagraphSlot slot;
  try {
    slot = document.slotOfListedParagraph(paragraphIndex);
  } catch (const WordError&) {
    throw NoteError::invalidParagraphIndex(paragraphIndex);
  }
  const std::int64_t id = notes.nextNoteId();
  const NoteNames& names = namesOf<Kind>();
  ensureNoteStyles(document, names);
  slot.paragraph().children.emplace_back(referenceRun(names, id));
  const bool partIsNew = !notes.holdsPart();
  notes.notes.push_back(Note(Kind, id, std::move(text), paragraphIndex));
  markNoteParts(document, names, partIsNew);
  return id;
}

// The records of the changes a note held go with its content.
template <NoteKind Kind>
void forgetNoteRevisions(WordDocument& document, std::int64_t id) {
  document.forgetStoryRevisions(Kind == NoteKind::footnote ? RevisionSource::footnote(id) : RevisionSource::endnote(id));
}

template <NoteKind Kind>
void deleteNote(WordDocument& document, NotesCollection<Kind>& notes, std::int64_t id) {
  const auto found =
      std::find_if(notes.notes.begin(), notes.notes.end(), [&](const Note& note) { return note.id == id; });
  if (found == notes.notes.end()) {
    throw Kind == NoteKind::footnote ? NoteError::footnoteNotFound(id) : NoteError::endnoteNotFound(id);
  }
  const NoteNames& names = namesOf<Kind>();
  // A comment anchored in the note is shown nowhere once the note is gone.
  const std::set<std::int64_t> anchored = commentsMarkedIn(found->bodyChildren);
  std::set<std::int64_t> dropped;
  removeRunElementsWhere(
      document.body, [&](const RawElement& element) { return isReferenceTo(element, names, id); }, &dropped);
  forgetChangesNoRunCarries(document, std::move(dropped));
  notes.notes.erase(static_cast<std::size_t>(found - notes.notes.begin()));
  forgetNoteRevisions<Kind>(document, id);
  markNoteParts(document, names, !notes.holdsPart());
  dropCommentsMarkedNowhere(document, anchored);
}

template <NoteKind Kind>
std::vector<NoteInfo> listNotes(const NotesCollection<Kind>& notes) {
  std::vector<NoteInfo> out;
  out.reserve(notes.notes.size());
  // A note with content lists what its content shows now (an edit of it, a
  // replacement, shows), as a reading of the saved file lists it.
  for (const auto& note : notes.notes) {
    out.push_back({note.id, note.bodyChildren.empty() ? note.text : note.bodyText(), note.paragraphIndex});
  }
  return out;
}

template <NoteKind Kind>
std::optional<std::size_t> positionOf(const NotesCollection<Kind>& notes, std::int64_t id) {
  for (std::size_t i = 0; i < notes.notes.size(); ++i) {
    if (notes.notes[i].id == id) return i;
  }
  return std::nullopt;
}

template <NoteKind Kind>
std::optional<std::string> contentText(const NotesCollection<Kind>& notes, std::int64_t id) {
  const auto at = positionOf(notes, id);
  if (!at) return std::nullopt;
  const Note& note = notes.notes[*at];
  if (note.bodyChildren.empty()) return note.text;
  std::string out;
  for (const BodyChild& child : note.bodyChildren) {
    const Paragraph* paragraph = child.asParagraph();
    if (!paragraph) continue;
    // Text a tracked deletion took out is no longer the note's, as a reading of the saved file finds it.
    const RemovedRuns removed(paragraph->extras->revisions);
    for (const ParagraphChild& part : paragraph->children) {
      if (const Run* run = part.asRun(); run && !removed.holds(*run)) out += run->text;
    }
  }
  return out;
}

template <NoteKind Kind>
bool replaceContent(WordDocument& document, NotesCollection<Kind>& notes, std::int64_t id, std::string text) {
  const auto at = positionOf(notes, id);
  if (!at) return false;
  Note& note = notes.notes[*at];
  const bool madeHere = note.bodyChildren.empty();
  // The comments anchored in the text replaced go with it.
  const std::set<std::int64_t> anchored = commentsMarkedIn(note.bodyChildren);
  note.setParagraphs({noteTextParagraph(note, namesOf<Kind>(), text)});
  if (madeHere) ensureNoteStyles(document, namesOf<Kind>());
  note.text = std::move(text);
  forgetNoteRevisions<Kind>(document, id);
  document.markPartDirty(namesOf<Kind>().partPath);
  dropCommentsMarkedNowhere(document, anchored);
  return true;
}

}  // namespace

std::int64_t insertFootnote(WordDocument& document, std::string text, std::int64_t paragraphIndex) {
  return insertNote(document, document.footnotes, std::move(text), paragraphIndex);
}

std::int64_t insertEndnote(WordDocument& document, std::string text, std::int64_t paragraphIndex) {
  return insertNote(document, document.endnotes, std::move(text), paragraphIndex);
}

void deleteFootnote(WordDocument& document, std::int64_t footnoteId) {
  deleteNote(document, document.footnotes, footnoteId);
}

void deleteEndnote(WordDocument& document, std::int64_t endnoteId) {
  deleteNote(document, document.endnotes, endnoteId);
}

std::vector<NoteInfo> getFootnotes(const WordDocument& document) { return listNotes(document.footnotes); }
std::vector<NoteInfo> getEndnotes(const WordDocument& document) { return listNotes(document.endnotes); }

std::optional<std::string> noteContentText(const WordDocument& document, NoteKind kind, std::int64_t id) {
  return kind == NoteKind::footnote ? contentText(document.footnotes, id) : contentText(document.endnotes, id);
}

bool replaceNoteContent(WordDocument& document, NoteKind kind, std::int64_t id, std::string text) {
  return kind == NoteKind::footnote ? replaceContent(document, document.footnotes, id, std::move(text))
                                    : replaceContent(document, document.endnotes, id, std::move(text));
}

}  // namespace tessaro
