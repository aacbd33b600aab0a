/*
 * Compares the XML that TableOfContents::toXML() writes with literal text, and checks the values
 * HeadingLevels and TabLeader accept. One test puts a case's instruction runs between two constant
 * halves of the control and compares the whole string, so indentation and line breaks count as
 * much as elements. Another looks at what stands before the control and inside the field
 * instruction; the last one writes no XML.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/TableOfContents.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {
namespace table_of_contents_test {

// Stops inside a run that is still open: the text of a case fills and closes that run, then opens
// another one, which kControlEnd continues with the separate marker.
constexpr const char* kControlStart =
    "<w:sdt>\n"
    "    <w:sdtPr>\n"
    "        <w:docPartObj>\n"
    "            <w:docPartGallery w:val=\"Table of Contents\"/>\n"
    "            <w:docPartUnique/>\n"
    "        </w:docPartObj>\n"
    "    </w:sdtPr>\n"
    "    <w:sdtContent>    <w:p>\n"
    "        <w:r>\n"
    "            <w:fldChar w:fldCharType=\"begin\"/>\n"
    "        </w:r>\n"
    "        <w:r>\n";

constexpr const char* kControlEnd =
    "            <w:fldChar w:fldCharType=\"separate\"/>\n"
    "        </w:r>\n"
    "        <w:r>\n"
    "            <w:t>Update this field to generate table of contents.</w:t>\n"
    "        </w:r>\n"
    "        <w:r>\n"
    "            <w:fldChar w:fldCharType=\"end\"/>\n"
    "        </w:r>\n"
    "    </w:p>    </w:sdtContent>\n"
    "</w:sdt>";

TEST(TableOfContentsTest, WritesTheIndentedBlockForEachSwitchCombination) {
  const struct {
    bool links;
    bool pageNumbers;
    std::string instructions;
  } cases[] = {
      {true, true,
       "            <w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\"</w:instrText>\n"
       "        </w:r>    <w:r>\n"
       "        <w:instrText xml:space=\"preserve\"> \\h</w:instrText>\n"
       "    </w:r>        <w:r>\n"},
      {false, true,
       "            <w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\"</w:instrText>\n"
       "        </w:r>        <w:r>\n"},
      {true, false,
       "            <w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\"</w:instrText>\n"
       "        </w:r>    <w:r>\n"
       "        <w:instrText xml:space=\"preserve\"> \\h</w:instrText>\n"
       "    </w:r>    <w:r>\n"
       "        <w:instrText xml:space=\"preserve\"> \\n</w:instrText>\n"
       "    </w:r>        <w:r>\n"},
      {false, false,
       "            <w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\"</w:instrText>\n"
       "        </w:r>    <w:r>\n"
       "        <w:instrText xml:space=\"preserve\"> \\n</w:instrText>\n"
       "    </w:r>        <w:r>\n"},
  };
  // Only the two switches are set, so the range 1-3 and the missing title paragraph come from the
  // defaults. The \h switch appears when links are on and \n when page numbers are off, in that
  // order when both apply.
  for (const auto& c : cases) {
    TableOfContents toc;
    toc.useHyperlinks = c.links;
    toc.includePageNumbers = c.pageNumbers;
    // The switches are streamed as digits: a failure ending in 10 is the case with links and
    // without page numbers.
    EXPECT_EQ(toc.toXML(), kControlStart + c.instructions + kControlEnd) << c.links << c.pageNumbers;
  }
}

TEST(TableOfContentsTest, ATitleParagraphComesFirstAndLevelsGoIntoTheInstruction) {
  TableOfContents toc{"Contents & <more>", HeadingLevels::between(2, 5), true, true, false, TabLeader::hyphen};
  const std::string xml = toc.toXML();
  // Cutting before w:sdtPr leaves the title paragraph and the opening tag of the control. The
  // ampersand and angle brackets of the title must be escaped, and the control follows the
  // paragraph without a line break.
  EXPECT_EQ(xml.substr(0, xml.find("    <w:sdtPr>")),
            "<w:p>\n"
            "    <w:pPr>\n"
            "        <w:pStyle w:val=\"TOCHeading\"/>\n"
            "    </w:pPr>\n"
            "    <w:r>\n"
            "        <w:t>Contents &amp; &lt;more&gt;</w:t>\n"
            "    </w:r>\n"
            "</w:p><w:sdt>\n");
  EXPECT_NE(xml.find("> TOC \\o \"2-5\"</w:instrText>"), std::string::npos);
  // Tab leader and right alignment are kept, not written.
  EXPECT_EQ(xml.find("hyphen"), std::string::npos);
}

TEST(TableOfContentsTest, LevelsAreOrderedAndLeadersReadOnlyTheirFourNames) {
  // Equal bounds form a valid range of one level; a start above the end, as in 3 to 1, throws.
  EXPECT_EQ(HeadingLevels::between(4, 4), (HeadingLevels{4, 4}));
  EXPECT_THROW(HeadingLevels::between(3, 1), WordError);
  for (auto leader : {TabLeader::none, TabLeader::dot, TabLeader::hyphen, TabLeader::underscore}) {
    EXPECT_EQ(fromRawValue<TabLeader>(rawValue(leader)), leader);
  }
  // Names are matched by case, and an unknown one gives an empty result, not a default leader.
  EXPECT_FALSE(fromRawValue<TabLeader>("Dot"));
  EXPECT_FALSE(fromRawValue<TabLeader>("middleDot"));
}

}  // namespace table_of_contents_test
}  // namespace tessaro
