/*
 * Serves parts made of a root tag and block children: it lists and swaps their paragraphs, writes
 * them as XML and tells when a part can go out as it was read. modelXML joins the declaration,
 * storyRootTag and blockContentXML. The keep functions record what was read beside the model;
 * storyRootTag and partAsReadIfUnchanged later compare that record with the current state, so the
 * model has to be filled before anything is recorded.
 */
#include "tessaro/models/StoryPart.h"

#include "tessaro/models/StoryRootTag.h"
#include "tessaro/opc/PathValidator.h"

namespace tessaro {
namespace {

// A w:p start tag anywhere in kept XML.
bool containsParagraphTag(std::string_view xml) {
  // Longer names such as w:pPr and w:pict begin the same way, so the character after the match
  // decides. A match that ends the text has no such character, and no later match can follow.
  for (std::size_t at = xml.find("<w:p"); at != std::string_view::npos; at = xml.find("<w:p", at + 1)) {
    if (at + 4 >= xml.size()) return false;
    const char next = xml[at + 4];
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r') return true;
  }
  return false;
}

}  // namespace

std::vector<Paragraph> paragraphsOf(const std::vector<BodyChild>& body) {
  std::vector<Paragraph> paragraphs;
  for (const auto& child : body) {
    if (const auto* paragraph = child.asParagraph()) paragraphs.push_back(*paragraph);
  }
  return paragraphs;
}

// With a body of paragraph, table, paragraph, one new paragraph A gives A, table; three of them,
// A, B and C, give A, table, B, C.
void replaceParagraphs(std::vector<BodyChild>& body, std::vector<Paragraph> paragraphs) {
  std::vector<BodyChild> rebuilt;
  rebuilt.reserve(body.size() + paragraphs.size());
  std::size_t next = 0;
  for (auto& child : body) {
    if (child.asParagraph() == nullptr) {
      rebuilt.push_back(std::move(child));
    } else if (next < paragraphs.size()) {
      rebuilt.push_back(BodyChild::paragraph(std::move(paragraphs[next++])));
    }
  }
  for (; next < paragraphs.size(); ++next) rebuilt.push_back(BodyChild::paragraph(std::move(paragraphs[next])));
  body = std::move(rebuilt);
}

bool holdsParagraph(const std::vector<BodyChild>& body) {
  for (const auto& child : body) {
    switch (child.kind()) {
      case BodyChild::Kind::paragraph:
        return true;
      case BodyChild::Kind::contentControl:
        if (holdsParagraph(child.asContentControl()->children)) return true;
        break;
      case BodyChild::Kind::rawBlockElement: {
        const auto& raw = *child.asRawBlockElement();
        // A paragraph kept as raw XML counts by its name; for the two wrappers the text has to be
        // searched.
        if (raw.name == "p") return true;
        if ((raw.name == "sdt" || raw.name == "customXml") && containsParagraphTag(raw.xml)) return true;
        break;
      }
      // Paragraphs in table cells do not count, so a body of one table still gets an empty
      // paragraph from blockContentXML.
      case BodyChild::Kind::table:
      case BodyChild::Kind::bookmarkMarker:
        break;
    }
  }
  return false;
}

std::string blockContentXML(const std::vector<BodyChild>& body) {
  std::string out;
  for (const auto& child : body) out += xmlForBodyChild(child);
  if (!holdsParagraph(body)) out += "<w:p/>";
  return out;
}

std::string storyRootTag(std::string_view elementName, const KeptAttributes& attributes,
                         const Shared<RootTagAsRead>& tagAsRead) {
  // Both tests have to hold: a part made in memory has no tag, and a changed attribute makes the
  // kept tag stale.
  if (tagAsRead->tag && tagAsRead->attributes == attributes) return std::string(tagAsRead->tag.text());
  return StoryRootTag::render(elementName, attributes);
}

Shared<RootTagAsRead> keepRootTag(const KeptAttributes& attributes, std::string_view tagAsRead) {
  return RootTagAsRead{SourceText::copyOf(tagAsRead), attributes};
}

template <HeaderFooterKind Kind>
HeaderFooterPart<Kind>::HeaderFooterPart(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
                                         std::optional<std::string> originalFileName, KeptAttributes rootAttributes)
    : StoryPartRecord{std::move(rootAttributes)}, id(std::move(id)), type(type) {
  for (auto& paragraph : paragraphs) bodyChildren.push_back(BodyChild::paragraph(std::move(paragraph)));
  setOriginalFileName(std::move(originalFileName));
}

template <HeaderFooterKind Kind>
bool HeaderFooterPart<Kind>::setOriginalFileName(std::optional<std::string> name) {
  // Judged before the move below takes the value. Absence counts as safe; an unsafe name also
  // clears one stored earlier.
  const bool safe = !name || isSafeRelativeOOXMLPath(*name);
  originalFileName_ = safe ? std::move(name) : std::nullopt;
  return safe;
}

template <HeaderFooterKind Kind>
std::string HeaderFooterPart<Kind>::fileName() const {
  if (originalFileName_) return *originalFileName_;
  return defaultHeaderFooterFileName(isHeader ? "header" : "footer", type);
}

template <HeaderFooterKind Kind>
std::vector<Paragraph> HeaderFooterPart<Kind>::paragraphs() const {
  return paragraphsOf(bodyChildren);
}

template <HeaderFooterKind Kind>
void HeaderFooterPart<Kind>::setParagraphs(std::vector<Paragraph> paragraphs) {
  replaceParagraphs(bodyChildren, std::move(paragraphs));
}

template <HeaderFooterKind Kind>
std::string HeaderFooterPart<Kind>::modelXML() const {
  std::string out(kPartDeclaration);
  out += storyRootTag(rootName, rootAttributes, rootTag);
  out += blockContentXML(bodyChildren);
  out += "</";
  out += rootName;
  out += ">";
  return out;
}

template <HeaderFooterKind Kind>
void HeaderFooterPart<Kind>::keepRootTagAsRead(std::string startTag) {
  // Pairs the tag with the attributes held now, so rootAttributes must be set first; otherwise
  // storyRootTag sees a difference and renders a new tag.
  rootTag = keepRootTag(rootAttributes, startTag);
}

template <HeaderFooterKind Kind>
void HeaderFooterPart<Kind>::keepPartAsRead(SourceText partText) {
  partAsRead = PartAsRead{std::move(partText), rootAttributes, bodyChildren};
}

template <HeaderFooterKind Kind>
std::optional<std::string_view> HeaderFooterPart<Kind>::partAsReadIfUnchanged() const {
  const PartAsRead& read = *partAsRead;
  // The counts are compared first so that the loop can index both lists. id, type and
  // relationships are left out, as modelXML does not write them either.
  if (!read.text || read.rootAttributes != rootAttributes || read.children.size() != bodyChildren.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < bodyChildren.size(); ++i) {
    if (!bodyChildren[i].sameNode(read.children[i])) return std::nullopt;
  }
  return read.text.text();
}

// The member templates are defined in this source and the header declares both instantiations
// extern, so other sources link against these two.
template struct HeaderFooterPart<HeaderFooterKind::header>;
template struct HeaderFooterPart<HeaderFooterKind::footer>;

}  // namespace tessaro
