#include "tessaro/models/RevisionRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessaro/models/RevisionList.h"

namespace tessaro {
namespace revision_records_test {

Revision record(std::int64_t id) {
  return Revision::make(id, id % 2 == 0 ? RevisionType::insertion : RevisionType::deletion, "A", id, std::nullopt,
                        "text " + std::to_string(id), {});
}

std::vector<Revision> records(std::int64_t count) {
  std::vector<Revision> out;
  for (std::int64_t id = 1; id <= count; ++id) out.push_back(record(id));
  return out;
}

// A paragraph's list read, copied and changed does what a vector of the
// records does, step after step; a copy taken before a change keeps what it
// held, however the change was made.
TEST(RevisionRecordsTest, ChangesMadeToACopyAreWhatAVectorShowsAndLeaveTheOriginal) {
  using Change = std::function<void(RevisionRecords&, std::vector<Revision>&)>;
  const struct {
    const char* name;
    Change change;
  } cases[] = {
      {"push_back", [](auto& list, auto& vector) { list.push_back(record(50)), vector.push_back(record(50)); }},
      {"a record changed",
       [](auto& list, auto& vector) {
         list.edit(3).newText = "changed";
         vector[3].newText = "changed";
       }},
      {"one erased",
       [](auto& list, auto& vector) {
         list.erase(list.begin() + 2);
         vector.erase(vector.begin() + 2);
       }},
      {"some removed",
       [](auto& list, auto& vector) {
         const auto odd = [](const Revision& r) { return r.id % 2 == 1; };
         EXPECT_EQ(list.eraseIf(odd), std::erase_if(vector, odd));
       }},
      {"cleared", [](auto& list, auto& vector) { list.clear(), vector.clear(); }},
      {"a node shared",
       [](auto& list, auto& vector) {
         const RevisionRecords other{record(77)};
         list.push_back(other.node(0));
         vector.push_back(record(77));
       }},
  };
  const std::vector<Revision> start = records(8);
  RevisionRecords list(start);
  std::vector<Revision> vector = start;
  // Every change in turn on the same list, as many edits of one paragraph.
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in round " + std::to_string(round));
      if (list.size() < 5) list = RevisionRecords(start), vector = start;
      const RevisionRecords before = list;
      const std::vector<Revision> beforeVector = vector;
      c.change(list, vector);
      EXPECT_EQ(list, vector);
      EXPECT_EQ(list.toVector(), vector);
      EXPECT_EQ(before, beforeVector);
      EXPECT_EQ(list == before, vector == beforeVector);
      ASSERT_EQ(list.size(), vector.size());
      for (std::size_t i = 0; i < vector.size(); ++i) EXPECT_EQ(list[i], vector[i]);
    }
  }
}

// A record shared by a paragraph and the document's list and then changed
// through the paragraph changes there alone.
TEST(RevisionRecordsTest, ARecordSharedWithTheDocumentsListChangesWhereItIsChanged) {
  RevisionRecords paragraph(records(3));
  RevisionList document;
  for (std::size_t i = 0; i < paragraph.size(); ++i) document.push_back(paragraph.node(i));
  EXPECT_EQ(document, paragraph);
  EXPECT_EQ(&document[1], &paragraph[1]);  // held once
  paragraph.edit(1).author = "B";
  EXPECT_EQ(paragraph[1].author, "B");
  EXPECT_EQ(document[1].author, "A");
  EXPECT_EQ(document.largestId(), 3);
}

}  // namespace revision_records_test
}  // namespace tessaro
