#include "tessaro/models/DocumentPartFrame.h"

#include <utility>

#include "tessaro/opc/RelationshipsPath.h"

namespace tessaro {
namespace {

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

}  // namespace

std::string DocumentPartFrame::relationshipsPath() const { return relationshipsPathOf(partPath); }

std::string DocumentPartFrame::compose(const std::vector<std::string>& children,
                                       const std::optional<std::string>& section) const {
  const std::vector<std::string_view> views(children.begin(), children.end());
  return composeViews(views, section);
}

std::string DocumentPartFrame::composeViews(std::span<const std::string_view> children,
                                            const std::optional<std::string>& section, std::string buffer) const {
  const std::size_t readCount = separators.empty() ? 0 : separators.size() - 1;
  const bool emptyElement = bodyEndTag.empty() && bodyStartTag.size() >= 2 &&
                            std::string_view(bodyStartTag).substr(bodyStartTag.size() - 2) == "/>";
  std::string out = std::move(buffer);
  out.clear();
  const bool reused = out.capacity() > 0;
  // Reserved whole: a long body appended piece by piece would be copied
  // again at every growth.
  std::size_t size = beforeBody.size() + bodyStartTag.size() + bodyEndTag.size() + afterBody.size() +
                     afterSection.size() + (section ? section->size() : 0) + 16;
  for (const std::string_view child : children) size += child.size();
  for (const std::string& separator : separators) size += separator.size();
  size += (children.size() + 1) * (separators.empty() ? 0 : separators.front().size());
  // A reused buffer that must grow gets room for the part to grow a little:
  // the next edits then fit in it too.
  if (out.capacity() < size) out.reserve(reused ? size + size / 16 : size);
  out += beforeBody;
  if (emptyElement && children.empty() && !section) return out + bodyStartTag + afterBody;

  if (emptyElement) {
    // The read body had no content and no end tag: open it as a container.
    std::string open = bodyStartTag.substr(0, bodyStartTag.size() - 2);
    while (!open.empty() && isWhiteSpaceOnly(std::string_view(&open.back(), 1))) open.pop_back();
    out += open + ">";
  } else {
    out += bodyStartTag;
  }

  const std::string leading = separators.empty() ? std::string() : separators.front();
  const std::string trailing = separators.empty() ? std::string() : separators.back();
  std::string joiner;
  if (children.size() != readCount) {
    bool found = false;
    for (std::size_t i = 1; i + 1 < separators.size(); ++i) {
      if (isWhiteSpaceOnly(separators[i])) {
        joiner = separators[i];
        found = true;
        break;
      }
    }
    if (!found && isWhiteSpaceOnly(leading)) joiner = leading;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children.size() == readCount) {
      out += separators[i];
    } else {
      out += i == 0 ? leading : joiner;
    }
    out += children[i];
  }
  if (section) {
    out += trailing;
    out += *section;
    if (hasFinalSection) out += afterSection;
  } else {
    out += hasFinalSection ? afterSection : trailing;
  }
  out += emptyElement ? "</" + std::string(tagName(bodyStartTag)) + ">" : bodyEndTag;
  out += afterBody;
  return out;
}

}  // namespace tessaro
