/*
 * Turns one block of a story into XML, taking a control's kept source where it has one and
 * building from the model where it does not. Much of the code serves content controls that show
 * the content they were read with: the text of each block is compared with the texts recorded at
 * reading, and the outcome decides which properties and run styles are written. Controls nest, so
 * the text and XML functions call each other recursively.
 */
#include "tessaro/models/BodyChild.h"

#include <algorithm>

#include "tessaro/models/ParagraphDisplayText.h"

namespace tessaro {

// The source takes no part, so losing it does not by itself make two controls differ.
bool operator==(const BlockContentControl& a, const BlockContentControl& b) {
  return a.control == b.control && a.children == b.children;
}

namespace {

// An edit drops a node's source, so a source still present means the block is unchanged.
bool isAsRead(const BodyChild& child) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph:
      return static_cast<bool>(child.asParagraph()->source);
    case BodyChild::Kind::table:
      return static_cast<bool>(child.asTable()->source);
    case BodyChild::Kind::contentControl:
      return static_cast<bool>(child.asContentControl()->source);
    case BodyChild::Kind::bookmarkMarker:
      return static_cast<bool>(child.asBookmarkMarker()->source);
    case BodyChild::Kind::rawBlockElement:
      return true;  // never changed in place
  }
  return false;
}

std::string textOf(const BodyChild& child) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph:
      return flattenedDisplayText(*child.asParagraph());
    case BodyChild::Kind::table:
      return child.asTable()->getText();
    case BodyChild::Kind::contentControl: {
      std::string out;
      // Each inner block's text ends in a newline, so blocks "a" and "b" give "a\nb\n" and differ
      // from a single block "ab".
      for (const std::string& text : BlockContentControl::textsOf(child.asContentControl()->children)) {
        out += text;
        out += '\n';
      }
      return out;
    }
    case BodyChild::Kind::bookmarkMarker:
      return {};
    case BodyChild::Kind::rawBlockElement:
      return child.asRawBlockElement()->xml;
  }
  return {};
}

}  // namespace

// Gives one entry per block, an empty one for a bookmark marker, so that index i of the result
// belongs to block i.
std::vector<std::string> BlockContentControl::textsOf(const std::vector<BodyChild>& blocks) {
  std::vector<std::string> texts;
  texts.reserve(blocks.size());
  for (const auto& block : blocks) texts.push_back(textOf(block));
  return texts;
}

bool BlockContentControl::holdsContentAsRead() const {
  const auto& read = control.contentAsRead.blocks;
  if (!read || read->size() != children.size()) return false;
  // Text is worked out only for blocks that lost their source. A paragraph edited and then set
  // back to its old text therefore still counts as read, while an added or removed block has
  // already failed the size check.
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!isAsRead(children[i]) && textOf(children[i]) != (*read)[i]) return false;
  }
  return true;
}

bool BlockContentControl::holdsOwnContent() const {
  // The check for recorded blocks must stay: holdsContentAsRead() is also false when nothing was
  // recorded, and such a control would otherwise pass for one whose content was replaced.
  return control.contentAsRead.blocks && control.sdt.showsContentAsRead() && !holdsContentAsRead();
}

std::string BlockContentControl::generateXML() const {
  std::string out = "<w:sdt>" + (holdsOwnContent() ? control.sdt.withContentOfItsOwn() : control.sdt).toSdtPrXML();
  // The end properties go between w:sdtPr and w:sdtContent, the order the schema asks for.
  if (control.endProperties) out += *control.endProperties;
  out += "<w:sdtContent>" + contentXMLAsWritten() + "</w:sdtContent></w:sdt>";
  return out;
}

std::string BlockContentControl::contentXMLAsWritten() const {
  const std::optional<std::string>& style = control.contentAsRead.placeholderStyle;
  if (!style || !holdsOwnContent()) return contentXML();
  // Its paragraphs' runs without the placeholder's style.
  std::string out;
  // Taken by value on purpose: the style comes off a copy, whose edit separates it from the shared
  // node, so writing leaves the model as it was. Only paragraphs directly in this control are
  // reached, not those inside a table or a nested control.
  for (BodyChild inner : children) {
    takeRunStyleOff(inner, *style);
    out += xmlForBodyChild(inner);
  }
  return out;
}

std::string BlockContentControl::contentXML() const {
  std::string out;
  for (const auto& inner : children) out += xmlForBodyChild(inner);
  return out;
}

BodyChild BodyChild::contentControl(ContentControl control, std::vector<BodyChild> children) {
  return contentControl(BlockContentControl{std::move(control), std::move(children), {}});
}

bool BodyChild::sameNode(const BodyChild& other) const noexcept {
  // With equal indexes the std::get below cannot throw, which would end the program in a noexcept
  // function.
  if (value.index() != other.value.index()) return false;
  return std::visit(
      [&](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        if constexpr (requires { mine.sameNode(mine); }) {
          return mine.sameNode(std::get<T>(other.value));
        } else {
          // A kind that has no sameNode is compared by value instead.
          return mine == std::get<T>(other.value);
        }
      },
      value);
}

bool takeRunStyleOff(BodyChild& child, const std::string& style) {
  const Paragraph* paragraph = child.asParagraph();
  const auto styled = [&](const ParagraphChild& part) {
    const Run* run = part.asRun();
    return run && run->properties.rStyle && *run->properties.rStyle == style;
  };
  // Looks through the const view first, because editParagraph() may copy the node and marks it
  // changed even if no run carries the style.
  if (!paragraph || std::none_of(paragraph->children.begin(), paragraph->children.end(), styled)) return false;
  for (ParagraphChild& part : child.editParagraph()->children) {
    if (styled(part)) part.editRun()->properties.rStyle = std::nullopt;
  }
  return true;
}

std::string xmlForBodyChild(const BodyChild& child) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph:
      return child.asParagraph()->toXMLThrowing();
    case BodyChild::Kind::table:
      return child.asTable()->toXML();
    case BodyChild::Kind::contentControl: {
      const auto& block = *child.asContentControl();
      // A kept source is written whole, without visiting the children, so a change to a child must
      // also drop the source of each control around it.
      return block.source ? std::string(block.source.text()) : block.generateXML();
    }
    case BodyChild::Kind::bookmarkMarker:
      return child.asBookmarkMarker()->toXML();
    case BodyChild::Kind::rawBlockElement:
      return child.asRawBlockElement()->xml;
  }
  return {};
}

std::optional<std::string_view> keptXMLOfBodyChild(const BodyChild& child) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph: {
      // A paragraph still holding its source is unchanged since it was read:
      // fallback runs are changed only through a node edit, which drops the
      // source on its path, so it cannot hold an edited fallback and its
      // runs need no walk (the answer for every block of every write).
      const Paragraph& paragraph = *child.asParagraph();
      if (!paragraph.source) return std::nullopt;
      return paragraph.source.text();
    }
    case BodyChild::Kind::table:
      if (const auto& source = child.asTable()->source) return source.text();
      return std::nullopt;
    case BodyChild::Kind::contentControl:
      if (const auto& source = child.asContentControl()->source) return source.text();
      return std::nullopt;
    case BodyChild::Kind::rawBlockElement:
      return std::string_view(child.asRawBlockElement()->xml);
    case BodyChild::Kind::bookmarkMarker:
      if (const auto& source = child.asBookmarkMarker()->source) return source.text();
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tessaro
