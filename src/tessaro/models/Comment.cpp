/*
 * Builds comments and writes the two comment parts, preferring the bytes a comment was read from
 * over markup rebuilt from its fields. The keep calls store those bytes with a snapshot of the
 * fields, and toXML compares the snapshot with the present fields to choose between the whole
 * element, a new start tag around the kept children, and the model alone. Fields therefore have to
 * be set before a keep call, since a later change counts as an edit. Replies are linked by comment
 * id in memory but by paragraph id in the extended part.
 */
#include "tessaro/models/Comment.h"

#include <algorithm>

#include "tessaro/models/StoryRootTag.h"
#include "tessaro/xml/XMLElement.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/text/Dates.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"

namespace tessaro {
namespace {

constexpr std::string_view kXMLDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The pointer goes into the vector, so it must not be held across an append. Of several comments
// with the same id the first is found.
const Comment* findComment(const std::vector<Comment>& comments, std::int64_t id) {
  auto it = std::find_if(comments.begin(), comments.end(), [id](const Comment& c) { return c.id == id; });
  return it == comments.end() ? nullptr : &*it;
}

}  // namespace

std::string defaultInitials(std::string_view author) {
  // The slice comes before the case mapping, so the result can be longer than two characters: "ßa"
  // gives "SSA".
  return text::toUpper(text::characterSlice(author, 0, 2));
}

Comment Comment::topLevel(std::int64_t id, std::string author, std::string text, std::int64_t paragraphIndex,
                          Date date, std::optional<std::string> initials, ParagraphIdAllocator& paragraphIds) {
  Comment c;
  c.id = id;
  // This must stay ahead of the next line, which moves the author away. Initials given as an empty
  // string are kept; only absent ones are derived.
  c.initials = initials ? std::move(initials) : defaultInitials(author);
  c.author = std::move(author);
  c.date = date;
  c.text = std::move(text);
  c.paragraphIndex = paragraphIndex;
  c.paraId = paragraphIds.next();
  return c;
}

Comment Comment::reply(std::int64_t id, std::string author, std::string text, std::int64_t parentId, Date date,
                       std::optional<std::string> initials, ParagraphIdAllocator& paragraphIds) {
  // Nothing here checks that the parent exists; addReply does that before it calls.
  Comment c = topLevel(id, std::move(author), std::move(text), -1, date, std::move(initials), paragraphIds);
  c.parentId = parentId;
  return c;
}

std::string Comment::modelContentXML(std::string_view textId) const {
  std::string out = "\n    ";
  XMLElement paragraph(out, "w:p");
  // The text id is written only beside a paragraph id; without one `textId` goes unused.
  if (paraId) paragraph.attribute("w14:paraId", *paraId).attribute("w14:textId", textId);
  paragraph.content("\n        <w:r>\n            <w:t xml:space=\"preserve\">" + escapeXMLText(text) +
                    "</w:t>\n        </w:r>\n    ");
  out += '\n';
  return out;
}

std::string Comment::modelXML(std::string_view textId) const {
  std::string out;
  XMLElement element(out, "w:comment");
  element.attribute("w:id", id).attribute("w:author", author);
  if (dated) element.attribute("w:date", formatISO8601(date));
  element.attribute("w:initials", initials.value_or("")).content(modelContentXML(textId));  // never empty: it holds the paragraph
  return out;
}

std::string Comment::toXML() const {
  // `done` and `parentId` are not in the snapshot, so marking a comment done still writes its
  // element as read; both are told in the extended part.
  if (source && shownAsRead && *shownAsRead == shown()) return std::string(source.text());
  std::string out = modelXML(randomParagraphId());
  // Reached when only the author, date or initials changed, for instance: the start tag is new,
  // but the formatting of the paragraphs survives.
  if (content && shownAsRead && shownAsRead->text == text && shownAsRead->paraId == paraId) {
    // Same start tag, the paragraphs as read.
    const std::size_t startEnd = out.find('>') + 1;
    // Replaces all between the start tag and the 12 characters of the end tag. It counts on the
    // first '>' in `out` ending the start tag, so attribute values must not hold a bare one.
    out.replace(startEnd, out.size() - startEnd - std::string_view("</w:comment>").size(), content.text());
  }
  return out;
}

void Comment::keepContent(SourceText xml) {
  content = std::move(xml);
  // Both keep calls set the same snapshot, so the fields must not change between them: the second
  // call would vouch for the first one's bytes with the changed values.
  shownAsRead = shown();
}

void Comment::keepElement(SourceText xml) {
  source = std::move(xml);
  shownAsRead = shown();
}

std::int64_t CommentsCollection::nextCommentId() const {
  if (comments.empty()) return 1;
  // The list is not sorted by id, so the last comment may not have the largest: ids 5 and 2 give
  // 6.
  const auto largest = std::max_element(comments.begin(), comments.end(),
                                        [](const Comment& a, const Comment& b) { return a.id < b.id; });
  return addOrThrow(largest->id, 1, "The next comment id");
}

void CommentsCollection::addComment(Comment comment) { comments.push_back(std::move(comment)); }

std::optional<Comment> CommentsCollection::addReply(std::int64_t parentId, std::string author, std::string text,
                                                    ParagraphIdAllocator& paragraphIds) {
  // Checked before the allocator is used, so a failed reply takes no paragraph id.
  if (!findComment(comments, parentId)) return std::nullopt;
  const std::int64_t id = nextCommentId();
  Comment reply = Comment::reply(id, std::move(author), std::move(text), parentId,
                                 std::chrono::system_clock::now(), std::nullopt, paragraphIds);
  // The list gets a copy, and the caller's comment is separate from it: changing the returned one
  // does not change the list.
  comments.push_back(reply);
  return reply;
}

std::optional<Comment> CommentsCollection::addReply(std::int64_t parentId, std::string author, std::string text) {
  // Built anew at each call by scanning all kept XML; a caller adding many replies can pass one
  // allocator to the other overload.
  ParagraphIdAllocator paragraphIds(paragraphIdsInUse());
  return addReply(parentId, std::move(author), std::move(text), paragraphIds);
}

void CommentsCollection::markAsDone(std::int64_t id, bool done) {
  for (auto& c : comments) {
    if (c.id == id) {
      c.done = done;
      return;
    }
  }
}

bool CommentsCollection::hasExtendedComments() const noexcept {
  // One such comment is enough for toExtendedXML to write an entry for every comment.
  return std::any_of(comments.begin(), comments.end(), [](const Comment& c) { return c.isReply() || c.done; });
}

void CommentsCollection::noteParaIdsAsRead() {
  auto ids = std::make_shared<std::set<std::string>>();
  for (const auto& c : comments) {
    if (c.paraId) ids->insert(*c.paraId);
  }
  // A new set replaces the old one instead of changing it, because copies of the collection may
  // still share the old one.
  paraIdsAsRead = std::move(ids);
}

std::set<std::string> CommentsCollection::paraIdsGoneSinceRead() const {
  if (!paraIdsAsRead) return {};
  // With A and B read and B and C present now, A is left.
  std::set<std::string> gone = *paraIdsAsRead;
  for (const auto& c : comments) {
    if (c.paraId) gone.erase(*c.paraId);
  }
  return gone;
}

std::set<std::uint32_t> CommentsCollection::paragraphIdsInUse() const {
  std::set<std::uint32_t> ids;
  for (const auto& c : comments) {
    if (c.paraId) {
      if (auto value = parseParagraphId(*c.paraId)) ids.insert(*value);
    }
    // Both kept forms are scanned because toXML may write either. The set absorbs ids found twice.
    if (c.content) collectParagraphIds(c.content.text(), ids);
    if (c.source) collectParagraphIds(c.source.text(), ids);
  }
  return ids;
}

std::string CommentsCollection::toXML() const {
  std::string out(kXMLDeclaration);
  out += "<w:comments xmlns:w=\"";
  out += escapeXMLAttribute(mainNamespace);
  out += "\"\n            xmlns:w14=\"";
  out += ns::word2010;
  out += "\"\n            xmlns:r=\"";
  out += escapeXMLAttribute(relationshipsNamespace);
  out += '"';
  // What else the part declared when it was read: its kept paragraphs may
  // use those prefixes. An empty prefix declaration is not XML; it is dropped.
  KeptAttributes others;
  for (const auto& [name, value] : rootAttributes) {
    if (name.starts_with("xmlns:") && value.empty()) continue;
    others.emplace(name, value);
  }
  // The paragraphs carry w14 ids: a consumer that does not know w14 must be
  // told it may skip them.
  others["xmlns:w14"] = ns::word2010;
  declareIgnorable(others, kWord2010Extension);
  // These three already stand in the start tag; declaring one again would repeat an attribute,
  // which is not well-formed XML.
  appendKeptAttributes(out, others, {"xmlns:w", "xmlns:w14", "xmlns:r"});
  out += '>';
  for (const auto& c : comments) out += c.toXML();
  out += "</w:comments>";
  return out;
}

std::optional<std::string> CommentsCollection::toExtendedXML() const {
  if (!hasExtendedComments()) return std::nullopt;
  std::string out(kXMLDeclaration);
  out += "<w15:commentsEx xmlns:w15=\"";
  out += ns::word2012;
  out += "\"\n                xmlns:mc=\"";
  out += ns::markupCompatibility;
  out += "\"\n                mc:Ignorable=\"w15\">";
  for (const auto& c : comments) {
    const Comment* parent = c.parentId ? findComment(comments, *c.parentId) : nullptr;
    XMLElement entry(out, "w15:commentEx");
    entry.attribute("w15:paraId", c.paraId.value_or("00000000"));
    // The link is the parent's paragraph id, not its comment id. A reply whose parent is gone or
    // has no paragraph id still gets its entry, without a parent.
    if (parent && parent->paraId) entry.attribute("w15:paraIdParent", *parent->paraId);
    if (c.done) entry.attribute("w15:done", "1");
    entry.end();
  }
  out += "</w15:commentsEx>";
  return out;
}

}  // namespace tessaro
