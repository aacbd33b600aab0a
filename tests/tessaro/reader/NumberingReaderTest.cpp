/*
 * Checks the path from a numbering part's XML to the Numbering model and back to XML. Snippets are
 * wrapped in a root element and parsed into definitions, levels and instances, and what the model
 * has no field for is kept raw beside them. Two rules run through the tests: untouched pieces are
 * written exactly as they were read, and an edited piece is regenerated from its fields together
 * with the raw parts it kept. Edits go through edit() on the shared pieces, from the definition
 * down to the level, and that is what makes a piece give up its original text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/reader/NumberingReader.h"
#include "tessaro/writer/NumberingPart.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace numbering_reader_test {

// The w15 and w16cid prefixes are declared because the samples below use them on attributes the
// model keeps raw.
const std::string kRootOpen =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
    "xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\">";

Numbering readPart(const std::string& children) {
  return parseNumbering(XMLPart(kRootOpen + children + "</w:numbering>", "word/numbering.xml"));
}

// Returns a copy of the level, taken out of its shared holder. Such a copy is written from its
// fields and not from the text read, as WrittenAsReadUntilEdited shows, so tests that need the
// original bytes go through the Numbering instead. A snippet that yields no level makes at(0)
// throw.
Level readLevel(const std::string& lvl) {
  const Numbering n = readPart("<w:abstractNum w:abstractNumId=\"0\">" + lvl + "</w:abstractNum>");
  EXPECT_EQ(n.abstractNums.at(0)->levels.size(), 1u);
  return *n.abstractNums.at(0)->levels.at(0);
}

// Reduces kept elements to their names, without the w: prefix, so that a test can compare which
// ones were kept, how many and in what order.
std::vector<std::string> keptNames(const std::vector<RawElement>& kept) {
  std::vector<std::string> names;
  for (const auto& c : kept) names.push_back(c.name);
  return names;
}

// A definition as Word writes it for a Chinese document, with what the model
// does not hold.
const std::string kChinese =
    "<w:abstractNum w:abstractNumId=\"3\" w15:restartNumberingAfterBreak=\"0\"><w:nsid w:val=\"1A2B3C4D\"/>"
    "<w:multiLevelType w:val=\"hybridMultilevel\"/><w:tmpl w:val=\"0409001F\"/>"
    "<w:lvl w:ilvl=\"0\" w:tplc=\"04090019\"><w:start w:val=\"1\"/><w:numFmt w:val=\"taiwaneseCountingThousand\"/>"
    "<w:pStyle w:val=\"H1\"/><w:suff w:val=\"space\"/><w:lvlText w:val=\"%1\xE3\x80\x81\"/><w:lvlJc w:val=\"right\"/>"
    "<w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"480\"/></w:tabs><w:ind w:left=\"480\" w:hanging=\"283\" "
    "w:firstLineChars=\"0\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Arial\" w:hint=\"eastAsia\"/><w:b/></w:rPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\" w:tentative=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"ideographTraditional\"/>"
    "<w:lvlText w:val=\"%2.\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"960\" w:hanging=\"480\"/></w:pPr>"
    "</w:lvl></w:abstractNum>";
// A definition without levels of its own: it refers to a numbering style instead, and that
// reference must survive as a raw child.
const std::string kLinked =
    "<w:abstractNum w:abstractNumId=\"4\"><w:nsid w:val=\"0000AAAA\"/><w:multiLevelType w:val=\"multilevel\"/>"
    "<w:numStyleLink w:val=\"ListHeadings\"/></w:abstractNum>";
// Covers both kinds of override: level 0 changes only the start number, while level 1 carries a
// whole redefined level.
const std::string kInstance =
    "<w:num w:numId=\"1\" w16cid:durableId=\"123\"><w:abstractNumId w:val=\"3\"/>"
    "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride>"
    "<w:lvlOverride w:ilvl=\"1\"><w:lvl w:ilvl=\"1\"><w:start w:val=\"2\"/><w:numFmt w:val=\"chineseCounting\"/>"
    "</w:lvl></w:lvlOverride></w:num>";
// A picture bullet sits directly under the root, ahead of the definitions, so it tests raw
// children of the numbering itself.
const std::string kPicture =
    "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "id=\"_x0000_i1\"/></w:pict></w:numPicBullet>";

TEST(NumberingReaderTest, ModelledFieldsAndDefaults) {
  const Numbering n = readPart(kPicture + kChinese + kLinked + kInstance);
  ASSERT_EQ(n.abstractNums.size(), 2u);
  ASSERT_EQ(n.nums.size(), 1u);
  const AbstractNum& a = *n.abstractNums[0];
  EXPECT_EQ(a.abstractNumId, 3);
  // These three come before the levels and have no field in the model, so they are kept in the
  // order read.
  EXPECT_EQ(keptNames(a.rawChildren), (std::vector<std::string>{"nsid", "multiLevelType", "tmpl"}));
  EXPECT_EQ(a.rawAttributes, (KeptAttributes{{"w15:restartNumberingAfterBreak", "0"}}));
  ASSERT_EQ(a.levels.size(), 2u);
  const Level& l = *a.levels[0];
  EXPECT_EQ(l.ilvl, 0);
  EXPECT_EQ(l.start, 1);
  // The enum has no value for this format, so numFmt falls back to decimal while numFmtText still
  // gives the name from the file. Code that looks at numFmt alone would take the level for a plain
  // decimal one.
  EXPECT_EQ(l.numFmt, NumberFormat::decimal);
  EXPECT_EQ(l.numFmtText(), "taiwaneseCountingThousand");
  EXPECT_EQ(l.lvlText, "%1\xE3\x80\x81");
  EXPECT_EQ(l.indent, 480);
  EXPECT_EQ(l.hanging, 283);
  EXPECT_EQ(l.lvlJc, "right");
  EXPECT_EQ(l.fontName, "Arial");
  // Children kept raw are held by where they belong: these sit directly in w:lvl, while tabs below
  // must go back inside w:pPr and w:firstLineChars onto w:ind.
  EXPECT_EQ(keptNames(l.rawChildren), (std::vector<std::string>{"pStyle", "suff"}));
  EXPECT_EQ(keptNames(l.paragraphPropertiesChildren), std::vector<std::string>{"tabs"});
  EXPECT_EQ(l.indentAttributes, (KeptAttributes{{"w:firstLineChars", "0"}}));
  EXPECT_EQ(keptNames(n.abstractNums[1]->rawChildren),
            (std::vector<std::string>{"nsid", "multiLevelType", "numStyleLink"}));
  EXPECT_EQ(keptNames(n.rawChildren), std::vector<std::string>{"numPicBullet"});

  const Num& num = *n.nums[0];
  EXPECT_EQ(num.numId, 1);
  EXPECT_EQ(num.abstractNumId, 3);
  ASSERT_EQ(num.lvlOverrides.size(), 2u);
  EXPECT_EQ(num.lvlOverrides[0].startOverride, 5);
  // An override that redefines the level has no start number of its own. The w:start of 2 inside
  // the redefined level is not taken for one, and the w:lvl is kept raw.
  EXPECT_FALSE(num.lvlOverrides[1].startOverride);
  EXPECT_EQ(keptNames(num.lvlOverrides[1].rawChildren), std::vector<std::string>{"lvl"});
  EXPECT_EQ(num.rawAttributes, (KeptAttributes{{"w16cid:durableId", "123"}}));

  // A level with nothing but its number.
  const Level bare = readLevel("<w:lvl w:ilvl=\"2\"/>");
  // These are the defaults for whatever a level leaves out: start 1, decimal, empty text and an
  // indent of 720.
  EXPECT_EQ(bare.start, 1);
  EXPECT_EQ(bare.numFmt, NumberFormat::decimal);
  EXPECT_EQ(bare.lvlText, "");
  EXPECT_EQ(bare.indent, 720);
  EXPECT_FALSE(bare.fontName);

  // None of these gives a usable left indent in a Transitional part: the first has only a hanging
  // indent, the second uses the Strict name for the side, and the third is not a whole number. The
  // default of 720 stands in each case.
  for (const char* ind : {"<w:ind w:hanging=\"360\"/>", "<w:ind w:start=\"1440\"/>", "<w:ind w:left=\"1.5\"/>"}) {
    EXPECT_EQ(readLevel(std::string("<w:lvl w:ilvl=\"0\"><w:pPr>") + ind + "</w:pPr></w:lvl>").indent, 720) << ind;
  }
  // Format names are matched by exact case, so "Bullet" is not the bullet format. An unknown name
  // reads as decimal but is written back under its own name; only the empty one is written as
  // "decimal".
  for (const char* format : {"Bullet", "chineseCounting", ""}) {
    const Level level = readLevel(std::string("<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"") + format + "\"/></w:lvl>");
    EXPECT_EQ(level.numFmt, NumberFormat::decimal) << format;
    const std::string expected = std::string("<w:numFmt w:val=\"") + (*format ? format : "decimal") + "\"/>";
    EXPECT_NE(level.generateXML().find(expected), std::string::npos) << level.generateXML();
  }
  EXPECT_EQ(readLevel("<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>").numFmt, NumberFormat::bullet);
  // A start that is no number gives the default instead of failing the read.
  EXPECT_EQ(readLevel("<w:lvl w:ilvl=\"0\"><w:start w:val=\"x\"/></w:lvl>").start, 1);
}

// A Strict level's indent (w:start, in points) and start alignment read as a
// Transitional level's: the indent is the level's own, not the default.
TEST(NumberingReaderTest, StrictLevelValuesReadAsTheirTransitionalValues) {
  // The root's namespace is what marks this part as Strict, so it cannot use kRootOpen, which is
  // Transitional.
  const Numbering n = parseNumbering(XMLPart(
      "<w:numbering xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:abstractNum "
      "w:abstractNumId=\"0\"><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"o\"/><w:lvlJc w:val=\"start\"/><w:pPr><w:ind w:start=\"72pt\" w:hanging=\"18pt\"/>"
      "</w:pPr></w:lvl></w:abstractNum></w:numbering>",
      "word/numbering.xml"));
  const Level& level = *n.abstractNums.at(0)->levels.at(0);
  // A point is 20 twentieths, so 72pt gives 1440 and 18pt gives 360.
  EXPECT_EQ(level.indent, 1440);
  EXPECT_EQ(level.hanging, 360);
  EXPECT_EQ(level.lvlJc, "left");
  // The w:start that was read now stands in indent; kept here as well, it would be written a
  // second time under its Strict name.
  EXPECT_TRUE(level.indentAttributes.empty());

  // The same spellings in a Transitional part are not translated: the indent stays at the default
  // 720 instead of 1440, and the alignment keeps the word "start".
  const Level transitional = readLevel("<w:lvl w:ilvl=\"1\"><w:lvlJc w:val=\"start\"/><w:pPr>"
                                       "<w:ind w:start=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl>");
  EXPECT_EQ(transitional.indent, 720);
  EXPECT_EQ(transitional.lvlJc, "start");
}

TEST(NumberingReaderTest, UnusableIdsAreKeptAsReadNeverWrapped) {
  // This is 2 to the power 63, one more than the largest signed 64-bit value, so it must be
  // refused and not wrap to a negative id.
  const std::string overflow = "9223372036854775808";
  const Numbering n = readPart(
      "<w:abstractNum w:abstractNumId=\"+3\"><w:lvl w:ilvl=\"x\"/><w:lvl w:ilvl=\"1\"/></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"3a\"/><w:abstractNum w:abstractNumId=\"\"/>"
      "<w:abstractNum w:abstractNumId=\"" +
      overflow +
      "\"/><w:num w:numId=\"2\"/><w:num w:numId=\"4\"><w:abstractNumId w:val=\"99\"/>"
      "<w:lvlOverride><w:startOverride w:val=\"1\"/></w:lvlOverride>"
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"one\"/></w:lvlOverride></w:num>"
      "<w:num w:numId=\"" +
      overflow + "\"><w:abstractNumId w:val=\"3\"/></w:num>");
  // Of the four definitions only "+3" has a usable id; the leading plus sign is accepted and read
  // as 3.
  ASSERT_EQ(n.abstractNums.size(), 1u);
  EXPECT_EQ(n.abstractNums[0]->abstractNumId, 3);
  ASSERT_EQ(n.abstractNums[0]->levels.size(), 1u);
  EXPECT_EQ(n.abstractNums[0]->levels[0]->ilvl, 1);
  // The level numbered "x" cannot be placed, so it stays as a raw child of its definition, and the
  // level numbered 1 beside it is still read.
  EXPECT_EQ(keptNames(n.abstractNums[0]->rawChildren), std::vector<std::string>{"lvl"});
  // A num pointing to no definition is read as it is.
  ASSERT_EQ(n.nums.size(), 1u);
  EXPECT_EQ(n.nums[0]->abstractNumId, 99);
  // The override without a level number stays raw on the instance. The one for level 0 is
  // modelled, but its start "one" is no number, so that element stays raw inside the override.
  ASSERT_EQ(n.nums[0]->lvlOverrides.size(), 1u);
  EXPECT_FALSE(n.nums[0]->lvlOverrides[0].startOverride);
  EXPECT_EQ(keptNames(n.nums[0]->lvlOverrides[0].rawChildren), std::vector<std::string>{"startOverride"});
  EXPECT_EQ(keptNames(n.nums[0]->rawChildren), std::vector<std::string>{"lvlOverride"});
  // The definitions kept raw have the ids "3a", empty and too large. The two instances are the one
  // without a w:abstractNumId and the one whose own number is too large.
  EXPECT_EQ(keptNames(n.rawChildren),
            (std::vector<std::string>{"abstractNum", "abstractNum", "abstractNum", "num", "num"}));

  // An id at the limit is read, and the next one is refused, not wrapped.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The definition takes the largest id there is, which leaves no higher one for a new list.
  Numbering limit = readPart("<w:abstractNum w:abstractNumId=\"" + std::to_string(kMax) +
                             "\"/><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  ASSERT_EQ(limit.abstractNums.size(), 1u);
  EXPECT_EQ(limit.abstractNums[0]->abstractNumId, kMax);
  // Adding a list needs a new definition id. The call has to throw instead of overflowing, and the
  // size check after it shows that no half-made definition is left behind.
  EXPECT_THROW(limit.createBulletList(), WordError);
  EXPECT_EQ(limit.abstractNums.size(), 1u);
}

TEST(NumberingReaderTest, AnUnchangedPartComesBackAsRead) {
  // The last element follows the instances in the part, so the body has raw root children both
  // before the definitions and after the instances.
  const std::string body = kPicture + kChinese + kLinked + kInstance + "<w:numIdMacAtCleanup w:val=\"1\"/>";
  const Numbering n = readPart(body);
  const auto written = writer::numberingPartXML(n);
  ASSERT_TRUE(written);
  // Only the root tag may differ from the input: the writer declares w and r itself and then adds
  // the other prefixes read from the root. Without those, the kept w15 and w16cid attributes would
  // have no namespace. The body must match byte for byte.
  EXPECT_EQ(*written,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
            "             xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
            "xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\">" +
                body + "</w:numbering>");
  // Read again, the written part gives the same definitions and instances.
  const Numbering again = parseNumbering(XMLPart(*written, "word/numbering.xml"));
  // Besides the text, the values must survive a second read, raw children included.
  EXPECT_EQ(again.abstractNums, n.abstractNums);
  EXPECT_EQ(again.nums, n.nums);
  EXPECT_EQ(again.rawChildren, n.rawChildren);
}

TEST(NumberingReaderTest, AChangedLevelKeepsWhatTheModelDoesNotHold) {
  Numbering n = readPart(kChinese + kInstance);
  // Both holders on the way down are opened with edit(), so the definition and this level are
  // regenerated, while the second level keeps its text.
  Level& level = n.abstractNums[0].edit().levels[0].edit();
  level.start = 4;
  const std::string xml = n.abstractNums[0]->toXML();
  // Only the start value differs from the sample, 4 instead of 1. The w:tplc attribute, w:pStyle
  // between the modelled children, the tabs before the indent and the font hint all have to come
  // back in their places.
  EXPECT_EQ(xml,
            "<w:abstractNum w:abstractNumId=\"3\" w15:restartNumberingAfterBreak=\"0\"><w:nsid w:val=\"1A2B3C4D\"/>"
            "<w:multiLevelType w:val=\"hybridMultilevel\"/><w:tmpl w:val=\"0409001F\"/>"
            "<w:lvl w:ilvl=\"0\" w:tplc=\"04090019\"><w:start w:val=\"4\"/>"
            "<w:numFmt w:val=\"taiwaneseCountingThousand\"/><w:pStyle w:val=\"H1\"/><w:suff w:val=\"space\"/>"
            "<w:lvlText w:val=\"%1\xE3\x80\x81\"/><w:lvlJc w:val=\"right\"/><w:pPr><w:tabs>"
            "<w:tab w:val=\"num\" w:pos=\"480\"/></w:tabs><w:ind w:left=\"480\" w:hanging=\"283\" "
            "w:firstLineChars=\"0\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Arial\" w:hint=\"eastAsia\"/><w:b/>"
            "</w:rPr></w:lvl>"
            // The level not changed stays as read.
            "<w:lvl w:ilvl=\"1\" w:tentative=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"ideographTraditional\"/>"
            "<w:lvlText w:val=\"%2.\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"960\" w:hanging=\"480\"/>"
            "</w:pPr></w:lvl></w:abstractNum>");

  // A changed instance keeps its redefined level and its durable id.
  n.nums[0].edit().lvlOverrides[0].startOverride = 9;
  EXPECT_EQ(n.nums[0]->toXML(),
            "<w:num w:numId=\"1\" w16cid:durableId=\"123\"><w:abstractNumId w:val=\"3\"/>"
            "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"9\"/></w:lvlOverride>"
            "<w:lvlOverride w:ilvl=\"1\"><w:lvl w:ilvl=\"1\"><w:start w:val=\"2\"/>"
            "<w:numFmt w:val=\"chineseCounting\"/></w:lvl></w:lvlOverride></w:num>");
}

TEST(NumberingReaderTest, AddingAListNeverRewritesExistingDefinitions) {
  Numbering n = readPart(kPicture + kChinese + kLinked + kInstance);
  // The returned number is the new instance's: 1 is taken, so it is 2. Its definition gets 5, one
  // above the highest existing id, 4.
  EXPECT_EQ(n.createNumberedList(), 2);
  const std::string xml = n.toXML();
  // Word expects the definitions ahead of the instances, so the new definition goes after the last
  // existing one and before the first w:num. The unbroken match proves that nothing in front of it
  // changed.
  EXPECT_NE(xml.find(kPicture + kChinese + kLinked + "<w:abstractNum w:abstractNumId=\"5\">"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("</w:abstractNum>" + kInstance + "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"5\"/></w:num>"),
            std::string::npos)
      << xml;
}

TEST(NumberingReaderTest, AWrappedNumberFormatStaysWrapped) {
  // Word wraps a format older readers do not know, with a fallback.
  const std::string wrapped =
      "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"w14\"><w:numFmt w:val=\"custom\" w:format=\"001, 002, 003, ...\"/></mc:Choice>"
      "<mc:Fallback><w:numFmt w:val=\"decimal\"/></mc:Fallback></mc:AlternateContent>";
  Level level = readLevel("<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>" + wrapped +
                          "<w:lvlText w:val=\"%1\"/></w:lvl>");
  // The format comes from the w:Choice branch, not from the decimal fallback.
  EXPECT_EQ(level.numFmtText(), "custom");
  EXPECT_EQ(level.numFmtFormat, "001, 002, 003, ...");
  // The wrapper belongs to the number format, so it must not also turn up among the raw children.
  EXPECT_TRUE(level.rawChildren.empty());

  level.start = 7;
  // The start changed but the format did not, so the wrapper is written whole, fallback included.
  // The indent appears because the level is now written from its fields, and its default is 720.
  EXPECT_EQ(level.toXML(), "<w:lvl w:ilvl=\"0\"><w:start w:val=\"7\"/>" + wrapped +
                               "<w:lvlText w:val=\"%1\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:lvl>");
  // A new format replaces the wrapped one.
  level.customNumFmt.reset();
  // The custom name and its pattern are cleared along with the new enum value, so that nothing of
  // the old format remains beside upperRoman.
  level.numFmtFormat.reset();
  level.numFmt = NumberFormat::upperRoman;
  EXPECT_EQ(level.toXML(), "<w:lvl w:ilvl=\"0\"><w:start w:val=\"7\"/><w:numFmt w:val=\"upperRoman\"/>"
                           "<w:lvlText w:val=\"%1\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:lvl>");
}

// Definitions, levels and instances as read are written back byte for byte,
// also where the model would write them otherwise, and from a copy of the
// part; any edit, even one the model writes as read, regenerates exactly the
// path down to it.
TEST(NumberingReaderTest, WrittenAsReadUntilEdited) {
  // The extra blanks inside the tags are deliberate. The model would not write them, so finding
  // them in the output proves that it is the text read.
  const std::string lvl0 = "<w:lvl  w:ilvl=\"0\" ><w:start w:val=\"1\" /><w:lvlText w:val=\"%1\"/></w:lvl>";
  const std::string lvl1 = "<w:lvl w:ilvl=\"1\"><w:start w:val=\"2\"/></w:lvl >";
  const std::string definition = "<w:abstractNum  w:abstractNumId=\"0\">" + lvl0 + lvl1 + "</w:abstractNum>";
  const std::string instance = "<w:num w:numId=\"1\" ><w:abstractNumId w:val=\"0\"/></w:num>";
  const Numbering read = readPart(definition + instance);
  // Guards the test itself: if the model happened to produce the same text, the comparisons below
  // would prove nothing.
  ASSERT_NE(read.abstractNums[0]->generateXML(), definition);
  ASSERT_NE(read.nums[0]->generateXML(), instance);
  const Numbering copy = read;
  // The copy must have kept the original text of its pieces too, not just their values.
  for (const Numbering* n : {&read, &copy}) {
    EXPECT_EQ(n->abstractNums[0]->toXML(), definition);
    EXPECT_EQ(n->nums[0]->toXML(), instance);
  }
  // Taking the level out of its holder leaves the original text behind, so even an unedited copy
  // is regenerated.
  EXPECT_EQ(Level(*read.abstractNums[0]->levels[0]).toXML(), read.abstractNums[0]->levels[0]->generateXML())
      << "a value copied out is written from the model";

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Numbering&);
    std::string definition;  // the expected definition, or empty: as read
    std::string instance;
  };
  // The first level as the model writes it: the extra blanks are gone, and the decimal format and
  // the 720 indent, missing from the source, are filled in from the defaults.
  const std::string lvl0Model = "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                                "<w:lvlText w:val=\"%1\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:lvl>";
  const std::string defModelStart = "<w:abstractNum w:abstractNumId=\"0\">";
  // The cases edit at different depths. A level edit regenerates that level and the definition's
  // own tag but leaves the sibling level's text alone, a change of the definition's id leaves both
  // levels as read, and an instance edit does not touch the definition.
  const Case cases[] = {
      {"an edit that changes nothing", [](Numbering& n) { n.abstractNums[0].edit().levels[0].edit(); },
       defModelStart + lvl0Model + lvl1 + "</w:abstractNum>", ""},
      {"a level's start", [](Numbering& n) { n.abstractNums[0].edit().levels[1].edit().start = 3; },
       defModelStart + lvl0 +
           "<w:lvl w:ilvl=\"1\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"\"/>"
           "<w:pPr><w:ind w:left=\"720\"/></w:pPr></w:lvl></w:abstractNum>",
       ""},
      {"the definition's id", [](Numbering& n) { n.abstractNums[0].edit().abstractNumId = 2; },
       "<w:abstractNum w:abstractNumId=\"2\">" + lvl0 + lvl1 + "</w:abstractNum>", ""},
      {"the instance", [](Numbering& n) { n.nums[0].edit().abstractNumId = 0; }, "",
       "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"},
  };
  for (const Case& c : cases) {
    // The copy starts out sharing its pieces' contents with the original, so the last two checks
    // make sure that an edit does not reach back into it.
    Numbering edited = read;
    c.change(edited);
    EXPECT_EQ(edited.abstractNums[0]->toXML(), c.definition.empty() ? definition : c.definition) << c.name;
    EXPECT_EQ(edited.nums[0]->toXML(), c.instance.empty() ? instance : c.instance) << c.name;
    EXPECT_EQ(read.abstractNums[0]->toXML(), definition) << c.name;
    EXPECT_EQ(read.nums[0]->toXML(), instance) << c.name;
  }
}

TEST(NumberingReaderTest, EmptyNumberingWritesNoPart) {
  // The second input holds a definition without an id, which is not modelled, and an instance that
  // points to it; that is still not enough for a part to be written.
  for (const std::string& children :
       {std::string(), std::string("<w:abstractNum/><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>")}) {
    const Numbering n = readPart(children);
    EXPECT_TRUE(n.abstractNums.empty());
    EXPECT_FALSE(writer::numberingPartXML(n)) << children;
  }
}

TEST(NumberingReaderTest, ForbiddenCharactersNeverReachTheModel) {
  // The characters are removed before the value is interpreted: "bul&#1;let" becomes "bullet" and
  // so matches the enum instead of being taken for an unknown format.
  const Level l = readLevel(
      "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bul&#1;let\"/><w:lvlText w:val=\"%1&#2;.\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Sym&#3;bol\"/></w:rPr></w:lvl>");
  EXPECT_EQ(l.numFmt, NumberFormat::bullet);
  EXPECT_EQ(l.lvlText, "%1.");
  EXPECT_EQ(l.fontName, "Symbol");
}

}  // namespace numbering_reader_test
}  // namespace tessaro::reader
