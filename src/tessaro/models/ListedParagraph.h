#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessaro/models/BodyChild.h"

namespace tessaro {

// Where the listed paragraph `remaining` counts to stands, in the order of
// WordDocument::getParagraphs() (block content controls entered, tables
// not): `path` gets the positions leading down through block controls, the
// last one the paragraph's own. `remaining` goes down by one for every
// paragraph passed; false when there are fewer paragraphs than it asked for
// (`path` is then as it was, and `remaining` what was left).
inline bool pathToListedParagraph(const std::vector<BodyChild>& children, std::int64_t& remaining,
                                  std::vector<std::size_t>& path) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].asParagraph()) {
      if (remaining-- == 0) {
        path.push_back(i);
        return true;
      }
    } else if (const auto* control = children[i].asContentControl()) {
      path.push_back(i);
      if (pathToListedParagraph(control->children, remaining, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

}  // namespace tessaro
