#pragma once

#include <cstddef>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro {

// A story's blocks cut into stretches to be walked side by side. The cuts
// follow what the blocks hold, not their number: a body of a few long
// tables is as much work as one of as many paragraphs as their cells, and a
// few long paragraphs do not all fall to one stretch. A stretch may hold no
// block (one block outweighing the rest).
class BlockStretches {
 public:
  // One stretch per `unitsPerStretch` of weight (weightOf()), within
  // stretchCount()'s limits.
  BlockStretches(const std::vector<BodyChild>& blocks, std::size_t unitsPerStretch);
  // The same over blocks gathered from several lists (a story's text blocks
  // with those of its content controls).
  BlockStretches(const std::vector<const BodyChild*>& blocks, std::size_t unitsPerStretch);

  std::size_t count() const noexcept { return cuts_.size() - 1; }
  std::size_t from(std::size_t stretch) const { return cuts_[stretch]; }
  std::size_t to(std::size_t stretch) const { return cuts_[stretch + 1]; }
  // Where each stretch begins, and last the end: count() + 1 entries.
  const std::vector<std::size_t>& cuts() const noexcept { return cuts_; }

  // work(k, from, to) for each stretch, side by side.
  template <typename Work>
  void run(Work&& work) const {
    runSideBySide(count(), [&](std::size_t k) { work(k, from(k), to(k)); });
  }

  // About how much a block holds: a paragraph one and one for each of its
  // children (runs, links, fields), a table one for each of its cells, a
  // content control one and one for each block in it, anything else one.
  static std::size_t weightOf(const BodyChild& block);

 private:
  template <typename Blocks, typename At>
  void cut(const Blocks& blocks, std::size_t unitsPerStretch, At at);
  std::vector<std::size_t> cuts_;
};

}  // namespace tessaro
