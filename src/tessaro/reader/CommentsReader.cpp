#include "tessaro/reader/CommentsReader.h"

#include <chrono>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/StrictNames.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLCharacters.h"
#include "tessaro/text/Dates.h"

namespace tessaro::reader {
namespace {

pugi::xpath_node_set selectAll(const XMLPart& part, const char* query) {
  try {
    pugi::xpath_node_set nodes = part.root().select_nodes(query);
    nodes.sort();
    return nodes;
  } catch (const pugi::xpath_exception& e) {
    throw WordError::parseError(part.path() + ": " + e.what());
  }
}

}  // namespace

std::string commentText(pugi::xml_node comment) {
  std::string text;
  for (pugi::xml_node n = comment.first_child(); n;) {
    if (n.type() == pugi::node_element && localName(n) == "t") {
      appendStringValue(n, text);
    }
    // Depth-first, in document order; a t element's own children count too.
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != comment && !n.next_sibling()) n = n.parent();
    if (!n || n == comment) break;
    n = n.next_sibling();
  }
  return keepXMLCharacters(text);
}

namespace {

// The first of `names` that the element carries.
std::optional<std::string> firstAttribute(pugi::xml_node element, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = stringAttribute(element, name)) return value;
  }
  return std::nullopt;
}

std::string translated(const std::string& paraId, const ParagraphIdReplacements* replaced) {
  if (replaced) {
    if (auto it = replaced->find(paraId); it != replaced->end()) return it->second;
  }
  return paraId;
}

// Finds a comment by paragraph id: the first whose own id it is, else the
// first that holds a kept paragraph with that id.
class ParagraphIdIndex {
 public:
  explicit ParagraphIdIndex(std::vector<Comment>& comments) : comments_(comments) {
    for (std::size_t i = 0; i < comments.size(); ++i) {
      if (!comments[i].content) continue;
      std::set<std::uint32_t> ids;
      collectParagraphIds(comments[i].content.text(), ids);
      for (auto id : ids) keptOwner_.emplace(id, i);
    }
  }

  Comment* find(const std::string& paraId) const {
    for (auto& c : comments_) {
      if (c.paraId == paraId) return &c;
    }
    const auto value = parseParagraphId(paraId);
    if (!value) return nullptr;
    const auto it = keptOwner_.find(*value);
    return it == keptOwner_.end() ? nullptr : &comments_[it->second];
  }

 private:
  std::vector<Comment>& comments_;
  std::map<std::uint32_t, std::size_t> keptOwner_;
};

bool heldByEarlierComment(const std::vector<Comment>& comments, const std::string& paraId) {
  const auto value = parseParagraphId(paraId);
  for (const auto& c : comments) {
    if (!c.paraId) continue;
    if (value ? parseParagraphId(*c.paraId) == value : *c.paraId == paraId) return true;
  }
  return false;
}

std::optional<bool> onOffValue(std::string_view v) {
  if (v == "1" || v == "true" || v == "on") return true;
  if (v == "0" || v == "false" || v == "off") return false;
  return std::nullopt;
}

}  // namespace

std::string setStartTagAttribute(std::string_view xml, std::string_view name, std::string_view value) {
  const std::string quoted = "\"" + escapeXMLAttribute(value) + "\"";
  std::size_t i = 1;
  while (i < xml.size() && !isXMLSpace(xml[i]) && xml[i] != '/' && xml[i] != '>') ++i;
  const std::size_t nameEnd = i;
  while (i < xml.size()) {
    while (i < xml.size() && isXMLSpace(xml[i])) ++i;
    if (i >= xml.size() || xml[i] == '>' || xml[i] == '/') break;
    const std::size_t attributeStart = i;
    while (i < xml.size() && !isXMLSpace(xml[i]) && xml[i] != '=') ++i;
    const std::string_view attribute = xml.substr(attributeStart, i - attributeStart);
    while (i < xml.size() && isXMLSpace(xml[i])) ++i;
    if (i >= xml.size() || xml[i] != '=') break;
    ++i;
    while (i < xml.size() && isXMLSpace(xml[i])) ++i;
    if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) break;
    const std::size_t close = xml.find(xml[i], i + 1);
    if (close == std::string_view::npos) break;
    if (attribute == name) {
      return std::string(xml.substr(0, i)) + quoted + std::string(xml.substr(close + 1));
    }
    i = close + 1;
  }
  return std::string(xml.substr(0, nameEnd)) + " " + std::string(name) + "=" + quoted +
         std::string(xml.substr(nameEnd));
}

CommentsCollection parseComments(const XMLPart& part, ParagraphIdAllocator& paragraphIds,
                                 ParagraphIdReplacements* replaced) {
  CommentsCollection collection;
  for (pugi::xml_attribute a : part.root().attributes()) collection.rootAttributes.emplace(a.name(), a.value());
  // A part read in the Strict vocabulary is written in it again.
  const auto keepStrict = [&](const char* declaration, std::string_view transitional, std::string& into) {
    const std::string_view read = part.root().attribute(declaration).value();
    if (const auto strict = strictName(transitional); strict && read == *strict) into = std::string(read);
  };
  keepStrict("xmlns:w", ns::wordMain, collection.mainNamespace);
  keepStrict("xmlns:r", ns::relationships, collection.relationshipsNamespace);
  const auto readTime = std::chrono::system_clock::now();

  for (const pugi::xpath_node& selected : selectAll(part, "//*[local-name()='comment']")) {
    const pugi::xml_node node = selected.node();
    if (!node) continue;
    const auto id = intAttribute(node, "w:id");
    if (!id) continue;

    Comment c;
    c.id = *id;
    c.author = keepXMLCharacters(stringAttribute(node, "w:author").value_or("Unknown"));
    const auto initials = stringAttribute(node, "w:initials");
    c.initials = initials ? keepXMLCharacters(*initials) : defaultInitials(c.author);
    const auto date = stringAttribute(node, "w:date");
    c.date = date ? parseISO8601(*date).value_or(readTime) : readTime;
    c.dated = date.has_value();
    c.text = commentText(node);
    c.paragraphIndex = -1;

    // The last paragraph names the comment in commentsExtended.xml. Every
    // paragraph keeps its id when that id is usable and no other paragraph of
    // the package has it; otherwise it gets a new one, in the model and in
    // the kept XML alike.
    std::vector<pugi::xml_node> paragraphs;
    for (pugi::xml_node p = node.child("w:p"); p; p = p.next_sibling("w:p")) paragraphs.push_back(p);
    std::map<const void*, std::string> newIds;
    for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i) {
      const auto own = stringAttribute(paragraphs[i], "w14:paraId");
      if (own && !paragraphIds.claim(*own)) newIds.emplace(paragraphs[i].internal_object(), paragraphIds.next());
    }
    const pugi::xml_node identifying = paragraphs.empty() ? pugi::xml_node() : paragraphs.back();
    const auto readId = identifying ? stringAttribute(identifying, "w14:paraId") : std::nullopt;
    const bool keepsId = readId && paragraphIds.claim(*readId);
    c.paraId = keepsId ? *readId : paragraphIds.next();
    // commentsExtended.xml names comments only: an id that an earlier comment
    // keeps still means that comment there.
    if (readId && !keepsId && replaced && !heldByEarlierComment(collection.comments, *readId)) {
      replaced->emplace(*readId, *c.paraId);
    }
    if (identifying && !keepsId) newIds.emplace(identifying.internal_object(), *c.paraId);

    // Children as read. Without a paragraph to carry the id, the comment is
    // written from the model, so that commentsExtended.xml can name it.
    if (identifying) {
      std::string content;
      for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        const auto newId = newIds.find(child.internal_object());
        content += newId == newIds.end() ? part.sourceOf(child)
                                         : setStartTagAttribute(part.sourceOf(child), "w14:paraId", newId->second);
      }
      c.keepContent(std::string_view(content));
      if (newIds.empty()) c.keepElement(part.sourceText(node));
    }
    collection.comments.push_back(std::move(c));
  }
  return collection;
}

CommentsCollection parseComments(const XMLPart& part) {
  ParagraphIdAllocator paragraphIds;
  return parseComments(part, paragraphIds);
}

void parseCommentsExtended(const XMLPart& part, CommentsCollection& collection,
                           const ParagraphIdReplacements* replaced) {
  // Changes are gathered first and made in place afterwards, so a failure
  // leaves the collection as it was; a copy would not keep what was read.
  std::vector<Comment>& comments = collection.comments;
  const ParagraphIdIndex index(comments);
  std::vector<std::pair<Comment*, std::int64_t>> parents;
  std::vector<std::pair<Comment*, bool>> dones;
  for (const pugi::xpath_node& selected : selectAll(part, "//*[local-name()='commentEx']")) {
    const pugi::xml_node node = selected.node();
    if (!node) continue;
    const auto paraId = firstAttribute(node, {"w15:paraId", "paraId"});
    if (!paraId) continue;
    Comment* comment = index.find(translated(*paraId, replaced));
    if (!comment) continue;

    if (const auto parentParaId = firstAttribute(node, {"w15:paraIdParent", "paraIdParent"})) {
      const Comment* parent = index.find(translated(*parentParaId, replaced));
      // A comment cannot answer itself.
      if (parent && parent != comment) parents.emplace_back(comment, parent->id);
    }
    if (const auto done = firstAttribute(node, {"w15:done", "done"})) {
      if (const auto value = onOffValue(*done)) dones.emplace_back(comment, *value);
    }
  }
  for (const auto& [comment, parentId] : parents) comment->parentId = parentId;
  for (const auto& [comment, done] : dones) comment->done = done;
}

void RevisionPropagator::paragraph(const RevisionRecords& revisions) {
  for (const auto& revision : revisions) {
    Revision copy = revision;
    copy.source = source_;
    copy.paragraphIndex = counter_;
    into_.push_back(std::move(copy));
  }
  ++counter_;
}

void RevisionPropagator::cellParagraph(const RevisionRecords& revisions, std::int64_t row,
                                       std::int64_t column, std::int64_t cellParagraphIndex) {
  for (const auto& revision : revisions) {
    Revision copy = revision;
    copy.source = source_;
    copy.paragraphIndex = counter_;
    copy.tableRow = row;
    copy.tableColumn = column;
    copy.cellParagraphIndex = cellParagraphIndex;
    into_.push_back(std::move(copy));
  }
  ++counter_;
}

}  // namespace tessaro::reader
