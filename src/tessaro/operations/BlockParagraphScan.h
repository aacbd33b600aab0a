#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Table.h"
#include "tessaro/operations/BlockEditWalk.h"

namespace tessaro {

// Whether a paragraph of the block (inside its tables, nested tables and
// block content controls too) is one for which `concerned(const Paragraph&)`
// is true. Reads only: nothing is copied, so a whole body is passed over at
// the speed of its nodes.
template <typename Concerned>
bool anyParagraphIn(const BodyChild& child, Concerned& concerned) {
  if (const Paragraph* paragraph = child.asParagraph()) return concerned(*paragraph);
  if (const Table* table = child.asTable()) {
    for (const auto& row : table->rows) {
      for (const auto& cell : row->cells) {
        for (const BodyChild& inner : cell->children) {
          if (anyParagraphIn(inner, concerned)) return true;
        }
      }
    }
    return false;
  }
  if (const auto* control = child.asContentControl()) {
    for (const BodyChild& inner : control->children) {
      if (anyParagraphIn(inner, concerned)) return true;
    }
  }
  return false;
}

// walkBlockListForEdit over only the children of `children` that hold a
// paragraph `concerned` picks: the others are neither copied nor visited.
// An edit that touches a few paragraphs of a long body costs a read of it.
template <typename Concerned, typename Visit>
bool walkConcernedBlocksForEdit(const std::vector<BodyChild>& children, bool topLevel, Concerned& concerned,
                                Visit& visit, std::vector<std::pair<std::size_t, BodyChild>>& changed) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!anyParagraphIn(children[i], concerned)) continue;
    BodyChild copy = children[i];
    if (walkBlockChildForEdit(copy, topLevel, visit)) changed.emplace_back(i, std::move(copy));
  }
  return !changed.empty();
}

}  // namespace tessaro
