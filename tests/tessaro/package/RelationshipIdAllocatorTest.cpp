#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/RelationshipIdAllocator.h"

namespace tessaro {
namespace {

TEST(RelationshipIdAllocatorTest, StartsAboveEveryNumberReadOrReservedAndNeverRepeats) {
  RelationshipIdAllocator allocator(R"(<Relationship Id="rId1"/><Relationship Id="rId2"/><Relationship Id="rId10"/>)",
                                    {"rId3", "rId4"});
  EXPECT_EQ(allocator.nextId(), 11);
  EXPECT_EQ(allocator.allocate(), "rId11");
  EXPECT_EQ(allocator.allocate(), "rId12");
  EXPECT_EQ(RelationshipIdAllocator().allocate(), "rId1");

  // rId3 and rId1000 read: the free numbers below are never handed out.
  RelationshipIdAllocator sparse(R"(<Relationship Id="rId3"/><Relationship Id="rId1000"/>)");
  EXPECT_EQ(sparse.allocate(), "rId1001");
  sparse.reserve("rId1005");
  EXPECT_EQ(sparse.allocate(), "rId1006");
}

TEST(RelationshipIdAllocatorTest, SeesIdsHoweverTheAttributeIsWritten) {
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
  RelationshipIdAllocator allocator("", {"rId", "rIdx", "Id5", "r5", "RID6", "rId 7", "rId-3", ""});
  EXPECT_EQ(allocator.allocate(), "rId1");
  // A leading sign or zeros still name the number.
  RelationshipIdAllocator signed_("", {"rId+7", "rId007"});
  EXPECT_EQ(signed_.allocate(), "rId8");
}

TEST(RelationshipIdAllocatorTest, NumbersBeyondOrAtTheLimitNeverWrap) {
  // Too large to be a 64-bit number: no id made here can equal it.
  RelationshipIdAllocator huge(R"(<Relationship Id="rId99999999999999999999"/>)", {"rId99999999999999999999"});
  EXPECT_EQ(huge.allocate(), "rId1");

  RelationshipIdAllocator atLimit(R"(<Relationship Id="rId9223372036854775807"/>)");
  EXPECT_EQ(atLimit.nextId(), std::nullopt);
  EXPECT_THROW(atLimit.allocate(), WordError);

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

}  // namespace
}  // namespace tessaro
