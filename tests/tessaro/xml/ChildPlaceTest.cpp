#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "tessaro/errors/WordError.h"
#include "tessaro/xml/ChildPlace.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace child_place_test {

// A small table: a, b, c, d, e in that order, e from another namespace.
constexpr std::array<std::string_view, 5> kOrder{"w:a", "w:b", "w:c", "w:d", "x:e"};

std::string inserted(const std::string& inside, std::string_view name, std::string_view leavingName = {}) {
  const std::string text = "<w:r xmlns:w=\"w\" xmlns:x=\"x\" xmlns:y=\"y\">" + inside + "</w:r>";
  const XMLPart part(text, "t.xml");
  const auto place = childInsertion(part, part.root(), kOrder, name, "<" + std::string(name) + "/>",
                                    [&](pugi::xml_node child) { return child.name() == leavingName; });
  std::string out = part.bytes();
  out.insert(place.at, place.text);
  return out.substr(out.find('>') + 1, out.size() - out.find('>') - 1 - 6);
}

TEST(ChildPlaceTest, ANewChildGoesAfterTheLastOneInOrderBeforeIt) {
  const struct {
    const char* inside;
    const char* name;
    const char* leaving;
    const char* expected;
  } cases[] = {
      {"", "w:c", "", "<w:c/>"},
      {"<w:a/><w:d/>", "w:c", "", "<w:a/><w:c/><w:d/>"},
      {"<w:d/>", "w:b", "", "<w:b/><w:d/>"},
      {"<w:a/>", "w:d", "", "<w:a/><w:d/>"},
      // a repeated child is in order with itself: the new one follows both
      {"<w:b/><w:b/><w:d/>", "w:b", "", "<w:b/><w:b/><w:b/><w:d/>"},
      // the table's own prefix is not the part's: found by local name
      {"<w:a/><y:e/>", "w:d", "", "<w:a/><w:d/><y:e/>"},
      // a name the table does not know stands last, where extensions do
      {"<w:a/><y:later/>", "w:c", "", "<w:a/><w:c/><y:later/>"},
      {"<w:a/><y:later/><w:d/>", "w:b", "", "<w:a/><w:b/><y:later/><w:d/>"},
      // one out of place (d before b): placed against the others in order,
      // never ahead of it, so the first child out of place stays the first
      {"<w:a/><w:d/><w:b/><w:c/>", "w:c", "", "<w:a/><w:d/><w:b/><w:c/><w:c/>"},
      {"<w:d/><w:a/><w:b/>", "w:c", "", "<w:d/><w:a/><w:b/><w:c/>"},
      {"<w:c/><w:d/><w:a/><w:b/>", "w:a", "", "<w:c/><w:d/><w:a/><w:a/><w:b/>"},
      // a child the same edit removes does not count
      {"<w:a/><w:c/>", "w:b", "w:c", "<w:a/><w:b/><w:c/>"},
      {"<w:c/><w:a/>", "w:b", "w:c", "<w:c/><w:a/><w:b/>"},
      {"<w:d/>", "w:a", "w:d", "<w:a/><w:d/>"},
      {"\n  <w:d/>", "w:a", "w:d", "\n  <w:a/>\n  <w:d/>"},
      // indented like the child it follows, or the one it precedes
      {"\n  <w:a/>\n  <w:d/>\n", "w:c", "", "\n  <w:a/>\n  <w:c/>\n  <w:d/>\n"},
      {"\n\t<w:d/>\n", "w:a", "", "\n\t<w:a/>\n\t<w:d/>\n"},
      // comments and text between children are passed over
      {"<w:a/><!-- note --><w:d/>", "w:b", "", "<w:a/><w:b/><!-- note --><w:d/>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inserted(c.inside, c.name, c.leaving), c.expected) << c.inside << " + " << c.name;
  }
}

TEST(ChildPlaceTest, AnEmptyParentTakesTheChildAfterItsStartTag) {
  const XMLPart part("<w:r xmlns:w=\"w\"><w:s></w:s></w:r>", "t.xml");
  const auto place = childInsertion(part, part.root().first_child(), kOrder, "w:a", "<w:a/>");
  EXPECT_EQ(place.at, std::string_view(part.bytes()).find("</w:s>"));
  EXPECT_EQ(place.text, "<w:a/>");
}

TEST(ChildPlaceTest, SlotsAreFoundByLocalName) {
  EXPECT_EQ(childSlot(kOrder, "w:c"), 2u);
  EXPECT_EQ(childSlot(kOrder, "m:e"), 4u);
  EXPECT_EQ(childSlot(kOrder, "w:z"), kOrder.size());
  EXPECT_EQ(childSlot(kOrder, "c"), 2u);
}

}  // namespace child_place_test
}  // namespace tessaro
