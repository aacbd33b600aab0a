#pragma once

#include <set>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Tracked changes that the revision list does not hold because they mark
// structure rather than text: an inserted or deleted paragraph mark (in the
// mark's w:rPr) and an inserted or deleted table row (in w:trPr), moves
// alike. Accepting keeps what was added and takes away what was removed;
// rejecting does the opposite. Taking away a paragraph mark joins the
// paragraph with the next one in the same list (the next one's properties
// stay); taking away a row removes it, and a table left without rows goes.
//
// Likewise the changes no record reaches: numbering added under tracking
// (kept on accept, gone on reject), property change records of paragraph
// marks, tables, rows, cells, table grids and sections (dropped on accept,
// the recorded properties restored on reject), and every change inside
// what is kept as read: text boxes (a drawing's and a VML shape's, in
// alternate content both alike), math, smart tags, custom XML, inline
// content controls, links and simple fields.
// Returns the parts changed, already marked.
std::set<std::string> resolveStructuralRevisions(WordDocument& document, bool accept);

}  // namespace tessaro
