/*
 * Feeds small hand-written styles parts to the styles reader, checks the model fields it fills,
 * and compares what the writer makes of them with exact text. Most inputs are children that
 * readPart wraps in a root element. The tests follow two paths out of the model: a node nobody
 * changed goes back as its source text, while a node opened through edit() is generated from its
 * fields, with the children and attributes the model does not hold put back in place. The tests
 * share nothing but constant strings, so their order is free.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tessaro/reader/StylesReader.h"
#include "tessaro/writer/StylesPart.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace styles_reader_test {

// Ends with the root still open; the code that uses it adds the children and the closing tag. The
// w14 prefix is declared so that tests can add children from outside the main namespace.
const std::string kRootOpen =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">";

StylesRead readPart(const std::string& children) {
  return parseStylesPart(XMLPart(kRootOpen + children + "</w:styles>", "word/styles.xml"));
}

// Returns a copy of the style, detached from the list it was read into, so a test can set its
// fields directly. The count check does not stop the test, but at(0) throws if the list is empty.
Style readStyle(const std::string& style) {
  const StylesRead read = readPart(style);
  EXPECT_EQ(read.styles.size(), 1u);
  return *read.styles.at(0);
}

// The style's node as the document holds it: changed through edit() alone.
Shared<Style> readStyleNode(const std::string& style) {
  const StylesRead read = readPart(style);
  EXPECT_EQ(read.styles.size(), 1u);
  return read.styles.at(0);
}

// The names carry no w: prefix, so a kept w:tblPr appears as "tblPr". Order is that of the kept
// list, which lets tests check position as well as presence.
std::vector<std::string> keptNames(const std::vector<RawElement>& kept) {
  std::vector<std::string> names;
  for (const auto& c : kept) names.push_back(c.name);
  return names;
}

// A table style as Word writes it, with everything the model does not hold.
const std::string kTableStyle =
    "<w:style w:type=\"table\" w:styleId=\"TableGrid\" w:customStyle=\"1\"><w:name w:val=\"Table Grid\"/>"
    "<w:basedOn w:val=\"TableNormal\"/><w:uiPriority w:val=\"59\"/><w:rsid w:val=\"00A1B2C3\"/>"
    "<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
    "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders>"
    "</w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr></w:style>";

TEST(StylesReaderTest, ModelledFields) {
  // The paragraph properties are deliberately out of schema order, with w:pStyle after w:jc and
  // w:ind, so the reader has to find them by name and not by position. The flags use three
  // spellings of on: no value, "true" and "on".
  const Style s = readStyle(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:name w:val=\"\xE6\xA8\x99\xE9\xA1\x8C 1\" xml:lang=\"zh-TW\"/><w:name w:val=\"no language\"/>"
      "<w:name w:val=\"titre 1\" xml:lang=\"fr-FR\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Body\"/>"
      "<w:link w:val=\"Heading1Char\"/><w:hidden/><w:semiHidden w:val=\"true\"/><w:qFormat w:val=\"on\"/>"
      "<w:pPr><w:keepNext/><w:spacing w:before=\"+240\" w:after=\"0\"/><w:jc w:val=\"both\"/>"
      "<w:ind w:left=\"10\" w:hanging=\"5\"/><w:pStyle w:val=\"X\"/>"
      "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr>"
      "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>");
  EXPECT_EQ(s.id, "Heading1");
  EXPECT_EQ(s.name, "heading 1");
  EXPECT_EQ(s.type, StyleType::paragraph);
  EXPECT_TRUE(s.isDefault && s.hidden && s.semiHidden && s.isQuickStyle);
  EXPECT_EQ(s.basedOn, "Normal");
  EXPECT_EQ(s.nextStyle, "Body");
  EXPECT_EQ(s.linkedStyleId, "Heading1Char");
  // The first w:name is the style's name and the later ones become aliases in document order. The
  // language comes first in each pair and is empty where xml:lang is absent.
  EXPECT_EQ(s.aliases, (std::vector<StyleAlias>{
                           {"zh-TW", "\xE6\xA8\x99\xE9\xA1\x8C 1"}, {"", "no language"}, {"fr-FR", "titre 1"}}));
  ASSERT_TRUE(s.paragraphProperties);
  const ParagraphProperties& p = *s.paragraphProperties;
  EXPECT_TRUE(p.keepNext);
  // The fields are before, after, line and line rule. The leading plus sign of "+240" is accepted,
  // and an explicit 0 stays distinct from an absent value, which is nullopt.
  EXPECT_EQ(p.spacing, (Spacing{240, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(p.alignment, Alignment::both);
  // Left comes first and hanging last, so the 5 of w:hanging lands in the fourth field and the two
  // absent ones stay nullopt.
  EXPECT_EQ(p.indentation, (Indentation{10, std::nullopt, std::nullopt, 5}));
  EXPECT_EQ(p.style, "X");
  EXPECT_EQ(p.numbering, (NumberingInfo{3, 0}));
  // Had a modelled element also been kept as raw, it would be written twice; here every child has
  // a field, so nothing is left over.
  EXPECT_TRUE(p.extras->rawChildren.empty());
  ASSERT_TRUE(s.runProperties);
  EXPECT_TRUE(s.runProperties->bold);
  EXPECT_EQ(s.runProperties->fontSize, 32);
  EXPECT_TRUE(s.rawChildren.empty());
  EXPECT_TRUE(s.rawAttributes.empty());

  // Without w:name the id names the style; no w:pPr or w:rPr leaves them absent.
  const Style bare = readStyle("<w:style w:type=\"character\" w:styleId=\"Strong\"/>");
  EXPECT_EQ(bare.name, "Strong");
  EXPECT_FALSE(bare.paragraphProperties || bare.runProperties || bare.isDefault || bare.isQuickStyle);
}

TEST(StylesReaderTest, UnusableStylesAndEmptyParts) {
  // Styles sharing an id all stay; unusable ones are kept as read in their place.
  const StylesRead read = readPart(
      "<w:style w:type=\"paragraph\" w:styleId=\"A\"/><w:style w:type=\"Paragraph\" w:styleId=\"B\"/>"
      "<w:style w:type=\"paragraph\"/><w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"again\"/>"
      "</w:style>");
  // Of four w:style elements two are usable: "Paragraph" is not a type, since types are
  // case-sensitive, and the third has no id. The second "A" does not replace the first.
  ASSERT_EQ(read.styles.size(), 2u);
  EXPECT_EQ(read.styles[1]->name, "again");
  // One list: style, kept, kept, style.
  ASSERT_EQ(read.kept.children.size(), 4u);
  // Positions 0 and 3 stand for styles and hold another alternative of the variant; std::get would
  // throw if a kept element were not at 1 or 2.
  for (std::size_t i : {1u, 2u}) EXPECT_EQ(std::get<RawElement>(read.kept.children[i]).name, "style") << i;
  const std::string written = writer::stylesPartXML(read.styles, read.latentStyles, read.kept);
  EXPECT_NE(written.find("<w:style w:type=\"paragraph\" w:styleId=\"A\"/><w:style w:type=\"Paragraph\" "
                         "w:styleId=\"B\"/><w:style w:type=\"paragraph\"/><w:style w:type=\"paragraph\" "
                         "w:styleId=\"A\">"),
            std::string::npos)
      << written;

  // No usable style at all reads like a new document's list; the unusable
  // ones are not kept beside the built-in ids.
  for (const std::string& children :
       {std::string(), std::string("<w:style w:type=\"list\" w:styleId=\"Normal\"/>"),
        std::string("<w:style w:type=\"paragraph\"><w:name w:val=\"x\"/></w:style><w:docDefaults/>")}) {
    // The type "list" and the missing id each make a style unusable, so these inputs count as
    // having none. The w:docDefaults of the last one is held apart from kept.children, which is
    // why that list is still empty.
    const StylesRead none = readPart(children);
    EXPECT_EQ(none.styles, Style::defaultStyles()) << children;
    EXPECT_TRUE(none.kept.children.empty()) << children;
    EXPECT_EQ(parseStyles(XMLPart(kRootOpen + children + "</w:styles>", "word/styles.xml")), Style::defaultStyles());
  }
}

// Kept children stay where they stood among the styles: the styles fill the
// places of the styles read in list order; fewer leave the kept ones in
// order, more follow them.
TEST(StylesReaderTest, KeptChildrenStayAmongTheStyles) {
  const std::string a = "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/></w:style>";
  const std::string b = "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/></w:style>";
  const std::string x = "<w14:x w14:val=\"1\"/>";
  const std::string y = "<w14:y/>";
  const StylesRead read = readPart(a + x + b + y);
  ASSERT_EQ(read.styles.size(), 2u);
  // Returns just the children of the written root. Searching from "<w:styles" skips the XML
  // declaration, whose own '>' comes earlier, and rfind cuts off the closing tag.
  const auto stylesOf = [&](std::vector<Shared<Style>> styles) {
    const std::string written = writer::stylesPartXML(styles, read.latentStyles, read.kept);
    const std::size_t begin = written.find('>', written.find("<w:styles")) + 1;
    return written.substr(begin, written.rfind("</w:styles>") - begin);
  };
  // Built in code and never read, so it has no source text; the expected output takes its toXML()
  // instead.
  Style c("C", "C", StyleType::paragraph);
  struct Case {
    const char* name;
    std::vector<Shared<Style>> styles;
    std::string expected;
  };
  // The list read is place, x, place, y. One style fills the first place and leaves the second
  // empty, giving a, x, y; with three styles the third finds no place and goes after y. In the
  // swapped case B takes the place before x although A was read there.
  const Case cases[] = {
      {"as read", read.styles, a + x + b + y},
      {"one fewer", {read.styles[0]}, a + x + y},
      {"none", {}, x + y},
      {"one more", {read.styles[0], read.styles[1], c}, a + x + b + y + c.toXML()},
      {"other order", {read.styles[1], read.styles[0]}, read.styles[1]->toXML() + x + read.styles[0]->toXML() + y},
  };
  for (const Case& k : cases) EXPECT_EQ(stylesOf(k.styles), k.expected) << k.name;
}

TEST(StylesReaderTest, LatentStyles) {
  const StylesRead read = readPart(
      "<w:latentStyles w:defLockedState=\"0\" w:defUIPriority=\"99\" w:defSemiHidden=\"1\" w:count=\"376\">"
      "<w:lsdException w:name=\"Normal\" w:semiHidden=\"0\" w:uiPriority=\"0\" w:unhideWhenUsed=\"false\" "
      "w:qFormat=\"1\"/><w:lsdException w:uiPriority=\"9\"/><w:lsdException w:name=\"heading 1\" "
      "w:uiPriority=\"9x\" w:locked=\"1\" w:qFormat=\"true\" w:semiHidden=\"on\"/></w:latentStyles>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"/>");
  // Three exceptions are read but only the two named ones enter the list; the unnamed one travels
  // with the kept data and shows up again in the written block below.
  ASSERT_EQ(read.latentStyles.size(), 2u);
  const LatentStyle& normal = *read.latentStyles[0];
  EXPECT_EQ(normal.name, "Normal");
  EXPECT_EQ(normal.uiPriority, 0);
  EXPECT_TRUE(normal.qFormat);
  EXPECT_FALSE(normal.semiHidden || normal.unhideWhenUsed);
  // Off values override the latent defaults (w:defSemiHidden="1"): they stay.
  EXPECT_EQ(normal.rawAttributes, (KeptAttributes{{"w:semiHidden", "0"}, {"w:unhideWhenUsed", "false"}}));
  const LatentStyle& heading = *read.latentStyles[1];
  EXPECT_FALSE(heading.uiPriority);
  EXPECT_TRUE(heading.qFormat && heading.semiHidden);
  // w:locked has no field, and "9x" is not an integer, so both stay as attributes. The "true" and
  // "on" of the other two flags were taken into fields and are therefore not repeated here.
  EXPECT_EQ(heading.rawAttributes, (KeptAttributes{{"w:locked", "1"}, {"w:uiPriority", "9x"}}));
  EXPECT_TRUE(parseLatentStyles(XMLPart(kRootOpen + "</w:styles>", "word/styles.xml")).empty());
  // A priority beyond the 64-bit range is no priority, never a wrapped one.
  for (const char* priority : {"9223372036854775808", "-9223372036854775809", "", " 9", "1e3"}) {
    const auto latent = parseLatentStyles(XMLPart(kRootOpen + "<w:latentStyles><w:lsdException w:name=\"x\" "
                                                  "w:uiPriority=\"" + priority + "\"/></w:latentStyles></w:styles>",
                                                  "word/styles.xml"));
    ASSERT_EQ(latent.size(), 1u);
    EXPECT_FALSE(latent[0]->uiPriority) << priority;
  }

  // Changed, the block keeps its attributes and the unnamed exception; the
  // untouched exception goes back as read, an edited one from the model.
  LatentStyleList changed = read.latentStyles;
  changed.erase(1);
  std::string written = writer::stylesPartXML(read.styles, changed, read.kept);
  // The block's own attributes are written in name order, so w:count now leads although it stood
  // last in the input. The exception inside keeps its source order, being untouched.
  EXPECT_NE(written.find("<w:latentStyles w:count=\"376\" w:defLockedState=\"0\" w:defSemiHidden=\"1\" "
                         "w:defUIPriority=\"99\"><w:lsdException w:name=\"Normal\" w:semiHidden=\"0\" "
                         "w:uiPriority=\"0\" w:unhideWhenUsed=\"false\" w:qFormat=\"1\"/>"
                         "<w:lsdException w:uiPriority=\"9\"/></w:latentStyles>"),
            std::string::npos)
      << written;
  // No field changes here: opening the node is enough to have it generated. The modelled
  // attributes then come first, followed by the kept ones, so w:semiHidden moves behind w:qFormat.
  changed[0].edit();
  written = writer::stylesPartXML(read.styles, changed, read.kept);
  EXPECT_NE(written.find("<w:lsdException w:name=\"Normal\" w:uiPriority=\"0\" w:qFormat=\"1\" "
                         "w:semiHidden=\"0\" w:unhideWhenUsed=\"false\"/>"),
            std::string::npos)
      << written;
  // Emptied, the element and its defaults stay.
  EXPECT_NE(writer::stylesPartXML(read.styles, {}, read.kept).find("w:defUIPriority=\"99\"><w:lsdException w:ui"),
            std::string::npos);
}

TEST(StylesReaderTest, ExplicitOffValuesReadAsOff) {
  // OnOff has three states. Unset means the element was absent and nothing is written, while off
  // was stated in the source and must be written again.
  const OnOff unset;
  struct Case {
    std::string children;
    OnOff quick, hidden, semiHidden;
    std::vector<std::string> kept;
  };
  // The value "maybe" is neither on nor off, so the flag stays unset and the element is kept as
  // raw. It therefore still comes back in the generated text.
  const std::vector<Case> cases{
      {"<w:qFormat w:val=\"0\"/>", OnOff::off(), unset, unset, {}},
      {"<w:hidden w:val=\"false\"/><w:qFormat w:val=\"off\"/>", OnOff::off(), OnOff::off(), unset, {}},
      {"<w:semiHidden w:val=\"maybe\"/>", unset, unset, unset, {"semiHidden"}},
      {"<w:hidden w:val=\"on\"/><w:semiHidden/><w:qFormat w:val=\"1\"/>", OnOff::on(), OnOff::on(), OnOff::on(), {}},
  };
  for (const auto& c : cases) {
    const std::string xml = "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:name w:val=\"S\"/>" + c.children + "</w:style>";
    const Style s = readStyle(xml);
    // Equality looks at the state and not the spelling: "0" and "off" both equal OnOff::off(),
    // though generateXML() below must reproduce each as it was read.
    EXPECT_EQ(s.isQuickStyle, c.quick) << c.children;
    EXPECT_EQ(s.hidden, c.hidden) << c.children;
    EXPECT_EQ(s.semiHidden, c.semiHidden) << c.children;
    EXPECT_EQ(keptNames(s.rawChildren), c.kept) << c.children;
    // Written from the model, each flag is spelled as read.
    EXPECT_EQ(s.generateXML(), xml);
  }
  // Unlike the element flags, w:default is read into a plain yes or no, so an unknown value such
  // as "x" simply counts as not default.
  for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{
           {"1", true}, {"true", true}, {"on", true}, {"0", false}, {"false", false}, {"off", false}, {"x", false}}) {
    EXPECT_EQ(readStyle("<w:style w:type=\"paragraph\" w:styleId=\"S\" w:default=\"" + value + "\"/>").isDefault, on)
        << value;
  }

  // A keep flag set off overrides the based-on style: it must come back off.
  Style s = readStyle(
      "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:basedOn w:val=\"Heading1\"/>"
      "<w:pPr><w:keepNext w:val=\"0\"/><w:keepLines w:val=\"false\"/><w:pageBreakBefore w:val=\"on\"/></w:pPr>"
      "</w:style>");
  EXPECT_TRUE(s.paragraphProperties->keepNext.isOff() && s.paragraphProperties->keepLines.isOff());
  EXPECT_TRUE(s.paragraphProperties->pageBreakBefore.isOn());
  // Setting one more property has the whole w:pPr written from the model, which shows that the
  // three flags hold their spellings "0", "false" and "on" themselves and do not depend on the
  // source text.
  s.paragraphProperties->alignment = Alignment::center;
  EXPECT_NE(s.toXML().find("<w:pPr><w:keepNext w:val=\"0\"/><w:keepLines w:val=\"false\"/>"
                           "<w:pageBreakBefore w:val=\"on\"/><w:jc w:val=\"center\"/></w:pPr>"),
            std::string::npos)
      << s.toXML();
}

TEST(StylesReaderTest, StyleParagraphValuesTheModelCannotHoldStayAsWritten) {
  Style s = readStyle(
      "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:pPr>"
      "<w:numPr><w:numId w:val=\"7\"/></w:numPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
      "<w:spacing w:before=\"100\" w:beforeAutospacing=\"1\" w:after=\"0\"/><w:ind w:start=\"720\" w:left=\"720\"/>"
      "<w:jc w:val=\"start\"/><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>");
  const ParagraphProperties& p = *s.paragraphProperties;
  // A list without a level keeps its level from the list's style link.
  EXPECT_FALSE(p.numbering);
  // In a Transitional part "start" is not a value the alignment field takes, so w:jc stays as a
  // raw child; the Strict test below covers the part where such values are read.
  EXPECT_FALSE(p.alignment);
  // Only elements that are unmodelled or unreadable as a whole are listed. w:spacing and w:ind are
  // missing because their fields were read and just the leftover attributes are kept, under the
  // prefixed element name.
  EXPECT_EQ(keptNames(p.extras->rawChildren), (std::vector<std::string>{"numPr", "tabs", "jc", "outlineLvl"}));
  EXPECT_EQ(p.extras->elementAttributes.at("w:spacing"), (KeptAttributes{{"w:beforeAutospacing", "1"}}));
  EXPECT_EQ(p.extras->elementAttributes.at("w:ind"), (KeptAttributes{{"w:start", "720"}}));

  // Forces w:pPr to be generated, so the kept pieces must find their places again: w:keepNext goes
  // before the raw w:numPr, and the leftover attributes follow the modelled ones within w:spacing
  // and w:ind.
  s.paragraphProperties->keepNext = true;
  EXPECT_NE(s.toXML().find("<w:pPr><w:keepNext/><w:numPr><w:numId w:val=\"7\"/></w:numPr><w:tabs>"
                           "<w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                           "<w:spacing w:before=\"100\" w:after=\"0\" w:beforeAutospacing=\"1\"/>"
                           "<w:ind w:left=\"720\" w:start=\"720\"/><w:jc w:val=\"start\"/><w:outlineLvl"),
            std::string::npos)
      << s.toXML();

  // A spacing value that is not an integer keeps the element as written.
  const Style bad = readStyle(
      "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:pPr><w:spacing w:after=\"12.5\"/></w:pPr></w:style>");
  // An attribute without a field is kept alone, but a bad value in a modelled attribute sends the
  // whole element to the raw children, leaving spacing unset.
  EXPECT_FALSE(bad.paragraphProperties->spacing);
  EXPECT_EQ(keptNames(bad.paragraphProperties->extras->rawChildren), std::vector<std::string>{"spacing"});
}

// A Strict styles part: a style's indent sides, lengths and alignment read as
// a Transitional part's, not kept as values the model cannot hold.
TEST(StylesReaderTest, StrictStyleValuesReadAsTheirTransitionalValues) {
  // The namespace is what marks the part as Strict; the prefix is still w:, so the element names
  // look the same as in the other tests.
  const std::string strictRoot =
      "<w:styles xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">";
  const StylesRead read = parseStylesPart(XMLPart(
      strictRoot +
          "<w:style w:type=\"paragraph\" w:styleId=\"L\"><w:pPr><w:spacing w:after=\"0pt\" w:line=\"12pt\" "
          "w:lineRule=\"auto\"/><w:ind w:start=\"36pt\" w:end=\"18pt\"/><w:jc w:val=\"end\"/></w:pPr></w:style>"
          "</w:styles>",
      "word/styles.xml"));
  ASSERT_EQ(read.styles.size(), 1u);
  const ParagraphProperties& p = *read.styles.at(0)->paragraphProperties;
  // Lengths in points become twentieths of a point: 12pt is 12 * 20 = 240, and for the indents
  // below 36pt is 720 and 18pt is 360. The unit is accepted on zero as well.
  EXPECT_EQ(p.spacing, (Spacing{std::nullopt, 0, 240, LineRule::auto_}));
  EXPECT_EQ(p.indentation, (Indentation{720, 360, std::nullopt, std::nullopt}));
  EXPECT_EQ(p.alignment, Alignment::right);
  EXPECT_TRUE(p.extras->rawChildren.empty());
  // Here w:start and w:end were read as left and right, so no attribute is left over, unlike the
  // w:start beside w:left in the Transitional test above.
  EXPECT_FALSE(p.extras->elementAttributes.contains("w:ind"));
}

TEST(StylesReaderTest, UnchangedStylesComeBackByteForByte) {
  const std::string modified =
      "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:uiPriority w:val=\"29\"/>"
      "<w:unhideWhenUsed/><w:qFormat/><w:locked/><w:rPr><w:i/></w:rPr></w:style>";
  const StylesRead read = readPart(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults><w:latentStyles w:count=\"2\"><w:lsdException w:name=\"Normal\" w:qFormat=\"1\"/>"
      "</w:latentStyles>" +
      kTableStyle + modified + "<w14:extra w14:val=\"1\"/>");
  ASSERT_EQ(read.styles.size(), 2u);
  const Style& table = *read.styles[0];
  // w:name, w:basedOn and w:pPr are absent from this list because the model holds them; the table
  // formatting and the rest survive only as raw children.
  EXPECT_EQ(keptNames(table.rawChildren), (std::vector<std::string>{"uiPriority", "rsid", "tblPr", "tblStylePr"}));
  EXPECT_EQ(table.rawAttributes, (KeptAttributes{{"w:customStyle", "1"}}));

  // The writer produces this root itself: the declaration, the line break and xmlns:r were not in
  // the input. From w:docDefaults on, the text is the source again.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
      "          xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "mc:Ignorable=\"w14\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
      "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults><w:latentStyles w:count=\"2\"><w:lsdException w:name=\"Normal\" w:qFormat=\"1\"/>"
      "</w:latentStyles>";
  EXPECT_EQ(writer::stylesPartXML(read.styles, read.latentStyles, read.kept),
            head + kTableStyle + modified + "<w14:extra w14:val=\"1\"/></w:styles>");

  // A changed style is written from the model with what it does not hold
  // in its schema place; the unchanged one stays as read.
  StyleList styles = read.styles;
  // Both edits go to a copy of the list. The new w:basedOn must land between w:name and the kept
  // w:uiPriority, and w:b before w:i, while the table style next to it still matches its source.
  styles[1].edit().basedOn = "Normal";
  styles[1].edit().runProperties->bold = true;
  EXPECT_EQ(writer::stylesPartXML(styles, read.latentStyles, read.kept),
            head + kTableStyle +
                "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/>"
                "<w:basedOn w:val=\"Normal\"/><w:uiPriority w:val=\"29\"/><w:unhideWhenUsed/><w:qFormat/>"
                "<w:locked/><w:rPr><w:b/><w:i/></w:rPr></w:style><w14:extra w14:val=\"1\"/></w:styles>");

  styles[0].edit().name = "Grid";
  const std::string changedTable = styles[0]->toXML();
  // The expected text is kTableStyle with nothing but the name changed, so even a style made
  // mostly of unmodelled children loses none of them when generated.
  EXPECT_EQ(changedTable,
            "<w:style w:type=\"table\" w:styleId=\"TableGrid\" w:customStyle=\"1\"><w:name w:val=\"Grid\"/>"
            "<w:basedOn w:val=\"TableNormal\"/><w:uiPriority w:val=\"59\"/><w:rsid w:val=\"00A1B2C3\"/>"
            "<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
            "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "</w:tblBorders></w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
            "</w:style>");

  // A part without document defaults does not gain the built-in ones.
  const StylesRead plain = readPart("<w:style w:type=\"paragraph\" w:styleId=\"N\"/>");
  // An empty string records that the source had no defaults, and the writer then leaves the
  // element out.
  EXPECT_EQ(plain.kept.docDefaultsXML, "");
  EXPECT_EQ(writer::stylesPartXML(plain.styles, plain.latentStyles, plain.kept).find("docDefaults"),
            std::string::npos);
}

TEST(StylesReaderTest, FormattingOfAChangedStyleStaysAsReadUntilItChanges) {
  // Theme fonts and colours are not held by the run properties.
  const std::string rPr =
      "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\"/>"
      "<w:color w:val=\"2F5496\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/><w:sz w:val=\"32\"/></w:rPr>";
  const std::string pPr = "<w:pPr><w:spacing w:before=\"240\" w:after=\"0\"/></w:pPr>";
  // Held as a shared node and not as a copy, because the test is about what edit() does to the
  // style's source and to that of its formatting.
  Shared<Style> s = readStyleNode("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>" +
                                  pPr + rPr + "</w:style>");
  s.edit().name = "Chapter";
  s.edit().isQuickStyle = true;
  // The style's own children are generated, with w:qFormat added after the name, yet w:pPr and
  // w:rPr are still the source text, theme attributes included.
  EXPECT_EQ(s->toXML(), "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"Chapter\"/><w:qFormat/>" +
                            pPr + rPr + "</w:style>");

  // Only the run formatting is generated now. The match begins with pPr to show that the paragraph
  // formatting is still as read, and the theme fonts, which have no field, return ahead of the new
  // w:b.
  s.edit().runProperties->bold = true;
  EXPECT_NE(s->toXML().find(pPr + "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\"/><w:b/>"),
            std::string::npos)
      << s->toXML();
  s.edit().paragraphProperties->keepNext = true;
  EXPECT_NE(s->toXML().find("<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"0\"/></w:pPr>"),
            std::string::npos)
      << s->toXML();
}

// Aliases come as one comma-separated w:aliases or as further w:name
// elements; both are read, and a changed style writes one w:name and one
// w:aliases.
TEST(StylesReaderTest, AliasesReadInBothFormsWrittenAsOne) {
  // w:aliases is split at commas only, so "B,C D,,E" gives B, "C D" and E: the space stays and the
  // empty piece is dropped, as is an empty w:name. In the mixed case the further names come before
  // the w:aliases entries. A joined w:aliases holds names alone, so "fr" is not written.
  const struct {
    std::string children;
    std::vector<StyleAlias> aliases;
    std::string written;
  } cases[] = {
      {"<w:name w:val=\"A\"/><w:aliases w:val=\"B,C D,,E\"/>",
       {{"", "B"}, {"", "C D"}, {"", "E"}},
       "<w:name w:val=\"A2\"/><w:aliases w:val=\"B,C D,E\"/>"},
      {"<w:name w:val=\"A\"/><w:name w:val=\"B\" xml:lang=\"fr\"/><w:name w:val=\"C\"/><w:name w:val=\"\"/>",
       {{"fr", "B"}, {"", "C"}},
       "<w:name w:val=\"A2\"/><w:aliases w:val=\"B,C\"/>"},
      {"<w:name w:val=\"A\"/><w:name w:val=\"B\" xml:lang=\"fr\"/><w:aliases w:val=\"C\"/>",
       {{"fr", "B"}, {"", "C"}},
       "<w:name w:val=\"A2\"/><w:aliases w:val=\"B,C\"/>"},
      {"<w:name w:val=\"A\"/><w:aliases w:val=\"\"/>", {}, "<w:name w:val=\"A2\"/>"},
  };
  for (const auto& c : cases) {
    Shared<Style> s = readStyleNode("<w:style w:type=\"paragraph\" w:styleId=\"S\">" + c.children + "</w:style>");
    EXPECT_EQ(s->aliases, c.aliases) << c.children;
    // Alias elements left among the raw children would be written a second time beside the
    // generated w:aliases.
    EXPECT_TRUE(s->rawChildren.empty()) << c.children;
    EXPECT_NE(s->toXML().find(c.children), std::string::npos) << "unchanged, as read";
    s.edit().name = "A2";
    EXPECT_EQ(s->toXML(), "<w:style w:type=\"paragraph\" w:styleId=\"S\">" + c.written + "</w:style>") << c.children;
  }
}

TEST(StylesReaderTest, ForbiddenCharactersNeverReachTheModel) {
  // The references name control characters that XML 1.0 does not allow even in escaped form. The
  // reader drops just the character and keeps the text around it, so "I&#2;d" becomes "Id"; ids,
  // names, aliases, links and latent names are each checked.
  const StylesRead read = readPart(
      "<w:latentStyles><w:lsdException w:name=\"a&#1;b\"/></w:latentStyles>"
      "<w:style w:type=\"paragraph\" w:styleId=\"I&#2;d\"><w:name w:val=\"N&#x1F;ame\"/>"
      "<w:name w:val=\"x&#3;\" xml:lang=\"en\"/><w:basedOn w:val=\"B&#4;\"/></w:style>");
  const Style& s = *read.styles.at(0);
  EXPECT_EQ(s.id, "Id");
  EXPECT_EQ(s.name, "Name");
  EXPECT_EQ(s.aliases.at(0).name, "x");
  EXPECT_EQ(s.basedOn, "B");
  EXPECT_EQ(read.latentStyles.at(0)->name, "ab");
}

}  // namespace styles_reader_test
}  // namespace tessaro::reader
