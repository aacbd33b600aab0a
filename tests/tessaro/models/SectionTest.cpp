/*
 * Checks the section properties element: its defaults, its attributes, the order of its children
 * and what it keeps from a section that was read. Most cases start from a default section, change
 * a few fields and look at the XML, either in full or for one fragment. Values the model holds are
 * written first, and kept attributes and children fill in around them. Later tests cover the
 * lookup of preset sizes and margins, their names, and the raw values of the enumerations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/Section.h"

namespace tessaro {
namespace section_test {

// The trailing section of every new document.
constexpr const char* kNewDocumentSectPr =
    R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
    R"(w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:space="720" w:num="1"/>)"
    R"(<w:docGrid w:linePitch="360"/></w:sectPr>)";

// The default section and one built from explicit presets must be equal and write the same text,
// so a changed default on either side is caught.
TEST(SectionPropertiesTest, NewDocumentSectionIsPinned) {
  const SectionProperties section;
  EXPECT_EQ(section.toXML(), kNewDocumentSectPr);
  const SectionProperties built(PageSize::letter, PageMargins::normal, PageOrientation::portrait, std::nullopt,
                                std::nullopt, 1, std::nullopt);
  EXPECT_EQ(built, section);
  EXPECT_EQ(built.toXML(), kNewDocumentSectPr);
}

// Each case changes the new-document section and names the one fragment that
// must then appear (or not appear) in the output.
TEST(SectionPropertiesTest, ElementsAndAttributes) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; a case that needs
    // outside values can't use this form.
    void (*edit)(SectionProperties&);
    std::string fragment;
    // Cases that leave this out expect the fragment to appear; false turns the check into one for
    // its absence.
    bool present = true;
  };
  const std::vector<Case> cases = {
      {"landscape never swaps", [](SectionProperties& s) {
         // The width is already the longer side. Both numbers are written as given, and the
         // orientation merely adds w:orient, so a caller who wants landscape must swap the sides
         // before setting it.
         s.pageSize = {16838, 11906};
         s.orientation = PageOrientation::landscape;
       }, R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)"},
      {"start with format", [](SectionProperties& s) {
         s.pageNumberStartValue = 5;
         s.pageNumberFormat = SectionPageNumberFormat::lowerRoman;
       }, R"(<w:pgNumType w:start="5" w:fmt="lowerRoman"/>)"},
      {"format alone", [](SectionProperties& s) { s.pageNumberFormat = SectionPageNumberFormat::upperLetter; },
       R"(<w:pgNumType w:fmt="upperLetter"/>)"},
      {"start alone is a restart, not dropped", [](SectionProperties& s) { s.pageNumberStartValue = 5; },
       R"(<w:pgNumType w:start="5"/>)"},
      {"line numbers without start", [](SectionProperties& s) {
         // An unset start leaves the attribute out, whereas a start of 0, as in the next case, is
         // written.
         s.lineNumbers = LineNumbers{5, std::nullopt, LineNumberRestart::newPage};
       }, R"(<w:lnNumType w:countBy="5" w:restart="newPage"/>)"},
      {"line numbers with start", [](SectionProperties& s) {
         s.lineNumbers = LineNumbers{1, 0, LineNumberRestart::continuous};
       }, R"(<w:lnNumType w:countBy="1" w:start="0" w:restart="continuous"/>)"},
      {"grid with char space", [](SectionProperties& s) { s.docGrid = DocumentGrid{312, 0}; },
       R"(<w:docGrid w:linePitch="312" w:charSpace="0"/>)"},
      {"three columns", [](SectionProperties& s) { s.columns = 3; }, R"(<w:cols w:space="720" w:num="3"/>)"},
      {"zero columns", [](SectionProperties& s) { s.columns = 0; }, R"(<w:cols w:space="720" w:num="0"/>)"},
      {"negative margin", [](SectionProperties& s) { s.pageMargins.top = -1440; }, R"(w:top="-1440")"},
      {"break type", [](SectionProperties& s) { s.sectionBreakType = SectionBreakType::oddPage; },
       R"(<w:type w:val="oddPage"/>)"},
      {"vertical alignment", [](SectionProperties& s) { s.verticalAlignment = SectionVerticalAlignment::both; },
       R"(<w:vAlign w:val="both"/>)"},
      {"distinct title page", [](SectionProperties& s) { s.titlePageDistinct = true; }, "<w:titlePg/>"},
      // Off over a section that would otherwise inherit it on.
      {"title page off", [](SectionProperties& s) { s.titlePageDistinct = false; },
       R"(<w:cols w:space="720" w:num="1"/><w:titlePg w:val="0"/>)"},
      {"grouped default wins", [](SectionProperties& s) {
         // Both forms would write a default header. The grouped reference is used, and the
         // following case checks that the single one does not appear beside it.
         s.headerReference = "rId7";
         s.headerReferences.defaultRef = "rId9";
       }, R"(<w:sectPr><w:headerReference w:type="default" r:id="rId9"/><w:pgSz)"},
      {"grouped default wins (the other is gone)", [](SectionProperties& s) {
         s.headerReference = "rId7";
         s.headerReferences.defaultRef = "rId9";
       }, "rId7", false},
      {"single reference form", [](SectionProperties& s) { s.footerReference = "rId3"; },
       R"(<w:sectPr><w:footerReference w:type="default" r:id="rId3"/><w:pgSz)"},
      {"escaped id", [](SectionProperties& s) { s.headerReference = "r\"1&"; },
       R"(r:id="r&quot;1&amp;")"},
      {"empty id is no reference", [](SectionProperties& s) { s.headerReference = ""; }, "headerReference",
       false},
      {"empty grouped default falls back to single", [](SectionProperties& s) {
         // An empty grouped id counts as unset, so it does not hide the single reference.
         s.headerReferences.defaultRef = "";
         s.headerReference = "rId2";
       }, R"(<w:headerReference w:type="default" r:id="rId2"/>)"},
  };
  for (const auto& c : cases) {
    // A fresh section for each case keeps one edit from leaking into the next.
    SectionProperties s;
    c.edit(s);
    const std::string xml = s.toXML();
    EXPECT_EQ(xml.find(c.fragment) != std::string::npos, c.present) << c.what << "\n" << xml;
  }
}

TEST(SectionPropertiesTest, EverythingSetIsWrittenInSchemaOrder) {
  SectionProperties s;
  // The three ids are the default, first and even references, and they are written in that order,
  // headers before footers.
  s.headerReferences = {"h1", "h2", "h3"};
  s.footerReferences = {"f1", "f2", "f3"};
  s.sectionBreakType = SectionBreakType::continuous;
  s.lineNumbers = LineNumbers{2, std::nullopt, LineNumberRestart::newSection};
  s.pageNumberFormat = SectionPageNumberFormat::decimal;
  s.verticalAlignment = SectionVerticalAlignment::center;
  s.titlePageDistinct = true;
  EXPECT_EQ(s.toXML(),
            R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/><w:headerReference w:type="first" r:id="h2"/>)"
            R"(<w:headerReference w:type="even" r:id="h3"/><w:footerReference w:type="default" r:id="f1"/>)"
            R"(<w:footerReference w:type="first" r:id="f2"/><w:footerReference w:type="even" r:id="f3"/>)"
            R"(<w:type w:val="continuous"/><w:pgSz w:w="12240" w:h="15840"/>)"
            R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>)"
            R"(<w:lnNumType w:countBy="2" w:restart="newSection"/><w:pgNumType w:fmt="decimal"/>)"
            R"(<w:cols w:space="720" w:num="1"/><w:vAlign w:val="center"/><w:titlePg/>)"
            R"(<w:docGrid w:linePitch="360"/></w:sectPr>)");
}

// A section read from a typical CJK document: kept attributes, spacing,
// grid type, unequal columns and unmodelled children all come back in place.
TEST(SectionPropertiesTest, ReadSectionKeepsWhatTheModelDoesNotCover) {
  SectionProperties s;
  s.pageSize = PageSize::a4;
  // The name with a space in it can't be an XML attribute name; it is left out of the result,
  // while the other two come back in their order.
  s.rawAttributes = {{"w:rsidR", "00A1"}, {"w:rsidSect", "00B2"}, {"bad name", "x"}};
  // This takes the place of the 720 a new section writes as w:space.
  s.columnSpacing = 425;
  s.columns = 2;
  // The model also has a line pitch, and its 312 wins over the kept 999, so the attribute is not
  // written twice. The kept w:type has no modelled value and follows after it.
  s.elementAttributes["w:docGrid"] = {{"w:type", "lines"}, {"w:linePitch", "999"}};
  s.elementAttributes["w:pgSz"] = {{"w:code", "9"}};
  s.elementAttributes["w:cols"] = {{"w:equalWidth", "0"}};
  // With children the w:cols element gets an opening and a closing tag instead of closing itself,
  // and the columns are written in list order.
  s.columnChildren = {{"col", R"(<w:col w:w="4000" w:space="425"/>)"}, {"col", R"(<w:col w:w="4500"/>)"}};
  s.docGrid = DocumentGrid{312, std::nullopt};
  // The list is deliberately out of schema order: sectPrChange stands first here but is written
  // after w:docGrid, and footnotePr goes between the footer reference and the page size. Names
  // work with or without the w: prefix. mc:AlternateContent has no place in the schema order and
  // goes last.
  s.rawChildren = {
      {"sectPrChange", R"(<w:sectPrChange w:id="1"/>)"},
      {"footnotePr", R"(<w:footnotePr><w:numFmt w:val="chicago"/></w:footnotePr>)"},
      {"w:pgBorders", "<w:pgBorders/>"},
      {"mc:AlternateContent", "<mc:AlternateContent/>"},
      {"textDirection", R"(<w:textDirection w:val="tbRl"/>)"},
  };
  s.footerReference = "rId8";
  EXPECT_EQ(s.toXML(),
            R"(<w:sectPr w:rsidR="00A1" w:rsidSect="00B2"><w:footerReference w:type="default" r:id="rId8"/>)"
            R"(<w:footnotePr><w:numFmt w:val="chicago"/></w:footnotePr>)"
            R"(<w:pgSz w:w="11906" w:h="16838" w:code="9"/>)"
            R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>)"
            R"(<w:pgBorders/><w:cols w:space="425" w:num="2" w:equalWidth="0">)"
            R"(<w:col w:w="4000" w:space="425"/><w:col w:w="4500"/></w:cols>)"
            R"(<w:textDirection w:val="tbRl"/><w:docGrid w:linePitch="312" w:type="lines"/>)"
            R"(<w:sectPrChange w:id="1"/><mc:AlternateContent/></w:sectPr>)");
}

// Neither a start nor a format is set, so the kept attribute alone has to bring the element out,
// still in its place before w:cols.
TEST(SectionPropertiesTest, KeptPageNumberAttributesAloneStillWriteTheElement) {
  SectionProperties s;
  s.elementAttributes["w:pgNumType"] = {{"w:chapStyle", "1"}};
  EXPECT_NE(s.toXML().find(R"(<w:pgNumType w:chapStyle="1"/><w:cols)"), std::string::npos);
}

// Presets are found without regard to case, but the whole name must match: an inner space, an
// empty name or a stray byte at the end finds nothing. "custom" is no preset either, although
// name() returns "Custom" for margins that match none.
TEST(SectionPropertiesTest, PresetsByNameAndNamesOfSizes) {
  EXPECT_EQ(PageSize::from("A4"), PageSize::a4);
  EXPECT_EQ(PageSize::from("a4"), PageSize::a4);
  EXPECT_EQ(PageSize::from("Executive"), PageSize::executive);
  EXPECT_FALSE(PageSize::from("A 4"));
  EXPECT_FALSE(PageSize::from(""));
  EXPECT_FALSE(PageSize::from("letter\xff"));
  EXPECT_EQ(PageMargins::from("WIDE"), PageMargins::wide);
  EXPECT_FALSE(PageMargins::from("custom"));

  struct NameCase {
    PageSize size;
    std::string name;
  };
  // Sizes are in twentieths of a point, 1440 to the inch, so 15840 gives 11.0 and 12000 gives
  // 8.333333333333334. Whole results keep their ".0". Letter turned on its side is no longer
  // Letter, because width and height are compared in order. Zero and negative sizes are named as
  // well, not rejected.
  for (const auto& c : std::vector<NameCase>{
           {{12240, 15840}, "Letter"},
           {{16838, 23811}, "A3"},
           {{15840, 12240}, "Custom (11.0\" x 8.5\")"},
           {{12000, 1440}, "Custom (8.333333333333334\" x 1.0\")"},
           {{0, -720}, "Custom (0.0\" x -0.5\")"},
       }) {
    EXPECT_EQ(c.size.name(), c.name);
  }
  EXPECT_DOUBLE_EQ(PageSize::letter.widthInInches(), 8.5);

  PageMargins m = PageMargins::normal;
  EXPECT_EQ(m.name(), "Normal");
  EXPECT_EQ(PageMargins::moderate.name(), "Moderate");
  // One field off the preset is enough to lose its name, even with the four margins unchanged.
  m.gutter = 360;
  EXPECT_EQ(m.name(), "Custom");
}

// Unlike the preset names above, raw values are matched with case: "Landscape" is not found. An
// unlisted or empty value gives no result instead of a default.
TEST(SectionPropertiesTest, EnumerationRawValuesAreExact) {
  EXPECT_EQ(fromRawValue<SectionBreakType>("evenPage"), SectionBreakType::evenPage);
  EXPECT_EQ(fromRawValue<SectionVerticalAlignment>("both"), SectionVerticalAlignment::both);
  EXPECT_EQ(fromRawValue<SectionPageNumberFormat>("upperRoman"), SectionPageNumberFormat::upperRoman);
  EXPECT_EQ(fromRawValue<LineNumberRestart>("newSection"), LineNumberRestart::newSection);
  EXPECT_EQ(fromRawValue<PageOrientation>("landscape"), PageOrientation::landscape);
  EXPECT_EQ(rawValue(SectionPageNumberFormat::lowerLetter), "lowerLetter");
  EXPECT_FALSE(fromRawValue<PageOrientation>("Landscape"));
  EXPECT_FALSE(fromRawValue<SectionBreakType>("nextColumn"));
  EXPECT_FALSE(fromRawValue<LineNumberRestart>(""));
}

}  // namespace section_test
}  // namespace tessaro
