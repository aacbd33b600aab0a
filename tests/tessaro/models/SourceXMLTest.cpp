#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/SourceXML.h"

namespace tessaro {
namespace {

// A minimal element: one modelled attribute, everything else unmodelled.
struct Item {
  std::string value;
  SourceXML source;

  std::string generateXML() const { return "<x v=\"" + value + "\"/>"; }
  std::string toXML() const { return sourceOr(*this, generateXML()); }
  friend bool operator==(const Item&, const Item&) = default;
};

TEST(SourceXMLTest, UnchangedElementsGoBackAsReadChangedOnesFromTheModel) {
  Item item{"1", {}};
  keepSource(item, R"(<x  v='1' extra="kept"><y/></x>)", [](const Item& i) { return i.generateXML(); });
  EXPECT_EQ(item.toXML(), R"(<x  v='1' extra="kept"><y/></x>)");

  Item copy = item;
  copy.value = "2";
  EXPECT_EQ(copy.toXML(), R"(<x v="2"/>)");
  copy.value = "1";  // changed back: the model writes what it wrote when read
  EXPECT_EQ(copy.toXML(), R"(<x  v='1' extra="kept"><y/></x>)");
}

TEST(SourceXMLTest, ProvenanceDoesNotTakePartInEquality) {
  Item read{"1", SourceXML{"<x v='1'/>", 42, true}};
  Item built{"1", {}};
  EXPECT_EQ(read, built);
  EXPECT_EQ(built.toXML(), R"(<x v="1"/>)");
}

}  // namespace
}  // namespace tessaro
