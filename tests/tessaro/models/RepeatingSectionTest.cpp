/*
 * Checks the XML that repeating sections and their items write, how one item's text is updated,
 * and which values fresh records start with. Expected XML is spelled out as whole strings, so
 * element order, escaping and the absence of optional elements are all covered. Item output is
 * checked first, and the section test then reuses an item's own toXML() for the nested part.
 * Refused updates are checked for the error they throw and for leaving the section as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/RepeatingSection.h"

namespace tessaro {
namespace repeating_section_test {

constexpr const char* kW15 = "http://schemas.microsoft.com/office/word/2012/wordml";

// Gives the opening part shared by all items, up to the start of the content. The tag goes in as
// finished XML and is not escaped here, so callers pass it already escaped, or empty for no tag
// element.
std::string itemStart(const std::string& tagXML) {
  return "<w:sdt><w:sdtPr>" + tagXML + "<w15:repeatingSectionItem xmlns:w15=\"" + kW15 + "\"/></w:sdtPr><w:sdtContent>";
}

// An item writes only one kind of content: its paragraphs if a list is given, else its rows, else
// its text as a single run. Empty text writes no paragraph at all.
TEST(RepeatingSectionTest, ItemsWriteTheFirstOfParagraphsRowsAndText) {
  TableRow row;
  row.cells.emplace_back(TableCell("cell"));
  const struct {
    RepeatingSectionItem item;
    std::string content;
  } cases[] = {
      {RepeatingSectionItem::make("t&1", "a<b"), "<w:p><w:r><w:t>a&lt;b</w:t></w:r></w:p>"},
      {RepeatingSectionItem::make(std::nullopt, ""), ""},
      // An empty paragraph list wins over the text and writes nothing.
      {RepeatingSectionItem::make(std::nullopt, "text", std::vector<Paragraph>{}), ""},
      {RepeatingSectionItem::make(std::nullopt, "text", std::vector<Paragraph>{Paragraph("p")}),
       Paragraph("p").toXML()},
      {RepeatingSectionItem::make(std::nullopt, "text", std::nullopt, std::vector<TableRow>{row}), row.toXML()},
  };
  for (const auto& c : cases) {
    // Only the first case has a tag, "t&1", so its escaped form can be fixed here; a case with
    // another tag would need its own expected text.
    const std::string tag = c.item.sdt.tag ? "<w:tag w:val=\"t&amp;1\"/>" : "";
    EXPECT_EQ(c.item.toXML(), itemStart(tag) + c.content + "</w:sdtContent></w:sdt>");
  }
}

TEST(RepeatingSectionTest, SectionsWriteIdentityTitleSwitchAndItems) {
  RepeatingSection section =
      RepeatingSection::make("tag", "Shown \"name\"", {RepeatingSectionItem::make(std::nullopt, "one")}, false, "T&C");
  // make() leaves the id unset, so it is set by hand to bring the w:id element into the output,
  // after the alias and tag.
  section.sdt.id = 7;
  EXPECT_EQ(section.toXML(),
            "<w:sdt><w:sdtPr><w:alias w:val=\"Shown &quot;name&quot;\"/><w:tag w:val=\"tag\"/><w:id w:val=\"7\"/>"
            "<w15:repeatingSection xmlns:w15=\"" +
                std::string(kW15) +
                "\" w15:allowInsertDeleteSections=\"0\"><w15:sectionTitle w15:val=\"T&amp;C\"/>"
                "</w15:repeatingSection></w:sdtPr><w:sdtEndPr/><w:sdtContent>" +
                section.items[0].toXML() + "</w:sdtContent></w:sdt>");

  // With no alias, tag, id or title those elements are left out, yet the section element keeps
  // separate opening and closing tags and the content element is written even without items.
  const RepeatingSection bare = RepeatingSection::make(std::nullopt, std::nullopt, {}, true);
  EXPECT_EQ(bare.toXML(), "<w:sdt><w:sdtPr><w15:repeatingSection xmlns:w15=\"" + std::string(kW15) +
                              "\" w15:allowInsertDeleteSections=\"1\"></w15:repeatingSection></w:sdtPr>"
                              "<w:sdtEndPr/><w:sdtContent></w:sdtContent></w:sdt>");
}

TEST(RepeatingSectionTest, UpdatingAnItemReplacesItsTextOnlyAndRefusesMissingItems) {
  RepeatingSection section =
      RepeatingSection::make(std::nullopt, std::nullopt,
                             {RepeatingSectionItem::make(std::nullopt, "a"),
                              RepeatingSectionItem::make(std::nullopt, "b", std::vector<Paragraph>{Paragraph("kept")})},
                             true);
  // Indexes count from zero, so 1 is the second item. Only its text changes; its paragraph list
  // keeps its one entry.
  section.updateItem(1, "new");
  EXPECT_EQ(section.items[1].content, "new");
  EXPECT_EQ(section.items[1].paragraphs->size(), 1u);

  const RepeatingSection before = section;
  // With two items the valid indexes are 0 and 1: -1 lies below the range, 2 equals the count and
  // 3 lies past it.
  for (std::int64_t index : {-1, 2, 3}) {
    try {
      section.updateItem(index, "x");
      // Reached only if no error was thrown; without it, an index accepted silently would skip the
      // checks in the catch block.
      ADD_FAILURE() << index;
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::repeatingSectionItemOutOfBounds);
      EXPECT_EQ(std::string(e.what()),
                "Repeating section item index " + std::to_string(index) + " out of bounds (count=2)");
    }
    // The range check has to come before any write, so a refused update leaves the whole section
    // equal to its earlier copy.
    EXPECT_EQ(section, before);
  }
}

TEST(RepeatingSectionTest, RecordsStartWithTheirKindAndNoId) {
  const RepeatingSection section = RepeatingSection::make("t", "a", {}, true);
  EXPECT_EQ(section.sdt.type, SDTType::repeatingSection);
  EXPECT_EQ(section.sdt.lockType, SDTLockType::unlocked);
  // A new section has no id of its own, while a new collection starts counting its ids at 1.
  EXPECT_FALSE(section.sdt.id);
  EXPECT_EQ(RepeatingSectionItem::make("t", "").sdt.type, SDTType::repeatingSectionItem);
  const DataBinding binding = DataBinding::make("/root/a", "{ID}");
  EXPECT_EQ(binding.xpath, "/root/a");
  EXPECT_EQ(binding.storeItemID, "{ID}");
  EXPECT_FALSE(binding.prefixMappings);
  EXPECT_EQ(SDTCollection{}.nextId, 1);
}

}  // namespace repeating_section_test
}  // namespace tessaro
