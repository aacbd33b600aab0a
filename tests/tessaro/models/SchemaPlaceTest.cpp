/*
 * Checks how modelled children and kept raw children are merged into one string by their place in
 * a list of names. One form takes ready-made modelled children as a list, the other calls back for
 * each slot and appends to a string the caller owns. They differ when both sides have the same
 * name: the list form lets the model's value replace the kept child, the slot form writes both.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/SchemaPlace.h"

namespace tessaro {
namespace schema_place_test {

constexpr std::array<std::string_view, 5> kOrder{"w:a", "w:b", "w:c", "w:d", "w:change"};

// Kept names carry no w: prefix, yet "b" is matched to "w:b" in the order. The k: in the content
// tells kept output from modelled output.
RawElement kept(const char* name) { return {name, std::string("<k:") + name + "/>"}; }

TEST(SchemaPlaceTest, ListedModelledChildrenWithKeptOnesInTheirPlace) {
  struct Case {
    const char* what;
    std::vector<ModelledChild> modelled;
    std::vector<RawElement> kept;
    std::string_view lastName;
    std::string expected;
  };
  // Modelled children keep the order they are given in and are not sorted. In the case with C, A,
  // D, the kept b goes before C, the first modelled child whose place is later than b, even though
  // A then follows it. Names outside the order go last, or before lastName when one is given.
  const std::vector<Case> cases{
      {"kept between two modelled", {{"w:a", "<A/>"}, {"w:c", "<C/>"}}, {kept("b")}, {}, "<A/><k:b/><C/>"},
      {"kept out of order in the source come out in schema order",
       {{"w:a", "<A/>"}},
       {kept("d"), kept("c"), kept("b")},
       {},
       "<A/><k:b/><k:c/><k:d/>"},
      {"the model's value replaces the kept one", {{"w:b", "<B/>"}}, {kept("b"), kept("c")}, {}, "<B/><k:c/>"},
      {"an empty modelled child replaces nothing", {{"w:b", ""}}, {kept("b")}, {}, "<k:b/>"},
      {"the writer's own order: a kept child goes before the first later one",
       {{"w:c", "<C/>"}, {"w:a", "<A/>"}, {"w:d", "<D/>"}},
       {kept("b"), kept("change")},
       {},
       "<k:b/><C/><A/><D/><k:change/>"},
      {"unknown names at the end", {{"w:a", "<A/>"}, {"w:change", "<X/>"}}, {kept("zz")}, {}, "<A/><X/><k:zz/>"},
      {"unknown names before the last name",
       {{"w:a", "<A/>"}, {"w:change", "<X/>"}},
       {kept("zz")},
       "w:change",
       "<A/><k:zz/><X/>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writeInSchemaOrder(c.modelled, c.kept, kOrder, c.lastName), c.expected) << c.what;
  }
}

// Slot by slot, a kept child follows the content of its slot and none is
// dropped: a repeated element the model could not hold stays beside it.
TEST(SchemaPlaceTest, SlotsWithKeptChildrenAfterTheirContent) {
  // The kept children are listed in reverse, and a also has modelled content, so the result shows
  // both the sorting and that k:a stays after A.
  const std::vector<RawElement> children{kept("zz"), kept("d"), kept("b"), kept("a")};
  std::string out = "<p>";
  writeInSchemaOrder(out, kOrder, children, [&](std::size_t slot) {
    if (slot == 0) out += "<A/>";
    if (slot == 2) out += "<C/>";
  });
  EXPECT_EQ(out, "<p><A/><k:a/><k:b/><C/><k:d/><k:zz/>");

  // The inner call appends to the same string while the outer one is in slot 1, so its output
  // lands where that slot's content belongs. With the last name given, the unknown "other" goes
  // before the kept change.
  std::string nested;
  writeInSchemaOrder(
      nested, kOrder, {kept("change"), kept("other")},
      [&](std::size_t slot) {
        if (slot == 1)
          writeInSchemaOrder(nested, kOrder, {kept("a")}, [&](std::size_t inner) {
            if (inner == 2) nested += "<C/>";
          });
      },
      "w:change");
  EXPECT_EQ(nested, "<k:a/><C/><k:other/><k:change/>");
}

}  // namespace schema_place_test
}  // namespace tessaro
