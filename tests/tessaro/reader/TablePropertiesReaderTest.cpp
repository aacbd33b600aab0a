/*
 * Checks how table, row and cell properties and single borders are read from WordprocessingML into
 * the model and written back. The small helpers wrap a fragment in its container element, parse it
 * through a Fixture and return the model value, which the tests then compare field by field and as
 * written XML. Two outcomes recur: a value the model holds lands in a typed field, and one it does
 * not hold leaves that field unset while its text is still written back. Several tests then change
 * a field, so that the container is written anew and kept children must find their place again.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderFixture.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/TablePropertiesReader.h"

namespace tessaro::reader {
namespace table_properties_reader_test {

using readertest::Fixture;

// The Fixture is destroyed on return, so a test's later toXML call runs without it: the properties
// must own whatever text they keep. The same goes for the row and cell helpers below.
TableProperties table(const std::string& children) {
  Fixture f("<w:tblPr>" + children + "</w:tblPr>");
  return parseTableProperties(*f.part, f.element());
}
TableRowProperties row(const std::string& children) {
  Fixture f("<w:trPr>" + children + "</w:trPr>");
  return parseTableRowProperties(*f.part, f.element());
}
TableCellProperties cell(const std::string& children) {
  Fixture f("<w:tcPr>" + children + "</w:tcPr>");
  return parseTableCellProperties(*f.part, f.element());
}
// Takes the whole border element rather than its children, since the attributes are what is under
// test. An empty result means that the element is not read as a border.
std::optional<Border> border(const std::string& xml) {
  Fixture f(xml);
  return parseBorder(f.element());
}

// The w:trPr a row writes for the properties.
std::string rowXML(const TableRowProperties& p) {
  // A row without cells is written as its tags around w:trPr alone, so cutting 6 characters in
  // front and 7 behind leaves just the properties. A row that wrote anything more would show up in
  // the result.
  TableRow r;
  r.properties = p;
  const std::string xml = r.toXML();
  return xml.substr(std::string("<w:tr>").size(), xml.size() - std::string("<w:tr></w:tr>").size());
}

TEST(TablePropertiesReaderTest, TableProperties) {
  const std::string style = "<w:tblStyle w:val=\"TableGrid\"/>";
  const TableProperties only = table(style);
  // One assertion covers all these optionals: any of them being set makes the condition true. A
  // table style has no typed field here, so it must show only in the written text.
  EXPECT_FALSE(only.width || only.widthType || only.alignment || only.borders || only.cellMargins || only.layout);
  EXPECT_EQ(only.toXML(), "<w:tblPr>" + style + "</w:tblPr>");

  const TableProperties pct = table("<w:tblW w:w=\"5000\" w:type=\"pct\"/><w:jc w:val=\"center\"/>");
  EXPECT_EQ(pct.width, 5000);
  EXPECT_EQ(pct.widthType, WidthType::pct);
  EXPECT_EQ(pct.alignment, Alignment::center);
  const TableProperties autoWidth = table("<w:tblW w:w=\"0\" w:type=\"auto\"/>");
  EXPECT_EQ(autoWidth.width, 0);
  EXPECT_EQ(autoWidth.widthType, WidthType::auto_);
  // Width and type are read independently. A missing w:w must stay unset and not become 0, or the
  // written w:tblW would gain an attribute the file never had.
  const TableProperties typeOnly = table("<w:tblW w:type=\"auto\"/>");
  EXPECT_FALSE(typeOnly.width);
  EXPECT_EQ(typeOnly.widthType, WidthType::auto_);
  EXPECT_EQ(typeOnly.toXML(), "<w:tblPr><w:tblW w:type=\"auto\"/></w:tblPr>");

  // Values outside the modelled sets stay as written.
  for (const char* kept : {"<w:jc w:val=\"start\"/>", "<w:tblLayout w:type=\"Fixed\"/>"}) {
    // Neither value is accepted as a near match: "start" is not taken for left in this part, and
    // "Fixed" fails on its capital letter.
    const TableProperties p = table(kept);
    EXPECT_FALSE(p.alignment || p.layout) << kept;
    EXPECT_EQ(p.toXML(), std::string("<w:tblPr>") + kept + "</w:tblPr>");
  }
  EXPECT_EQ(table("<w:tblLayout w:type=\"fixed\"/>").layout, TableLayout::fixed);
}

// Strict widths are percentages with "%" or lengths with units, and a table's
// sides start/end: read as the Transitional values, in a Strict part only.
TEST(TablePropertiesReaderTest, StrictWidthsAndAlignmentsReadAsTheirTransitionalValues) {
  // An unset optional in a case is an expectation too: the field must come back empty. The rows
  // with strict set to false give Strict spellings to a Transitional part, where they must not be
  // converted.
  struct Case {
    const char* children;
    bool strict;
    std::optional<std::int64_t> width;
    std::optional<Alignment> alignment;
  } cases[] = {
      {"<w:tblW w:w=\"50%\" w:type=\"pct\"/>", true, 2500, std::nullopt},
      {"<w:tblW w:w=\"9.5%\" w:type=\"pct\"/>", true, 475, std::nullopt},
      {"<w:tblW w:w=\"5.40pt\" w:type=\"dxa\"/>", true, 108, std::nullopt},
      {"<w:tblW w:w=\"9%\" w:type=\"pct\"/>", false, std::nullopt, std::nullopt},
      {"<w:tblW w:w=\"%\" w:type=\"pct\"/>", true, std::nullopt, std::nullopt},
      {"<w:jc w:val=\"end\"/>", true, std::nullopt, Alignment::right},
      {"<w:jc w:val=\"start\"/>", true, std::nullopt, Alignment::left},
      {"<w:jc w:val=\"end\"/>", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The second argument makes the part a Strict one, which is why these cases build their own
    // Fixture instead of using the table helper. Percentages become fiftieths of a percent, so 50%
    // gives 50 * 50 = 2500 and 9.5% gives 475; points become twentieths, so 5.40pt gives 108. A
    // bare "%" has no number and gives no width.
    Fixture f(std::string("<w:tblPr>") + c.children + "</w:tblPr>", c.strict);
    const TableProperties p = parseTableProperties(*f.part, f.element());
    EXPECT_EQ(p.width, c.width) << c.children;
    EXPECT_EQ(p.alignment, c.alignment) << c.children;
  }
  // Cell widths go through the same conversion: 233.75 * 20 = 4675, a fraction of a point that
  // still ends in a whole number.
  Fixture cellPart("<w:tcPr><w:tcW w:w=\"233.75pt\" w:type=\"dxa\"/></w:tcPr>", true);
  EXPECT_EQ(parseTableCellProperties(*cellPart.part, cellPart.element()).width, 4675);
}

TEST(TablePropertiesReaderTest, UnreadTablePropertiesAreWrittenBackInPlace) {
  const std::string borders =
      "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
      "<w:insideH w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders>";
  const std::string margins = "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>";
  const std::string look = "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:noVBand=\"1\"/>";
  TableProperties p =
      table("<w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>" + borders + margins + look);
  // Borders and margins have model fields, yet reading leaves them unset and keeps the elements as
  // text. Code that needs to know whether a table has borders can't rely on these fields alone.
  EXPECT_FALSE(p.borders);
  EXPECT_FALSE(p.cellMargins);
  // Setting a field that was absent makes the new w:jc appear between w:tblW and w:tblBorders.
  // Appending it after the kept children would break the order the schema demands.
  p.alignment = Alignment::right;
  EXPECT_EQ(p.toXML(),
            "<w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
            "<w:jc w:val=\"right\"/>" +
                borders + margins + look + "</w:tblPr>");
}

TEST(TablePropertiesReaderTest, RowProperties) {
  // Height and rule are also independent: a height without w:hRule leaves the rule unset, and a
  // rule without w:val leaves the height unset instead of 0.
  const TableRowProperties height = row("<w:trHeight w:val=\"567\"/>");
  EXPECT_EQ(height.height, 567);
  EXPECT_FALSE(height.heightRule);
  const TableRowProperties rule = row("<w:trHeight w:hRule=\"exact\"/>");
  EXPECT_FALSE(rule.height);
  EXPECT_EQ(rule.heightRule, HeightRule::exact);
  EXPECT_EQ(rowXML(rule), "<w:trPr><w:trHeight w:hRule=\"exact\"/></w:trPr>");

  const TableRowProperties on = row("<w:cantSplit/><w:tblHeader w:val=\"true\"/>");
  EXPECT_TRUE(on.isHeader);
  EXPECT_TRUE(on.cantSplit);
  // Both switches are held by the model, so neither may also remain among the raw children, where
  // it could be written a second time.
  EXPECT_TRUE(on.rawChildren.empty());

  // An explicit off never comes back as a header row or an unsplittable row.
  for (const char* off : {"0", "false", "off"}) {
    const std::string xml = std::string("<w:gridBefore w:val=\"1\"/><w:cantSplit w:val=\"") + off +
                            "\"/><w:tblHeader w:val=\"" + off + "\"/>";
    // Off is a state of its own, distinct from unset, and the spelling is remembered: "0", "false"
    // and "off" each come back as they were read.
    TableRowProperties p = row(xml);
    EXPECT_TRUE(p.isHeader.isOff()) << off;
    EXPECT_TRUE(p.cantSplit.isOff()) << off;
    EXPECT_EQ(p.rawChildren.size(), 1u) << off;  // w:gridBefore alone
    EXPECT_EQ(rowXML(p), "<w:trPr>" + xml + "</w:trPr>");
    // Regenerated for another change, the off values are written as read.
    p.height = 300;
    // The new height must land between the two switches, which is their schema order. It was set
    // without a rule, and the writer then states w:hRule as "auto".
    EXPECT_NE(rowXML(p).find(std::string("<w:cantSplit w:val=\"") + off +
                             "\"/><w:trHeight w:val=\"300\" w:hRule=\"auto\"/><w:tblHeader w:val=\"" + off + "\"/>"),
              std::string::npos);
  }
  // A value that is neither on nor off leaves the switch unset, but the element must survive in
  // the written row.
  const TableRowProperties unknown = row("<w:tblHeader w:val=\"maybe\"/>");
  EXPECT_FALSE(unknown.isHeader.isSet());
  EXPECT_EQ(rowXML(unknown), "<w:trPr><w:tblHeader w:val=\"maybe\"/></w:trPr>");
}

TEST(TablePropertiesReaderTest, CellProperties) {
  const TableCellProperties p = cell(
      "<w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>"
      "<w:vAlign w:val=\"center\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9E2F3\"/>");
  EXPECT_EQ(p.width, 2000);
  EXPECT_EQ(p.widthType, WidthType::dxa);
  EXPECT_EQ(p.gridSpan, 2);
  EXPECT_EQ(p.verticalMerge, VerticalMerge::restart);
  EXPECT_EQ(p.verticalAlignment, CellVerticalAlignment::center);
  // The shading's members run fill, color, pattern, the reverse of the attribute order in the XML
  // above.
  EXPECT_EQ(p.shading, (CellShading{"D9E2F3", "auto", ShadingPattern::clear}));
  EXPECT_TRUE(p.rawChildren.empty());

  // A w:vMerge without a value continues the merge, as the standard's default says, so it must not
  // read as unset.
  EXPECT_EQ(cell("<w:vMerge/>").verticalMerge, VerticalMerge::continue_);
  struct Kept {
    const char* xml;
  } kept[] = {
      {"<w:vMerge w:val=\"Continue\"/>"},
      {"<w:vAlign w:val=\"both\"/>"},
      {"<w:shd w:val=\"solid\" w:color=\"FF0000\"/>"},
      {"<w:shd w:val=\"pct10\" w:color=\"auto\" w:fill=\"FFFFFF\"/>"},
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9E2F3\" w:themeFill=\"accent1\" w:themeFillTint=\"33\"/>"},
      {"<w:gridSpan w:val=\"1\"/>"},
      {"<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"nil\"/><w:bottom w:val=\"double\"/>"
       "<w:right w:val=\"single\"/></w:tcBorders>"},
      {"<w:tcMar><w:top w:w=\"0\" w:type=\"dxa\"/></w:tcMar>"},
      {"<w:noWrap/>"},
  };
  // These inputs differ from readable ones by letter case, an unmodelled value, a missing fill or
  // extra theme attributes. Reading them in part would lose something on writing, so the field
  // stays unset. For the elements not named in the condition, such as w:gridSpan, only the written
  // text is checked.
  for (const auto& k : kept) {
    const TableCellProperties c = cell(k.xml);
    EXPECT_FALSE(c.verticalMerge || c.verticalAlignment || c.shading || c.borders) << k.xml;
    EXPECT_EQ(c.toXML(), std::string("<w:tcPr>") + k.xml + "</w:tcPr>");
  }
}

TEST(TablePropertiesReaderTest, DiagonalBordersKeepTheSides) {
  TableCellProperties p = cell(
      "<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:tl2br w:val=\"double\" w:space=\"0\"/>"
      "<w:tr2bl w:val=\"none\"/></w:tcBorders>");
  // A modelled diagonal is enough to set borders, while the top side beside it stays unset and is
  // kept as text.
  ASSERT_TRUE(p.borders);
  ASSERT_TRUE(p.borders->tl2br);
  EXPECT_EQ(p.borders->tl2br->style, BorderStyle::double_);
  EXPECT_EQ(p.borders->tl2br->size, 4);
  EXPECT_FALSE(p.borders->tr2bl);  // "none" is no line
  EXPECT_FALSE(p.borders->top);
  // Changing the width forces the cell to be written anew. The read diagonal then gains its
  // default size 4 and color 000000 and keeps its w:space, while the top side and the "none"
  // diagonal return untouched.
  p.width = 100;
  EXPECT_EQ(p.toXML(),
            "<w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/><w:tcBorders><w:top w:val=\"single\" w:sz=\"4\"/>"
            "<w:tl2br w:val=\"double\" w:sz=\"4\" w:color=\"000000\" w:space=\"0\"/><w:tr2bl w:val=\"none\"/>"
            "</w:tcBorders></w:tcPr>");
}

// A table read with children the model does not hold, edited so that every
// container is written from the model: each kept child stays, in its schema
// place among the modelled ones.
TEST(TablePropertiesReaderTest, ARegeneratedTableKeepsItsChildrenInPlace) {
  const std::string read =
      R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="5000" w:type="pct"/><w:jc w:val="center"/>)"
      R"(<w:tblInd w:w="100" w:type="dxa"/><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders>)"
      R"(<w:tblLayout w:type="fixed"/><w:tblLook w:val="04A0"/><w:tblCaption w:val="Prices"/>)"
      R"(<w:tblDescription w:val="By year"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/></w:tblGrid>)"
      R"(<w:tr><w:trPr><w:cnfStyle w:val="100000000000"/><w:trHeight w:val="300"/><w:jc w:val="center"/></w:trPr>)"
      R"(<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:tcBorders><w:top w:val="nil"/></w:tcBorders>)"
      R"(<w:shd w:val="clear" w:color="auto" w:fill="D9E2F3" w:themeFill="accent1" w:themeFillTint="33"/>)"
      R"(<w:noWrap/><w:tcFitText/><w:vAlign w:val="top"/><w:hideMark/></w:tcPr>)"
      R"(<w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
  const RelationshipsCollection relationships;
  const std::vector<StyleInfo> styles;
  const Numbering numbering;
  const BlockReadContext context{relationships, styles, numbering, Revision::Date{}};
  Fixture f(read);
  BodyChild child = BodyChild::table(parseTable(*f.part, f.element(), context, 0));
  // Before any edit the table must come back character for character. Stopping here on failure
  // keeps a reading fault from looking like an editing one.
  ASSERT_EQ(xmlForBodyChild(child), read);

  // From here the locals table, row and cell hide the helper functions of the same names. Each
  // level is reached through its own edit accessor, down to the run's text.
  Table& table = *child.editTable();
  table.tableIndent = 720;
  TableRow& row = table.rows[0].edit();
  row.properties.height = 500;
  row.properties.isHeader = true;
  row.properties.cantSplit = true;
  TableCell& cell = row.cells[0].edit();
  cell.properties.verticalAlignment = CellVerticalAlignment::bottom;
  cell.children[0].editParagraph()->editRun(0)->text = "y";
  EXPECT_EQ(xmlForBodyChild(child),
            R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="5000" w:type="pct"/><w:jc w:val="center"/>)"
            R"(<w:tblInd w:w="720" w:type="dxa"/><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders>)"
            R"(<w:tblLayout w:type="fixed"/><w:tblLook w:val="04A0"/><w:tblCaption w:val="Prices"/>)"
            R"(<w:tblDescription w:val="By year"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/></w:tblGrid>)"
            R"(<w:tr><w:trPr><w:cnfStyle w:val="100000000000"/><w:cantSplit/><w:trHeight w:val="500" w:hRule="auto"/>)"
            R"(<w:tblHeader/><w:jc w:val="center"/></w:trPr>)"
            R"(<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:tcBorders><w:top w:val="nil"/></w:tcBorders>)"
            R"(<w:shd w:val="clear" w:color="auto" w:fill="D9E2F3" w:themeFill="accent1" w:themeFillTint="33"/>)"
            R"(<w:noWrap/><w:tcFitText/><w:vAlign w:val="bottom"/><w:hideMark/></w:tcPr>)"
            R"(<w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)");
}

TEST(TablePropertiesReaderTest, Borders) {
  EXPECT_FALSE(parseBorder(pugi::xml_node()));
  // An element without attributes gets all defaults: a single line of size 4 in 000000.
  EXPECT_EQ(border("<w:top/>"), (Border(BorderStyle::single, 4, "000000")));
  // The unreadable size falls back to 4 without spoiling the rest, "auto" stays a color, and the
  // theme color is set aside in rawAttributes. Unlike "none", "nil" is read as a border with a
  // style of its own.
  const auto b = border("<w:top w:val=\"nil\" w:sz=\"x\" w:color=\"auto\" w:themeColor=\"text1\"/>");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->style, BorderStyle::nil_);
  EXPECT_EQ(b->size, 4);
  EXPECT_EQ(b->color, "auto");
  EXPECT_EQ(b->rawAttributes, (KeptAttributes{{"w:themeColor", "text1"}}));
  // Styles outside the model are never read as a visible single line.
  for (const char* style : {"none", "triple", "wave", "Single"}) {
    EXPECT_FALSE(border(std::string("<w:top w:val=\"") + style + "\"/>")) << style;
  }
}

}  // namespace table_properties_reader_test
}  // namespace tessaro::reader
