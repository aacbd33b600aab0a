#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// One occurrence of a searched text.
struct TextSearchHit {
  // Where it is: a paragraph by its number, or a cell's paragraph by the
  // table's number, the row and the cell's place in the row.
  struct Cell {
    std::int64_t table = 0;
    std::int64_t row = 0;
    std::int64_t column = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  std::optional<std::int64_t> paragraph;
  std::optional<Cell> cell;
  // Characters of the paragraph's text before the occurrence.
  std::int64_t start = 0;
  // The occurrence as written in the paragraph.
  std::string text;

  friend bool operator==(const TextSearchHit&, const TextSearchHit&) = default;
};

// Every occurrence of `query` as literal text in the paragraphs of the body,
// of its top-level tables' cells (tables nested in a cell are not entered)
// and of block content controls, in a cell or not, in document order (the
// paragraphs replaceText replaces in); headers, footers, notes
// and comments are not searched. A paragraph's text is the text it shows:
// its runs' texts and its hyperlinks', in order, without the runs of a
// tracked deletion or move away (visibleText); an occurrence never spans a
// tab, a break, a picture or another barrier (SearchBarriers), which takes
// no position. Characters are user-perceived ones;
// canonically equivalent text matches; unless `caseSensitive`, both sides are
// compared lower-cased (root locale). Occurrences do not overlap; an empty
// query finds nothing.
//
// Paragraphs are numbered from 0 among the body's paragraphs and those of
// block content controls at any depth, tables among the body's tables and
// those of block content controls; paragraphs inside cells are numbered by
// their cell only.
std::vector<TextSearchHit> searchText(const WordDocument& document, std::string_view query, bool caseSensitive);

// Several searches of one document, each answered as searchText answers it,
// the document walked once for them all.
struct TextSearchQuery {
  std::string_view text;
  bool caseSensitive = false;
};
std::vector<std::vector<TextSearchHit>> searchTexts(const WordDocument& document,
                                                    const std::vector<TextSearchQuery>& queries);

}  // namespace tessaro
