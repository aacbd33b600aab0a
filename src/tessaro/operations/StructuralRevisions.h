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
// Returns the parts changed, already marked.
std::set<std::string> resolveStructuralRevisions(WordDocument& document, bool accept);

}  // namespace tessaro
