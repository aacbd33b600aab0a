/*
 * Measures how deeply XML elements nest and throws when a fragment would land below the reader's
 * limit. The body check serializes each changed child and passes it to the depth check, which adds
 * the enclosing levels to the measured depth. Nothing here modifies the bodies or keeps state.
 */
#include "tessaro/operations/NestingLimit.h"

#include <algorithm>
#include <string>

#include <pugixml.hpp>

#include "tessaro/errors/WordError.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {

std::int64_t elementNestingDepth(std::string_view xml) {
  pugi::xml_document document;
  document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
  // Walked without recursion: the fragment may be deeper than any stack.
  std::int64_t deepest = 0;
  std::int64_t depth = 0;
  pugi::xml_node node = document.first_child();
  while (node) {
    if (node.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (node.type() == pugi::node_element && node.first_child()) {
      ++depth;
      node = node.first_child();
      continue;
    }
    // Climbs to the nearest ancestor with a next sibling, undoing one level per step; reaching the
    // document node ends the walk.
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == document) node = pugi::xml_node();
    }
    if (node) node = node.next_sibling();
  }
  return deepest;
}

std::int64_t requireReadableNesting(std::string_view what, std::int64_t depthAbove, std::string_view xml) {
  const std::int64_t depth = depthAbove + elementNestingDepth(xml);
  // Exactly kMaxDepth still passes.
  if (depth > XMLPart::kMaxDepth) {
    throw WordError::invalidFormat(std::string(what) + " would put an element " + std::to_string(depth) +
                                   " levels deep in the document; a document nested deeper than " +
                                   std::to_string(XMLPart::kMaxDepth) + " levels cannot be opened again.");
  }
  return depth;
}

void requireReadableBodyChildren(std::string_view what, const Body& before, const Body& after) {
  // w:document and w:body.
  constexpr std::int64_t kAboveBodyChild = 2;
  const auto& was = before.children.get();
  const auto& now = after.children.get();
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Compared by position, so an insertion also gets the shifted children after it measured
    // again.
    if (i < was.size() && now[i].sameNode(was[i])) continue;
    // A w:p holding w:r holding w:t measures 3, so it reaches 2 + 3 = 5.
    requireReadableNesting(what, kAboveBodyChild, xmlForBodyChild(now[i]));
  }
}

}  // namespace tessaro
