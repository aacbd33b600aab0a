#pragma once

#include <cstddef>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Table.h"

namespace tessaro {

// Walks the paragraphs of block content in document order (inside tables,
// nested tables and block content controls too) and writes back only what
// changed. `visit(BodyChild& paragraph, bool topLevel)` gets a copy of the
// child holding a paragraph (sharing its node) and returns true when it
// changed that copy (through editParagraph()); the change is then stored on
// the path down to it, and only there. `topLevel` is true for a paragraph
// that stands directly in the walked list.
template <typename Visit>
bool walkBlockChildForEdit(BodyChild& child, bool topLevel, Visit& visit);

template <typename Visit>
bool walkBlockListForEdit(const std::vector<BodyChild>& children, bool topLevel, Visit& visit,
                          std::vector<std::pair<std::size_t, BodyChild>>& changed) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    BodyChild copy = children[i];
    if (walkBlockChildForEdit(copy, topLevel, visit)) changed.emplace_back(i, std::move(copy));
  }
  return !changed.empty();
}

template <typename Visit>
bool walkBlockChildForEdit(BodyChild& child, bool topLevel, Visit& visit) {
  switch (child.kind()) {
    case BodyChild::Kind::paragraph:
      return visit(child, topLevel);
    case BodyChild::Kind::table: {
      // Reads go through the node as it was (the caller's list still holds
      // it); writes go to this child's own copy, made on the first change.
      const Table& table = *child.asTable();
      Table* edited = nullptr;
      for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const TableRow& row = *table.rows[r];
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
          std::vector<std::pair<std::size_t, BodyChild>> changed;
          if (!walkBlockListForEdit(row.cells[c]->children, false, visit, changed)) continue;
          if (!edited) edited = child.editTable();
          TableCell& cell = edited->rows[r].edit().cells[c].edit();
          for (auto& [at, replacement] : changed) cell.children[at] = std::move(replacement);
        }
      }
      return edited != nullptr;
    }
    case BodyChild::Kind::contentControl: {
      std::vector<std::pair<std::size_t, BodyChild>> changed;
      if (!walkBlockListForEdit(child.asContentControl()->children, false, visit, changed)) return false;
      BlockContentControl& control = *child.editContentControl();
      for (auto& [at, replacement] : changed) control.children[at] = std::move(replacement);
      return true;
    }
    case BodyChild::Kind::bookmarkMarker:
    case BodyChild::Kind::rawBlockElement:
      return false;
  }
  return false;
}

}  // namespace tessaro
