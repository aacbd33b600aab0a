#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"

namespace tessaro {

// The markers of a paired range (a bookmark's, a comment's) wherever Word
// put them among blocks: between the blocks of the body, a cell or a block
// control, between rows, between the cells of a row (kept as read there), at
// any depth; and, where the sweep is told how, in paragraphs. Only what holds
// one is edited: the rest keeps its source as read.
struct BlockMarkerSweep {
  // A kept element that is one of the markers.
  std::function<bool(const RawElement&)> kept;
  // A block the model reads as one of the markers; none when unset.
  std::function<bool(const BodyChild&)> modelled = {};
  // A paragraph holding one, and taking them out of it; paragraphs are left
  // alone when unset.
  std::function<bool(const Paragraph&)> inParagraph = {};
  std::function<void(Paragraph&)> dropInParagraph = {};

  bool heldBy(const std::vector<BodyChild>& children) const;
  bool heldBy(const BodyChild& child) const;
  bool heldBy(const TableRow& row) const;
  void dropFrom(std::vector<BodyChild>& children) const;
};

// The id of a kept range marker of the family ("bookmark" for
// w:bookmarkStart and w:bookmarkEnd, "commentRange"); nothing for another
// element or one without an id.
std::optional<std::int64_t> keptRangeMarkerId(const RawElement& raw, std::string_view family);

}  // namespace tessaro
