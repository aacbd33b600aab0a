/*
 * Writes footnotes and endnotes parts through one code path, with the element and style names
 * taken from a table picked by kind. NotesCollection::toXML() returns the whole part as read when
 * nothing in it changed; otherwise modelXML() rebuilds it, and each note again chooses between its
 * own kept element and its model. The records behind this are snapshots, so they must be taken
 * once the fields are filled: a later difference from them counts as a change.
 */
#include "tessaro/models/Footnote.h"

#include <algorithm>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/StoryPart.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

// What differs between the footnotes and the endnotes part.
struct NoteNames {
  std::string_view element;       // "w:footnote"
  std::string_view root;          // "w:footnotes"
  std::string_view textStyle;     // "FootnoteText"
  std::string_view markStyle;     // "FootnoteReference"
  std::string_view markElement;   // "w:footnoteRef"
  std::string_view idName;  // for the overflow message
};

constexpr NoteNames kFootnoteNames{"w:footnote", "w:footnotes", "FootnoteText", "FootnoteReference", "w:footnoteRef",
                              "The next footnote id"};
constexpr NoteNames kEndnoteNames{"w:endnote", "w:endnotes", "EndnoteText", "EndnoteReference", "w:endnoteRef",
                             "The next endnote id"};

const NoteNames& namesOf(NoteKind kind) { return kind == NoteKind::footnote ? kFootnoteNames : kEndnoteNames; }

// Block content wins over `text`, which is written only when there are no body children. That
// fallback paragraph has the same styles, mark and leading blank as the one writtenBody() builds,
// so a change to one needs the same change in the other.
std::string noteXML(const Note& note, const NoteNames& names) {
  std::string body = "\n    ";
  if (!note.bodyChildren.empty()) {
    body += blockContentXML(note.bodyChildren);
  } else {
    body += "<w:p>\n    <w:pPr>\n        " + valElement("w:pStyle", names.textStyle) +
            "\n    </w:pPr>\n    <w:r>\n        <w:rPr>\n            " + valElement("w:rStyle", names.markStyle) +
            "\n        </w:rPr>\n        <";
    body += names.markElement;
    body += "/>\n    </w:r>\n    <w:r>\n        <w:t xml:space=\"preserve\"> ";
    body += escapeXMLText(note.text);
    body += "</w:t>\n    </w:r>\n</w:p>";
  }
  body += '\n';
  std::string out;
  XMLElement element(out, names.element);
  element.attribute("w:id", note.id);
  // w:id was just written from the model; letting a kept one through would repeat the attribute
  // and make the element malformed.
  appendKeptAttributes(out, note.rawAttributes, {"w:id"});
  element.content(body);
  return out;
}

std::string standardSeparator(const NoteNames& names, std::string_view type, std::string_view id,
                              std::string_view mark) {
  std::string out = "    ";
  XMLElement(out, names.element)
      .attribute("w:type", type)
      .attribute("w:id", id)
      .content("\n        <w:p>\n            <w:r>\n                <" + std::string(mark) +
               "/>\n            </w:r>\n        </w:p>\n    ");
  return out;
}

// The separators as read, else the standard pair, leaving out one whose id
// a note of a read part already has (ids must stay unique in the part).
std::string separatorsXML(const std::vector<SeparatorNote>& separators, const std::vector<Note>& notes,
                          const NoteNames& names) {
  std::string out;
  if (!separators.empty()) {
    for (const auto& separator : separators) out += separator.xml;
    return out;
  }
  // Only notes are searched, as this point is reached only without kept separators. If a note has
  // id 0, for example, just the separator with id -1 is written.
  auto taken = [&](std::int64_t id) {
    return std::any_of(notes.begin(), notes.end(), [id](const Note& note) { return note.id == id; });
  };
  if (!taken(-1)) out += standardSeparator(names, "separator", "-1", "w:separator");
  if (!taken(0)) {
    if (!out.empty()) out += '\n';
    out += standardSeparator(names, "continuationSeparator", "0", "w:continuationSeparator");
  }
  return out;
}

std::string partXML(const std::vector<Note>& notes, const std::vector<SeparatorNote>& separators,
                    const KeptAttributes& rootAttributes, const Shared<RootTagAsRead>& rootTag,
                    const NoteNames& names) {
  std::string out(kPartDeclaration);
  out += storyRootTag(names.root, rootAttributes, rootTag);
  out += separatorsXML(separators, notes, names);
  // Going through toXML() keeps the untouched notes exactly as read even when another note forced
  // the part to be rebuilt.
  for (const auto& note : notes) out += note.toXML();
  out += "</";
  out += names.root;
  out += ">";
  return out;
}

// Ids up to 0 belong to the separators, so the first note gets 1.
std::int64_t nextIdOf(const std::vector<Note>& notes, const std::vector<SeparatorNote>& separators,
                        const NoteNames& names) {
  // Starting from 0 keeps negative ids from lowering the result: notes 2 and 5 with separators 0
  // and 1 give 6, and separators -1 and 0 alone give 1.
  std::int64_t largest = 0;
  for (const auto& note : notes) largest = std::max(largest, note.id);
  for (const auto& separator : separators) {
    if (separator.id) largest = std::max(largest, *separator.id);
  }
  // The checked addition throws at the largest 64-bit value, where a plain + 1 would be undefined
  // behaviour.
  return addOrThrow(largest, 1, names.idName);
}

}  // namespace

std::vector<Paragraph> Note::paragraphs() const { return paragraphsOf(bodyChildren); }
void Note::setParagraphs(std::vector<Paragraph> paragraphs) { replaceParagraphs(bodyChildren, std::move(paragraphs)); }
// The flag, not an empty `out`, decides on the blank, so an empty first paragraph still counts: ""
// and "b" give " b". Children that are not paragraphs, such as tables, add neither text nor a
// blank.
std::string Note::bodyText() const {
  std::string out;
  bool first = true;
  for (const auto& child : bodyChildren) {
    const auto* paragraph = child.asParagraph();
    if (paragraph == nullptr) continue;
    if (!first) out += ' ';
    out += paragraph->getText();
    first = false;
  }
  return out;
}
std::vector<BodyChild> Note::writtenBody() const {
  if (!bodyChildren.empty()) return bodyChildren;
  const NoteNames& names = namesOf(kind);
  Paragraph paragraph;
  paragraph.properties.style = std::string(names.textStyle);
  Run mark;
  mark.properties.rStyle = std::string(names.markStyle);
  // Cuts the prefix: "w:footnoteRef" has its colon at 1, so the local name starts at 2 and is
  // "footnoteRef". The raw element's XML keeps the full name.
  const std::string_view local = names.markElement.substr(names.markElement.find(':') + 1);
  mark.rawElements = std::vector<RawElement>{{std::string(local), "<" + std::string(names.markElement) + "/>"}};
  paragraph.children.emplace_back(std::move(mark));
  paragraph.children.emplace_back(Run(" " + text, {}));
  return {BodyChild::paragraph(std::move(paragraph))};
}
std::string Note::toXML() const {
  if (const auto kept = elementAsReadIfUnchanged()) return std::string(*kept);
  return modelXML();
}
std::string Note::modelXML() const { return noteXML(*this, namesOf(kind)); }
// Copies the fields as they are now, so call it after id, text, attributes and children are set;
// otherwise the note looks changed and is written from the model.
void Note::keepElementAsRead(SourceText xml) {
  asRead = NoteAsRead{std::move(xml), kind, id, text, rawAttributes, bodyChildren};
}
// A note made in memory has a record without text and so returns nothing. paragraphIndex is not
// compared, because it is never written. The size check must come before the loop, which indexes
// both lists together.
std::optional<std::string_view> Note::elementAsReadIfUnchanged() const {
  const NoteAsRead& read = *asRead;
  if (!read.text || read.kind != kind || read.id != id || read.noteText != text ||
      read.rawAttributes != rawAttributes || read.children.size() != bodyChildren.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < bodyChildren.size(); ++i) {
    // Compares node identity, not content, so a child replaced by an equal one still counts as
    // changed.
    if (!bodyChildren[i].sameNode(read.children[i])) return std::nullopt;
  }
  return read.text.text();
}

template <NoteKind Kind>
std::int64_t NotesCollection<Kind>::nextNoteId() const {
  return nextIdOf(notes, separators, namesOf(Kind));
}
template <NoteKind Kind>
std::string NotesCollection<Kind>::toXML() const {
  const AsRead& read = *partAsRead;
  // Equal sizes are needed before noteIds is indexed by note position. Comparing ids in order also
  // catches notes that were swapped: each may be unchanged in itself, yet the part's text has them
  // in the old order.
  bool unchanged = read.text && read.rootAttributes == rootAttributes && read.separators == separators &&
                   read.noteIds.size() == notes.size();
  for (std::size_t i = 0; unchanged && i < notes.size(); ++i) {
    unchanged = notes[i].id == read.noteIds[i] && notes[i].elementAsReadIfUnchanged().has_value();
  }
  return unchanged ? std::string(read.text.text()) : modelXML();
}
template <NoteKind Kind>
std::string NotesCollection<Kind>::modelXML() const {
  return partXML(notes, separators, rootAttributes, rootTag, namesOf(Kind));
}
template <NoteKind Kind>
void NotesCollection<Kind>::keepPartAsRead(SourceText partText) {
  std::vector<std::int64_t> ids;
  for (const auto& note : notes) ids.push_back(note.id);
  partAsRead = AsRead{std::move(partText), std::move(ids), separators, rootAttributes};
}
// Set rootAttributes first, as the kept tag is recorded together with them.
template <NoteKind Kind>
void NotesCollection<Kind>::keepRootTagAsRead(std::string startTag) {
  rootTag = keepRootTag(rootAttributes, startTag);
}

// The member templates are defined in this file only, so both kinds are instantiated here to match
// the extern declarations in the header. A further kind would need a line in both places.
template struct NotesCollection<NoteKind::footnote>;
template struct NotesCollection<NoteKind::endnote>;

}  // namespace tessaro
