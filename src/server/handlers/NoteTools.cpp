// Footnote and endnote tools: inserting, deleting and listing notes, and
// reading and replacing one note's content.
#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::NoteKind;
using tessaro::WordDocument;

// What the two families name differently.
struct NoteFamily {
  // Chooses the tessaro call where the families have separate functions, and is passed on as a
  // value where one function serves both.
  NoteKind kind;
  const char* word;          // "footnote"
  // Also the argument name that deleteNote, getNote and updateNote require, so changing it changes
  // what callers must send.
  const char* idKey;         // "footnote_id"
  // Ends in an open bracket because listNotes appends the count and "):" to it.
  const char* listHeader;    // "Footnotes in document ("
  const char* emptyListing;  // "No footnotes in document"
};

// Both constants have static storage, which lets them be bound as reference template arguments;
// each handler below is thus a plain function per family that takes only the context.
constexpr NoteFamily kFootnotes{NoteKind::footnote, "footnote", "footnote_id", "Footnotes in document (",
                                "No footnotes in document"};
constexpr NoteFamily kEndnotes{NoteKind::endnote, "endnote", "endnote_id", "Endnotes in document (",
                               "No endnotes in document"};

template <const NoteFamily& Family>
std::string insertNote(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);  // an unknown session is reported before a missing argument
  const std::int64_t paragraphIndex = ctx.args.requireInt("paragraph_index");
  // Not const, because the edit callback moves it into the document; the callback must therefore
  // use it only once.
  std::string text = ctx.args.requireString("text");
  return ctx.edit(docId, [&](WordDocument& document) {
    const std::int64_t id = Family.kind == NoteKind::footnote
                                ? tessaro::insertFootnote(document, std::move(text), paragraphIndex)
                                : tessaro::insertEndnote(document, std::move(text), paragraphIndex);
    return "Inserted " + std::string(Family.word) + " " + std::to_string(id) + " at paragraph " +
           std::to_string(paragraphIndex);
  });
}

template <const NoteFamily& Family>
std::string deleteNote(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // Called only for its failure: an unknown session is reported before a missing note id.
  ctx.session(docId);
  const std::int64_t id = ctx.args.requireInt(Family.idKey);
  return ctx.edit(docId, [&](WordDocument& document) {
    if (Family.kind == NoteKind::footnote) {
      tessaro::deleteFootnote(document, id);
    } else {
      tessaro::deleteEndnote(document, id);
    }
    return "Deleted " + std::string(Family.word) + " " + std::to_string(id);
  });
}

template <const NoteFamily& Family>
std::string listNotes(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const auto notes =
      Family.kind == NoteKind::footnote ? tessaro::getFootnotes(*document) : tessaro::getEndnotes(*document);
  // An empty list gets its own sentence, without the header or a count of zero.
  if (notes.empty()) return Family.emptyListing;
  std::string reply = Family.listHeader + std::to_string(notes.size()) + "):\n";
  for (const auto& note : notes) {
    reply += "[" + std::to_string(note.id) + "] ";
    // At most 50 characters are shown and the dots follow whatever the length: note 2 with the
    // text "See p. 4" is listed as "[2] See p. 4...".
    reply += tessaro::text::characterSlice(note.text, 0, 50);
    reply += "...\n";
  }
  return reply;
}

// Shared by getNote and updateNote, so both refuse an unknown id in the same words, such as
// "Error: endnote not found: 7".
std::string notFound(const NoteFamily& family, std::int64_t id) {
  return "Error: " + std::string(family.word) + " not found: " + std::to_string(id);
}

template <const NoteFamily& Family>
std::string getNote(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t id = ctx.args.requireInt(Family.idKey);
  // Reads the session's document in place, without ctx.edit. The id was read first, so here a
  // missing id is reported before an unknown session, the reverse of deleteNote.
  const auto text = tessaro::noteContentText(ctx.session(docId).document, Family.kind, id);
  if (!text) throw ToolFailure(notFound(Family, id));
  // Escaped once and used twice: the reply gives the whole text both as "text" and as the single
  // entry of "runs", however the note is divided.
  const std::string escaped = jsonEscape(*text);
  return "{\"id\":" + std::to_string(id) + ",\"text\":\"" + escaped + "\",\"runs\":[{\"text\":\"" + escaped + "\"}]}";
}

// Writes the session directly, as a note edit does: dirty, but no
// checkpoint, no track-changes switch, no edit count and no write-through.
template <const NoteFamily& Family>
std::string updateNote(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t id = ctx.args.requireInt(Family.idKey);
  std::string text = ctx.args.requireString("text");
  Session& session = ctx.session(docId);
  // The replacement is made on a copy, so when the note is not found the throw leaves the
  // session's document and its dirty flag as they were.
  WordDocument copy = session.document;
  if (!tessaro::replaceNoteContent(copy, Family.kind, id, std::move(text))) {
    throw ToolFailure(notFound(Family, id));
  }
  // The changed copy replaces the session's document only after the replacement has succeeded, and
  // dirty is set only once the session holds it.
  session.holdDocument(std::move(copy));
  session.dirty = true;
  return "{\"id\":" + std::to_string(id) + "}";
}

}  // namespace

void registerNoteTools(ToolRegistry& tools) {
  tools.add("insert_footnote", insertNote<kFootnotes>);
  tools.add("delete_footnote", deleteNote<kFootnotes>);
  tools.add("list_footnotes", listNotes<kFootnotes>);
  tools.add("insert_endnote", insertNote<kEndnotes>);
  tools.add("delete_endnote", deleteNote<kEndnotes>);
  tools.add("list_endnotes", listNotes<kEndnotes>);
  tools.add("get_footnote", getNote<kFootnotes>);
  tools.add("update_footnote", updateNote<kFootnotes>);
  tools.add("get_endnote", getNote<kEndnotes>);
  tools.add("update_endnote", updateNote<kEndnotes>);
}

}  // namespace velnor::server
