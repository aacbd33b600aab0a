#include "tessaro/models/BlockStretches.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tessaro {
namespace block_stretches_test {

BodyChild tableOf(std::size_t rows) {
  Table table;
  for (std::size_t r = 0; r < rows; ++r) table.rows.push_back(TableRow({TableCell("a"), TableCell("b")}, {}));
  return BodyChild::table(table);
}

// Stretches cover the blocks once, in order, and split the paragraphs the
// blocks hold about evenly: a short story is one stretch, a body of a few
// long tables is split although it has few blocks, and a table that
// outweighs the rest leaves stretches with no block rather than splitting it.
TEST(BlockStretchesTest, StretchesFollowTheParagraphsTheBlocksHold) {
  const StretchLimit four(4);
  struct Case {
    const char* name;
    std::vector<BodyChild> blocks;
    std::size_t stretches;
  };
  std::vector<Case> cases;
  cases.push_back({"a short story", std::vector<BodyChild>(10, BodyChild::paragraph(Paragraph("p"))), 1});
  {
    std::vector<BodyChild> blocks;
    for (int t = 0; t < 4; ++t) {
      blocks.push_back(BodyChild::paragraph(Paragraph("heading")));
      blocks.push_back(tableOf(1000));  // 2,000 cells
    }
    cases.push_back({"four long tables", std::move(blocks), 4});
  }
  {
    std::vector<BodyChild> blocks{BodyChild::paragraph(Paragraph("before")), tableOf(5000),
                                  BodyChild::paragraph(Paragraph("after"))};
    cases.push_back({"one table outweighing the rest", std::move(blocks), 4});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockStretches cut(c.blocks, 1024);
    ASSERT_EQ(cut.count(), c.stretches);
    EXPECT_EQ(cut.from(0), 0u);
    EXPECT_EQ(cut.to(cut.count() - 1), c.blocks.size());
    std::vector<int> seen(c.blocks.size(), 0);
    cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
      EXPECT_LE(from, to);
      if (k + 1 < cut.count()) {
        EXPECT_EQ(to, cut.from(k + 1));
      }
      for (std::size_t i = from; i < to; ++i) ++seen[i];
    });
    EXPECT_EQ(seen, std::vector<int>(c.blocks.size(), 1));
    // Blocks gathered by address are cut as the list they came from.
    std::vector<const BodyChild*> gathered;
    for (const BodyChild& block : c.blocks) gathered.push_back(&block);
    EXPECT_EQ(BlockStretches(gathered, 1024).cuts(), cut.cuts());
  }
  // The four tables fall one to a stretch, each after its heading.
  const BlockStretches tables(cases[1].blocks, 1024);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(tables.to(k) - tables.from(k), 2u) << k;
}

}  // namespace block_stretches_test
}  // namespace tessaro
