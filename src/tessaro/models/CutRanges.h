#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"

namespace tessaro {

// One half of a paired range (a bookmark, a comment's range, an editing
// permission, a move's range, a custom XML change's range) that stood in
// content an edit takes away.
struct RangeHalf {
  // The pair's name without its "Start"/"End" ("bookmark", "commentRange",
  // "perm", "moveFromRange", "customXmlInsRange", ...).
  std::string family;
  bool start = true;
  std::string id;  // as written
  std::string xml;  // the element as it stood
  // Which piece of the content taken away held it (a row, when a column's
  // cells go one per row).
  std::size_t piece = 0;

  friend bool operator==(const RangeHalf&, const RangeHalf&) = default;
};

// The range halves of what one edit deletes, gathered piece by piece, in
// document order. A range whose two halves both go goes whole; one whose
// other half stays outside would be left with a lone half in the saved
// file (Word drops the bookmark, a cross-reference to it breaks), so the
// edit puts that half back where the content was (placeCutHalves), and the
// range shrinks to what is left of it.
class CutRanges {
 public:
  // The halves in a piece's XML as it would be written.
  void cut(std::string_view xml, std::size_t piece = 0);
  void cut(const BodyChild& block, std::size_t piece = 0);
  void cut(const Paragraph& paragraph, std::size_t piece = 0);
  void cut(const TableRow& row, std::size_t piece = 0);
  void cut(const TableCell& cell, std::size_t piece = 0);
  // Halves the edit keeps in place after all (markers it moves itself):
  // they are not counted as cut.
  void keep(const BodyChild& block);

  // The halves whose partner was not cut, in document order.
  std::vector<RangeHalf> unpaired() const;
  // Those of one piece.
  std::vector<RangeHalf> unpairedOf(std::size_t piece) const;

 private:
  std::vector<RangeHalf> halves_;
};

// The range halves in XML, in document order.
std::vector<RangeHalf> rangeHalvesIn(std::string_view xml, std::size_t piece = 0);

// Puts the halves at position `at` of a list of blocks, where the deleted
// blocks stood: an end at the end of the paragraph before, a start at the
// beginning of the paragraph after; between the blocks where no paragraph
// stands on that side. Ends go before starts, each in its order.
void placeCutHalves(std::vector<BodyChild>& blocks, std::size_t at, const std::vector<RangeHalf>& halves);

// Puts the halves into a paragraph before its child at `at` (at the end
// when `at` is the child count), in their order.
void placeCutHalves(Paragraph& paragraph, std::size_t at, const std::vector<RangeHalf>& halves);

}  // namespace tessaro
