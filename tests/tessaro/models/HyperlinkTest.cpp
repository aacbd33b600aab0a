/*
 * Checks how a hyperlink writes its start tag and its content, and how the two depend on the
 * link's state. The tag comes from the relationship id or the anchor, then tooltip and history,
 * then leftover raw attributes. The content comes from the ordered children while these still
 * match the runs, otherwise from the runs followed by the raw children. A link with no content at
 * all still writes one empty styled run.
 */
#include <gtest/gtest.h>

#include "tessaro/models/Hyperlink.h"

namespace tessaro {
namespace hyperlink_test {

// The text is inserted as it stands, so callers must pass text that needs no escaping.
std::string styledRun(const std::string& text) {
  return "<w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr><w:t>" +
         text + "</w:t></w:r>";
}

TEST(HyperlinkTest, ExternalAndInternalStartTags) {
  EXPECT_EQ(Hyperlink::external("h1", "Site", "https://x", "rId1").toXML(),
            "<w:hyperlink r:id=\"rId1\">" + styledRun("Site") + "</w:hyperlink>");
  // A history flag of false is written as w:history="0"; the link above leaves it at its default
  // and gets no attribute.
  EXPECT_EQ(Hyperlink::external("h1", "Site", "https://x", "rId1", "Say \"hi\" 'now'", false).toXML(),
            "<w:hyperlink r:id=\"rId1\" w:tooltip=\"Say &quot;hi&quot; &apos;now&apos;\" w:history=\"0\">" +
                styledRun("Site") + "</w:hyperlink>");
  EXPECT_EQ(Hyperlink::internal("h2", "Go", "Sec&1").toXML(),
            "<w:hyperlink w:anchor=\"Sec&amp;1\">" + styledRun("Go") + "</w:hyperlink>");
}

TEST(HyperlinkTest, TargetChoiceAndType) {
  Hyperlink both = Hyperlink::internal("h", "t", "bm");
  // With both targets set, the relationship id wins and the anchor is not written. A link with
  // neither still reports external. The rfind call with position 0 is a test for the start of the
  // string.
  both.relationshipId = "rId4";
  EXPECT_EQ(both.type(), HyperlinkType::external);
  EXPECT_EQ(both.toXML().rfind("<w:hyperlink r:id=\"rId4\">", 0), 0u);

  Hyperlink neither;
  neither.id = "n";
  EXPECT_EQ(neither.type(), HyperlinkType::external);
  EXPECT_EQ(Hyperlink::internal("h", "t", "bm").type(), HyperlinkType::internal);
  // No runs and no raw children: the fixed empty styled run.
  EXPECT_EQ(neither.toXML(),
            "<w:hyperlink><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/><w:color w:val=\"0563C1\"/>"
            "<w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r></w:hyperlink>");
}

TEST(HyperlinkTest, RawAttributesSortedAfterTypedOnesAndNeverRepeatingThem) {
  Hyperlink h = Hyperlink::external("h", "x", std::nullopt, std::nullopt, "tip", false);
  // Names that have a typed field are dropped even when that field is unset, as r:id and w:anchor
  // are here. "bad name" is left out too, since an XML name cannot hold a space. The two that
  // remain are sorted by name, w:docLocation before w:tgtFrame.
  h.rawAttributes = {{"w:tgtFrame", "_blank"}, {"w:docLocation", "a&b"}, {"r:id", "rId9"},
                     {"w:anchor", "bm"},      {"w:tooltip", "old"},     {"w:history", "1"},
                     {"bad name", "x"}};
  EXPECT_EQ(h.toXML().substr(0, h.toXML().find('>') + 1),
            "<w:hyperlink w:tooltip=\"tip\" w:history=\"0\" w:docLocation=\"a&amp;b\" w:tgtFrame=\"_blank\">");
}

TEST(HyperlinkTest, ReadChildrenKeepTheirOrderUntilTheRunsChange) {
  const tessaro::Run a("a", RunProperties{});
  const tessaro::Run b("b", RunProperties{});
  const std::string bookmark = "<w:bookmarkStart w:id=\"1\" w:name=\"x\"/>";
  Hyperlink h;
  h.id = "rId1@2";
  h.relationshipId = "rId1";
  h.runs = {a, b};
  h.rawChildren = {bookmark};
  // The list repeats the runs and raw children in reading order, which the two separate lists
  // cannot express.
  h.children = {a, bookmark, b};
  EXPECT_EQ(h.toXML(), "<w:hyperlink r:id=\"rId1\"><w:r><w:t>a</w:t></w:r>" + bookmark +
                           "<w:r><w:t>b</w:t></w:r></w:hyperlink>");
  EXPECT_EQ(h.text(), "ab");

  // After setText the runs no longer match the ordered list, so the new run is written first and
  // the bookmark after it. The list itself keeps its three old entries.
  h.setText("new");
  EXPECT_EQ(h.toXML(), "<w:hyperlink r:id=\"rId1\"><w:r><w:t>new</w:t></w:r>" + bookmark + "</w:hyperlink>");
  EXPECT_EQ(h.children.size(), 3u);

  // Empty text still leaves one run, so the link does not lose its content element.
  h.setText("");
  ASSERT_EQ(h.runs.size(), 1u);
  EXPECT_EQ(h.runs[0].text, "");

  Hyperlink rawOnly;
  rawOnly.rawChildren = {"<w:x/>", "<w:y/>"};
  EXPECT_EQ(rawOnly.toXML(), "<w:hyperlink><w:x/><w:y/></w:hyperlink>");
}

TEST(HyperlinkTest, StyledRunAndRelationshipType) {
  const tessaro::Run run = Hyperlink::makeStyledRun("x");
  EXPECT_EQ(run.properties.rStyle, "Hyperlink");
  EXPECT_EQ(run.properties.color, "0563C1");
  EXPECT_EQ(run.properties.underline, UnderlineType::single);
  EXPECT_FALSE(run.properties.bold);
  EXPECT_EQ(Hyperlink::relationshipType(),
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink");
}

}  // namespace hyperlink_test
}  // namespace tessaro
