/*
 * Tests the opening tag of a story's root element and the namespace bookkeeping around it.
 * StoryRootTag::render builds the tag from an element name and the attributes kept from reading,
 * filling in defaults. declareIgnorable edits such an attribute list in place so that extension
 * markup is both declared and listed as ignorable. extensionsUsedIn and usesPrefix scan markup for
 * the prefixes that need a declaration.
 */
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
  // Headers and footers get the drawing namespaces on top of w and r, notes get w and r, and other
  // names get w alone. Names are matched by case, so w:Hdr counts as an unknown element.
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
  // Index 4 is the last of w, r, v, o and w10: the defaults are an ordered list, and render writes
  // them in that order.
  EXPECT_EQ(StoryRootTag::defaultAttributes("w:hdr")[4].first, "xmlns:w10");
}

TEST(StoryRootTagTest, KeptAttributesComeInGroupsSortedByName) {
  // The names are deliberately out of order. Expected are w, then r, then the other prefixed
  // declarations sorted, then the remaining attributes sorted. A bare xmlns belongs to that last
  // group, so it follows mc:Ignorable.
  const KeptAttributes kept = {
      {"xmlns:wp", "WP"}, {"xmlns:a", "A"}, {"mc:Ignorable", "w14 wp14"}, {"xmlns:mc", "MC"}, {"xmlns:w", "W"},
      {"xmlns", "D"},
  };
  // The kept list lacks xmlns:r, which is supplied from the defaults, but v, o and w10 are not
  // added once a list was kept.
  EXPECT_EQ(StoryRootTag::render("w:hdr", kept),
            std::string(R"(<w:hdr xmlns:w="W" )") + kR +
                R"( xmlns:a="A" xmlns:mc="MC" xmlns:wp="WP" mc:Ignorable="w14 wp14" xmlns="D">)");
  // Without a kept xmlns:w the main namespace still comes right after the name.
  EXPECT_EQ(StoryRootTag::render("w:ftr", {{"xmlns:v", "V"}}),
            std::string("<w:ftr ") + kW + " " + kR + R"( xmlns:v="V">)");
}

TEST(StoryRootTagTest, ValuesEscapeFourEntitiesAndBadEntriesAreLeftOut) {
  // The tab becomes a character reference, since a parser would turn a literal one into a space;
  // the control character is dropped, and the apostrophe can stay inside double quotes.
  EXPECT_EQ(StoryRootTag::render("w:footnotes", {{"a", "x&\"'<\t\x01"}}),
            std::string("<w:footnotes ") + kW + " " + kR + R"( a="x&amp;&quot;'&lt;&#9;">)");
  // Empty namespace values are not declarations; broken names could only
  // break the tag.
  EXPECT_EQ(StoryRootTag::render("w:hdr", {{"xmlns:w", ""}, {"xmlns:x", ""}, {"bad name", "1"}, {"", "2"},
                                                {"a\"b", "3"}}),
            std::string("<w:hdr ") + kW + " " + kR + ">");
}


// Extension markup is declared on the root of the part that holds it and
// listed as ignorable, whatever the root already had.
TEST(StoryRootTagTest, ExtensionsAreDeclaredIgnorable) {
  const std::string w14 = "http://schemas.microsoft.com/office/word/2010/wordml";
  const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
  struct Case {
    const char* name;
    KeptAttributes before;
    KeptAttributes after;
    bool changed;
  };
  // A namespace is recognised by its URI, whatever its prefix, so x bound to the w14 URI needs no
  // second declaration. The Ignorable list is extended at its end: "wp14  w15" keeps its double
  // space and becomes "wp14  w15 w14". When a wanted prefix is bound to another URI, a number is
  // added until one is free: w14 and w14_2 are taken, so w14_3 is used, and that is the name
  // listed as ignorable.
  const std::vector<Case> cases = {
      {"nothing declared",
       {{"xmlns:w", "W"}},
       {{"xmlns:w", "W"}, {"xmlns:w14", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "w14"}},
       true},
      {"declared, not ignorable",
       {{"xmlns:w14", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "wp14  w15"}},
       {{"xmlns:w14", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "wp14  w15 w14"}},
       true},
      {"already so",
       {{"xmlns:w14", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "w14x w14"}},
       {{"xmlns:w14", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "w14x w14"}},
       false},
      {"compatibility under another prefix",
       {{"xmlns:ve", mc}, {"ve:Ignorable", "w10"}},
       {{"xmlns:ve", mc}, {"ve:Ignorable", "w10 w14"}, {"xmlns:w14", w14}},
       true},
      {"declared under another prefix",
       {{"xmlns:x", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "x"}},
       {{"xmlns:x", w14}, {"xmlns:mc", mc}, {"mc:Ignorable", "x"}},
       false},
      // A pre-release namespace under the usual prefix stays; the extension
      // gets a prefix of its own.
      {"prefix bound elsewhere",
       {{"xmlns:w14", "urn:old"}, {"xmlns:w14_2", "urn:taken"}, {"xmlns:mc", mc}, {"mc:Ignorable", "w14"}},
       {{"xmlns:w14", "urn:old"}, {"xmlns:w14_2", "urn:taken"}, {"xmlns:w14_3", w14}, {"xmlns:mc", mc},
        {"mc:Ignorable", "w14 w14_3"}},
       true},
      {"mc bound elsewhere",
       {{"xmlns:mc", "urn:mc"}, {"xmlns:w14", w14}},
       {{"xmlns:mc", "urn:mc"}, {"xmlns:w14", w14}, {"xmlns:mc_2", mc}, {"mc_2:Ignorable", "w14"}},
       true},
  };
  for (const Case& c : cases) {
    KeptAttributes attributes = c.before;
    // The result tells the caller whether the list was altered; the cases expecting false also
    // expect identical attributes.
    EXPECT_EQ(declareIgnorable(attributes, kWord2010Extension), c.changed) << c.name;
    EXPECT_EQ(attributes, c.after) << c.name;
  }

  // A document root's attributes keep their order; additions go last.
  std::vector<std::pair<std::string, std::string>> ordered{{"xmlns:w", "W"}, {"mc:Ignorable", "w14"}, {"xmlns:mc", mc},
                                                           {"xmlns:w14", w14}};
  // The existing Ignorable value grows where it stands, in second place, while the new w15
  // declaration is appended after w14.
  EXPECT_TRUE(declareIgnorable(ordered, kWord2012Extension));
  EXPECT_EQ(ordered, (std::vector<std::pair<std::string, std::string>>{
                         {"xmlns:w", "W"},
                         {"mc:Ignorable", "w14 w15"},
                         {"xmlns:mc", mc},
                         {"xmlns:w14", w14},
                         {"xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml"}}));
}

TEST(StoryRootTagTest, ExtensionsUsedInMarkup) {
  const auto prefixes = [](std::string_view xml) {
    std::vector<std::string_view> out;
    for (const auto& e : extensionsUsedIn(xml)) out.push_back(e.prefix);
    return out;
  };
  EXPECT_EQ(prefixes("<w:p w14:paraId=\"1\"/>"), (std::vector<std::string_view>{"w14"}));
  // The answer comes as w14 then w15 although the markup uses them the other way round, so the
  // order does not follow first use.
  EXPECT_EQ(prefixes("<w:sdtPr><w15:repeatingSection/><w14:checkbox/></w:sdtPr>"),
            (std::vector<std::string_view>{"w14", "w15"}));
  // The letters w14 inside the longer word aw14 are not a use of the prefix.
  EXPECT_TRUE(prefixes("<w:t>aw14:b</w:t><w:rPr/>").empty());

  const struct {
    const char* xml;
    bool uses;
  } cases[] = {
      {"<w:hyperlink r:id=\"rId1\"/>", true},
      {"<w:p>\n  r:embed = \"x\"", true},
      {"<r:x/>", true},
      {"</r:x>", true},
      {"<w:t>r:id</w:t>", false},
      {"<w:t>see r: there</w:t>", false},
      {"<w:t>a r:b c</w:t>", false},
      {"<wr:x wr:y=\"1\"/>", false},
      {"<w:r/>", false},
  };
  // A use is told by the characters around it, not by parsing: the prefix follows an opening or
  // closing bracket, or follows white space with an equals sign after the name. That is why
  // r:embed counts even though it stands after the tag's end, while "a r:b c", which has no equals
  // sign, does not.
  for (const auto& c : cases) EXPECT_EQ(usesPrefix(c.xml, "r"), c.uses) << c.xml;
}

}  // namespace story_root_tag_test
}  // namespace tessaro
