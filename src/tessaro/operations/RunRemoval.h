#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Removals of runs from every paragraph of a body, in tables, nested tables
// and block content controls too. Only the paths down to the paragraphs
// that change are edited, so everything else keeps its bytes as read.

// Removes every run child for which `matches` is true; the paragraphs stay,
// also when they become empty. The change ids the removed runs carried are
// added to `droppedIds` when given. Returns the number of runs removed.
std::size_t removeRunsWhere(Body& body, const std::function<bool(const Run&)>& matches,
                            std::set<std::int64_t>* droppedIds = nullptr);

// Removes every kept run element for which `matches` is true, and the runs
// left with nothing to show; the change ids those runs carried are added to
// `droppedIds` when given. Returns the number of elements removed.
std::size_t removeRunElementsWhere(Body& body, const std::function<bool(const RawElement&)>& matches,
                                   std::set<std::int64_t>* droppedIds = nullptr);

// Drops the document's records of the changes of `ids` (those the runs a
// removal dropped carried) that no run of the body carries any more, as a
// reading of the saved file no longer meets them.
void forgetChangesNoRunCarries(WordDocument& document, std::set<std::int64_t> ids);

}  // namespace tessaro
