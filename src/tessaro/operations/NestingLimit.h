#pragma once

#include <cstdint>
#include <string_view>

#include "tessaro/models/BodyChild.h"

namespace tessaro {

// The reader refuses a part with an element nested deeper than
// XMLPart::kMaxDepth (the root is at depth 1). A tool that builds nested
// XML checks what it builds against that limit where it lands, so that
// every package the library writes it can read again.

// The depth of the deepest element of an XML fragment: 1 for "<a/>", 2 for
// "<a><b/></a>", 0 for text without an element. Text that is not
// well-formed counts as far as it parses.
std::int64_t elementNestingDepth(std::string_view xml);

// The depth the fragment's deepest element reaches under `depthAbove`
// enclosing elements of the main part. Deeper than the reader reads:
// WordError::invalidFormat "<what> would put an element <depth> levels deep
// in the document; a document nested deeper than 256 levels cannot be opened
// again."
std::int64_t requireReadableNesting(std::string_view what, std::int64_t depthAbove, std::string_view xml);

// The same for every child of `after` that is not the very node at its
// place in `before`, as the main part writes it under w:document and
// w:body: for an edit that changed children in place (each changed child is
// written once to be measured).
void requireReadableBodyChildren(std::string_view what, const Body& before, const Body& after);

}  // namespace tessaro
