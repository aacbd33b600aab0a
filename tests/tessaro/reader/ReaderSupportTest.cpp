#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/TablePropertiesReader.h"

namespace tessaro::reader {
namespace reader_support_test {

using readertest::Fixture;

std::vector<std::string> names(const std::vector<RawElement>& kept) {
  std::vector<std::string> out;
  for (const auto& e : kept) out.push_back(e.name + "=" + e.xml);
  return out;
}

// What a reader claims is its own; a claim given back, and everything never
// claimed, stays as read in document order; dropped children are neither.
TEST(ReaderSupportTest, ClaimedChildrenKeepTheRestAsRead) {
  Fixture f("<w:pPr><w:jc w:val=\"start\"/><w:b/><w14:x/><w:b w:val=\"0\"/><w:i/><w:change/><w:i/></w:pPr>");
  ClaimedChildren claims(*f.part, f.element());
  const pugi::xml_node jc = claims.claim("w:jc");
  EXPECT_TRUE(jc && claims.claimed(jc));
  EXPECT_FALSE(claims.claim("w:missing"));
  claims.release(jc);  // "start" is no alignment the model holds
  claims.claim("w:b");
  claims.claim("w:i");
  claims.dropRepeats({"w:i"});
  claims.drop(f.element().child("w:change"));
  EXPECT_EQ(names(claims.kept()),
            (std::vector<std::string>{"jc=<w:jc w:val=\"start\"/>", "w14:x=<w14:x/>", "b=<w:b w:val=\"0\"/>"}));
}

// The XPath string value: text and CDATA of every descendant in document
// order; comments and processing instructions add nothing.
TEST(ReaderSupportTest, StringValueJoinsDescendantText) {
  struct Case {
    std::string xml;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"<w:t>plain</w:t>", "plain"},
      {"<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>", "ab"},
      {"<w:p>x<w:r><w:t>y<w:b>z</w:b></w:t></w:r>w</w:p>", "xyzw"},
      {"<w:t><![CDATA[<c>]]>d</w:t>", "<c>d"},
      {"<w:t>e<!-- note -->f<?pi g?></w:t>", "ef"},
      {"<w:t/>", ""},
  };
  for (const auto& c : cases) {
    Fixture f(c.xml);
    std::string out = "kept:";
    appendStringValue(f.element(), out);
    EXPECT_EQ(out, "kept:" + c.value) << c.xml;
  }
}

TEST(ReaderSupportTest, WidthsReadTheirValueAndType) {
  struct Case {
    std::string xml;
    std::optional<std::int64_t> width;
    std::optional<WidthType> type;
  };
  const std::vector<Case> cases{
      {"<w:tblW w:w=\"5000\" w:type=\"pct\"/>", 5000, WidthType::pct},
      {"<w:tcW w:w=\"0\" w:type=\"auto\"/>", 0, WidthType::auto_},
      {"<w:tblInd w:w=\"-108\" w:type=\"dxa\"/>", -108, WidthType::dxa},
      {"<w:left w:w=\"12.5\" w:type=\"dxa\"/>", std::nullopt, WidthType::dxa},
      {"<w:tblW w:w=\"100\" w:type=\"bogus\"/>", 100, std::nullopt},
      {"<w:tblW/>", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Fixture f(c.xml);
    const Width w = parseWidth(*f.part, f.element());
    EXPECT_EQ(w.width, c.width) << c.xml;
    EXPECT_EQ(w.type, c.type) << c.xml;
  }
}

}  // namespace reader_support_test
}  // namespace tessaro::reader
