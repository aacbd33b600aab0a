/*
 * Builds tables, rows and cells in memory, writes them as XML and compares the result with literal
 * strings or with the sequence of child names. A written node draws on typed fields and on kept
 * elements or attributes, which are merged in at their place and give way to a typed field for the
 * same thing. Later tests add source text: a node that carries it is written back verbatim until
 * an edit passes through the node. Edits therefore go through calls such as edit() and
 * editTable(), and these tests follow a path from table to run to see which nodes are regenerated.
 */
#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/Table.h"

namespace tessaro {
namespace table_test {

// The form a cell without children writes. It differs from the self-closing paragraph that a cell
// gets appended when its content does not end in a paragraph, so the two cannot be swapped in
// expected strings.
constexpr const char* kEmptyParagraph = "<w:p></w:p>";
constexpr const char* kEmptyCell = "<w:tc><w:tcPr></w:tcPr><w:p></w:p></w:tc>";

// Leaves widthType unset, and the grid tests rely on that: an untyped width counts as a column
// width, whereas one typed as pct is passed over.
TableCell cellWithWidth(std::optional<std::int64_t> width, std::optional<std::int64_t> gridSpan = std::nullopt) {
  TableCell cell;
  cell.properties.width = width;
  cell.properties.gridSpan = gridSpan;
  return cell;
}

TEST(TableTest, InitialisersAndText) {
  const Table t(2, 3, TableProperties{});
  ASSERT_EQ(t.rows.size(), 2u);
  for (const auto& row : t.rows) {
    ASSERT_EQ(row->cells.size(), 3u);
    for (const auto& shared : row->cells) {
      const TableCell& cell = *shared;
      ASSERT_EQ(cell.paragraphs().size(), 1u);
      EXPECT_TRUE(cell.paragraphs()[0]->children.empty());
    }
  }
  EXPECT_TRUE(t.conditionalStyles.empty());
  EXPECT_FALSE(t.tableIndent);
  EXPECT_FALSE(t.explicitLayout);

  // A count of zero or below gives an empty list, not an error. With 2 rows and -1 columns the
  // rows still exist, which is why rows[1] can be read.
  EXPECT_TRUE(Table(0, 5, {}).rows.empty());
  EXPECT_TRUE(Table(-3, 2, {}).rows.empty());
  EXPECT_TRUE(Table(2, -1, {}).rows[1]->cells.empty());
  // The two counts multiply to 2 to the power 80, beyond 64 bits, so the size has to be refused
  // with a WordError and must not wrap round to a small number.
  EXPECT_THROW(Table(std::int64_t{1} << 40, std::int64_t{1} << 40, {}), WordError);

  // A cell made from an empty paragraph list still receives one paragraph, since a cell has to
  // contain one.
  EXPECT_EQ(TableCell(std::vector<Paragraph>{}, {}).paragraphs().size(), 1u);

  // Cells are joined by tabs and rows by line breaks. The empty last cell adds no text but keeps
  // its separator, hence the tab after c.
  Table text({TableRow({TableCell("a"), TableCell("b")}, {}), TableRow({TableCell("c"), TableCell()}, {})}, {});
  EXPECT_EQ(text.getText(), "a\tb\nc\t");
  TableCell two({Paragraph("x"), Paragraph("y")}, {});
  Table hidden(1, 1, {});
  hidden.rows[0].edit().cells[0] = TableCell("hidden");
  // The nested table goes between x and y so that its text would show up in the middle if
  // getText() descended into it. Only the cell's own paragraphs are joined.
  two.children.insert(two.children.begin() + 1, BodyChild::table(hidden));
  EXPECT_EQ(two.getText(), "x\ny");
  EXPECT_EQ(Table({TableRow()}, {}).getText(), "");
}

TEST(TableTest, EnumerationsAndPresets) {
  // Raw values are the names used in the XML, not the enumerator names: band1Horz is read,
  // bandedRows is not. Lookup is also exact in case, so AtLeast finds nothing.
  EXPECT_EQ(fromRawValue<TableConditionalStyleType>("band1Horz"), TableConditionalStyleType::bandedRows);
  EXPECT_EQ(fromRawValue<TableConditionalStyleType>("bandedRows"), std::nullopt);
  EXPECT_EQ(rawValue(TableConditionalStyleType::bandedCols), "band1Vert");
  EXPECT_EQ(fromRawValue<WidthType>("nil"), WidthType::nil_);
  EXPECT_EQ(fromRawValue<BorderStyle>("none"), std::nullopt);
  EXPECT_EQ(fromRawValue<VerticalMerge>("continue"), VerticalMerge::continue_);
  EXPECT_EQ(fromRawValue<HeightRule>("AtLeast"), std::nullopt);

  const Border b(BorderStyle::single, 4, "000000");
  // The cell preset covers the four outer sides and leaves both diagonals unset; the table preset
  // below includes the two inside lines as well.
  const CellBorders cell = CellBorders::all(b);
  EXPECT_EQ(cell.top, b);
  EXPECT_EQ(cell.right, b);
  EXPECT_FALSE(cell.tl2br);
  EXPECT_FALSE(cell.tr2bl);
  const TableBorders table = TableBorders::all(b);
  EXPECT_EQ(table.insideH, b);
  EXPECT_EQ(table.insideV, b);
  EXPECT_EQ(TableCellMargins::all(80), (TableCellMargins{80, 80, 80, 80}));
}

TEST(TableTest, WorkedExampleAndGrid) {
  EXPECT_EQ(Table(1, 2, {}).toXML(), std::string("<w:tbl><w:tblPr></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>") +
                                         "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" + kEmptyCell + kEmptyCell +
                                         "</w:tr></w:tbl>");
  // The grid is derived from the rows, so asking for two columns without a row leaves no trace of
  // them.
  EXPECT_EQ(Table(0, 2, {}).toXML(), "<w:tbl><w:tblPr></w:tblPr><w:tblGrid></w:tblGrid></w:tbl>");

  // The grid spans what the widest row spans, a cell counting its span and a
  // row the columns it leaves out; a column is as wide as a cell of span 1
  // there says, else its share of a spanning cell, else 2000.
  const auto gridOf = [](const Table& table) {
    const std::string xml = table.toXML();
    const std::size_t at = xml.find("<w:tblGrid>");
    // The 12 is the length of the closing tag, which keeps that tag in the extracted piece.
    return xml.substr(at, xml.find("</w:tblGrid>") + 12 - at);
  };
  const auto grid = [](std::initializer_list<int> widths) {
    std::string out = "<w:tblGrid>";
    for (const int width : widths) out += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
    return out + "</w:tblGrid>";
  };
  // The first row spans 1 + 2 + 1 = 4 columns and the second 5, so the grid has five. The spanning
  // cell has no width to share out, so its two columns fall back to 2000, as does the fifth.
  Table t({TableRow({cellWithWidth(3000), cellWithWidth(std::nullopt, 2), cellWithWidth(1500)}, {}),
           TableRow({TableCell(), TableCell(), TableCell(), TableCell(), TableCell()}, {})},
          {});
  EXPECT_EQ(gridOf(t), grid({3000, 2000, 2000, 1500, 2000}));
  TableRowProperties skipsOne;
  // gridBefore has no typed field here; the grid has to read the number of skipped columns out of
  // the kept XML, which moves this row's first cell to the second column.
  skipsOne.rawChildren.push_back({"gridBefore", "<w:gridBefore w:val=\"1\"/>"});
  TableCell percent = cellWithWidth(2500);
  percent.properties.widthType = WidthType::pct;
  // Row two counts 1 skipped + 3 cells = 4 columns. Column one takes half of 5000. Column two has
  // the same share on offer, but the cell of span 1 says 900 and wins. Column three takes 1000,
  // because the 2500 is a percentage, and column four has no width and gets 2000.
  const Table spans({TableRow({cellWithWidth(5000, 2), cellWithWidth(1000)}, {}),
                     TableRow({cellWithWidth(900), percent, TableCell()}, skipsOne)},
                    {});
  EXPECT_EQ(gridOf(spans), grid({2500, 900, 1000, 2000}));

  // A read grid is written while it still describes the table.
  Table read({TableRow({cellWithWidth(3000), cellWithWidth(std::nullopt, 2), cellWithWidth(1500)}, {}),
              TableRow({TableCell(), TableCell(), TableCell(), TableCell()}, {})},
             {});
  // Four widths match the four columns of the rows, so they are written as they stand, even though
  // a rebuild would give the two middle columns 2000 each.
  read.gridColumns = {3000, 1000, 1000, 1500};
  EXPECT_EQ(gridOf(read), grid({3000, 1000, 1000, 1500}));
  // Five columns no longer fit four widths. The whole grid is derived anew, not extended by one
  // entry, so the two read widths of 1000 are lost.
  read.rows[0].edit().cells.push_back(cellWithWidth(700));  // a column more: rebuilt
  EXPECT_EQ(gridOf(read), grid({3000, 2000, 2000, 1500, 700}));
}

TEST(TableTest, TablePropertiesElement) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas of these cases capture nothing; a
    // case that needs outside data would not convert to it.
    void (*edit)(Table&);
    std::string tblPr;
  };
  const std::vector<Case> cases = {
      {"indent only", [](Table& t) { t.tableIndent = 720; }, R"(<w:tblPr><w:tblInd w:w="720" w:type="dxa"/></w:tblPr>)"},
      {"width without type is dxa, type without width nothing", [](Table& t) {
         t.properties.width = 5000;
         t.properties.alignment = Alignment::distribute;
       }, R"(<w:tblPr><w:tblW w:w="5000" w:type="dxa"/><w:jc w:val="distribute"/></w:tblPr>)"},
      {"type alone", [](Table& t) { t.properties.widthType = WidthType::pct; }, "<w:tblPr></w:tblPr>"},
      {"read layout in its schema place, after the borders", [](Table& t) {
         // Layout is assigned before alignment and borders but written after them: position comes
         // from the schema order and not from the order of assignment. An empty borders object
         // still writes its element.
         t.properties.layout = TableLayout::fixed;
         t.properties.alignment = Alignment::center;
         t.properties.borders = TableBorders{};
       }, R"(<w:tblPr><w:jc w:val="center"/><w:tblBorders></w:tblBorders><w:tblLayout w:type="fixed"/></w:tblPr>)"},
      {"explicit layout after the indent", [](Table& t) {
         t.explicitLayout = TableLayout::autofit;
         t.tableIndent = 10;
       }, R"(<w:tblPr><w:tblInd w:w="10" w:type="dxa"/><w:tblLayout w:type="autofit"/></w:tblPr>)"},
      {"both layouts: one element, the explicit one", [](Table& t) {
         // explicitLayout overrides properties.layout. Writing both would produce a second
         // w:tblLayout, which the schema does not allow.
         t.properties.layout = TableLayout::fixed;
         t.explicitLayout = TableLayout::autofit;
       }, R"(<w:tblPr><w:tblLayout w:type="autofit"/></w:tblPr>)"},
      {"cell margins in schema order: left before bottom", [](Table& t) {
         // The positional order of the struct is top, bottom, left, right, unlike the written
         // order: 40 is the bottom margin and 108 the left one.
         t.properties.cellMargins = TableCellMargins{std::nullopt, 40, 108, std::nullopt};
       }, R"(<w:tblPr><w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:bottom w:w="40" w:type="dxa"/></w:tblCellMar></w:tblPr>)"},
      {"empty margins element", [](Table& t) { t.properties.cellMargins = TableCellMargins{}; },
       "<w:tblPr><w:tblCellMar></w:tblCellMar></w:tblPr>"},
      {"conditional styles after the modelled children, in list order; an explicit off is written", [](Table& t) {
         // The optional flags have three states: unset writes nothing, true writes the bare
         // element, false writes it with the value 0. The firstRow style has no fill, so it gets
         // no w:tcPr.
         TableConditionalStyle banded{TableConditionalStyleType::bandedRows, {}};
         banded.properties.bold = true;
         banded.properties.backgroundColor = "FF0000";
         TableConditionalStyle first{TableConditionalStyleType::firstRow, {}};
         first.properties.bold = false;
         t.conditionalStyles = {banded, first};
         t.explicitLayout = TableLayout::fixed;
         t.tableIndent = 5;
       }, R"(<w:tblPr><w:tblInd w:w="5" w:type="dxa"/><w:tblLayout w:type="fixed"/>)"
          R"(<w:tblStylePr w:type="band1Horz"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd w:val="clear" w:fill="FF0000"/></w:tcPr></w:tblStylePr>)"
          R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:b w:val="0"/></w:rPr></w:tblStylePr></w:tblPr>)"},
      {"kept children in their places, a typed field wins", [](Table& t) {
         // Kept children are named without the w: prefix and listed out of order on purpose. The
         // kept indent survives because tableIndent is unset; the kept layout is replaced because
         // explicitLayout is set, so fixed must not appear.
         t.properties.rawChildren = {{"tblLook", R"(<w:tblLook w:val="04A0"/>)"},
                                     {"tblStyle", R"(<w:tblStyle w:val="Grid"/>)"},
                                     {"tblInd", R"(<w:tblInd w:w="5" w:type="pct"/>)"},
                                     {"tblLayout", R"(<w:tblLayout w:type="fixed"/>)"}};
         t.properties.width = 100;
         t.explicitLayout = TableLayout::autofit;
       }, R"(<w:tblPr><w:tblStyle w:val="Grid"/><w:tblW w:w="100" w:type="dxa"/><w:tblInd w:w="5" w:type="pct"/>)"
          R"(<w:tblLayout w:type="autofit"/><w:tblLook w:val="04A0"/></w:tblPr>)"},
  };
  for (const auto& c : cases) {
    // Starts from a fresh table, so one case cannot leave properties behind for the next.
    Table t;
    c.edit(t);
    EXPECT_EQ(t.extendedTablePropertiesXML(), c.tblPr) << c.what;
  }
  // Only run formatting is set here, so w:rPr is written without a w:tcPr beside it. The colour is
  // escaped like any attribute value, and 24 goes into w:sz unscaled.
  TableConditionalStyle all{TableConditionalStyleType::lastCol, {true, true, "A&B", std::nullopt, 24}};
  EXPECT_EQ(all.toXML(), R"(<w:tblStylePr w:type="lastCol"><w:rPr><w:b/><w:i/><w:color w:val="A&amp;B"/><w:sz w:val="24"/></w:rPr></w:tblStylePr>)");
}

TEST(TableTest, BordersRowsAndCells) {
  Border border(BorderStyle::dashed, 8, "A&B");
  EXPECT_EQ(border.toXML("top"), R"(<w:top w:val="dashed" w:sz="8" w:color="A&amp;B"/>)");
  // Kept attributes carry their prefix, unlike kept child names. The typed size 8 beats the kept
  // 99, and w:space, which has no typed field, follows the typed attributes.
  border.rawAttributes = {{"w:space", "0"}, {"w:sz", "99"}};
  EXPECT_EQ(border.toXML("insideH"), R"(<w:insideH w:val="dashed" w:sz="8" w:color="A&amp;B" w:space="0"/>)");
  // No colour is automatic: an empty one is not written.
  EXPECT_EQ(Border(BorderStyle::single, 4, "").toXML("top"), R"(<w:top w:val="single" w:sz="4"/>)");

  struct RowCase {
    const char* what;
    TableRowProperties properties;
    std::string trPr;
  };
  // A rule only qualifies a height. Without a height there is no w:trHeight to carry it, and an
  // otherwise empty w:trPr is left out altogether, whereas w:tcPr and w:tblPr are written even
  // when empty.
  TableRowProperties onlyRule;
  onlyRule.heightRule = HeightRule::exact;
  TableRowProperties height;
  height.height = 400;
  TableRowProperties flags;
  flags.isHeader = true;
  flags.cantSplit = true;
  // The kept tblHeader repeats what isHeader says, so the typed form is written once and the kept
  // one dropped, while gridBefore is merged in ahead of it.
  TableRowProperties kept = flags;
  kept.rawChildren = {{"gridBefore", R"(<w:gridBefore w:val="1"/>)"}, {"tblHeader", "<w:tblHeader w:val=\"1\"/>"}};
  const std::vector<RowCase> rows = {
      {"rule alone opens nothing", onlyRule, ""},
      {"height with the auto rule", height, R"(<w:trPr><w:trHeight w:val="400" w:hRule="auto"/></w:trPr>)"},
      {"cannot split before header", flags, "<w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>"},
      {"kept children", kept, R"(<w:trPr><w:gridBefore w:val="1"/><w:cantSplit/><w:tblHeader/></w:trPr>)"},
  };
  for (const auto& c : rows) {
    EXPECT_EQ(TableRow({TableCell()}, c.properties).toXML(), "<w:tr>" + c.trPr + kEmptyCell + "</w:tr>") << c.what;
  }

  struct CellCase {
    const char* what;
    void (*edit)(TableCellProperties&);
    std::string tcPr;
  };
  const std::vector<CellCase> cells = {
      {"span 1 not written", [](TableCellProperties& p) { p.gridSpan = 1; }, "<w:tcPr></w:tcPr>"},
      {"span 3 right after the width", [](TableCellProperties& p) {
         // The type is written as given when one is set. The span follows the width although it
         // was assigned first.
         p.gridSpan = 3;
         p.width = 2400;
         p.widthType = WidthType::pct;
       }, R"(<w:tcPr><w:tcW w:w="2400" w:type="pct"/><w:gridSpan w:val="3"/></w:tcPr>)"},
      {"continue is written with its value, borders before vAlign", [](TableCellProperties& p) {
         // An empty CellBorders is created first because borders is optional and a side can be set
         // only on an existing value. Only the diagonal is set, so only it is written.
         p.borders = CellBorders{};
         p.borders->tl2br = Border(BorderStyle::single, 4, "000000");
         p.verticalAlignment = CellVerticalAlignment::bottom;
         p.verticalMerge = VerticalMerge::continue_;
       }, R"(<w:tcPr><w:vMerge w:val="continue"/>)"
          R"(<w:tcBorders><w:tl2br w:val="single" w:sz="4" w:color="000000"/></w:tcBorders><w:vAlign w:val="bottom"/></w:tcPr>)"},
      {"cell shading: fill only has the clear pattern", [](TableCellProperties& p) {
         p.shading = CellShading{"FF0000", std::nullopt, std::nullopt};
       }, R"(<w:tcPr><w:shd w:val="clear" w:fill="FF0000"/></w:tcPr>)"},
      {"cell shading: pattern, fill, colour", [](TableCellProperties& p) {
         // The positional order is fill, colour, pattern, while the written order is pattern,
         // fill, colour. Without a pattern, as in the case above, clear is written.
         p.shading = CellShading{"FF0000", "auto", ShadingPattern::solid};
       }, R"(<w:tcPr><w:shd w:val="solid" w:fill="FF0000" w:color="auto"/></w:tcPr>)"},
      {"kept children and sides", [](TableCellProperties& p) {
         // The kept start side is dropped because the typed left side covers the same edge;
         // insideH has no typed field in CellBorders, so it is kept and follows the right side.
         p.rawChildren = {{"noWrap", "<w:noWrap/>"}, {"cnfStyle", R"(<w:cnfStyle w:val="1"/>)"}};
         p.borders = CellBorders::all(Border(BorderStyle::nil_, 0, "auto"));
         p.borders->rawChildren = {{"start", R"(<w:start w:val="nil"/>)"}, {"insideH", R"(<w:insideH w:val="nil"/>)"}};
       }, R"(<w:tcPr><w:cnfStyle w:val="1"/><w:tcBorders><w:top w:val="nil" w:sz="0" w:color="auto"/>)"
          R"(<w:left w:val="nil" w:sz="0" w:color="auto"/><w:bottom w:val="nil" w:sz="0" w:color="auto"/>)"
          R"(<w:right w:val="nil" w:sz="0" w:color="auto"/><w:insideH w:val="nil"/></w:tcBorders><w:noWrap/></w:tcPr>)"},
  };
  for (const auto& c : cells) {
    TableCellProperties p;
    c.edit(p);
    EXPECT_EQ(p.toXML(), c.tcPr) << c.what;
  }
}

// The names of the children of the one element in `xml`, in order.
std::vector<std::string> childNames(const std::string& xml) {
  // pugixml does not resolve namespaces, so fragments with undeclared prefixes load and names come
  // back with the w: in place. The check is not fatal: on a parse error the test goes on with
  // whatever was loaded.
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  std::vector<std::string> names;
  for (pugi::xml_node child : document.first_child().children()) names.emplace_back(child.name());
  return names;
}

// Kept children as a reader leaves them (local names), one empty element
// each, in the order given.
std::vector<RawElement> keptChildren(std::initializer_list<const char*> names) {
  std::vector<RawElement> out;
  // The name stays bare while the XML gets the prefix; writers match on the first and output the
  // second.
  for (const char* name : names) out.push_back({name, "<w:" + std::string(name) + "/>"});
  return out;
}

// Every container written with every modelled field set and every other
// child of its schema sequence kept, the kept ones listed backwards: the
// children come out in the schema's sequence all the same.
TEST(TableTest, ContainersInSchemaOrder) {
  const Border line(BorderStyle::single, 4, "000000");
  struct Case {
    const char* what;
    // std::function is used here, not a function pointer, because several of these lambdas capture
    // the shared border line.
    std::function<std::string()> write;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"w:tblPr", [&] {
         Table t;
         t.properties.width = 5000;
         t.properties.widthType = WidthType::pct;
         t.properties.alignment = Alignment::center;
         t.properties.borders = TableBorders{};
         t.properties.borders->top = line;
         t.properties.layout = TableLayout::autofit;
         t.properties.cellMargins = TableCellMargins::all(80);
         t.tableIndent = 120;
         t.explicitLayout = TableLayout::fixed;
         // A kept w:jc and w:tblInd stand for what typed fields now write.
         t.properties.rawChildren = keptChildren({"tblPrChange", "tblDescription", "tblCaption", "tblLook", "tblInd",
                                                  "shd", "tblCellSpacing", "jc", "tblStyleColBandSize",
                                                  "tblStyleRowBandSize", "bidiVisual", "tblOverlap", "tblpPr",
                                                  "tblStyle"});
         return t.extendedTablePropertiesXML();
       },
       {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize", "w:tblStyleColBandSize",
        "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar",
        "w:tblLook", "w:tblCaption", "w:tblDescription", "w:tblPrChange"}},
      {"w:tblBorders, every side typed", [&] { return TableBorders::all(line).toXML(); },
       {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}},
      {"w:tblBorders, start and end kept", [&] {
         // Left and right are unset, so the kept start and end are written in the places those
         // sides would take. The kept insideH also fits in between two typed sides.
         TableBorders b;
         b.top = b.bottom = b.insideV = line;
         b.rawChildren = keptChildren({"insideH", "end", "start"});
         return b.toXML();
       },
       {"w:top", "w:start", "w:bottom", "w:end", "w:insideH", "w:insideV"}},
      {"w:tblBorders, a typed left stands for a kept start", [&] {
         // Typed left and right suppress the kept start and end, since each pair describes one
         // edge. The kept top has no typed rival and moves to the front.
         TableBorders b;
         b.left = b.right = line;
         b.rawChildren = keptChildren({"end", "start", "top"});
         return b.toXML();
       },
       {"w:top", "w:left", "w:right"}},
      {"w:tblCellMar", [] {
         Table t;
         t.properties.cellMargins = TableCellMargins::all(80);
         const std::string tblPr = t.extendedTablePropertiesXML();
         // Cuts off the w:tblPr wrapper so that w:tblCellMar becomes the root childNames() looks
         // into. This works only while the margins are the sole child of the table properties.
         return tblPr.substr(std::string("<w:tblPr>").size(), tblPr.size() - std::string("<w:tblPr></w:tblPr>").size());
       },
       {"w:top", "w:left", "w:bottom", "w:right"}},
      {"w:tcPr", [&] {
         // vAlign is both typed and kept and must come out once: 10 remaining kept children and 6
         // typed elements give the 16 names below.
         TableCellProperties p;
         p.width = 2400;
         p.gridSpan = 2;
         p.verticalMerge = VerticalMerge::restart;
         p.borders = CellBorders::all(line);
         p.shading = CellShading::solid("FFFF00");
         p.verticalAlignment = CellVerticalAlignment::center;
         p.rawChildren = keptChildren({"tcPrChange", "cellIns", "headers", "hideMark", "vAlign", "tcFitText",
                                       "textDirection", "tcMar", "noWrap", "hMerge", "cnfStyle"});
         return p.toXML();
       },
       {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd", "w:noWrap", "w:tcMar",
        "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark", "w:headers", "w:cellIns", "w:tcPrChange"}},
      {"w:tcBorders, every typed side and the kept inside ones", [&] {
         // all() leaves the diagonals unset, so they are added by hand. The kept inside sides have
         // to land between the right side and the diagonals, not at the end.
         CellBorders b = CellBorders::all(line);
         b.tl2br = b.tr2bl = line;
         b.rawChildren = keptChildren({"insideV", "insideH"});
         return b.toXML();
       },
       {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV", "w:tl2br", "w:tr2bl"}},
      {"w:tcBorders, start and end kept", [&] {
         // Neither left nor right is typed, so start and end keep their places around the typed
         // bottom side.
         CellBorders b;
         b.bottom = b.tr2bl = line;
         b.rawChildren = keptChildren({"end", "start"});
         return b.toXML();
       },
       {"w:start", "w:bottom", "w:end", "w:tr2bl"}},
      {"w:trPr", [] {
         // The 3 typed elements go into the middle of the 12 kept ones, 15 in total. Height and
         // rule share a single w:trHeight.
         TableRowProperties p;
         p.height = 400;
         p.heightRule = HeightRule::exact;
         p.isHeader = true;
         p.cantSplit = true;
         p.rawChildren = keptChildren({"trPrChange", "del", "ins", "hidden", "jc", "tblCellSpacing", "wAfter",
                                       "wBefore", "gridAfter", "gridBefore", "divId", "cnfStyle"});
         return tableRowPropertiesXML(p);
       },
       {"w:cnfStyle", "w:divId", "w:gridBefore", "w:gridAfter", "w:wBefore", "w:wAfter", "w:cantSplit", "w:trHeight",
        "w:tblHeader", "w:tblCellSpacing", "w:jc", "w:hidden", "w:ins", "w:del", "w:trPrChange"}},
      {"w:tbl: properties, grid, rows", [] { return Table(1, 1, {}).toXML(); },
       {"w:tblPr", "w:tblGrid", "w:tr"}},
  };
  // Names alone are compared, so this loop tells nothing about attribute values; the literal
  // strings of the other tests cover those.
  for (const auto& c : cases) EXPECT_EQ(childNames(c.write()), c.names) << c.what;
}

TEST(TableTest, NestedTablesAndKeptBlocksInCells) {
  const std::string nested = Table(1, 1, {}).toXML();
  TableCell cell({Paragraph("a")}, {});
  // Two tables in a row are written without anything between them. Only the end of the cell
  // matters: it must be a paragraph, so an empty one is appended after the second table.
  cell.children.push_back(BodyChild::table(Table(1, 1, {})));
  cell.children.push_back(BodyChild::table(Table(1, 1, {})));
  EXPECT_EQ(cell.toXML(), "<w:tc><w:tcPr></w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p>" + nested + nested +
                              "<w:p/></w:tc>");

  // A cell of paragraph, table, kept bookmark start, paragraph: written in order.
  TableCell read;
  // Assigning the list replaces the paragraph a new cell starts with. The content already ends in
  // a paragraph, so nothing is appended.
  read.children = {BodyChild::paragraph(Paragraph("x")), BodyChild::table(Table(1, 1, {})),
                   BodyChild::rawBlockElement({"bookmarkStart", R"(<w:bookmarkStart w:id="1" w:name="b"/>)"}),
                   BodyChild::paragraph(Paragraph("y"))};
  read.rawAttributes.edit() = {{"w14:paraId", "0A"}};
  EXPECT_EQ(read.toXML(), R"(<w:tc w14:paraId="0A"><w:tcPr></w:tcPr><w:p><w:r><w:t>x</w:t></w:r></w:p>)" + nested +
                              R"(<w:bookmarkStart w:id="1" w:name="b"/><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc>)");

  // A cell whatever an edit left of it ends with a paragraph.
  const RawElement mark{"bookmarkEnd", R"(<w:bookmarkEnd w:id="1"/>)"};
  struct Case {
    const char* what;
    std::vector<BodyChild> children;
    std::string content;
  };
  // Kept elements do not count when the end of a cell is judged. After a table the bookmark still
  // calls for a paragraph, and after a paragraph it does not.
  const std::vector<Case> cases = {
      {"nothing", {}, kEmptyParagraph},
      {"a kept element alone", {BodyChild::rawBlockElement(mark)}, std::string(mark.xml) + "<w:p/>"},
      {"a table, then a kept element", {BodyChild::table(Table(1, 1, {})), BodyChild::rawBlockElement(mark)},
       nested + mark.xml + "<w:p/>"},
      {"a paragraph, then a kept element", {BodyChild::paragraph(Paragraph("a")), BodyChild::rawBlockElement(mark)},
       "<w:p><w:r><w:t>a</w:t></w:r></w:p>" + mark.xml},
  };
  for (const auto& c : cases) {
    TableCell bare;
    bare.children = c.children;
    EXPECT_EQ(bare.toXML(), "<w:tc><w:tcPr></w:tcPr>" + c.content + "</w:tc>") << c.what;
  }
}

// Kept elements stand in the one list of a row or a table where they were
// put; the row's cells and the table's rows, seen through the list, skip them.
TEST(TableTest, KeptRowAndTableChildren) {
  TableRow row;
  // push_back() adds a node and keep() a kept element to the same list, so the order of these
  // calls is the order in the XML.
  row.cells.push_back(TableCell("1"));
  row.cells.keep({"bookmarkEnd", R"(<w:bookmarkEnd w:id="3"/>)"});
  row.cells.push_back(TableCell("2"));
  row.rawAttributes.edit() = {{"w:rsidR", "00C1"}};
  // The property exceptions are written as given, ahead of the first cell.
  row.propertyExceptionsXML = "<w:tblPrEx><w:tblInd w:w=\"0\"/></w:tblPrEx>";
  const std::string c1 = TableCell("1").toXML();
  const std::string c2 = TableCell("2").toXML();
  EXPECT_EQ(row.toXML(), R"(<w:tr w:rsidR="00C1"><w:tblPrEx><w:tblInd w:w="0"/></w:tblPrEx>)" + c1 +
                             R"(<w:bookmarkEnd w:id="3"/>)" + c2 + "</w:tr>");
  // The list holds three entries but counts two cells. Index 1 therefore means the second cell,
  // which is the third entry; code that mixes the two ways of counting would hit the bookmark.
  EXPECT_EQ(row.cells.entries().size(), 3u);
  ASSERT_EQ(row.cells.size(), 2u);
  EXPECT_EQ(row.cells[1]->getText(), "2");
  EXPECT_EQ(row.cells.back()->getText(), "2");
  std::string texts;
  for (const auto& cell : row.cells) texts += cell->getText();
  EXPECT_EQ(texts, "12");
  // Replacing the content of a cell through its index must leave the bookmark between the cells
  // where it is.
  row.cells[1].edit().children = {BodyChild::paragraph(Paragraph("3"))};
  EXPECT_EQ(row.toXML(), R"(<w:tr w:rsidR="00C1"><w:tblPrEx><w:tblInd w:w="0"/></w:tblPrEx>)" + c1 +
                             R"(<w:bookmarkEnd w:id="3"/>)" + TableCell("3").toXML() + "</w:tr>");

  // Kept elements may stand before the first row and after the last one. They add no columns: the
  // grid has the single column of the one real row.
  Table table;
  table.rows.keep({"bookmarkStart", "<w:bookmarkStart/>"});
  table.rows.push_back(TableRow({TableCell()}, {}));
  table.rows.keep({"customXml", "<w:customXml/>"});
  EXPECT_EQ(table.toXML(), std::string("<w:tbl><w:tblPr></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>") +
                               "<w:bookmarkStart/><w:tr>" + kEmptyCell + "</w:tr><w:customXml/></w:tbl>");
  EXPECT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows.front()->cells.size(), 1u);
  const Table empty;
  EXPECT_TRUE(empty.rows.begin() == empty.rows.end());
}

// A cell paragraph whose alternate-content fallback was edited fails the
// table's write, as it does in the body.
TEST(TableTest, EditedFallbackInACellFailsTheWrite) {
  Table table(1, 1, {});
  // Goes through edit() at every level to reach a paragraph that can be changed in place; p points
  // into the table, so later changes through it affect the table itself.
  Paragraph& p = *table.rows[0].edit().cells[0].edit().children[0].editParagraph();
  p.children = {tessaro::Run("a", {}), tessaro::Run("b", {}), tessaro::Run("c", {}), AlternateContent("<mc:AlternateContent/>", {})};
  EXPECT_NO_THROW((void)table.toXML());
  // The write succeeded just before, so the setter alone causes the failure: the markup held for
  // the alternate content no longer stands for its fallback runs.
  p.children[3].edit<AlternateContent>()->setFallbackRuns({});

  Table outer(1, 1, {});
  // The inner table is copied in after the edit, so the edited state has to travel with the copy
  // and stop the outer table's write too.
  outer.rows[0].edit().cells[0].edit().children.push_back(BodyChild::table(table));
  for (const Table* t : {&table, &outer}) {
    // A try block is used where EXPECT_THROW would not do, because the position carried by the
    // error is checked as well.
    try {
      (void)t->toXML();
      FAIL() << "stale cell content was written";
    } catch (const RoundtripError& e) {
      // Positions count from 1 within the paragraph: children[3] is the fourth child. The nested
      // case reports 4 too, so the levels above do not change the number.
      EXPECT_EQ(e.position(), 4);
    }
  }
}

TEST(TableTest, ReadTableRowAndCellGoBackAsReadUntilChanged) {
  Table table(1, 2, {});
  auto& row = table.rows[0].edit();
  // Source text is put on from the cells outward to the table, each after the last edit() beneath
  // it, because an edit makes the nodes on its path write from the model.
  row.cells[0].edit().source =
      SourceText::copyOf(R"(<w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p/></w:tc>)");
  row.cells[1].edit().source = SourceText::copyOf(R"(<w:tc><w:tcPr/><w:p w:rsidR="1"/></w:tc>)");
  row.source = SourceText::copyOf(R"(<w:tr w:rsidR="5"><w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p/></w:tc>)"
                                  R"(<w:tc><w:tcPr/><w:p w:rsidR="1"/></w:tc></w:tr>)");
  // The text contains a table style, a row attribute and an empty grid that the model knows
  // nothing about. A write from the model would differ, so equality shows that the source was
  // used.
  const std::string source = R"(<w:tbl><w:tblPr><w:tblStyle w:val="T"/></w:tblPr><w:tblGrid/>)"
                             R"(<w:tr w:rsidR="5"><w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p/></w:tc>)"
                             R"(<w:tc><w:tcPr/><w:p w:rsidR="1"/></w:tc></w:tr></w:tbl>)";
  table.source = SourceText::copyOf(source);
  const BodyChild read = BodyChild::table(std::move(table));
  EXPECT_EQ(xmlForBodyChild(read), source);

  // Editing the second cell regenerates the path down to it; the first cell
  // is still written as read.
  BodyChild edited = read;
  // Edits a copy of the body child, so that the checks below can tell whether the change leaks
  // back into read through shared nodes.
  edited.editTable()->rows[0].edit().cells[1].edit().children[0] = BodyChild::paragraph(Paragraph("new"));
  // The table style and the row attribute are gone because they existed only in the source text,
  // and the grid is derived again at 2000 a column. The width of 0 in the first cell shows that
  // this cell still comes from its own source.
  EXPECT_EQ(xmlForBodyChild(edited),
            "<w:tbl><w:tblPr></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/>"
            R"(</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p/></w:tc>)"
            "<w:tc><w:tcPr></w:tcPr><w:p><w:r><w:t>new</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
  EXPECT_EQ(xmlForBodyChild(read), source);  // the copy it came from is untouched

  BodyChild layout = read;
  // Changing one field of the table, without touching a row, is enough to make its source text
  // unusable.
  layout.editTable()->explicitLayout = TableLayout::fixed;
  EXPECT_NE(xmlForBodyChild(layout), source);
}

// Whatever level an edit reaches (a run in a paragraph in a cell in a row in
// a table), every node on the way is written from the model and the edit is
// in the result, even when it changes a single byte; nodes off the path stay
// as read.
TEST(TableTest, AnEditNeverLeavesAStaleSourceOnItsPath) {
  // A table as read: one row, two cells, each one paragraph of one run "x".
  auto readRun = [] {
    tessaro::Run run("x", {});
    run.source = SourceText::copyOf("<w:r><w:t>x</w:t></w:r>");
    return run;
  };
  // Built and moved into place as the reader does: a copy carries no source.
  auto readCell = [&](std::string_view id) {
    // The id is put into the source text only, never into the model, so finding it in the output
    // proves that the paragraph was written from source.
    Paragraph paragraph;
    paragraph.children.emplace_back(readRun());
    paragraph.source = SourceText::copyOf("<w:p w:id=\"" + std::string(id) + "\"><w:r><w:t>x</w:t></w:r></w:p>");
    TableCell cell;
    // A new cell already holds an empty paragraph, which would otherwise stand in front of the one
    // being added.
    cell.children.clear();
    cell.children.push_back(BodyChild::paragraph(std::move(paragraph)));
    cell.source = SourceText::copyOf("<w:tc><w:p w:id=\"" + std::string(id) + "\"><w:r><w:t>x</w:t></w:r></w:p></w:tc>");
    return cell;
  };
  TableRow row;
  row.cells.emplace_back(readCell("1"));
  row.cells.emplace_back(readCell("2"));
  // The cells write their own source here, so the row text is put together from the same bytes,
  // and the table text below wraps it in turn. The sources of the three levels therefore agree
  // before any edit.
  const std::string rowXML = "<w:tr>" + row.cells[0]->toXML() + row.cells[1]->toXML() + "</w:tr>";
  row.source = SourceText::copyOf(rowXML);
  Table table;
  table.rows.emplace_back(std::move(row));
  table.source = SourceText::copyOf("<w:tbl>" + rowXML + "</w:tbl>");
  const BodyChild read = BodyChild::table(std::move(table));
  // Fatal on failure: if the unedited table did not come back from source, the checks after an
  // edit would prove nothing.
  ASSERT_EQ(xmlForBodyChild(read), "<w:tbl>" + rowXML + "</w:tbl>");
  const std::string asRead = xmlForBodyChild(read);

  // The run's text changes by one byte: x becomes y.
  BodyChild edited = read;
  TableCell& cell = edited.editTable()->rows[0].edit().cells[1].edit();
  // The change goes through five levels, from table to run, and each call on the way must make its
  // node give up its source, or the old x would be written.
  cell.children[0].editParagraph()->editRun(0)->text = "y";
  const std::string xml = xmlForBodyChild(edited);
  EXPECT_NE(xml.find("<w:t>y</w:t>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<w:p w:id=\"2\">"), std::string::npos) << xml;  // the edited paragraph is regenerated
  // The first cell is off the path and still has its id and no w:tcPr, which a cell written from
  // the model would have.
  EXPECT_NE(xml.find("<w:tc><w:p w:id=\"1\"><w:r><w:t>x</w:t></w:r></w:p></w:tc>"), std::string::npos) << xml;
  EXPECT_EQ(xmlForBodyChild(read), asRead);

  // An edit that leaves the regenerated XML equal in length still shows.
  BodyChild same = read;
  // Replacing x by X keeps the length the same, so a check that compared only lengths would miss
  // the edit and write old text.
  same.editTable()->rows[0].edit().cells[0].edit().children[0].editParagraph()->editRun(0)->text = "X";
  EXPECT_NE(xmlForBodyChild(same).find("<w:t>X</w:t>"), std::string::npos);
}

TEST(TableTest, ControlsLeftAroundNoNodeAreDropped) {
  // The names come from the shared constants because isControlOpening() and isControlClosing()
  // recognise the two halves by them; the XML text is arbitrary here.
  const RawElement open{std::string(kControlOpeningName), "<o>"};
  const RawElement close{std::string(kControlClosingName), "</o>"};
  const RawElement mark{"bookmarkEnd", "<m/>"};
  // Each entry: "n" a node, "(" an opening, ")" a closing, "m" a marker.
  const struct {
    std::string before, after;
  } cases[] = {
      {"n()n", "nn"},
      {"(n)", "(n)"},
      {"((n)())", "((n))"},
      {"(())n", "n"},
      {"(m)n", "mn"},
      {"(m(n))", "(m(n))"},
      {")n(", ")n("},  // unbalanced halves are left as they are
      {"", ""},
  };
  for (const auto& c : cases) {
    NodeList<TableCell> list;
    for (char k : c.before) {
      if (k == 'n') list.push_back(Shared<TableCell>(TableCell("x")));
      if (k == '(') list.keep(open);
      if (k == ')') list.keep(close);
      if (k == 'm') list.keep(mark);
    }
    // Works on the list in place, so the result is read back from the same list afterwards.
    list.dropEmptyControls();
    std::string after;
    for (const auto& entry : list.entries()) {
      const RawElement* kept = NodeList<TableCell>::keptOf(entry);
      // keptOf() gives null for an entry that is a node, which is tested first so that the control
      // checks never dereference a null pointer.
      after += !kept ? 'n' : isControlOpening(*kept) ? '(' : isControlClosing(*kept) ? ')' : 'm';
    }
    EXPECT_EQ(after, c.after) << c.before;
    // The size counts nodes only, so removing controls must leave it equal to the number of n
    // characters. The cast is there because std::count returns a signed number.
    EXPECT_EQ(list.size(), static_cast<std::size_t>(std::count(c.after.begin(), c.after.end(), 'n'))) << c.before;
  }
}

}  // namespace table_test
}  // namespace tessaro
