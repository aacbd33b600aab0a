/*
 * Checks the numbering model from list creation to the written XML. Creating a list adds a
 * definition (abstractNum) and an instance (num) that points to it by id, and new ids are derived
 * from the ids already held. A hand-built model shaped like one read from a document then shows
 * that kept attributes and children go back in schema order beside the typed fields, and that
 * adding lists leaves them alone. The expected strings are compared exactly, so attribute order
 * and line breaks in the head matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Numbering.h"

namespace tessaro {
namespace numbering_test {

// Ends with the closing bracket of the root tag, so it fits a numbering without extra root
// attributes. With such attributes the text before the bracket changes, and the expected string
// has to be spelled out in full.
constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
    "             xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

TEST(NumberingTest, EmptyNumberingIsTheHeadAndTheEndTag) {
  EXPECT_EQ(Numbering().toXML(), std::string(kHead) + "</w:numbering>");
}

TEST(NumberingTest, PresetLevelsAreWrittenExactly) {
  Numbering n;
  // The returned value is the instance id, which starts at 1, while definition ids start at 0. The
  // second list is therefore instance 2 pointing to definition 1.
  EXPECT_EQ(n.createBulletList(), 1);
  EXPECT_EQ(n.createNumberedList(), 2);
  // The size checks assert rather than expect, because the lines after them index into these
  // vectors and would read past the end.
  ASSERT_EQ(n.abstractNums.size(), 2u);
  EXPECT_EQ(n.abstractNums[0]->abstractNumId, 0);
  EXPECT_EQ(n.abstractNums[1]->abstractNumId, 1);
  EXPECT_EQ(n.nums[1]->abstractNumId, 1);
  ASSERT_EQ(n.abstractNums[0]->levels.size(), 9u);
  ASSERT_EQ(n.abstractNums[1]->levels.size(), 9u);

  EXPECT_EQ(n.abstractNums[0]->levels[0]->toXML(),
            "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/>"
            "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
            "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl>");
  // Indents grow by 720 a level: level 0 has 720, so level 8 has 720 * 9 = 6480.
  const Level& square = *n.abstractNums[0]->levels[8];
  EXPECT_EQ(square.lvlText, "\xEF\x82\xA7");
  EXPECT_EQ(square.fontName, "Wingdings");
  EXPECT_EQ(square.indent, 6480);
  EXPECT_EQ(n.abstractNums[0]->levels[4]->lvlText, "o");
  EXPECT_EQ(n.abstractNums[0]->levels[4]->fontName, "Courier New");

  EXPECT_EQ(n.abstractNums[1]->levels[1]->toXML(),
            R"(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2."/>)"
            R"(<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="1440" w:hanging="360"/></w:pPr></w:lvl>)");
  // The checked number formats fit a cycle of three: level 6 is decimal like 0, level 1 is
  // lowerLetter, and level 8 is lowerRoman (8 mod 3 = 2). The text counts levels from one, so
  // level 8 uses %9.
  EXPECT_EQ(n.abstractNums[1]->levels[8]->numFmt, NumberFormat::lowerRoman);
  EXPECT_EQ(n.abstractNums[1]->levels[8]->lvlText, "%9.");
  EXPECT_EQ(n.abstractNums[1]->levels[6]->numFmt, NumberFormat::decimal);

  const std::string xml = n.toXML();
  // Searches backwards from the first instance for the nearest definition. It must be definition
  // 1, the last one; an instance written between the two definitions would make the search land on
  // definition 0. The blank in the search text keeps w:numFmt and w:numbering from matching.
  EXPECT_EQ(xml.rfind("<w:abstractNum ", xml.find("<w:num ")), xml.find("<w:abstractNum w:abstractNumId=\"1\">"))
      << "all definitions come before all instances";
  EXPECT_NE(xml.find(R"(<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>)"), std::string::npos);
}

TEST(NumberingTest, LevelFontsAndEscaping) {
  struct Case {
    Level level;
    std::string fragment;
    // False turns the case into a check that the fragment does not appear.
    bool present = true;
  };
  // A bullet without a font falls back to Symbol, while a decimal level writes no w:rPr even when
  // a font is given. In attribute values a tab becomes a character reference and the control
  // character 0x02, which XML 1.0 cannot hold, is dropped. Negative start values are written as
  // they are.
  const std::vector<Case> cases = {
      {Level(0, 1, NumberFormat::bullet, "-", 720), R"(w:ascii="Symbol" w:hAnsi="Symbol")"},
      {Level(0, 1, NumberFormat::bullet, "-", 720, "A&B"), R"(w:ascii="A&amp;B" w:hAnsi="A&amp;B")"},
      {Level(0, 1, NumberFormat::decimal, "%1.", 720, "Arial"), "<w:rPr>", false},
      {Level(0, 1, NumberFormat::decimal, "%1&\"", 720), R"(<w:lvlText w:val="%1&amp;&quot;"/>)"},
      {Level(0, -3, NumberFormat::decimalZero, "", -720), R"(<w:start w:val="-3"/><w:numFmt w:val="decimalZero"/>)"},
      {Level(0, 1, NumberFormat::decimal, "a\tb\x02", 720), R"(<w:lvlText w:val="a&#9;b"/>)"},
  };
  for (const auto& c : cases) {
    const std::string xml = c.level.toXML();
    EXPECT_EQ(xml.find(c.fragment) != std::string::npos, c.present) << xml;
  }
}

TEST(NumberingTest, InstancesWriteOverridesInListOrder) {
  Num num{3, 0, {LvlOverride(0, 5)}, {}, {}};
  EXPECT_EQ(num.toXML(),
            R"(<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/>)"
            R"(</w:lvlOverride></w:num>)");
  // The second override is for level 2, leaving a gap after level 0. No element is made up for
  // level 1.
  num.lvlOverrides.push_back(LvlOverride(2, 1));
  EXPECT_EQ(num.toXML(),
            R"(<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/>)"
            R"(</w:lvlOverride><w:lvlOverride w:ilvl="2"><w:startOverride w:val="1"/></w:lvlOverride></w:num>)");
}

TEST(NumberingTest, NextIdsLookAtValuesAndRefuseOverflow) {
  Numbering n;
  EXPECT_EQ(n.nextAbstractNumId(), 0);
  EXPECT_EQ(n.nextNumId(), 1);
  // New ids are the highest value plus one, not the count or the last entry: definitions 0 and 5
  // give 6, and instances 3 and 1 give 4.
  n.abstractNums = {AbstractNum{0, {}, {}, {}}, AbstractNum{5, {}, {}, {}}};
  n.nums = {Num{3, 0, {}, {}, {}}, Num{1, 5, {}, {}, {}}};
  EXPECT_EQ(n.nextAbstractNumId(), 6);
  EXPECT_EQ(n.nextNumId(), 4);

  // Negative ids as read never lead to a negative new id.
  Numbering negative;
  // The highest id plus one would be -6 here; the result is held at the usual first id instead, 0
  // for definitions and 1 for instances.
  negative.abstractNums = {AbstractNum{-7, {}, {}, {}}};
  negative.nums = {Num{-2, -7, {}, {}, {}}};
  EXPECT_EQ(negative.nextAbstractNumId(), 0);
  EXPECT_EQ(negative.nextNumId(), 1);

  // One more than this value does not fit a signed 64-bit integer, so the id methods have to
  // notice it before adding.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  Numbering full;
  full.abstractNums = {AbstractNum{kMax, {}, {}, {}}};
  EXPECT_THROW(full.nextAbstractNumId(), WordError);
  const Numbering before = full;
  try {
    full.createBulletList();
    FAIL() << "overflow must throw";
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::invalidFormat);
  }
  EXPECT_EQ(full, before) << "a refused list adds nothing";

  full.abstractNums.clear();
  // Now the definition id is free and the instance id is the one that runs out. The definition
  // must still not be left behind, or it would stay in the model with no instance pointing to it.
  full.nums = {Num{kMax, 0, {}, {}, {}}};
  EXPECT_THROW(full.createNumberedList(), WordError);
  EXPECT_TRUE(full.abstractNums.empty());
}

// A numbering part as Word writes it for a Chinese document: picture bullet,
// nsid, template, style link, levels with formats the model has no case for,
// a right-justified level with a 283-twip hanging indent, tabs, kept fonts,
// and a level override holding a replacement level.
Numbering readNumbering() {
  Numbering n;
  // The fixed head already declares xmlns:w, so this entry must not be written a second time. The
  // other three come out sorted by name, not in the order given here.
  n.rootAttributes = {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
                      {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
                      {"mc:Ignorable", "w14 w15"},
                      {"xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml"}};
  // Given in the reverse of their written places: the picture bullet goes before the definitions,
  // the cleanup id after the instances.
  n.rawChildren = {
      {"numIdMacAtCleanup", R"(<w:numIdMacAtCleanup w:val="4"/>)"},
      {"numPicBullet", R"(<w:numPicBullet w:numPicBulletId="0"><w:pict/></w:numPicBullet>)"},
  };

  Level chinese(0, 1, NumberFormat::decimal, "%1\xE3\x80\x81", 425);
  // Takes the place of the decimal passed to the constructor, which stays as a stand-by for a
  // format the enumeration lacks.
  chinese.customNumFmt = "chineseCounting";
  chinese.hanging = 283;
  chinese.lvlJc = "right";
  chinese.rawAttributes = {{"w:tplc", "04090019"}, {"w:tentative", "1"}};
  chinese.rawChildren = {{"suff", R"(<w:suff w:val="space"/>)"}, {"pStyle", R"(<w:pStyle w:val="H1"/>)"}};
  chinese.paragraphPropertiesChildren = {{"tabs", R"(<w:tabs><w:tab w:val="num" w:pos="425"/></w:tabs>)"},
                                         {"jc", R"(<w:jc w:val="both"/>)"}};
  // The kept w:left of 1 loses to the typed indent of 425, so the attribute is written once;
  // w:firstLineChars has no typed field and is kept.
  chinese.indentAttributes = {{"w:firstLineChars", "0"}, {"w:left", "1"}};
  chinese.runPropertiesXML = R"(<w:rPr><w:rFonts w:hint="eastAsia"/><w:b/></w:rPr>)";

  Level custom(1, 1, NumberFormat::decimal, "%2", 850);
  custom.customNumFmt = "custom";
  custom.numFmtFormat = "001, 002, 003, ...";
  // An absent justification or hanging indent leaves its element or attribute out, unlike the left
  // and 360 that a newly made level writes. The empty run properties text below likewise gives no
  // w:rPr.
  custom.lvlJc.reset();
  custom.hanging.reset();
  custom.runPropertiesXML = "";

  AbstractNum definition{7, {chinese, custom}, {{"w15:restartNumberingAfterBreak", "0"}}, {}};
  definition.rawChildren = {{"tmpl", R"(<w:tmpl w:val="1A2B"/>)"},
                            {"nsid", R"(<w:nsid w:val="0C3D1E2F"/>)"},
                            {"multiLevelType", R"(<w:multiLevelType w:val="multilevel"/>)"}};
  n.abstractNums.push_back(definition);

  AbstractNum linked{8, {}, {}, {{"numStyleLink", R"(<w:numStyleLink w:val="ListStyle"/>)"}}};
  n.abstractNums.push_back(linked);

  // No start value, so no w:startOverride is written and the kept replacement level is the sole
  // content.
  LvlOverride replaced(0, std::nullopt);
  replaced.rawChildren = {{"lvl", R"(<w:lvl w:ilvl="0"><w:start w:val="3"/></w:lvl>)"}};
  n.nums.push_back(Num{4, 7, {replaced}, {{"w16cid:durableId", "123"}}, {}});
  return n;
}

// Covers definitions 7 and 8 as one unbroken text, so finding it in the output also proves that
// nothing was inserted between them.
constexpr const char* kReadDefinition =
    R"(<w:abstractNum w:abstractNumId="7" w15:restartNumberingAfterBreak="0">)"
    R"(<w:nsid w:val="0C3D1E2F"/><w:multiLevelType w:val="multilevel"/><w:tmpl w:val="1A2B"/>)"
    R"(<w:lvl w:ilvl="0" w:tentative="1" w:tplc="04090019"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="chineseCounting"/><w:pStyle w:val="H1"/><w:suff w:val="space"/>)"
    "<w:lvlText w:val=\"%1\xE3\x80\x81\"/>"
    R"(<w:lvlJc w:val="right"/><w:pPr><w:tabs><w:tab w:val="num" w:pos="425"/></w:tabs>)"
    R"(<w:ind w:left="425" w:hanging="283" w:firstLineChars="0"/><w:jc w:val="both"/></w:pPr>)"
    R"(<w:rPr><w:rFonts w:hint="eastAsia"/><w:b/></w:rPr></w:lvl>)"
    R"(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="custom" w:format="001, 002, 003, ..."/>)"
    R"(<w:lvlText w:val="%2"/><w:pPr><w:ind w:left="850"/></w:pPr></w:lvl></w:abstractNum>)"
    R"(<w:abstractNum w:abstractNumId="8"><w:numStyleLink w:val="ListStyle"/></w:abstractNum>)";

constexpr const char* kReadInstance =
    R"(<w:num w:numId="4" w16cid:durableId="123"><w:abstractNumId w:val="7"/>)"
    R"(<w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:start w:val="3"/></w:lvl></w:lvlOverride></w:num>)";

TEST(NumberingTest, ReadNumberingKeepsEveryLevelAsRead) {
  const Numbering n = readNumbering();
  EXPECT_EQ(n.toXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
            "             xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
            " mc:Ignorable=\"w14 w15\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
            " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
            R"(<w:numPicBullet w:numPicBulletId="0"><w:pict/></w:numPicBullet>)" +
                std::string(kReadDefinition) + kReadInstance +
                R"(<w:numIdMacAtCleanup w:val="4"/></w:numbering>)");
}

TEST(NumberingTest, AddingAListNeverRewritesExistingDefinitions) {
  Numbering n = readNumbering();
  const Numbering before = n;
  // The model holds instance 4 and definitions 7 and 8, so the new instances are 5 and 6 and the
  // new definitions 9 and 10.
  EXPECT_EQ(n.createBulletList(), 5);
  EXPECT_EQ(n.createNumberedList(), 6);
  ASSERT_EQ(n.abstractNums.size(), 4u);
  EXPECT_EQ(n.abstractNums[2]->abstractNumId, 9);
  EXPECT_EQ(n.abstractNums[3]->abstractNumId, 10);
  EXPECT_EQ(n.abstractNums[0], before.abstractNums[0]);
  EXPECT_EQ(n.nums[0], before.nums[0]);

  const std::string xml = n.toXML();
  const auto definitionAt = xml.find(kReadDefinition);
  ASSERT_NE(definitionAt, std::string::npos);
  // The match must begin exactly where the kept text ends, which rules out a gap as well as a
  // wrong order.
  EXPECT_EQ(xml.find(R"(<w:abstractNum w:abstractNumId="9">)"), definitionAt + std::string(kReadDefinition).size())
      << "new definitions follow the kept ones";
  EXPECT_NE(xml.find(std::string(kReadInstance) + R"(<w:num w:numId="5"><w:abstractNumId w:val="9"/></w:num>)"),
            std::string::npos);
}

TEST(NumberingTest, UnknownFormatsAndEmptyValues) {
  Level level(0, 1, NumberFormat::decimal, "%1", 720);
  level.customNumFmt = "ideographTraditional";
  EXPECT_EQ(level.numFmtText(), "ideographTraditional");
  level.customNumFmt = "a\"b";
  EXPECT_NE(level.toXML().find(R"(<w:numFmt w:val="a&quot;b"/>)"), std::string::npos);
  // An empty custom format counts as not set, so the enumeration value is used.
  level.customNumFmt = "";
  EXPECT_EQ(level.numFmtText(), "decimal");
  // An empty justification writes left, whereas an absent one writes no element at all.
  level.lvlJc = "";
  EXPECT_NE(level.toXML().find(R"(<w:lvlJc w:val="left"/>)"), std::string::npos);

  for (std::string_view raw : {"bullet", "decimal", "lowerLetter", "upperLetter", "lowerRoman", "upperRoman", "none",
                               "ordinal", "cardinalText", "decimalZero"}) {
    auto parsed = fromRawValue<NumberFormat>(raw);
    ASSERT_TRUE(parsed) << raw;
    EXPECT_EQ(rawValue(*parsed), raw);
  }
  // Matching is exact: a capital letter, a trailing blank or an empty text is refused rather than
  // read as a near match.
  for (const char* bad : {"Decimal", "chineseCounting", "", "bullet "}) {
    EXPECT_FALSE(fromRawValue<NumberFormat>(bad)) << bad;
  }
}

}  // namespace numbering_test
}  // namespace tessaro
