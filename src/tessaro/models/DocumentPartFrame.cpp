/*
 * Rebuilds the main document part from the stretches of text read around its body and new XML for
 * the body's children. compose writes the head, each child after the separator that Joints gives
 * it, and the tail; bareBody picks out the case where the empty body tag goes back alone. An
 * unchanged child count restores each separator to its place, while another count uses one joiner
 * for all but the first.
 */
#include "tessaro/models/DocumentPartFrame.h"

#include <utility>

#include "tessaro/opc/RelationshipsPath.h"

namespace tessaro {
namespace {

// Empty text counts as white space too, so an empty separator can become the joiner.
bool isWhiteSpaceOnly(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The element name of a start tag ("w:body" of "<w:body>").
std::string_view tagName(std::string_view startTag) {
  std::size_t end = 1;
  while (end < startTag.size() && startTag[end] != ' ' && startTag[end] != '\t' && startTag[end] != '\r' &&
         startTag[end] != '\n' && startTag[end] != '/' && startTag[end] != '>') {
    ++end;
  }
  return startTag.substr(1, end - 1);
}

// Read as "<w:body/>": no content, no end tag.
bool isEmptyElementBody(const DocumentPartFrame& frame) {
  return frame.bodyEndTag.empty() && frame.bodyStartTag.size() >= 2 &&
         std::string_view(frame.bodyStartTag).substr(frame.bodyStartTag.size() - 2) == "/>";
}

}  // namespace

std::string DocumentPartFrame::relationshipsPath() const { return relationshipsPathOf(partPath); }

bool DocumentPartFrame::bareBody(std::size_t count, const std::optional<std::string>& section) const {
  return isEmptyElementBody(*this) && count == 0 && !section;
}

std::string DocumentPartFrame::head() const {
  // A body read as "<w:body />" loses its last two characters and then the blank, and is written
  // as "<w:body>".
  if (!isEmptyElementBody(*this)) return beforeBody + bodyStartTag;
  // The read body had no content and no end tag: open it as a container.
  std::string open = bodyStartTag.substr(0, bodyStartTag.size() - 2);
  while (!open.empty() && isWhiteSpaceOnly(std::string_view(&open.back(), 1))) open.pop_back();
  return beforeBody + open + ">";
}

std::string DocumentPartFrame::tail(const std::optional<std::string>& section) const {
  const std::string_view trailing = separators.empty() ? std::string_view() : std::string_view(separators.back());
  std::string out;
  if (section) {
    out += trailing;
    out += *section;
    if (hasFinalSection) out += afterSection;
  } else {
    // Without a section to write, the text that followed the read section takes the place of the
    // last separator; only one of the two is written.
    out += hasFinalSection ? std::string_view(afterSection) : trailing;
  }
  // An empty-element body had no end tag, so one is made from the start tag's name: "<w:body/>"
  // gives "</w:body>".
  out += isEmptyElementBody(*this) ? "</" + std::string(tagName(bodyStartTag)) + ">" : bodyEndTag;
  out += afterBody;
  return out;
}

DocumentPartFrame::Joints DocumentPartFrame::joints(std::size_t count) const {
  // The result points at this frame and holds views into its separators, so the frame must outlive
  // it unchanged.
  Joints out{this, count, {}};
  const std::size_t readCount = separators.empty() ? 0 : separators.size() - 1;
  if (count == readCount) return out;
  // Looks only at separators between two children: with three children read there are four
  // separators, and those at 1 and 2 are tried.
  for (std::size_t i = 1; i + 1 < separators.size(); ++i) {
    if (isWhiteSpaceOnly(separators[i])) {
      out.joiner = separators[i];
      return out;
    }
  }
  // With no usable separator between blocks, or fewer than two blocks read, the first separator
  // serves if it is white space.
  if (!separators.empty() && isWhiteSpaceOnly(separators.front())) out.joiner = separators.front();
  return out;
}

std::string_view DocumentPartFrame::Joints::before(std::size_t i) const {
  const auto& separators = frame->separators;
  if (separators.empty()) return {};
  // The counts match here, so `i` indexes the separators directly and must not exceed `count`.
  if (count + 1 == separators.size()) return separators[i];
  return i == 0 ? std::string_view(separators.front()) : joiner;
}

std::string DocumentPartFrame::compose(const std::vector<std::string>& children,
                                       const std::optional<std::string>& section) const {
  if (bareBody(children.size(), section)) return beforeBody + bodyStartTag + afterBody;
  std::string out = head();
  const Joints joints = this->joints(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    out += joints.before(i);
    out += children[i];
  }
  out += tail(section);
  return out;
}

}  // namespace tessaro
