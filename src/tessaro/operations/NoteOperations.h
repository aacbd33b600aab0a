#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/NoteInfo.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Footnotes and endnotes: a record in the notes part and a reference run in
// the paragraph that carries its mark. A failed call changes and marks
// nothing.

// A note with the text on the top-level paragraph with this index (among
// the paragraph children of the body); its reference run goes at the end of
// that paragraph, after any it already holds. The id is the largest in use
// plus 1. Marks the notes part and "word/document.xml" (and the document's
// relationships and the content types when the part is new). An index outside the
// paragraphs is NoteError::invalidParagraphIndex.
std::int64_t insertFootnote(WordDocument& document, std::string text, std::int64_t paragraphIndex);
std::int64_t insertEndnote(WordDocument& document, std::string text, std::int64_t paragraphIndex);

// Removes the note and every reference run to its id wherever it stands in
// the body (in tables and block content controls too): the paragraph
// recorded at insertion may since have moved, and a read note records none.
// Marks the notes part and "word/document.xml" (and the relationships and
// content types when the last note goes, taking the part). An unknown id is
// NoteError::footnoteNotFound (endnoteNotFound).
void deleteFootnote(WordDocument& document, std::int64_t footnoteId);
void deleteEndnote(WordDocument& document, std::int64_t endnoteId);

// The notes in part order.
std::vector<NoteInfo> getFootnotes(const WordDocument& document);
std::vector<NoteInfo> getEndnotes(const WordDocument& document);

// A note's content read back: the texts of the runs of its paragraphs run
// together (links, other content and text a tracked deletion took out left
// out). A note made in memory holds
// no paragraphs until it is saved and read again, so it answers its text.
// Nothing when no note of the kind has the id.
std::optional<std::string> noteContentText(const WordDocument& document, NoteKind kind, std::int64_t id);

// Replaces the content of the first note of the kind with the id by one
// plain paragraph of the text (other blocks, such as tables, stay), and its
// listed text by the text; the id and the body reference stay. Marks the
// notes part. False, changing nothing, when no note has the id.
bool replaceNoteContent(WordDocument& document, NoteKind kind, std::int64_t id, std::string text);

}  // namespace tessaro
