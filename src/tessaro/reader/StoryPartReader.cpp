#include "tessaro/reader/StoryPartReader.h"

#include <cstring>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RootAttributesReader.h"

namespace tessaro::reader {
namespace {

KeptAttributes rootAttributesOf(const XMLPart& part) {
  KeptAttributes kept;
  for (auto& [name, value] : parseStoryRootAttributes(part)) kept.emplace(std::move(name), std::move(value));
  return kept;
}

// The tag as read stands in only for a root of the name the writer writes;
// a part whose root is spelt otherwise (another prefix, a default
// namespace) gets a rendered tag.
template <typename Record>
void keepRootTagIfNamed(Record& record, const XMLPart& part, const char* expectedName) {
  if (std::strcmp(part.root().name(), expectedName) != 0) return;
  if (auto tag = rootStartTag(part)) record.keepRootTagAsRead(std::move(*tag));
}

template <typename Record>
Record readHeaderOrFooter(const XMLPart& part, std::string id, std::string target,
                             RelationshipsCollection relationships, const BlockContentReader& readBlocks,
                             const char* rootName) {
  Record record;
  record.id = std::move(id);
  record.setOriginalFileName(std::move(target));
  record.rootAttributes = rootAttributesOf(part);
  record.relationships = std::move(relationships);
  if (part.root()) record.bodyChildren = readBlocks(part.root());
  keepRootTagIfNamed(record, part, rootName);
  record.keepPartAsRead(part.bytes());
  return record;
}

std::string textOfParagraphs(const std::vector<BodyChild>& children) {
  std::string text;
  bool first = true;
  for (const auto& child : children) {
    const auto* paragraph = child.asParagraph();
    if (paragraph == nullptr) continue;
    if (!first) text += ' ';
    text += paragraph->getText();
    first = false;
  }
  return text;
}

template <typename Collection>
Collection readNotes(const XMLPart& part, RelationshipsCollection relationships, const BlockContentReader& readBlocks,
                     const char* entryName, const char* rootName) {
  Collection collection;
  collection.rootAttributes = rootAttributesOf(part);
  collection.relationships = std::move(relationships);
  for (pugi::xml_node entry : part.root().children()) {
    if (entry.type() != pugi::node_element || localName(entry) != entryName) continue;
    const std::optional<std::int64_t> id = intAttribute(entry, "w:id");
    const std::string type = entry.attribute("w:type").value();
    if (type == "separator" || type == "continuationSeparator") {
      collection.separators.push_back(SeparatorNote{id, part.sourceOf(entry)});
      continue;
    }
    if (!id) continue;
    Note note(Collection::kind);
    note.id = *id;
    note.bodyChildren = readBlocks(entry);
    note.text = textOfParagraphs(note.bodyChildren);
    for (pugi::xml_attribute a : entry.attributes()) {
      if (std::strcmp(a.name(), "w:id") == 0) continue;
      note.rawAttributes.emplace(a.name(), *textAttribute(entry, a.name()));
    }
    note.keepElementAsRead(part.sourceOf(entry));
    collection.notes.push_back(std::move(note));
  }
  keepRootTagIfNamed(collection, part, rootName);
  collection.keepPartAsRead(part.bytes());
  return collection;
}

}  // namespace

std::optional<std::string> rootStartTag(const XMLPart& part) {
  if (!part.root()) return std::nullopt;
  const std::string element = part.sourceOf(part.root());
  char quote = 0;
  for (std::size_t i = 0; i < element.size(); ++i) {
    const char c = element[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      if (i > 0 && element[i - 1] == '/') return std::nullopt;
      return element.substr(0, i + 1);
    }
  }
  return std::nullopt;
}

Header readHeaderPart(const XMLPart& part, std::string id, std::string target, RelationshipsCollection relationships,
                      const BlockContentReader& readBlocks) {
  return readHeaderOrFooter<Header>(part, std::move(id), std::move(target), std::move(relationships), readBlocks,
                                    "w:hdr");
}

Footer readFooterPart(const XMLPart& part, std::string id, std::string target, RelationshipsCollection relationships,
                      const BlockContentReader& readBlocks) {
  return readHeaderOrFooter<Footer>(part, std::move(id), std::move(target), std::move(relationships), readBlocks,
                                    "w:ftr");
}

FootnotesCollection readFootnotesPart(const XMLPart& part, RelationshipsCollection relationships,
                                      const BlockContentReader& readBlocks) {
  return readNotes<FootnotesCollection>(part, std::move(relationships), readBlocks, "footnote", "w:footnotes");
}

EndnotesCollection readEndnotesPart(const XMLPart& part, RelationshipsCollection relationships,
                                    const BlockContentReader& readBlocks) {
  return readNotes<EndnotesCollection>(part, std::move(relationships), readBlocks, "endnote", "w:endnotes");
}

}  // namespace tessaro::reader
