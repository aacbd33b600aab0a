#include "tessaro/models/Footnote.h"

#include <algorithm>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/ContainerPart.h"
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

constexpr NoteNames kFootnote{"w:footnote", "w:footnotes", "FootnoteText", "FootnoteReference", "w:footnoteRef",
                              "The next footnote id"};
constexpr NoteNames kEndnote{"w:endnote", "w:endnotes", "EndnoteText", "EndnoteReference", "w:endnoteRef",
                             "The next endnote id"};

template <typename Note>
std::string noteXML(const Note& note, const NoteNames& names) {
  std::string out = "<";
  out += names.element;
  out += " w:id=\"" + std::to_string(note.id) + "\"";
  appendKeptAttributes(out, note.rawAttributes, {"w:id"});
  out += ">\n    ";
  if (!note.bodyChildren.empty()) {
    out += blockContentXML(note.bodyChildren);
  } else {
    out += "<w:p>\n    <w:pPr>\n        <w:pStyle w:val=\"";
    out += names.textStyle;
    out += "\"/>\n    </w:pPr>\n    <w:r>\n        <w:rPr>\n            <w:rStyle w:val=\"";
    out += names.markStyle;
    out += "\"/>\n        </w:rPr>\n        <";
    out += names.markElement;
    out += "/>\n    </w:r>\n    <w:r>\n        <w:t xml:space=\"preserve\"> ";
    out += escapeXMLText(note.text);
    out += "</w:t>\n    </w:r>\n</w:p>";
  }
  out += "\n</";
  out += names.element;
  out += ">";
  return out;
}

std::string standardSeparator(const NoteNames& names, std::string_view type, std::string_view id,
                              std::string_view mark) {
  std::string out = "    <";
  out += names.element;
  out += " w:type=\"";
  out += type;
  out += "\" w:id=\"";
  out += id;
  out += "\">\n        <w:p>\n            <w:r>\n                <";
  out += mark;
  out += "/>\n            </w:r>\n        </w:p>\n    </";
  out += names.element;
  out += ">";
  return out;
}

// The separators as read, else the standard pair, leaving out one whose id
// a note of a read part already has (ids must stay unique in the part).
template <typename Note>
std::string separatorsXML(const std::vector<SeparatorNote>& separators, const std::vector<Note>& notes,
                          const NoteNames& names) {
  std::string out;
  if (!separators.empty()) {
    for (const auto& separator : separators) out += separator.xml;
    return out;
  }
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

template <typename Note>
std::string partXML(const std::vector<Note>& notes, const std::vector<SeparatorNote>& separators,
                    const KeptAttributes& rootAttributes, const SourceXML& rootTag, const NoteNames& names) {
  std::string out(kPartDeclaration);
  out += containerRootTag(names.root, rootAttributes, rootTag);
  out += separatorsXML(separators, notes, names);
  for (const auto& note : notes) out += note.toXML();
  out += "</";
  out += names.root;
  out += ">";
  return out;
}

// Ids up to 0 belong to the separators, so the first note gets 1.
template <typename Note>
std::int64_t nextNoteId(const std::vector<Note>& notes, const std::vector<SeparatorNote>& separators,
                        const NoteNames& names) {
  std::int64_t largest = 0;
  for (const auto& note : notes) largest = std::max(largest, note.id);
  for (const auto& separator : separators) {
    if (separator.id) largest = std::max(largest, *separator.id);
  }
  return addOrThrow(largest, 1, names.idName);
}

}  // namespace

std::vector<Paragraph> Footnote::paragraphs() const { return paragraphsOf(bodyChildren); }
void Footnote::setParagraphs(std::vector<Paragraph> paragraphs) { replaceParagraphs(bodyChildren, std::move(paragraphs)); }
std::string Footnote::toXML() const { return sourceOr(*this, modelXML()); }
std::string Footnote::modelXML() const { return noteXML(*this, kFootnote); }
void Footnote::keepElementAsRead(std::string xml) {
  keepSource(*this, std::move(xml), [](const Footnote& note) { return note.modelXML(); });
}

std::vector<Paragraph> Endnote::paragraphs() const { return paragraphsOf(bodyChildren); }
void Endnote::setParagraphs(std::vector<Paragraph> paragraphs) { replaceParagraphs(bodyChildren, std::move(paragraphs)); }
std::string Endnote::toXML() const { return sourceOr(*this, modelXML()); }
std::string Endnote::modelXML() const { return noteXML(*this, kEndnote); }
void Endnote::keepElementAsRead(std::string xml) {
  keepSource(*this, std::move(xml), [](const Endnote& note) { return note.modelXML(); });
}

std::int64_t FootnotesCollection::nextFootnoteId() const { return nextNoteId(footnotes, separators, kFootnote); }
std::string FootnotesCollection::toXML() const { return sourceOr(*this, modelXML()); }
std::string FootnotesCollection::modelXML() const {
  return partXML(footnotes, separators, rootAttributes, rootTag, kFootnote);
}
void FootnotesCollection::keepPartAsRead(std::string partText) {
  keepSource(*this, std::move(partText), [](const FootnotesCollection& part) { return part.modelXML(); });
}
void FootnotesCollection::keepRootTagAsRead(std::string startTag) {
  rootTag = keepRootTag(kFootnote.root, rootAttributes, std::move(startTag));
}

std::int64_t EndnotesCollection::nextEndnoteId() const { return nextNoteId(endnotes, separators, kEndnote); }
std::string EndnotesCollection::toXML() const { return sourceOr(*this, modelXML()); }
std::string EndnotesCollection::modelXML() const {
  return partXML(endnotes, separators, rootAttributes, rootTag, kEndnote);
}
void EndnotesCollection::keepPartAsRead(std::string partText) {
  keepSource(*this, std::move(partText), [](const EndnotesCollection& part) { return part.modelXML(); });
}
void EndnotesCollection::keepRootTagAsRead(std::string startTag) {
  rootTag = keepRootTag(kEndnote.root, rootAttributes, std::move(startTag));
}

FootnoteError FootnoteError::notFound(std::int64_t id) {
  return {Case::notFound, id, "Footnote with id " + std::to_string(id) + " not found"};
}
FootnoteError FootnoteError::invalidParagraphIndex(std::int64_t index) {
  return {Case::invalidParagraphIndex, index, "Invalid paragraph index: " + std::to_string(index)};
}

EndnoteError EndnoteError::notFound(std::int64_t id) {
  return {Case::notFound, id, "Endnote with id " + std::to_string(id) + " not found"};
}
EndnoteError EndnoteError::invalidParagraphIndex(std::int64_t index) {
  return {Case::invalidParagraphIndex, index, "Invalid paragraph index: " + std::to_string(index)};
}

}  // namespace tessaro
