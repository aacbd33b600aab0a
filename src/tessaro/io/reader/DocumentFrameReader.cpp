/*
 * Cuts the main part's bytes into consecutive slices around the body's elements, leaving out the
 * elements' own bytes. Every check comes before the first write into `parsed`, so a refused part
 * leaves the children as they were.
 */
#include "tessaro/io/reader/DocumentFrameReader.h"

#include <vector>

namespace tessaro::reader {

DocumentPartFrame readDocumentPartFrame(const XMLPart& part, pugi::xml_node body,
                                        const RootAttributes& rootAttributes, ParsedBody& parsed) {
  const std::string& bytes = part.bytes();
  const auto root = part.bytesOf(part.root());
  const auto bodyBytes = part.bytesOf(body);
  if (!root || !bodyBytes || body.parent() != part.root()) return {};
  // A self-closing body has no place for children.
  if (bodyBytes->startTagEnd == bodyBytes->end) return {};

  std::vector<XMLPart::ElementBytes> elements;
  for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const auto range = part.bytesOf(child);
    if (!range) return {};
    elements.push_back(*range);
  }
  const std::size_t sections = parsed.section ? 1 : 0;
  // A section counts as one more element: three children and a section need four. With any other
  // count the separators would land on the wrong children.
  if (elements.size() != parsed.children.size() + sections) return {};

  // The body's end tag is the last "<" of the body's bytes.
  const std::size_t endTag = bytes.rfind('<', bodyBytes->end - 1);
  const std::size_t lastEnd = elements.empty() ? bodyBytes->startTagEnd : elements.back().end;
  if (endTag == std::string::npos || endTag < lastEnd) return {};

  DocumentPartFrame frame;
  frame.read = true;
  frame.prologue = bytes.substr(0, root->begin);
  frame.rootTag = bytes.substr(root->begin, root->startTagEnd - root->begin);
  frame.rootAttributes = rootAttributes;
  frame.bodyOpen = bytes.substr(root->startTagEnd, bodyBytes->startTagEnd - root->startTagEnd);
  // Each gap runs from the previous element's end to the next one's start: if one child spans 100
  // to 140 and the next begins at 145, the second gets the five bytes from 140.
  std::size_t previousEnd = bodyBytes->startTagEnd;
  for (std::size_t i = 0; i < parsed.children.size(); ++i) {
    parsed.children[i].leading.text = bytes.substr(previousEnd, elements[i].begin - previousEnd);
    previousEnd = elements[i].end;
  }
  if (parsed.section) {
    // The count check above ensures that there is a last element here.
    const auto& section = elements.back();
    frame.hadSection = true;
    frame.beforeSection = bytes.substr(previousEnd, section.begin - previousEnd);
    frame.tail = bytes.substr(section.end);
  } else {
    frame.beforeSection = bytes.substr(previousEnd, endTag - previousEnd);
    // With or without a section, the tail holds the body's end tag and all that follows.
    frame.tail = bytes.substr(endTag);
  }
  return frame;
}

}  // namespace tessaro::reader
