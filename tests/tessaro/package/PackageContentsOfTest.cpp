/*
 * Checks relationshipIdsOfStretch, which adds the relationship ids found in a piece of XML to a
 * set and returns whether that piece can be read by itself. One test states the answer for chosen
 * pieces. The other cuts random texts and compares the ids gathered from the pieces with those
 * relationshipIdsReferencedBy finds in the whole.
 */
#include "tessaro/package/PackageContentsOf.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace tessaro {
namespace package_contents_of_test {

// A stretch stands alone unless a reference the scan meets in it may reach
// past one of its ends.
TEST(PackageContentsOfTest, AStretchStandsAloneUnlessAReferenceMayCrossItsEnds) {
  struct Case {
    const char* name;
    std::string xml;
    bool alone;
    std::set<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"whole elements", "<w:p><w:hyperlink r:id=\"rId5\"><w:r/></w:hyperlink></w:p>", true, {"rId5"}},
      {"nothing", "", true, {}},
      {"an r alone in text", "<w:t>r</w:t>r", true, {}},
      {"a value never closed", "<w:t> r:id=\"rId5</w:t>", false, {}},
      {"a name up to the end", "<w:p> r:id", false, {}},
      {"spaces and equals up to the end", "<w:p> r:id = ", false, {}},
      {"an r and a colon at the start", "r:id=\"rId5\"/>", false, {"rId5"}},
      {"a colon at the start", ":id=\"rId5\"/>", false, {}},
      {"a colon at the end", "<w:p> r:", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> ids;
    EXPECT_EQ(relationshipIdsOfStretch(c.xml, ids), c.alone);
    // After a false answer the set is not compared, so the rId5 given for "an r and a colon at the
    // start" is not checked.
    if (c.alone) {
      EXPECT_EQ(ids, c.ids);
    }
  }
}

// However a text is cut, when every stretch stands alone their ids together
// are the text's.
TEST(PackageContentsOfTest, StretchesThatStandAloneGiveTheIdsOfTheirText) {
  // The second fragment opens a quote after r:x= in plain text and the third holds a lone quote,
  // so a value can run across several elements once they are joined.
  const std::vector<std::string> fragments = {
      "<w:p><w:hyperlink r:id=\"rId1\"><w:r><w:t>a</w:t></w:r></w:hyperlink></w:p>",
      "<w:p><w:r><w:t> r:x=\"</w:t></w:r></w:p>",
      "<w:p><w:r><w:t>\"</w:t></w:r></w:p>",
      "<a:blip r:embed='rId2'/>",
      "<w:sectPr><w:headerReference w:type=\"default\" r:id = \"rId3\"/></w:sectPr>",
      "\n  <!-- r: -->\n  ",
      "<w:t>r</w:t>",
  };
  // The fixed seed gives the same texts and cuts on every run.
  std::mt19937 random(21);
  std::size_t checked = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int k = 0; k < 12; ++k) text += fragments[random() % fragments.size()];
    // With both ends among the cuts, the pieces cover the whole text. Equal cuts are allowed and
    // give an empty piece.
    std::vector<std::size_t> cuts = {0, text.size()};
    for (int k = 0; k < 4; ++k) cuts.push_back(random() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::set<std::string> ids;
    bool alone = true;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      // The call stands left of && so that it runs for every piece, even after an earlier one
      // returned false.
      alone = relationshipIdsOfStretch(std::string_view(text).substr(cuts[k], cuts[k + 1] - cuts[k]), ids) && alone;
    }
    if (!alone) continue;
    ++checked;
    EXPECT_EQ(ids, relationshipIdsReferencedBy(text)) << text;
  }
  // Rounds with a false answer are skipped, so this keeps the test from passing with hardly
  // anything compared.
  EXPECT_GT(checked, 40u);
}

}  // namespace package_contents_of_test
}  // namespace tessaro
