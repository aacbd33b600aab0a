/*
 * Compares the XML written for runs and their properties with expected strings, so a change in
 * spacing, escaping or child order shows up as a failed case. Text cases build a run through one
 * helper whose default properties write nothing, which keeps those strings down to the text
 * elements. Property cases mostly call the property writer directly and see bare children, because
 * the w:rPr wrapper is added by the run. Rarer fields sit behind extras, are changed through
 * edit() and are shared between copies until one copy edits them, which the equality cases rely
 * on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/Run.h"

namespace tessaro {
namespace run_test {

tessaro::Run plain(std::string text) { return tessaro::Run(std::move(text), RunProperties{}); }

// The xml:space attribute appears when the text starts or ends with whitespace or holds two
// whitespace characters in a row. One inner space or tab does not need it, but the neighbouring
// tab and line feed in "tab\t\nbreak" do. U+3000 and U+00A0 count as whitespace too. Empty text
// still writes an empty text element.
TEST(RunTest, PlainTextAndSpacePreservation) {
  struct Case {
    std::string text;
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"word", "<w:r><w:t>word</w:t></w:r>"},
      {"two words", "<w:r><w:t>two words</w:t></w:r>"},
      {"a\tb", "<w:r><w:t>a\tb</w:t></w:r>"},
      {" lead", "<w:r><w:t xml:space=\"preserve\"> lead</w:t></w:r>"},
      {"trail ", "<w:r><w:t xml:space=\"preserve\">trail </w:t></w:r>"},
      {"two  spaces", "<w:r><w:t xml:space=\"preserve\">two  spaces</w:t></w:r>"},
      {"tab\t\nbreak", "<w:r><w:t xml:space=\"preserve\">tab\t\nbreak</w:t></w:r>"},
      {"\xE3\x80\x80wide", "<w:r><w:t xml:space=\"preserve\">\xE3\x80\x80wide</w:t></w:r>"},  // U+3000
      {"nb\xC2\xA0", "<w:r><w:t xml:space=\"preserve\">nb\xC2\xA0</w:t></w:r>"},              // U+00A0
      {"", "<w:r><w:t></w:t></w:r>"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain(c.text).toXML(), c.xml) << c.text;
}

TEST(RunTest, TextIsEscapedByCodePoint) {
  // Text is taken literally, so an entity already in it is escaped again: "&amp;" comes out as
  // "&amp;amp;".
  EXPECT_EQ(plain("a&b<c>d\"e'f&amp;").toXML(),
            "<w:r><w:t>a&amp;b&lt;c&gt;d&quot;e&apos;f&amp;amp;</w:t></w:r>");
  // An ampersand followed by a combining mark is still an ampersand.
  EXPECT_EQ(plain("&\xCC\x81").toXML(), "<w:r><w:t>&amp;\xCC\x81</w:t></w:r>");
  // Characters XML 1.0 forbids are dropped; a carriage return survives as a reference.
  EXPECT_EQ(plain(std::string("a\x01\x0B" "b\rc\xEF\xBF\xBF", 9)).toXML(),
            "<w:r><w:t>ab</w:t><w:t xml:space=\"preserve\">&#13;</w:t><w:t>c</w:t></w:r>");
}

// LibreOffice refuses a file whose tracked insertion holds a carriage return among
// other characters when more insertions follow it in the paragraph (text given with
// Windows line ends); it reads the same text with each carriage return in a text
// element of its own.
TEST(RunTest, ACarriageReturnStandsInATextElementOfItsOwn) {
  struct Case {
    std::string text;
    std::string xml;
  };
  // A carriage return is itself whitespace at both ends of its element, hence the preserve
  // attribute.
  const std::string cr = "<w:t xml:space=\"preserve\">&#13;</w:t>";
  // The text is cut at each carriage return and the space rule is applied to each piece alone: in
  // "new line\r\n" the first piece needs no attribute, while the lone line feed does. Empty pieces
  // are not written, so "\r\rx" gives two carriage return elements and one for x, with nothing
  // between them.
  const std::vector<Case> cases = {
      {"new line\r\n", "<w:r><w:t>new line</w:t>" + cr + "<w:t xml:space=\"preserve\">\n</w:t></w:r>"},
      {"tab\there\nnew line\r\nnext",
       "<w:r><w:t>tab\there\nnew line</w:t>" + cr + "<w:t xml:space=\"preserve\">\nnext</w:t></w:r>"},
      {"\r", "<w:r>" + cr + "</w:r>"},
      {"\r\rx", "<w:r>" + cr + cr + "<w:t>x</w:t></w:r>"},
      {"x\r", "<w:r><w:t>x</w:t>" + cr + "</w:r>"},
      {"a & b\r<c>", "<w:r><w:t>a &amp; b</w:t>" + cr + "<w:t>&lt;c&gt;</w:t></w:r>"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain(c.text).toXML(), c.xml) << c.text;
}

TEST(RunTest, RawElementsPictureAndKeptXML) {
  // With empty text and a kept element, no empty text element is written. Once there is text, it
  // goes before the kept elements. An empty list counts as having none, so the empty text element
  // comes back.
  tessaro::Run field = plain("");
  field.rawElements = std::vector<RawElement>{{"fldChar", "<w:fldChar w:fldCharType=\"begin\"/>"}};
  EXPECT_EQ(field.toXML(), "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>");
  field.text = "x";
  EXPECT_EQ(field.toXML(), "<w:r><w:t>x</w:t><w:fldChar w:fldCharType=\"begin\"/></w:r>");
  field.rawElements = std::vector<RawElement>{};
  field.text = "";
  EXPECT_EQ(field.toXML(), "<w:r><w:t></w:t></w:r>");

  // A drawing takes the place of the text but not of the properties, so the bold setting is still
  // written in front of it.
  const Drawing d = Drawing::fromPixels(1, 1, "rId1", "p", 4);
  tessaro::Run picture = tessaro::Run::withDrawing(d);
  picture.text = "ignored";
  picture.properties.bold = true;
  EXPECT_EQ(picture.toXML(), "<w:r><w:rPr><w:b/></w:rPr>" + d.toInlineXML() + "</w:r>");
  // The drawing's own kind decides which form the run writes: one made by anchor() comes out as
  // anchor XML, one made by fromPixels() as inline XML.
  Drawing floating = Drawing::anchor(1, 1, "rId1", AnchorPosition(), "p", 5);
  EXPECT_EQ(tessaro::Run::withDrawing(floating).toXML(), "<w:r>" + floating.toAnchorXML() + "</w:r>");

  // Kept XML outranks what the model would write. The XML kept in the properties replaces the
  // whole run, text and drawing included, and the run's own rawXML wins over that in turn.
  tessaro::Run keptProps = plain("ignored");
  keptProps.properties.extras.edit().rawXML = "<w:r><w:t>kept</w:t></w:r>";
  keptProps.drawing = d;
  EXPECT_EQ(keptProps.toXML(), "<w:r><w:t>kept</w:t></w:r>");
  tessaro::Run kept = keptProps;
  kept.rawXML = "<w:r>own</w:r>";
  EXPECT_EQ(kept.toXML(), "<w:r>own</w:r>");
}

// Modelled and kept children (caps, shadow) alike in their schema place:
// Word ignores a property that stands after one following it in the schema.
TEST(RunPropertiesTest, ChildrenComeInSchemaOrder) {
  // The fields are set in an order unlike the expected one, so the result can't come from the
  // order of assignment: lang is set near the start and written last, rStyle is set last and
  // written first.
  RunProperties p;
  p.extras.edit().rawChildren = std::vector<RawElement>{{"caps", "<w:caps/>"}, {"shadow", "<w:shadow/>"}};
  p.extras.edit().lang = LanguageProperties{"en-US", std::nullopt, "ar-SA"};
  p.extras.edit().kern = 28;
  p.noProof = true;
  p.extras.edit().textEffect = TextEffect::shimmer;
  // The three values are spacing, position and kerning. With the third left out, the separate kern
  // value of 28 is the one written.
  p.extras.edit().characterSpacing = CharacterSpacing{20, 2, std::nullopt};
  p.verticalAlign = VerticalAlign::superscript;
  p.highlight = HighlightColor::darkYellow;
  p.color = "0563C1";
  p.fontName = "Arial";
  p.fontSize = 24;
  p.strikethrough = true;
  p.underline = UnderlineType::dashed;
  p.italic = true;
  p.bold = true;
  p.rStyle = "Emphasis";
  EXPECT_EQ(p.toXML(),
            "<w:rStyle w:val=\"Emphasis\"/>"
            "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>"
            "<w:b/><w:i/><w:caps/><w:strike/><w:shadow/><w:noProof/><w:color w:val=\"0563C1\"/>"
            "<w:spacing w:val=\"20\"/><w:kern w:val=\"28\"/><w:position w:val=\"2\"/>"
            "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:highlight w:val=\"darkYellow\"/>"
            "<w:u w:val=\"dash\"/><w:effect w:val=\"shimmer\"/><w:vertAlign w:val=\"superscript\"/>"
            "<w:lang w:val=\"en-US\" w:bidi=\"ar-SA\"/>");
  EXPECT_EQ(RunProperties{}.toXML(), "");
  // The run adds the w:rPr element around the children; the properties' own toXML() leaves it out.
  EXPECT_EQ(tessaro::Run("x", p).toXML(), "<w:r><w:rPr>" + p.toXML() + "</w:rPr><w:t>x</w:t></w:r>");
}

TEST(RunPropertiesTest, FontsLanguageAndEscaping) {
  RunProperties p;
  p.fontName = "Ignored";
  // Once rFonts is set it replaces fontName completely. Only the East Asian font appears here, and
  // "Ignored" does not fill the other attributes.
  p.extras.edit().rFonts = RFontsProperties{.eastAsia = "MS \"Mincho\""};
  EXPECT_EQ(p.toXML(), "<w:rFonts w:eastAsia=\"MS &quot;Mincho&quot;\"/>");
  p.extras.edit().rFonts = RFontsProperties{"A", "B", "C", "D", "eastAsia"};
  EXPECT_EQ(p.toXML(), "<w:rFonts w:ascii=\"A\" w:hAnsi=\"B\" w:eastAsia=\"C\" w:cs=\"D\" w:hint=\"eastAsia\"/>");
  p.extras.edit().rFonts = RFontsProperties{};  // present but empty: no element, and fontName still does not appear
  EXPECT_EQ(p.toXML(), "");

  RunProperties q;
  q.extras.edit().lang = LanguageProperties{};
  EXPECT_EQ(q.toXML(), "");
  // In attribute values a tab or line feed is written as a character reference, since an XML
  // parser would turn the bare character into a space. In element text they stay as they are.
  q.rStyle = "a'b&c\td";
  q.color = "<x>";
  EXPECT_EQ(q.toXML(), "<w:rStyle w:val=\"a&apos;b&amp;c&#9;d\"/><w:color w:val=\"&lt;x&gt;\"/>");
  q.fontName = "F&\n";
  EXPECT_NE(q.toXML().find("<w:rFonts w:ascii=\"F&amp;&#10;\" w:hAnsi=\"F&amp;&#10;\""), std::string::npos);
}

// Kerning can come from two fields, and the one in characterSpacing wins when it has a value: 16
// replaces 28. The last step assigns a new characterSpacing without kerning, so 28 shows again
// beside the spacing of -10.
TEST(RunPropertiesTest, AtMostOneKernElement) {
  RunProperties p;
  p.extras.edit().kern = 28;
  EXPECT_EQ(p.toXML(), "<w:kern w:val=\"28\"/>");
  p.extras.edit().characterSpacing = CharacterSpacing{std::nullopt, std::nullopt, 16};
  EXPECT_EQ(p.toXML(), "<w:kern w:val=\"16\"/>");
  p.extras.edit().characterSpacing = CharacterSpacing{-10, std::nullopt, std::nullopt};
  EXPECT_EQ(p.toXML(), "<w:spacing w:val=\"-10\"/><w:kern w:val=\"28\"/>");
}

// Flags are joined, while a field that is set in the overlay replaces the base's field as a whole.
// The fonts A and B are therefore gone after the merge, leaving just Z, and the spacing 10 and
// position 2 go with the old characterSpacing. Kept children are replaced, not appended. A field
// the overlay leaves unset, such as color, stays.
TEST(RunPropertiesTest, MergeSwitchesOnAndReplacesWholeFields) {
  RunProperties base;
  base.bold = true;
  base.extras.edit().rFonts = RFontsProperties{"A", "B", std::nullopt, std::nullopt, std::nullopt};
  base.color = "FF0000";
  base.extras.edit().rawChildren = std::vector<RawElement>{{"caps", "<w:caps/>"}};
  base.extras.edit().characterSpacing = CharacterSpacing{10, 2, 3};

  RunProperties overlay;
  overlay.italic = true;
  overlay.extras.edit().rFonts = RFontsProperties{.ascii = "Z"};
  overlay.extras.edit().rawChildren = std::vector<RawElement>{{"shadow", "<w:shadow/>"}};
  overlay.extras.edit().characterSpacing = CharacterSpacing{std::nullopt, std::nullopt, 9};
  base.merge(overlay);

  EXPECT_TRUE(base.bold);  // false never clears
  EXPECT_TRUE(base.italic);
  EXPECT_EQ(base.extras->rFonts, (RFontsProperties{.ascii = "Z"}));
  EXPECT_EQ(base.color, "FF0000");
  EXPECT_EQ(base.extras->rawChildren, (std::vector<RawElement>{{"shadow", "<w:shadow/>"}}));
  EXPECT_EQ(base.extras->characterSpacing, (CharacterSpacing{std::nullopt, std::nullopt, 9}));
}

// Raw values are the words used in the XML and are matched exactly, including case. They can
// differ from the enumerator's name: dashed is "dash", so "dashed" is not found, and double_
// stands for "double" because that word is a C++ keyword.
TEST(RunPropertiesTest, EnumerationRawValues) {
  EXPECT_EQ(rawValue(UnderlineType::dashed), "dash");
  EXPECT_EQ(fromRawValue<UnderlineType>("dash"), UnderlineType::dashed);
  EXPECT_EQ(fromRawValue<UnderlineType>("dashed"), std::nullopt);
  EXPECT_EQ(fromRawValue<UnderlineType>("double"), UnderlineType::double_);
  EXPECT_EQ(fromRawValue<HighlightColor>("lightGray"), HighlightColor::lightGray);
  EXPECT_EQ(fromRawValue<HighlightColor>("LightGray"), std::nullopt);
  EXPECT_EQ(fromRawValue<VerticalAlign>("baseline"), VerticalAlign::baseline);
  EXPECT_EQ(rawValue(HighlightColor::white), "white");
}

TEST(RunTest, EqualityIsFieldByField) {
  tessaro::Run a = plain("x");
  tessaro::Run b = a;
  EXPECT_EQ(a, b);
  b.revisionId = 3;
  EXPECT_NE(a, b);
  b = a;
  b.extras.edit().semantic = SemanticAnnotation::paragraph();
  EXPECT_NE(a, b);
  b = a;
  b.extras.edit().formatChangeRevisionId = 4;
  EXPECT_NE(a, b);
  // Clearing the field in c must detach it from b first, or b would lose its 4 as well.
  tessaro::Run c = b;  // copies share the rare fields until one changes them
  c.extras.edit().formatChangeRevisionId.reset();
  EXPECT_EQ(a, c);  // set and cleared again: equal to one never set
  EXPECT_EQ(b.extras->formatChangeRevisionId, 4);
}

}  // namespace run_test
}  // namespace tessaro
