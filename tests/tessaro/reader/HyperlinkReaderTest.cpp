/*
 * Checks how a w:hyperlink element becomes a Hyperlink: its target and identifier, the split of
 * attributes and children into modelled and raw fields, and the XML written back. The cases go
 * through one helper, which parses a snippet in a fixture part against a fixed pair of
 * relationships, one image and one external link, so a case picks its target by the r:id it names.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderFixture.h"
#include "tessaro/reader/HyperlinkReader.h"

namespace tessaro::reader {
namespace hyperlink_reader_test {

using readertest::Fixture;

RelationshipsCollection relationships() {
  RelationshipsCollection r;
  r.relationships = {Relationship::make("rId4", RelationshipType::image, "media/a.png"),
                     Relationship::make("rId5", RelationshipType::hyperlink, "https://example.com/", "External")};
  return r;
}

// The fixture ends with this call, so the tests look at the returned link after the fixture is
// gone.
Hyperlink read(const std::string& xml, std::int64_t position, std::optional<std::string> partFile = std::nullopt) {
  Fixture f(xml);
  return parseHyperlink(*f.part, f.element(), relationships(), position, partFile);
}

TEST(HyperlinkReaderTest, TargetsAndIdentifiers) {
  const Hyperlink external = read("<w:hyperlink r:id=\"rId5\"><w:r><w:t>x</w:t></w:r></w:hyperlink>", 3);
  EXPECT_EQ(external.url, "https://example.com/");
  // The identifier joins the relationship id and the position: rId5 at 3 gives "rId5@3". A part
  // file name, when given, goes in front with a colon.
  EXPECT_EQ(external.id, "rId5@3");
  ASSERT_EQ(external.runs.size(), 1u);
  EXPECT_EQ(read("<w:hyperlink r:id=\"rId5\"/>", 3, "header1.xml").id, "header1.xml:rId5@3");

  const Hyperlink internal = read("<w:hyperlink w:anchor=\"_Toc1\"/>", 2);
  EXPECT_EQ(internal.id, "_Toc1@2");
  EXPECT_EQ(internal.url, std::nullopt);
  // With neither a relationship nor an anchor to name it, the link falls back to the prefix "hl".
  EXPECT_EQ(read("<w:hyperlink/>", 4).id, "hl@4");
  const Hyperlink image = read("<w:hyperlink r:id=\"rId4\"/>", 1);
  // rId4 exists but is an image relationship, so it gives no url, though it still names the link.
  EXPECT_EQ(image.url, std::nullopt);
  EXPECT_EQ(image.id, "rId4@1");
  // An id that the relationships do not hold is kept on the link instead of being dropped.
  EXPECT_EQ(read("<w:hyperlink r:id=\"rId99\"/>", 1).relationshipId, "rId99");
}

TEST(HyperlinkReaderTest, HistoryAttributesAndChildren) {
  // Of the values tried, only "0" turns history off; "false" and a missing attribute leave it on.
  EXPECT_TRUE(read("<w:hyperlink w:history=\"false\"/>", 1).history);
  EXPECT_FALSE(read("<w:hyperlink w:history=\"0\"/>", 1).history);
  EXPECT_TRUE(read("<w:hyperlink/>", 1).history);

  const std::string source =
      "<w:hyperlink xmlns:x=\"urn:x\" r:id=\"rId5\" w:tooltip=\"t\" w:tgtFrame=\"_blank\" w:docLocation=\"a&#1;\">"
      "<w:r><w:t>a</w:t></w:r><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple>"
      "<w:ins w:id=\"1\"><w:r><w:t>b</w:t></w:r></w:ins></w:hyperlink>";
  Shared<Hyperlink> link(read(source, 1));
  EXPECT_EQ(link->tooltip, "t");
  // The tooltip and r:id have fields of their own, so they are absent here. The control character
  // in w:docLocation is removed from the value.
  EXPECT_EQ(link->rawAttributes, (std::map<std::string, std::string>{
                                    {"w:docLocation", "a"}, {"w:tgtFrame", "_blank"}, {"xmlns:x", "urn:x"}}));
  EXPECT_EQ(link->runs.size(), 1u);
  // The field and the insertion are kept raw, while children holds these two and the run together
  // in document order.
  EXPECT_EQ(link->rawChildren.size(), 2u);
  ASSERT_EQ(link->children.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<tessaro::Run>(link->children[0]));
  EXPECT_EQ(std::get<std::string>(link->children[2]), "<w:ins w:id=\"1\"><w:r><w:t>b</w:t></w:r></w:ins>");
  // The source still has the character reference that the model dropped, so this text cannot come
  // from the model.
  EXPECT_EQ(link->toXML(), source);  // unchanged: as read
  link.edit().tooltip = "u";
  EXPECT_NE(link->toXML().find("w:tooltip=\"u\""), std::string::npos);
}

}  // namespace hyperlink_reader_test
}  // namespace tessaro::reader
