/*
 * Pins the XML of styles, latent styles and the styles part that holds them. A Style merges two
 * sources when written: its own fields, and the rawAttributes and rawChildren kept from reading.
 * Most checks concern that merge, namely which side wins and where each child lands, because
 * w:style has a fixed child sequence. The later tests assemble whole parts from a fixed head, an
 * optional latent block and the styles in list order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/writer/StylesPart.h"
#include "tessaro/models/Style.h"

namespace tessaro {
namespace style_test {

// The opening that toStylesXML writes before the styles, compared byte for byte, line breaks and
// indentation included. Its w:rFonts lists eastAsia before hAnsi, whereas a style's run properties
// write hAnsi first, so the two forms can't be swapped.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
    "          xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:docDefaults>\n"
    "    <w:rPrDefault>\n"
    "        <w:rPr>\n"
    "            <w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>\n"
    "            <w:sz w:val=\"22\"/>\n"
    "            <w:szCs w:val=\"22\"/>\n"
    "        </w:rPr>\n"
    "    </w:rPrDefault>\n"
    "    <w:pPrDefault>\n"
    "        <w:pPr>\n"
    "            <w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/>\n"
    "        </w:pPr>\n"
    "    </w:pPrDefault>\n"
    "</w:docDefaults>";

TEST(StyleTest, StyleTypesAreTheirRawValues) {
  for (auto type : {StyleType::paragraph, StyleType::character, StyleType::table, StyleType::numbering}) {
    EXPECT_EQ(fromRawValue<StyleType>(rawValue(type)), type);
  }
  // Near misses in case or spacing are rejected rather than mapped to the closest type.
  for (const char* bad : {"Paragraph", "", "list", "table "}) EXPECT_FALSE(fromRawValue<StyleType>(bad)) << bad;
}

TEST(StyleTest, BuiltInStylesAreWrittenExactly) {
  // The font size is written to both w:sz and w:szCs, and one font name fills four w:rFonts
  // attributes. Sizes are in half-points, so 22 stands for 11 points.
  EXPECT_EQ(Style::normalStyle().toXML(),
            "<w:style w:type=\"paragraph\" w:styleId=\"Normal\" w:default=\"1\"><w:name w:val=\"Normal\"/>"
            "<w:qFormat/><w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr>"
            "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/>"
            "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:style>");
  // w:default is written only for a default style, so it is absent here, and a heading names
  // Normal both as its base and as the style that follows it.
  EXPECT_EQ(Style::heading1Style().toXML(),
            "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
            "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>"
            "<w:spacing w:before=\"240\" w:after=\"0\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Calibri Light\" "
            "w:hAnsi=\"Calibri Light\" w:eastAsia=\"Calibri Light\" w:cs=\"Calibri Light\"/><w:b/>"
            "<w:color w:val=\"2F5496\"/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>");

  const std::vector<Shared<Style>> all = Style::defaultStyles();
  std::vector<std::string> ids;
  int defaults = 0;
  for (const auto& node : all) {
    const Style& s = *node;
    ids.push_back(s.id);
    defaults += s.isDefault ? 1 : 0;
    EXPECT_TRUE(s.isQuickStyle) << s.id;
    EXPECT_EQ(s.type, StyleType::paragraph);
  }
  // Order matters as well as content: Normal comes first, is the one default, and is the base the
  // headings refer to by id.
  EXPECT_EQ(ids, (std::vector<std::string>{"Normal", "Heading1", "Heading2", "Heading3", "Title", "Subtitle"}));
  EXPECT_EQ(defaults, 1);
  EXPECT_TRUE(all[0]->isDefault);

  // Heading2 differs from Heading1 only in size and space before.
  Style h2 = Style::heading2Style();
  EXPECT_EQ(h2.paragraphProperties->spacing->before, 40);
  EXPECT_EQ(h2.runProperties->fontSize, 26);
  // Setting the four fields that differ, id, name, space before (40 to 240) and size (26 to 32),
  // and then comparing whole styles shows that no other field differs.
  h2.id = "Heading1";
  h2.name = "heading 1";
  h2.paragraphProperties->spacing->before = 240;
  h2.runProperties->fontSize = 32;
  EXPECT_EQ(h2, Style::heading1Style());

  const Style subtitle = Style::subtitleStyle();
  EXPECT_EQ(subtitle.paragraphProperties->alignment, Alignment::center);
  EXPECT_EQ(subtitle.paragraphProperties->spacing->after, 160);
  EXPECT_TRUE(subtitle.runProperties->italic);
  EXPECT_EQ(subtitle.runProperties->color, "5A5A5A");
  EXPECT_EQ(Style::titleStyle().runProperties->fontSize, 56);
  EXPECT_EQ(Style::heading3Style().runProperties->color, "1F3763");
}

TEST(StyleTest, StyleElementFamily) {
  // Unset fields leave no trace: no w:basedOn, no w:next and no flags, just the name.
  EXPECT_EQ(Style("Emph", "Emphasis", StyleType::character).toXML(),
            "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:name w:val=\"Emphasis\"/></w:style>");

  // Empty property groups write nothing.
  Style empty("E", "E", StyleType::paragraph);
  empty.paragraphProperties = ParagraphProperties{};
  empty.runProperties = RunProperties{};
  EXPECT_EQ(empty.toXML(), "<w:style w:type=\"paragraph\" w:styleId=\"E\"><w:name w:val=\"E\"/></w:style>");

  // The flags after "Next" are isDefault and isQuickStyle; the two after "Link" are hidden and
  // semiHidden. Each alias pairs a language with a name, and only the names are written, so the
  // quote in the second language never shows up in the output.
  Style full("A&B", "x<y>z", StyleType::table, "Base", "Next", false, true, "Link", true, true,
             {{"zh-TW", "\xE6\xA8\x99"}, {"fr\"", "a&b"}});
  EXPECT_EQ(full.toXML(),
            "<w:style w:type=\"table\" w:styleId=\"A&amp;B\"><w:name w:val=\"x&lt;y&gt;z\"/>"
            "<w:aliases w:val=\"\xE6\xA8\x99,a&amp;b\"/>"
            "<w:basedOn w:val=\"Base\"/><w:next w:val=\"Next\"/><w:link w:val=\"Link\"/><w:hidden/><w:semiHidden/>"
            "<w:qFormat/></w:style>");
}

TEST(StyleTest, KeptChildrenGoToTheirSchemaPlace) {
  Style s("T", "Grid", StyleType::table, "Normal");
  s.hidden = true;
  s.semiHidden = true;
  // A kept attribute gives way when the style writes the same one from a field: w:styleId stays
  // "T", and w:customStyle follows the modelled attributes.
  s.rawAttributes = {{"w:customStyle", "1"}, {"w:styleId", "ignored"}};
  // The list is out of schema order on purpose. The name beside each element decides its place, so
  // w:uiPriority lands between the modelled w:hidden and w:semiHidden, and w:tblPr, given first,
  // comes after w:rPr.
  s.rawChildren = {{"tblPr", "<w:tblPr><w:tblInd w:w=\"0\"/></w:tblPr>"},
                   {"uiPriority", "<w:uiPriority w:val=\"59\"/>"},
                   {"rsid", "<w:rsid w:val=\"00AB\"/>"},
                   {"qFormat", "<w:qFormat w:val=\"0\"/>"},
                   {"tblStylePr", "<w:tblStylePr w:type=\"firstRow\"/>"}};
  RunProperties r;
  r.bold = true;
  s.runProperties = r;
  // isQuickStyle is still false, so the kept w:qFormat with its off value is written in the flag's
  // place and an explicit "off" survives.
  EXPECT_EQ(s.toXML(),
            "<w:style w:type=\"table\" w:styleId=\"T\" w:customStyle=\"1\"><w:name w:val=\"Grid\"/>"
            "<w:basedOn w:val=\"Normal\"/><w:hidden/><w:uiPriority w:val=\"59\"/><w:semiHidden/>"
            "<w:qFormat w:val=\"0\"/><w:rsid w:val=\"00AB\"/><w:rPr><w:b/></w:rPr>"
            "<w:tblPr><w:tblInd w:w=\"0\"/></w:tblPr><w:tblStylePr w:type=\"firstRow\"/></w:style>");
  // Made a quick style, the kept off value is not written beside it.
  s.isQuickStyle = true;
  const std::string xml = s.toXML();
  EXPECT_NE(xml.find("<w:semiHidden/><w:qFormat/><w:rsid"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("w:qFormat w:val"), std::string::npos);
}

// Every child of w:style, modelled or kept, in the schema's sequence; a
// style has one w:name, its further names in one w:aliases.
TEST(StyleTest, StyleChildrenInSchemaOrder) {
  // The middle alias has an empty name and must not leave an empty entry: the expected list is
  // "Gitter,Grille", not "Gitter,,Grille".
  Style s("T", "Grid", StyleType::table, "Base", "Next", false, true, "Link", true, true,
          {{"de", "Gitter"}, {"", ""}, {"fr", "Grille"}});
  // These stand in exactly the reverse of the schema's sequence, so writing them as listed would
  // fail. The kept w:aliases is not written either, because the style has aliases of its own and a
  // second element would break the one-per-style rule.
  s.rawChildren = {{"tblStylePr", "<w:tblStylePr w:type=\"lastRow\"/>"},
                   {"tcPr", "<w:tcPr/>"},
                   {"trPr", "<w:trPr/>"},
                   {"tblPr", "<w:tblPr/>"},
                   {"rsid", "<w:rsid w:val=\"00AB\"/>"},
                   {"personalReply", "<w:personalReply/>"},
                   {"personalCompose", "<w:personalCompose/>"},
                   {"personal", "<w:personal/>"},
                   {"locked", "<w:locked/>"},
                   {"unhideWhenUsed", "<w:unhideWhenUsed/>"},
                   {"uiPriority", "<w:uiPriority w:val=\"59\"/>"},
                   {"autoRedefine", "<w:autoRedefine/>"},
                   {"aliases", "<w:aliases w:val=\"old\"/>"}};
  ParagraphProperties p;
  p.keepNext = true;
  s.paragraphProperties = p;
  RunProperties r;
  r.bold = true;
  s.runProperties = r;
  TableConditionalStyleProperties header;
  header.bold = true;
  // Modelled and kept conditional formats share one place in the sequence. The modelled firstRow
  // is written ahead of the kept lastRow, and both remain because neither replaces the other.
  s.conditionalStyles = {{TableConditionalStyleType::firstRow, header}};
  EXPECT_EQ(s.toXML(),
            "<w:style w:type=\"table\" w:styleId=\"T\"><w:name w:val=\"Grid\"/><w:aliases w:val=\"Gitter,Grille\"/>"
            "<w:basedOn w:val=\"Base\"/><w:next w:val=\"Next\"/><w:link w:val=\"Link\"/><w:autoRedefine/><w:hidden/>"
            "<w:uiPriority w:val=\"59\"/><w:semiHidden/><w:unhideWhenUsed/><w:qFormat/><w:locked/><w:personal/>"
            "<w:personalCompose/><w:personalReply/><w:rsid w:val=\"00AB\"/><w:pPr><w:keepNext/></w:pPr>"
            "<w:rPr><w:b/></w:rPr><w:tblPr/><w:trPr/><w:tcPr/>"
            "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
            "<w:tblStylePr w:type=\"lastRow\"/></w:style>");

  // Without aliases of its own the style keeps the list it was read with.
  s.aliases.clear();
  EXPECT_NE(s.toXML().find("<w:name w:val=\"Grid\"/><w:aliases w:val=\"old\"/><w:basedOn"), std::string::npos);
}

TEST(StyleTest, AliasListsSplitAndJoinAtCommas) {
  // Empty pieces between or after commas are dropped and spaces inside a name are kept, so five
  // commas' worth of input gives three names.
  EXPECT_EQ(splitAliases("a,b c,,d,"), (std::vector<std::string>{"a", "b c", "d"}));
  EXPECT_TRUE(splitAliases("").empty());
  // Joining skips the alias with no name and discards the languages, so splitting the result again
  // can't bring them back.
  EXPECT_EQ(joinedAliases({{"x", "a"}, {"y", ""}, {"z", "b c"}}), "a,b c");
}

TEST(StyleTest, StylesPartOfANewDocument) {
  // Even with no styles the part carries the document defaults.
  EXPECT_EQ(toStylesXML({}), kHead + "</w:styles>");
  const std::vector<Shared<Style>> styles{Style("C", "c", StyleType::character)};
  EXPECT_EQ(toStylesXML(styles), kHead + styles[0]->toXML() + "</w:styles>");
  EXPECT_EQ(writer::stylesPartXML(styles, {}), toStylesXML(styles)) << "an empty list writes no block";

  // The arguments after the name are priority, semiHidden, unhideWhenUsed and the quick-style
  // flag. An unset priority or a false flag writes no attribute.
  const std::vector<Shared<LatentStyle>> latent{LatentStyle("heading 1", 9, false, false, true),
                                                LatentStyle("Quote \"x\"", std::nullopt, true, true)};
  const std::string block =
      "<w:latentStyles><w:lsdException w:name=\"heading 1\" w:uiPriority=\"9\" w:qFormat=\"1\"/>"
      "<w:lsdException w:name=\"Quote &quot;x&quot;\" w:semiHidden=\"1\" w:unhideWhenUsed=\"1\"/>"
      "</w:latentStyles>";
  EXPECT_EQ(writer::renderLatentStylesBlock(latent), block);
  // The latent block belongs between the document defaults and the first style, the place the
  // schema gives it.
  EXPECT_EQ(writer::stylesPartXML(styles, latent), kHead + block + styles[0]->toXML() + "</w:styles>");
}

TEST(StyleTest, LatentStyleKeptAttributes) {
  // A priority of 0 is a set value and is written, unlike std::nullopt, so code must not test it
  // as a truth value.
  LatentStyle l("Normal", 0, false, false, true);
  // A false flag does not count as a field to write, so the kept w:semiHidden of "0" survives. The
  // true quick-style flag replaces the kept "0", and priority 0 replaces the kept "x".
  l.rawAttributes = {{"w:semiHidden", "0"}, {"w:locked", "1"}, {"w:qFormat", "0"}, {"w:uiPriority", "x"}};
  // Fields win over kept values of the same attribute; the rest follow sorted.
  EXPECT_EQ(l.toXML(),
            "<w:lsdException w:name=\"Normal\" w:uiPriority=\"0\" w:qFormat=\"1\" w:locked=\"1\" "
            "w:semiHidden=\"0\"/>");
}

}  // namespace style_test
}  // namespace tessaro
