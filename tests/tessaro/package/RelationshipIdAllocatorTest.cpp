/*
 * Checks how new relationship ids get their numbers. RelationshipIdAllocator gathers numbers from
 * relationship text and from reserved ids, then continues above the highest, never filling gaps.
 * nextRelationshipId applies the same rule to the ids a PackageContents holds, but keeps no count
 * between calls. Both throw WordError once the 64-bit range is used up.
 */
#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/PackageContents.h"
#include "tessaro/package/RelationshipIdAllocator.h"

namespace tessaro {
namespace relationship_id_allocator_test {

TEST(RelationshipIdAllocatorTest, StartsAboveEveryNumberReadOrReservedAndNeverRepeats) {
  RelationshipIdAllocator allocator(R"(<Relationship Id="rId1"/><Relationship Id="rId2"/><Relationship Id="rId10"/>)",
                                    {"rId3", "rId4"});
  // The highest number among 1, 2, 10, 3 and 4 is 10. nextId only looks: the allocate that follows
  // still returns rId11.
  EXPECT_EQ(allocator.nextId(), 11);
  EXPECT_EQ(allocator.allocate(), "rId11");
  EXPECT_EQ(allocator.allocate(), "rId12");
  EXPECT_EQ(RelationshipIdAllocator().allocate(), "rId1");

  // rId3 and rId1000 read: the free numbers below are never handed out.
  RelationshipIdAllocator sparse(R"(<Relationship Id="rId3"/><Relationship Id="rId1000"/>)");
  EXPECT_EQ(sparse.allocate(), "rId1001");
  // Reserving between two allocations moves the count up, so 1002 to 1004 are skipped.
  sparse.reserve("rId1005");
  EXPECT_EQ(sparse.allocate(), "rId1006");
}

TEST(RelationshipIdAllocatorTest, SeesIdsHoweverTheAttributeIsWritten) {
  // Either quote and white space around the equals sign are accepted. An id in another attribute,
  // such as Target, does not count.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(<Relationship Id='rId7' Target="x"/>)", "rId8"},
      {"<Relationship Id = \"rId9\"\n/>", "rId10"},
      {"<Relationship Id=\t'rId4'/>", "rId5"},
      {R"(<Relationship Id="rId5'/>)", "rId1"},  // mismatched quotes: no attribute
      {R"(<Relationship Id="rIdx5"/>)", "rId1"},
      {R"(<Relationship Target="rId6"/>)", "rId1"},
  };
  for (const auto& [text, next] : cases) {
    EXPECT_EQ(RelationshipIdAllocator(text).allocate(), next) << text;
  }
}

TEST(RelationshipIdAllocatorTest, ReservedIdsOtherThanRIdAndAnIntegerAreIgnored) {
  // The prefix is matched with its exact case, and the negative rId-3 does not move the start
  // either.
  RelationshipIdAllocator allocator("", {"rId", "rIdx", "Id5", "r5", "RID6", "rId 7", "rId-3", ""});
  EXPECT_EQ(allocator.allocate(), "rId1");
  // A leading sign or zeros still name the number.
  RelationshipIdAllocator signed_("", {"rId+7", "rId007"});
  // Both spellings stand for 7, so the next number is 8.
  EXPECT_EQ(signed_.allocate(), "rId8");
}

TEST(RelationshipIdAllocatorTest, NumbersBeyondOrAtTheLimitNeverWrap) {
  // Too large to be a 64-bit number: no id made here can equal it.
  RelationshipIdAllocator huge(R"(<Relationship Id="rId99999999999999999999"/>)", {"rId99999999999999999999"});
  EXPECT_EQ(huge.allocate(), "rId1");

  // This is the largest signed 64-bit number, so nothing is left above it: nextId returns nullopt
  // where allocate throws.
  RelationshipIdAllocator atLimit(R"(<Relationship Id="rId9223372036854775807"/>)");
  EXPECT_EQ(atLimit.nextId(), std::nullopt);
  EXPECT_THROW(atLimit.allocate(), WordError);

  // One below the limit, so exactly one more id can be given out.
  RelationshipIdAllocator nearLimit("", {"rId9223372036854775806"});
  EXPECT_EQ(nearLimit.allocate(), "rId9223372036854775807");
  try {
    nearLimit.allocate();
    ADD_FAILURE() << "allocated past the limit";
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::invalidFormat);
  }
  // Reserving a smaller id afterwards brings no number back.
  nearLimit.reserve("rId1");
  EXPECT_THROW(nearLimit.allocate(), WordError);
}

TEST(RelationshipIdAllocatorTest, NextRelationshipIdIsAboveEverythingReadReservedOrHeld) {
  PackageContents empty;
  // Even empty contents start at rId4, and numbering takes one more number, which makes it rId5
  // below.
  EXPECT_EQ(nextRelationshipId(empty, std::nullopt), "rId4");
  PackageContents numbered;
  numbered.hasNumbering = true;
  EXPECT_EQ(nextRelationshipId(numbered, std::nullopt), "rId5");

  std::string rels = "<Relationships>";
  for (int i = 1; i <= 12; ++i) rels += "<Relationship Id=\"rId" + std::to_string(i) + "\"/>";
  rels += "</Relationships>";
  PackageContents model;
  model.headers = {StoryPartRef{"rId9", HeaderFooterType::default_}};
  // The header's rId9 lies below the 12 read from the text, so the text decides.
  EXPECT_EQ(nextRelationshipId(model, rels), "rId13");
  EXPECT_EQ(nextRelationshipId(model, "<Relationship Id=\"rId3\"/><Relationship Id=\"rId1000\"/>"), "rId1001");

  PackageContents mixed;
  // An id of another form, like hdr99, has no say. Of 20 and 31 the higher counts, which gives
  // rId32.
  mixed.headers = {StoryPartRef{"hdr99", HeaderFooterType::default_}};
  mixed.images = {{"rId20", "a.png", "image/png"}};
  mixed.hyperlinks = {{"rId31", "https://x.test"}};
  EXPECT_EQ(nextRelationshipId(mixed, std::nullopt), "rId32");
  // Asking twice without adding anything gives the same id.
  EXPECT_EQ(nextRelationshipId(mixed, std::nullopt), "rId32");

  PackageContents atLimit;
  atLimit.images = {{"rId9223372036854775807", "a.png", "image/png"}};
  EXPECT_THROW(nextRelationshipId(atLimit, std::nullopt), WordError);
}

}  // namespace relationship_id_allocator_test
}  // namespace tessaro
