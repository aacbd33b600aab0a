#include "tessaro/models/RevisionList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace revision_list_test {

Revision record(std::int64_t id) {
  return Revision::make(id, RevisionType::insertion, "A", id % 7, std::nullopt, "text " + std::to_string(id), {});
}

std::vector<Revision> records(std::int64_t from, std::size_t count) {
  std::vector<Revision> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(record(from + static_cast<std::int64_t>(i)));
  return out;
}

void runInOrder(std::size_t count, const std::function<void(std::size_t)>& work) {
  for (std::size_t k = 0; k < count; ++k) work(k);
}

// Records copied in stretches side by side land as pushed one by one would:
// after a list of any length, one shared with another list (which keeps its
// records) or not, whatever the chunks' edges, with the largest id wherever
// it stands; and the list takes more records after them as before.
TEST(RevisionListTest, RecordsMadeInStretchesStandAsPushedOneByOne) {
  const std::size_t k = RevisionList::kChunk;
  const struct {
    std::size_t before;
    std::size_t count;
  } cases[] = {{0, 1}, {0, k}, {0, 20 * k + 3}, {1, k - 1}, {k - 1, 1}, {k, k}, {k + 5, 64 * k},
               {3 * k, 9 * k + 1}, {100, 0}};
  for (const bool sideBySide : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.count) + (sideBySide ? " side by side" : ""));
      const std::vector<Revision> first = records(1, c.before);
      std::vector<Revision> added = records(1000, c.count);
      if (c.count > 2) added[c.count / 2].id = 1000000;  // the largest, in the middle
      const RevisionRecords nodes(added);
      const RevisionList shared(first);
      RevisionList list = shared;
      list.appendMade(
          added.size(), [&nodes](std::size_t i) -> const RevisionRecords::Node& { return nodes.node(i); },
          [sideBySide](std::size_t count, const std::function<void(std::size_t)>& work) {
            if (sideBySide) {
              runSideBySide(count, work);
            } else {
              runInOrder(count, work);
            }
          });
      std::vector<Revision> expected = first;
      expected.insert(expected.end(), added.begin(), added.end());
      EXPECT_EQ(list, expected);
      EXPECT_EQ(shared, first);
      EXPECT_EQ(list.largestId(), expected.empty() ? std::nullopt : std::optional<std::int64_t>(
                                                                       c.count > 2 ? 1000000 : expected.back().id));
      list.push_back(record(2000000));
      expected.push_back(record(2000000));
      EXPECT_EQ(list, expected);
      EXPECT_EQ(list.largestId(), 2000000);
    }
  }
}

// Nodes given to change are taken over, not shared: the list holds each
// alone, and what gave them holds none.
TEST(RevisionListTest, AppendingMadeNodesGivenToChangeTakesThemOver) {
  RevisionRecords::Node given[] = {std::make_shared<const Revision>(record(7)),
                                   std::make_shared<const Revision>(record(9))};
  RevisionList list(std::vector<Revision>{record(1)});
  list.appendMade(
      2, [&given](std::size_t i) -> RevisionRecords::Node& { return given[i]; },
      [](std::size_t count, const std::function<void(std::size_t)>& work) { runSideBySide(count, work); });
  EXPECT_EQ(list, (std::vector<Revision>{record(1), record(7), record(9)}));
  EXPECT_EQ(list.largestId(), 9);
  EXPECT_EQ(given[0], nullptr);
  EXPECT_EQ(given[1], nullptr);
}

// Dropping records keeps the chunks wholly before the first one dropped
// and makes the rest anew: the list reads as the records kept, in order,
// its largest id and whether it holds a format change are those of the
// records kept (wherever they stand), the list it was copied from keeps
// them all, and it takes more records after them as before.
TEST(RevisionListTest, DroppingRecordsLeavesTheRecordsKeptAndWhatTheyHold) {
  constexpr std::size_t k = RevisionList::kChunk;
  const struct {
    const char* name;
    std::size_t count;
    std::size_t largestAt;
    std::size_t formatAt;
    std::function<bool(std::size_t)> drops;
  } cases[] = {
      {"the first", 3 * k, 7, 5, [](std::size_t i) { return i == 0; }},
      {"one after two chunks", 3 * k + 1, 3, 2 * k + 9, [](std::size_t i) { return i == 2 * k + 5; }},
      {"the largest and the format change", 3 * k, k + 1, k + 1, [](std::size_t i) { return i == k + 1; }},
      {"the last", 2 * k + 3, 2 * k + 2, 4, [](std::size_t i) { return i == 2 * k + 2; }},
      {"all from two chunks on", 4 * k, 3 * k, k, [](std::size_t i) { return i >= 2 * k; }},
      {"every record", k + 2, 1, 0, [](std::size_t) { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Revision> all = records(1, c.count);
    all[c.largestAt].id = 1000000;
    all[c.formatAt].type = RevisionType::formatChange;
    const RevisionList shared(all);
    RevisionList list = shared;
    ASSERT_TRUE(list.holdsFormatChanges());
    list.keepOnly([&](std::size_t i) { return !c.drops(i); });
    std::vector<Revision> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!c.drops(i)) kept.push_back(all[i]);
    }
    EXPECT_EQ(list, kept);
    EXPECT_EQ(shared, all);
    std::optional<std::int64_t> largest;
    for (const Revision& r : kept) largest = std::max(largest.value_or(r.id), r.id);
    EXPECT_EQ(list.largestId(), largest);
    EXPECT_EQ(list.holdsFormatChanges(), !c.drops(c.formatAt));
    list.push_back(record(2000000));
    kept.push_back(record(2000000));
    EXPECT_EQ(list, kept);
    EXPECT_EQ(list.largestId(), 2000000);
    EXPECT_EQ(shared, all);
  }
}

}  // namespace revision_list_test
}  // namespace tessaro
