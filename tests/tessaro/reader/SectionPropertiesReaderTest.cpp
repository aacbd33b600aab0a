#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ReaderFixture.h"
#include "tessaro/models/Shared.h"
#include "tessaro/reader/SectionPropertiesReader.h"

namespace tessaro::reader {
namespace section_properties_reader_test {

using readertest::Fixture;

// A title page switched off over an inherited one reads as off and is still
// written once the section is regenerated for another change.
TEST(SectionPropertiesReaderTest, TitlePageOffIsReadAndWritten) {
  for (const char* off : {"0", "false", "off"}) {
    Fixture f(std::string("<w:sectPr><w:titlePg w:val=\"") + off + "\"/></w:sectPr>");
    Shared<SectionProperties> s = parseSectionProperties(*f.part, f.element());
    EXPECT_TRUE(s->titlePageDistinct.isOff()) << off;
    EXPECT_TRUE(s->rawChildren.empty()) << off;
    s.edit().columns = 2;
    EXPECT_NE(s->toXML().find(std::string("<w:titlePg w:val=\"") + off + "\"/>"), std::string::npos) << s->toXML();
  }
  Fixture on("<w:sectPr><w:titlePg/></w:sectPr>");
  EXPECT_TRUE(parseSectionProperties(*on.part, on.element()).titlePageDistinct.isOn());
}

// A Strict section gives its page in points: read as the twips a
// Transitional one holds, rather than the defaults.
TEST(SectionPropertiesReaderTest, StrictLengthsReadAsTwips) {
  const std::string sectPr =
      "<w:sectPr><w:pgSz w:w=\"595.3pt\" w:h=\"841.9pt\"/><w:pgMar w:top=\"72pt\" w:right=\"90pt\" "
      "w:bottom=\"1in\" w:left=\"2.54cm\" w:header=\"36pt\" w:footer=\"35.4pt\" w:gutter=\"0pt\"/>"
      "<w:cols w:space=\"36pt\"/></w:sectPr>";
  Fixture strict(sectPr, true);
  const SectionProperties s = parseSectionProperties(*strict.part, strict.element());
  EXPECT_EQ(s.pageSize.width, 11906);
  EXPECT_EQ(s.pageSize.height, 16838);
  EXPECT_EQ(s.pageMargins.top, 1440);
  EXPECT_EQ(s.pageMargins.right, 1800);
  EXPECT_EQ(s.pageMargins.bottom, 1440);
  EXPECT_EQ(s.pageMargins.left, 1440);
  EXPECT_EQ(s.pageMargins.header, 720);
  EXPECT_EQ(s.pageMargins.footer, 708);
  EXPECT_EQ(s.pageMargins.gutter, 0);
  EXPECT_EQ(s.columnSpacing, 720);

  // The same text in a Transitional part is no length the model reads.
  Fixture transitional(sectPr, false);
  EXPECT_FALSE(parseSectionProperties(*transitional.part, transitional.element()).columnSpacing);
}

// An element kept as read because the model cannot name its value gives way
// to the value an edit sets: the regenerated section holds it once, with the
// new value, and keeps it as read while nothing sets it.
TEST(SectionPropertiesReaderTest, AnElementKeptForItsValueGivesWayToTheValueSet) {
  struct Case {
    const char* name;
    const char* kept;  // the child as read
    void (*set)(SectionProperties&);
    const char* element;
    const char* written;  // the element as written after the change
  };
  const Case cases[] = {
      {"break type", "<w:type w:val=\"nextColumn\"/>",
       [](SectionProperties& s) { s.sectionBreakType = SectionBreakType::oddPage; }, "<w:type ",
       "<w:type w:val=\"oddPage\"/>"},
      {"page number format", "<w:pgNumType w:fmt=\"decimalZero\"/>",
       [](SectionProperties& s) { s.pageNumberFormat = SectionPageNumberFormat::lowerRoman; }, "<w:pgNumType",
       "<w:pgNumType w:fmt=\"lowerRoman\"/>"},
      {"page number start", "<w:pgNumType w:fmt=\"decimalZero\"/>",
       [](SectionProperties& s) { s.pageNumberStartValue = 3; }, "<w:pgNumType", "<w:pgNumType w:start=\"3\"/>"},
      {"vertical alignment", "<w:vAlign w:val=\"middle\"/>",
       [](SectionProperties& s) { s.verticalAlignment = SectionVerticalAlignment::center; }, "<w:vAlign",
       "<w:vAlign w:val=\"center\"/>"},
  };
  const auto count = [](const std::string& xml, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = xml.find(piece); at != std::string::npos; at = xml.find(piece, at + 1)) ++n;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(std::string("<w:sectPr>") + c.kept + "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>");
    Shared<SectionProperties> section = parseSectionProperties(*f.part, f.element());
    Shared<SectionProperties> untouched = section;
    untouched.edit().columns = 2;
    EXPECT_EQ(count(untouched->toXML(), c.element), 1u) << untouched->toXML();
    EXPECT_NE(untouched->toXML().find(c.kept), std::string::npos) << untouched->toXML();
    c.set(section.edit());
    const std::string xml = section->toXML();
    EXPECT_EQ(count(xml, c.element), 1u) << xml;
    EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
  }
}

// A section as read is written back byte for byte, also from a copy of its
// holder; an edit, even one that changes nothing the model writes, and a
// value copied out of the holder are written from the model.
TEST(SectionPropertiesReaderTest, WrittenAsReadUntilEdited) {
  const std::string read = "<w:sectPr w:rsidR=\"00A1\" ><w:cols  w:space=\"720\" /><w:titlePg/></w:sectPr>";
  Fixture f(read);
  const Shared<SectionProperties> section = parseSectionProperties(*f.part, f.element());
  const std::string model = section->generateXML();
  ASSERT_NE(model, read);
  EXPECT_EQ(section->toXML(), read);
  Shared<SectionProperties> copy = section;
  EXPECT_EQ(copy->toXML(), read);

  const SectionProperties valueCopy = *section;
  EXPECT_EQ(valueCopy.toXML(), model);

  struct Case {
    const char* name;
    void (*change)(SectionProperties&);
    const char* expected;  // a piece of the regenerated element
  };
  const Case cases[] = {
      {"nothing", [](SectionProperties&) {}, "<w:titlePg/>"},
      {"spacing", [](SectionProperties& s) { s.columnSpacing = 721; }, "w:space=\"721\""},
      {"title page", [](SectionProperties& s) { s.titlePageDistinct = OnOff{}; }, "<w:cols"},
  };
  for (const Case& c : cases) {
    Shared<SectionProperties> edited = section;
    c.change(edited.edit());
    EXPECT_EQ(edited->toXML(), edited->generateXML()) << c.name;
    EXPECT_NE(edited->toXML().find(c.expected), std::string::npos) << c.name << ": " << edited->toXML();
    EXPECT_EQ(section->toXML(), read) << c.name;
  }
}

// A header or footer reference that declares the relationships prefix itself
// (some writers put the declaration there) is one the model holds: a new
// reference of its type takes its place, so the section never names two
// footers of one type. Bound to another namespace, it stays as read.
TEST(SectionPropertiesReaderTest, AReferenceDeclaringItsOwnPrefixIsHeld) {
  struct Case {
    const char* name;
    const char* declaration;
    bool held;
  };
  const Case cases[] = {
      {"none", "", true},
      {"relationships", " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"", true},
      {"another namespace", " xmlns:r=\"urn:other\"", false},
  };
  const auto count = [](const std::string& xml, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = xml.find(piece); at != std::string::npos; at = xml.find(piece, at + 1)) ++n;
    return n;
  };
  for (const bool header : {true, false}) {
    const std::string element = header ? "w:headerReference" : "w:footerReference";
    for (const Case& c : cases) {
      SCOPED_TRACE(element + " " + c.name);
      Fixture f("<w:sectPr><" + element + " w:type=\"default\" r:id=\"R0388\"" + c.declaration +
                "/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>");
      Shared<SectionProperties> section = parseSectionProperties(*f.part, f.element());
      HeaderFooterReferences& references = header ? section.edit().headerReferences : section.edit().footerReferences;
      EXPECT_EQ(references.defaultRef == std::optional<std::string>("R0388"), c.held);
      if (!c.held) {
        EXPECT_NE(section->toXML().find(std::string(c.declaration)), std::string::npos) << section->toXML();
        continue;
      }
      references.defaultRef = "rId9";
      const std::string xml = section->toXML();
      EXPECT_EQ(count(xml, "<" + element), 1u) << xml;
      EXPECT_NE(xml.find("<" + element + " w:type=\"default\" r:id=\"rId9\"/>"), std::string::npos) << xml;
    }
  }
}

}  // namespace section_properties_reader_test
}  // namespace tessaro::reader
