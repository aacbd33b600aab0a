#include "tessaro/xml/AnnotationIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace tessaro {
namespace {

TEST(AnnotationIds, ChangesAndBookmarksAreCountedApart) {
  struct Case {
    std::string_view xml;
    std::int64_t change;
    std::int64_t bookmark = 0;
  };
  const Case cases[] = {
      {"", 0},
      {R"(<w:p><w:ins w:id="4" w:author="A"><w:r/></w:ins><w:del w:author="A" w:id="9"/></w:p>)", 9},
      // A paragraph mark's change and a property change, ids anywhere in the tag.
      {R"(<w:pPr><w:rPr><w:ins w:id="12"/></w:rPr><w:pPrChange w:author="B"
           w:id="30"><w:pPr/></w:pPrChange></w:pPr>)", 30},
      {R"(<w:tc><w:tcPr><w:cellMerge w:id='41' w:vMerge="rest"/></w:tcPr></w:tc>)", 41},
      {R"(<w:moveFromRangeStart w:id="7" w:name="m"/><w:customXmlDelRangeEnd w:id="8"/>)", 8},
      // Bookmarks count apart; comments and look-alike names not at all.
      {R"(<w:bookmarkStart w:id="500" w:name="b"/><w:commentRangeStart w:id="600"/><w:bookmarkEnd w:id="3"/>)", 0,
       500},
      {R"(<mc:Fallback><w:bookmarkEnd w:id="1"/></mc:Fallback><w:del w:id="2"/>)", 2, 1},
      // A ">" in a value (an author, a bookmark's name) before the id.
      {R"(<w:ins w:author="A>B" w:id="44"><w:r/></w:ins><w:bookmarkStart w:name="x>y" w:id="501"/>)", 44, 501},
      {R"(<w:insideH w:id="70"/><w:delText w:id="71">x</w:delText><w:ins w:idx="72"/>)", 0},
      // Text that looks like an attribute, a broken value, another prefix.
      {R"(<w:t>w:id="80"</w:t><w:ins w:id="x1"/><ns0:ins ns0:id="90"/>)", 0},
  };
  for (const Case& c : cases) {
    const AnnotationIds ids = largestAnnotationIds(c.xml);
    EXPECT_EQ(ids.change, c.change) << c.xml;
    EXPECT_EQ(ids.bookmark, c.bookmark) << c.xml;
  }
}

}  // namespace
}  // namespace tessaro
