#include "tessaro/models/TrackedRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace tracked_runs_test {

Revision record(std::int64_t id, RevisionType type) {
  return Revision::make(id, type, "A", 0, std::nullopt, std::nullopt, Revision::Date{});
}

tessaro::Run runOf(std::optional<std::int64_t> id) {
  tessaro::Run run("x", {});
  run.revisionId = id;
  return run;
}

// Which runs the records remove, looked up many at a time and one by one
// alike: the first record with an id names its wrapper. A table read again
// for other records (each case after every other kind) keeps nothing of
// those it read before. A paragraph's walk (RemovedRuns) answers the same.
TEST(TrackedRunsTest, RemovedRunIdsAgreeWithTheRecordsOneByOne) {
  using T = RevisionType;
  std::vector<Revision> many;
  for (std::int64_t id = 30000; id > 0; --id) many.push_back(record(id, id % 3 == 0 ? T::deletion : T::insertion));
  const struct {
    const char* name;
    std::vector<Revision> records;
    std::vector<std::optional<std::int64_t>> asked;
  } cases[] = {
      {"no records", {}, {std::nullopt, 1, 0}},
      {"no removal", {record(1, T::insertion), record(2, T::formatChange)}, {1, 2, 3}},
      {"deletion and move away", {record(4, T::deletion), record(5, T::moveFrom), record(6, T::moveTo)}, {4, 5, 6, 7}},
      {"the first record of an id wins",
       {record(8, T::insertion), record(8, T::deletion), record(9, T::deletion), record(9, T::insertion)},
       {8, 9}},
      {"ids far apart and below zero", {record(-3, T::deletion), record(INT64_MAX, T::deletion), record(0, T::deletion)},
       {-3, INT64_MAX, 0, INT64_MIN, 1}},
      {"thousands of consecutive ids", many, {1, 2, 3, 29999, 30000, 30001, 15000, 14999}},
      {"ids close together around zero and at the ends of the range",
       {record(-2, T::deletion), record(1, T::insertion), record(1, T::deletion), record(3, T::moveFrom)},
       {-3, -2, -1, 0, 1, 2, 3, 4, INT64_MIN, INT64_MAX}},
      {"ids close together but one",
       {record(INT64_MIN, T::insertion), record(10, T::deletion), record(11, T::deletion), record(12, T::insertion)},
       {INT64_MIN, 9, 10, 11, 12, 13}},
  };
  RemovedRunIds reused;
  for (const auto& before : cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " after " + before.name);
      const RemovedRunIds removed(c.records);
      reused.read(before.records);
      reused.read(c.records);
      // Looked through while few, through a table once many.
      const RevisionRecords records(c.records);
      const RemovedRuns walked(records);
      for (const auto& id : c.asked) {
        const tessaro::Run run = runOf(id);
        EXPECT_EQ(removed.holds(run), isRemovedRun(run, c.records)) << id.value_or(-1);
        EXPECT_EQ(reused.holds(run), removed.holds(run)) << id.value_or(-1);
        EXPECT_EQ(walked.holds(run), removed.holds(run)) << id.value_or(-1);
      }
    }
  }
}

}  // namespace tracked_runs_test
}  // namespace tessaro
