#include "tessaro/models/BlockStretches.h"

#include <algorithm>


namespace tessaro {

std::size_t BlockStretches::weightOf(const BodyChild& block) {
  if (const Paragraph* paragraph = block.asParagraph()) return 1 + paragraph->children.size();
  if (const Table* table = block.asTable()) {
    std::size_t cells = 0;
    for (const auto& row : table->rows) cells += row->cells.size();
    return std::max<std::size_t>(cells, 1);
  }
  if (const BlockContentControl* control = block.asContentControl()) return control->children.size() + 1;
  return 1;
}

template <typename Blocks, typename At>
void BlockStretches::cut(const Blocks& blocks, std::size_t unitsPerStretch, At at) {
  // Paragraphs alone, fewer than two stretches' worth of blocks, are one
  // stretch without weighing them (a look into every paragraph) or asking
  // how many processors there are: most stories are a note or a header.
  if (blocks.size() < 2 * unitsPerStretch && std::none_of(blocks.begin(), blocks.end(), [&](const auto& b) {
        const BodyChild& block = at(b);
        return block.asTable() || block.asContentControl();
      })) {
    cuts_ = {0, blocks.size()};
    return;
  }
  std::vector<std::size_t> before(blocks.size() + 1, 0);
  for (std::size_t i = 0; i < blocks.size(); ++i) before[i + 1] = before[i] + weightOf(at(blocks[i]));
  const std::size_t total = before.back();
  const std::size_t count = stretchCount(total, unitsPerStretch);
  cuts_.assign(count + 1, blocks.size());
  cuts_[0] = 0;
  // Stretch k begins at the first block with at least k / count of the
  // weight before it.
  for (std::size_t k = 1; k < count; ++k) {
    const auto found = std::lower_bound(before.begin(), before.end(), total * k / count);
    cuts_[k] = std::max(cuts_[k - 1], static_cast<std::size_t>(found - before.begin()));
  }
}

BlockStretches::BlockStretches(const std::vector<BodyChild>& blocks, std::size_t unitsPerStretch) {
  cut(blocks, unitsPerStretch, [](const BodyChild& block) -> const BodyChild& { return block; });
}

BlockStretches::BlockStretches(const std::vector<const BodyChild*>& blocks, std::size_t unitsPerStretch) {
  cut(blocks, unitsPerStretch, [](const BodyChild* block) -> const BodyChild& { return *block; });
}

}  // namespace tessaro
