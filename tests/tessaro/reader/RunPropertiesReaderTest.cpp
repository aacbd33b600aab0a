#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/reader/RunPropertiesReader.h"

namespace tessaro::reader {
namespace run_properties_reader_test {

using readertest::Fixture;

RunProperties read(const std::string& children) {
  Fixture f("<w:rPr>" + children + "</w:rPr>");
  return parseRunProperties(*f.part, f.element());
}

std::vector<std::string> keptNames(const RunProperties& p) {
  std::vector<std::string> names;
  if (p.extras->rawChildren) {
    for (const auto& c : *p.extras->rawChildren) names.push_back(c.name);
  }
  return names;
}

// Formatting read again from the same bytes is the value read before; other
// bytes in between, or the same bytes in another part, change nothing.
TEST(RunPropertiesReaderTest, RepeatedFormattingReadsTheSameEachTime) {
  const std::string fonts = R"(<w:rPr><w:rFonts w:ascii="A"/><w:kern w:val="2"/><w:b/></w:rPr>)";
  const std::string other = R"(<w:rPr><w:rFonts w:ascii="B"/><w:kern w:val="2"/></w:rPr>)";
  Fixture f(fonts + other + fonts);
  const pugi::xml_node first = f.element();
  const RunProperties a = parseRunProperties(*f.part, first);
  const RunProperties b = parseRunProperties(*f.part, first.next_sibling());
  const RunProperties c = parseRunProperties(*f.part, first.next_sibling().next_sibling());
  EXPECT_EQ(a, c);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.extras->rFonts->ascii, "A");
  EXPECT_EQ(b.extras->rFonts->ascii, "B");
  EXPECT_EQ(a.toXML(), c.toXML());

  RunProperties changed = c;
  changed.extras.edit().kern = 4;
  EXPECT_EQ(parseRunProperties(*f.part, first).extras->kern, 2);
  EXPECT_EQ(read(R"(<w:rFonts w:ascii="A"/><w:kern w:val="2"/><w:b/>)"), a);
}

TEST(RunPropertiesReaderTest, ModelledFields) {
  EXPECT_EQ(read(""), RunProperties{});
  EXPECT_EQ(read("").extras->rawChildren, std::nullopt);

  const RunProperties p = read(
      "<w:rStyle w:val=\"Strong\"/><w:b/><w:i w:val=\"true\"/><w:u w:val=\"dash\"/><w:strike w:val=\"on\"/>"
      "<w:sz w:val=\"+24\"/><w:szCs w:val=\"20\"/><w:rFonts w:hAnsi=\"Arial\"/><w:color w:val=\"FF0000\"/>"
      "<w:color w:val=\"00FF00\"/><w:highlight w:val=\"darkYellow\"/><w:vertAlign w:val=\"baseline\"/>"
      "<w:noProof/><w:kern w:val=\"28\"/><w:lang w:val=\"en-US\" w:bidi=\"ar-SA\"/>"
      "<w:rPrChange w:id=\"1\"><w:rPr/></w:rPrChange>");
  EXPECT_TRUE(p.bold && p.italic && p.strikethrough && p.noProof);
  EXPECT_EQ(p.rStyle, "Strong");
  EXPECT_EQ(p.underline, UnderlineType::dashed);
  EXPECT_EQ(p.fontSize, 24);
  EXPECT_EQ(p.fontName, std::nullopt);  // only w:ascii names the font
  EXPECT_EQ(p.extras->rFonts, (RFontsProperties{.hAnsi = "Arial"}));
  EXPECT_EQ(p.color, "FF0000");
  EXPECT_EQ(p.highlight, HighlightColor::darkYellow);
  EXPECT_EQ(p.verticalAlign, VerticalAlign::baseline);
  EXPECT_EQ(p.extras->kern, 28);
  EXPECT_EQ(p.extras->lang, (LanguageProperties{"en-US", std::nullopt, "ar-SA"}));
  // The second w:color, w:szCs (derived from w:sz) and w:rPrChange are not kept.
  EXPECT_EQ(p.extras->rawChildren, std::nullopt);
}

// An explicit off value reads as off, so a rewritten run still overrides a
// bold or italic style, and is written back as it was spelled; on values
// read as on; a value Word does not know stays as written.
TEST(RunPropertiesReaderTest, ExplicitOffValuesReadAsOffAndWriteBackAsRead) {
  for (const char* off : {"0", "false", "off"}) {
    const RunProperties p = read(std::string("<w:b w:val=\"") + off + "\"/><w:i w:val=\"" + off +
                                 "\"/><w:strike w:val=\"" + off + "\"/><w:noProof w:val=\"" + off + "\"/>");
    EXPECT_TRUE(p.bold.isOff() && p.italic.isOff() && p.strikethrough.isOff() && p.noProof.isOff()) << off;
    EXPECT_EQ(keptNames(p), std::vector<std::string>{}) << off;
    EXPECT_EQ(p.toXML(), std::string("<w:b w:val=\"") + off + "\"/><w:i w:val=\"" + off + "\"/><w:strike w:val=\"" +
                             off + "\"/><w:noProof w:val=\"" + off + "\"/>");
  }
  for (const char* on : {"1", "true", "on"}) {
    const RunProperties p = read(std::string("<w:b w:val=\"") + on + "\"/>");
    EXPECT_TRUE(p.bold.isOn()) << on;
    EXPECT_EQ(p.extras->rawChildren, std::nullopt) << on;
    EXPECT_EQ(p.toXML(), std::string("<w:b w:val=\"") + on + "\"/>");
  }
  const RunProperties unknown = read("<w:b w:val=\"maybe\"/>");
  EXPECT_FALSE(unknown.bold.isSet());
  EXPECT_EQ(keptNames(unknown), std::vector<std::string>{"b"});
  EXPECT_EQ(unknown.toXML(), "<w:b w:val=\"maybe\"/>");
  // Switching bold on replaces the off value instead of adding a second w:b.
  RunProperties p = read("<w:b w:val=\"0\"/>");
  p.bold = true;
  EXPECT_EQ(p.toXML(), "<w:b/>");
  // Over a bold style, the run's own off survives the overlay.
  RunProperties styled = read("<w:b/><w:i/>");
  styled.merge(read("<w:b w:val=\"false\"/>"));
  EXPECT_EQ(styled.toXML(), "<w:b w:val=\"false\"/><w:i/>");
}

TEST(RunPropertiesReaderTest, ValuesTheModelCannotHoldAreKept) {
  struct Case {
    const char* xml;
    const char* kept;
  };
  const Case cases[] = {
      {"<w:u w:val=\"dotDash\"/>", "u"},     {"<w:u/>", "u"},
      {"<w:u w:val=\"none\"/>", "u"},        {"<w:highlight w:val=\"none\"/>", "highlight"},
      {"<w:vertAlign w:val=\"top\"/>", "vertAlign"}, {"<w:sz w:val=\"12.5\"/>", "sz"},
      {"<w:sz w:val=\"\"/>", "sz"},          {"<w:sz/>", "sz"},
      {"<w:kern w:val=\"x\"/>", "kern"},     {"<w:color w:themeColor=\"accent1\"/>", "color"},
      {"<w:szCs w:val=\"20\"/>", "szCs"},
  };
  for (const auto& c : cases) {
    const RunProperties p = read(c.xml);
    EXPECT_EQ(keptNames(p), std::vector<std::string>{c.kept}) << c.xml;
    EXPECT_EQ(p.toXML(), c.xml) << c.xml;
    EXPECT_FALSE(p.underline || p.highlight || p.verticalAlign || p.fontSize || p.extras->kern || p.color) << c.xml;
  }
}

// A complex-script size of its own (Arabic or Hebrew text sized apart from
// Latin) is written back as read; a size set later sets both.
TEST(RunPropertiesReaderTest, AComplexScriptSizeOfItsOwnStaysUntilASizeIsSet) {
  struct Case {
    const char* xml;
    std::optional<std::int64_t> sizeSet;
    const char* written;
  };
  const Case cases[] = {
      {"<w:sz w:val=\"24\"/><w:szCs w:val=\"20\"/>", std::nullopt, "<w:sz w:val=\"24\"/><w:szCs w:val=\"20\"/>"},
      {"<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>", std::nullopt, "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"},
      {"<w:sz w:val=\"24\"/>", std::nullopt, "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"},
      {"<w:sz w:val=\"24\"/><w:szCs w:val=\"20\"/>", 28, "<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"},
  };
  for (const auto& c : cases) {
    RunProperties p = read(c.xml);
    if (c.sizeSet) {
      RunProperties size;
      size.fontSize = c.sizeSet;
      p.merge(size);
    }
    EXPECT_EQ(p.toXML(), c.written) << c.xml;
  }
  RunProperties bold;
  bold.bold = OnOff::on();
  RunProperties p = read("<w:sz w:val=\"24\"/><w:szCs w:val=\"20\"/>");
  p.merge(bold);
  EXPECT_EQ(p.toXML(), "<w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"20\"/>");
}

TEST(RunPropertiesReaderTest, UnmodelledChildrenGoBackInTheirSchemaPlace) {
  const RunProperties p = read(
      "<w:rFonts w:ascii=\"A\"/><w:b/><w:caps/><w:color w:val=\"FF0000\"/><w:spacing w:val=\"20\"/>"
      "<w:sz w:val=\"24\"/><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:effect w:val=\"blinkBackground\"/>"
      "<w:lang w:val=\"fr-FR\"/><w14:textOutline w14:w=\"9525\"/>");
  EXPECT_EQ(keptNames(p), (std::vector<std::string>{"caps", "spacing", "shd", "effect", "w14:textOutline"}));
  EXPECT_EQ(p.extras->characterSpacing, std::nullopt);
  EXPECT_EQ(p.extras->textEffect, std::nullopt);
  RunProperties edited = p;
  edited.italic = true;  // changed: written from the model, kept children in place
  // The source has w:shd before w:effect; kept children that meet at one
  // place are written in schema order.
  EXPECT_EQ(edited.toXML(),
            "<w:rFonts w:ascii=\"A\"/><w:b/><w:i/><w:caps/><w:color w:val=\"FF0000\"/><w:spacing w:val=\"20\"/>"
            "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:effect w:val=\"blinkBackground\"/>"
            "<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:lang w:val=\"fr-FR\"/>"
            "<w14:textOutline w14:w=\"9525\"/>");
}

TEST(RunPropertiesReaderTest, ForbiddenCharactersNeverReachTheModel) {
  const RunProperties p = read("<w:rStyle w:val=\"a&#1;b\"/><w:rFonts w:ascii=\"F&#xFFFE;\"/>");
  EXPECT_EQ(p.rStyle, "ab");
  EXPECT_EQ(p.fontName, "F");
}

TEST(RunPropertiesReaderTest, Summaries) {
  EXPECT_EQ(summarizeRunPropertiesXML({}), "no prior formatting");
  const struct {
    const char* xml;
    const char* summary;
  } cases[] = {
      {"", "no prior formatting"},
      {"<w:lang w:val=\"en-US\"/>", "no prior formatting"},
      {"<w:b/><w:color w:val=\"FF0000\"/>", "bold, color:FF0000"},
      {"<w:b/><w:i/><w:u w:val=\"none\"/><w:strike/><w:sz w:val=\"23\"/><w:rFonts w:ascii=\"Arial\"/>",
       "bold, italic, underline, strikethrough, 11pt, Arial"},
      {"<w:sz w:val=\"-3\"/>", "-1pt"},
      {"<w:sz w:val=\"x\"/>", "no prior formatting"},
      {"<w:b w:val=\"0\"/><w:i w:val=\"false\"/>", "no prior formatting"},
  };
  for (const auto& c : cases) {
    Fixture f(std::string("<w:rPr>") + c.xml + "</w:rPr>");
    EXPECT_EQ(summarizeRunPropertiesXML(f.element()), c.summary) << c.xml;
  }
}

TEST(RunPropertiesReaderTest, NonRunChildOfAWrapper) {
  Fixture runsOnly("<w:ins w:id=\"1\">\n  <w:r/>\n  <w:r/>\n</w:ins>");
  EXPECT_FALSE(hasNonRunChild(runsOnly.element()));
  Fixture mixed("<w:ins><w:r/><w:bookmarkStart w:id=\"0\" w:name=\"b\"/></w:ins>");
  EXPECT_TRUE(hasNonRunChild(mixed.element()));
  Fixture empty("<w:ins/>");
  EXPECT_FALSE(hasNonRunChild(empty.element()));
}

}  // namespace run_properties_reader_test
}  // namespace tessaro::reader

namespace tessaro::reader {
namespace run_properties_reader_test {

// Theme fonts and colours live in attributes the model has no field for; a
// run regenerated from the model must keep them, and a new value must win.
TEST(RunPropertiesReaderTest, ThemeAttributesOfModelledElementsSurviveRegeneration) {
  XMLPart part(
      R"(<w:rPr xmlns:w="urn:w"><w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/><w:b/>)"
      R"(<w:color w:val="4472C4" w:themeColor="accent1" w:themeShade="BF"/><w:u w:val="single" w:color="FF0000"/>)"
      R"(<w:lang w:val="en-US" w:eastAsia="zh-TW"/></w:rPr>)",
      "p");
  RunProperties p = parseRunProperties(part, part.root());
  p.italic = true;  // any change: the element is written from the model
  const std::string xml = p.toXML();
  EXPECT_NE(xml.find(R"(<w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:color w:val="4472C4" w:themeColor="accent1" w:themeShade="BF"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:u w:val="single" w:color="FF0000"/>)"), std::string::npos) << xml;

  RunProperties red;
  red.color = "FF0000";
  red.fontName = "Arial";
  p.merge(red);
  const std::string changed = p.toXML();
  EXPECT_NE(changed.find(R"(<w:color w:val="FF0000"/>)"), std::string::npos) << changed;
  EXPECT_EQ(changed.find("themeColor"), std::string::npos) << changed;
  EXPECT_EQ(changed.find("asciiTheme"), std::string::npos) << changed;
  EXPECT_NE(changed.find(R"(w:ascii="Arial")"), std::string::npos) << changed;
}

// A read w:rPr of right-to-left text, its kept children (w:snapToGrid,
// w:rtl, w:cs) between modelled ones, regenerated after an edit: every
// child keeps its slot, and the new ones take theirs.
TEST(RunPropertiesReaderTest, RegeneratedFormattingKeepsTheSchemaOrder) {
  const std::string source =
      R"(<w:rFonts w:cs="Arial"/><w:bCs/><w:snapToGrid w:val="0"/><w:sz w:val="24"/><w:szCs w:val="24"/>)"
      R"(<w:rtl/><w:cs/><w:lang w:bidi="he-IL"/>)";
  RunProperties p = read(source);
  EXPECT_EQ(keptNames(p), (std::vector<std::string>{"bCs", "snapToGrid", "rtl", "cs"}));
  EXPECT_EQ(p.toXML(), source);
  p.bold = true;
  p.color = "00FF00";
  p.underline = UnderlineType::single;
  p.verticalAlign = VerticalAlign::subscript;
  p.extras.edit().characterSpacing = CharacterSpacing{10, 4, std::nullopt};
  EXPECT_EQ(p.toXML(),
            R"(<w:rFonts w:cs="Arial"/><w:b/><w:bCs/><w:snapToGrid w:val="0"/><w:color w:val="00FF00"/>)"
            R"(<w:spacing w:val="10"/><w:position w:val="4"/><w:sz w:val="24"/><w:szCs w:val="24"/>)"
            R"(<w:u w:val="single"/><w:vertAlign w:val="subscript"/><w:rtl/><w:cs/><w:lang w:bidi="he-IL"/>)");
}

// A kept child of another namespace is not the main-namespace element of the
// same local name: w14:shadow (an Office 2010 text effect, after every w:
// property) stayed in w:shadow's slot when the properties were regenerated,
// between w:i and w:color.
TEST(RunPropertiesReaderTest, KeptExtensionsAreNotTheirMainNamespaceNamesakes) {
  struct Case {
    const char* name;
    const char* source;
    const char* written;  // after italic is switched on
  };
  const Case cases[] = {
      {"w14:shadow alone",
       R"(<w:b/><w:color w:val="F79646"/><w:lang w:val="en-AU"/><w14:glow w14:rad="1"/><w14:shadow w14:dist="2"/>)",
       R"(<w:b/><w:i/><w:color w:val="F79646"/><w:lang w:val="en-AU"/><w14:glow w14:rad="1"/><w14:shadow w14:dist="2"/>)"},
      {"beside w:shadow", R"(<w:b/><w:shadow/><w:lang w:val="en-AU"/><w14:shadow w14:dist="2"/>)",
       R"(<w:b/><w:i/><w:shadow/><w:lang w:val="en-AU"/><w14:shadow w14:dist="2"/>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunProperties p = read(c.source);
    p.italic = true;
    EXPECT_EQ(p.toXML(), c.written);
  }
}

}  // namespace run_properties_reader_test
}  // namespace tessaro::reader
