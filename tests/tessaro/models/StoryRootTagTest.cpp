#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/StoryRootTag.h"

namespace tessaro {
namespace story_root_tag_test {

constexpr const char* kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
constexpr const char* kR = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

TEST(StoryRootTagTest, DefaultsByElementName) {
  struct Case {
    std::string element;
    std::string tag;
  };
  const std::vector<Case> cases = {
      {"w:hdr", std::string("<w:hdr ") + kW + " " + kR +
                    R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office")"
                    R"( xmlns:w10="urn:schemas-microsoft-com:office:word">)"},
      {"w:ftr", std::string("<w:ftr ") + kW + " " + kR +
                    R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office")"
                    R"( xmlns:w10="urn:schemas-microsoft-com:office:word">)"},
      {"w:footnotes", std::string("<w:footnotes ") + kW + " " + kR + ">"},
      {"w:endnotes", std::string("<w:endnotes ") + kW + " " + kR + ">"},
      {"w:document", std::string("<w:document ") + kW + ">"},
      {"w:Hdr", std::string("<w:Hdr ") + kW + ">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoryRootTag::render(c.element, {}), c.tag) << c.element;
  }
  EXPECT_EQ(StoryRootTag::defaultAttributes("w:footnotes").size(), 2u);
  EXPECT_EQ(StoryRootTag::defaultAttributes("w:hdr")[4].first, "xmlns:w10");
}

TEST(StoryRootTagTest, KeptAttributesComeInGroupsSortedByName) {
  const KeptAttributes kept = {
      {"xmlns:wp", "WP"}, {"xmlns:a", "A"}, {"mc:Ignorable", "w14 wp14"}, {"xmlns:mc", "MC"}, {"xmlns:w", "W"},
      {"xmlns", "D"},
  };
  EXPECT_EQ(StoryRootTag::render("w:hdr", kept),
            std::string(R"(<w:hdr xmlns:w="W" )") + kR +
                R"( xmlns:a="A" xmlns:mc="MC" xmlns:wp="WP" mc:Ignorable="w14 wp14" xmlns="D">)");
  // Without a kept xmlns:w the main namespace still comes right after the name.
  EXPECT_EQ(StoryRootTag::render("w:ftr", {{"xmlns:v", "V"}}),
            std::string("<w:ftr ") + kW + " " + kR + R"( xmlns:v="V">)");
}

TEST(StoryRootTagTest, ValuesEscapeFourEntitiesAndBadEntriesAreLeftOut) {
  EXPECT_EQ(StoryRootTag::render("w:footnotes", {{"a", "x&\"'<\t\x01"}}),
            std::string("<w:footnotes ") + kW + " " + kR + R"( a="x&amp;&quot;'&lt;&#9;">)");
  // Empty namespace values are not declarations; broken names could only
  // break the tag.
  EXPECT_EQ(StoryRootTag::render("w:hdr", {{"xmlns:w", ""}, {"xmlns:x", ""}, {"bad name", "1"}, {"", "2"},
                                                {"a\"b", "3"}}),
            std::string("<w:hdr ") + kW + " " + kR + ">");
}

}  // namespace story_root_tag_test
}  // namespace tessaro
