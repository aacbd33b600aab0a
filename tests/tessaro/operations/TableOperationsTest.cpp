#include "tessaro/operations/TableOperations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "EditPictures.h"
#include "ReadPackage.h"
#include "Refusal.h"
#include "SampleDocuments.h"
#include "tessaro/errors/TableShapeError.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/StyleOperations.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/RangePicture.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace table_operations_test {

using operationstest::expectRefused;
using operationstest::paragraphsDocument;
using TextRun = tessaro::Run;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
const std::set<std::string> kBodyOnly{"word/document.xml"};

// A table of rows of cells holding the given texts, with optional spans.
Table tableOf(const std::vector<std::vector<std::string>>& texts, const std::vector<std::int64_t>& firstRowSpans = {}) {
  std::vector<Shared<TableRow>> rows;
  for (std::size_t r = 0; r < texts.size(); ++r) {
    std::vector<Shared<TableCell>> cells;
    for (std::size_t c = 0; c < texts[r].size(); ++c) {
      TableCell cell(texts[r][c]);
      if (r == 0 && c < firstRowSpans.size() && firstRowSpans[c] != 1) cell.properties.gridSpan = firstRowSpans[c];
      cells.emplace_back(std::move(cell));
    }
    rows.emplace_back(TableRow(std::move(cells), {}));
  }
  return Table(std::move(rows), {});
}

// A paragraph, then the table, then a paragraph; nothing marked.
WordDocument documentWith(Table table) {
  WordDocument document = paragraphsDocument({"before"});
  appendTable(document, std::move(table));
  document.appendParagraph(Paragraph("after"));
  document.modifiedParts.clear();
  return document;
}

const Table& firstTable(const WordDocument& document) { return *document.body.children.at(1).asTable(); }
const TableCell& cellOf(const WordDocument& document, std::size_t r, std::size_t c) {
  return *firstTable(document).rows[r]->cells[c];
}

TEST(TableOperationsTest, InsertClampsAndIndexesFollowTheBody) {
  WordDocument document = documentWith(tableOf({{"old"}}));
  insertTable(document, tableOf({{"new"}}), 0);
  insertTable(document, tableOf({{"last"}}), kMax);
  insertTable(document, tableOf({{"first"}}), kMin);
  const auto tables = getTables(document);
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[0].getText(), "first");
  EXPECT_EQ(tables[1].getText(), "new");
  EXPECT_EQ(tables[2].getText(), "old");
  EXPECT_EQ(tables[3].getText(), "last");
  EXPECT_EQ(getTableIndices(document), (std::vector<std::int64_t>{0, 1, 3, 5}));
  EXPECT_EQ(document.getInfo().tableCount, 4);

  deleteTable(document, 1);
  EXPECT_EQ(getTableIndices(document), (std::vector<std::int64_t>{0, 2, 4}));
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

TEST(TableOperationsTest, UpdateCellKeepsTheFirstRunsFormattingAndDropsTheRest) {
  RunProperties bold;
  bold.bold = true;
  Table table = tableOf({{"x"}});
  TableCell cell({Paragraph({TextRun("one", bold), TextRun("two", {})}, {}), Paragraph("second")}, {});
  table.rows[0].edit().cells[0] = Shared<TableCell>(std::move(cell));
  WordDocument document = documentWith(std::move(table));

  updateCell(document, 0, 0, 0, "new");
  const auto paragraphs = cellOf(document, 0, 0).paragraphs();
  ASSERT_EQ(paragraphs.size(), 1u);
  const auto runs = paragraphs[0]->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->text, "new");
  EXPECT_TRUE(runs[0]->properties.bold.isOn());
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

// A run holding kept XML or a picture writes that instead of its text: the
// new text must replace both, or it would never show.
TEST(TableOperationsTest, UpdateCellClearsKeptXMLAndPictureOfTheRun) {
  TextRun kept("", {});
  kept.rawXML = std::string("<w:r><w:t>old</w:t></w:r>");
  TextRun picture = TextRun::withDrawing(Drawing{});
  TextRun propertiesXML("", {});
  propertiesXML.properties.extras.edit().rawXML = "<w:r><w:t>old</w:t></w:r>";
  for (const TextRun& run : {kept, picture, propertiesXML}) {
    Table table = tableOf({{"x"}});
    table.rows[0].edit().cells[0] = Shared<TableCell>(TableCell({Paragraph({run}, {})}, {}));
    WordDocument document = documentWith(std::move(table));
    updateCell(document, 0, 0, 0, "new");
    const std::string xml = cellOf(document, 0, 0).toXML();
    EXPECT_NE(xml.find("<w:t>new</w:t>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("old"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("w:drawing"), std::string::npos) << xml;
  }
}

TEST(TableOperationsTest, UpdateCellWithoutRunsGetsOnePlainParagraph) {
  Table table = tableOf({{"x"}});
  table.rows[0].edit().cells[0] = Shared<TableCell>(TableCell({Paragraph(), Paragraph("more")}, {}));
  WordDocument document = documentWith(std::move(table));
  updateCell(document, 0, 0, 0, "text");
  EXPECT_EQ(cellOf(document, 0, 0).getText(), "text");
  EXPECT_EQ(cellOf(document, 0, 0).paragraphs().size(), 1u);
}

TEST(TableOperationsTest, UpdateCellDescribesTheRowForABadColumn) {
  const WordDocument document = documentWith(tableOf({{"a", "b", "c"}, {}}, {1, 2, 1}));
  const struct {
    std::int64_t row, col;
    std::string message;
  } cases[] = {
      {0, 3, "Invalid format: Invalid col index 3 for row 0: row has 3 cell(s) (grid columns: 4, spans: [1, 2, 1])"},
      {0, -1, "Invalid format: Invalid col index -1 for row 0: row has 3 cell(s) (grid columns: 4, spans: [1, 2, 1])"},
      {1, 0, "Invalid format: Invalid col index 0 for row 1: row has 0 cell(s) (grid columns: 0, spans: [])"},
      {2, 0, "Invalid index: 2"},
      {kMin, 0, "Invalid index: " + std::to_string(kMin)},
  };
  for (const auto& c : cases) {
    expectRefused(document, [&](WordDocument& d) { updateCell(d, 0, c.row, c.col, "x"); }, c.message);
  }
  expectRefused(document, [](WordDocument& d) { updateCell(d, 1, 0, 0, "x"); }, "Invalid index: 1");
}

TEST(TableOperationsTest, HorizontalMergeSumsSpansAndKeepsContent) {
  WordDocument document = documentWith(tableOf({{"a", "b", "", "d"}}, {1, 2, 1, 1}));
  mergeCellsHorizontal(document, 0, 0, 0, 2);
  const TableRow& row = *firstTable(document).rows[0];
  ASSERT_EQ(row.cells.size(), 2u);
  // 1 + 2 + 1 grid columns: the row still covers the table's five.
  EXPECT_EQ(row.cells[0]->properties.gridSpan, 4);
  EXPECT_EQ(row.cells[0]->getText(), "a\nb");  // the empty cell adds no blank line
  EXPECT_EQ(row.cells[1]->getText(), "d");

  mergeCellsHorizontal(document, 0, 0, 1, 1);
  EXPECT_EQ(firstTable(document).rows[0]->cells.size(), 2u);
  EXPECT_EQ(firstTable(document).rows[0]->cells[1]->properties.gridSpan, 1);
  // A spanning cell merged with itself keeps its span.
  mergeCellsHorizontal(document, 0, 0, 0, 0);
  EXPECT_EQ(firstTable(document).rows[0]->cells[0]->properties.gridSpan, 4);
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

// Summing the spans keeps the first row covering the grid as read, so the
// table keeps its four column widths instead of a grid rebuilt from cells.
TEST(TableOperationsTest, HorizontalMergeKeepsTheGridAsRead) {
  Table table = tableOf({{"a", "b", "c"}, {"1", "2", "3", "4"}}, {1, 2, 1});
  table.gridColumns = {1000, 2000, 3000, 4000};
  WordDocument document = documentWith(std::move(table));
  mergeCellsHorizontal(document, 0, 0, 0, 1);
  const std::string xml = firstTable(document).toXML();
  EXPECT_NE(xml.find("<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/>"
                     "<w:gridCol w:w=\"4000\"/></w:tblGrid>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<w:gridSpan w:val=\"3\"/>"), std::string::npos) << xml;
}

TEST(TableOperationsTest, HorizontalMergeIntoAnEmptyCellTakesTheContent) {
  WordDocument document = documentWith(tableOf({{"", "b"}}));
  mergeCellsHorizontal(document, 0, 0, 0, 1);
  EXPECT_EQ(cellOf(document, 0, 0).getText(), "b");
  EXPECT_EQ(cellOf(document, 0, 0).paragraphs().size(), 1u);
}

TEST(TableOperationsTest, VerticalMergeSkipsShortRows) {
  WordDocument document = documentWith(tableOf({{"a", "b"}, {"c"}, {"e", "f"}}));
  mergeCellsVertical(document, 0, 1, 0, 2);
  EXPECT_EQ(cellOf(document, 0, 1).properties.verticalMerge, VerticalMerge::restart);
  EXPECT_FALSE(cellOf(document, 1, 0).properties.verticalMerge.has_value());
  EXPECT_EQ(cellOf(document, 2, 1).properties.verticalMerge, VerticalMerge::continue_);
  EXPECT_EQ(cellOf(document, 2, 1).getText(), "f");
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

// Refusals of every cell operation, in the order the checks come.
TEST(TableOperationsTest, BadIndexesAreRefusedWithTheOffendingValue) {
  const WordDocument document = documentWith(tableOf({{"a", "b"}, {"c", "d"}}));
  const struct {
    std::function<void(WordDocument&)> operation;
    std::string message;
  } cases[] = {
      {[](WordDocument& d) { mergeCellsHorizontal(d, -1, 0, 0, 1); }, "Invalid index: -1"},
      {[](WordDocument& d) { mergeCellsHorizontal(d, 0, 2, 0, 1); }, "Invalid index: 2"},
      {[](WordDocument& d) { mergeCellsHorizontal(d, 0, 0, kMax, kMax); }, "Invalid index: " + std::to_string(kMax)},
      {[](WordDocument& d) { mergeCellsHorizontal(d, 0, 0, 1, 0); }, "Invalid index: 0"},
      {[](WordDocument& d) { mergeCellsHorizontal(d, 0, 0, 0, 2); }, "Invalid index: 2"},
      {[](WordDocument& d) { mergeCellsVertical(d, 0, 0, -1, 1); }, "Invalid index: -1"},
      {[](WordDocument& d) { mergeCellsVertical(d, 0, 0, 1, 0); }, "Invalid index: 0"},
      {[](WordDocument& d) { mergeCellsVertical(d, 0, 0, 0, 2); }, "Invalid index: 2"},
      {[](WordDocument& d) { mergeCellsVertical(d, 0, -1, 0, 1); }, "Invalid index: -1"},
      {[](WordDocument& d) { setCellShading(d, 0, 2, 0, CellShading{}); }, "Invalid index: 2"},
      {[](WordDocument& d) { setCellShading(d, 0, 0, -3, CellShading{}); }, "Invalid index: -3"},
      {[](WordDocument& d) { setTableBorders(d, 1, TableBorders{}); }, "Invalid index: 1"},
      {[](WordDocument& d) { setTableConditionalStyle(d, kMin, {}, {}); }, "Invalid index: " + std::to_string(kMin)},
      {[](WordDocument& d) { setTableLayout(d, 5, TableLayout::fixed); }, "Invalid index: 5"},
      {[](WordDocument& d) { setHeaderRow(d, 0, 2); }, "Invalid index: 2"},
      {[](WordDocument& d) { setTableIndent(d, -1, 10); }, "Invalid index: -1"},
      {[](WordDocument& d) { deleteTable(d, 1); }, "Invalid index: 1"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 2, 1, 1); }, "Invalid index: 2"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, -1, 1); }, "Invalid parameter 'rows': Must be between 1 and 32767"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, 1, kMax); }, "Invalid parameter 'cols': Must be between 1 and 63"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, kMax, 1); }, "Invalid parameter 'rows': Must be between 1 and 32767"},
      // Word opens no table without a row, nor a row without a cell.
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, 0, 1); }, "Invalid parameter 'rows': Must be between 1 and 32767"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, 1, 0); }, "Invalid parameter 'cols': Must be between 1 and 63"},
      {[](WordDocument& d) { deleteTableRow(d, 0, 2); }, "Invalid index: 2"},
      {[](WordDocument& d) { deleteTableColumn(d, 0, -1); }, "Invalid index: -1"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    expectRefused(document, cases[i].operation, cases[i].message);
  }
}

// Region formatting has its place in a table style: the table gets one of
// its own, based on the style it used, and further calls change that style.
TEST(TableOperationsTest, ConditionalStylesGoIntoATableStyleOfTheTablesOwn) {
  Table grid = tableOf({{"a"}, {"b"}});
  grid.properties.rawChildren = {{"tblStyle", "<w:tblStyle w:val=\"Grid\"/>"},
                                 {"tblLook", "<w:tblLook w:val=\"04A0\"/>"}};
  // A region read inside the table's properties, where the schema has no place for it.
  TableConditionalStyleProperties italic;
  italic.italic = true;
  grid.conditionalStyles = {{TableConditionalStyleType::lastCol, italic}};
  WordDocument document = documentWith(grid);
  document.styles.push_back(Shared<Style>(Style("Grid", "Grid", StyleType::table)));
  document.styles.push_back(Shared<Style>(Style("TableFormatting1", "Table Formatting 2", StyleType::table)));
  appendTable(document, tableOf({{"c"}}));
  document.modifiedParts.clear();

  TableConditionalStyleProperties bold;
  bold.bold = true;
  bold.backgroundColor = "EEEEEE";
  setTableConditionalStyle(document, 0, TableConditionalStyleType::firstRow, bold);
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml", "word/styles.xml"}));
  // The first number whose id and name are both free.
  EXPECT_EQ(tableStyleId(firstTable(document).properties), "TableFormatting3");
  EXPECT_TRUE(firstTable(document).conditionalStyles.empty());
  EXPECT_EQ(firstTable(document).properties.rawChildren.at(1).name, "tblLook");
  const auto own = getStyle(document, "TableFormatting3");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->toXML(),
            "<w:style w:type=\"table\" w:styleId=\"TableFormatting3\"><w:name w:val=\"Table Formatting 3\"/>"
            "<w:basedOn w:val=\"Grid\"/><w:tblStylePr w:type=\"lastCol\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
            "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd w:val=\"clear\" "
            "w:fill=\"EEEEEE\"/></w:tcPr></w:tblStylePr></w:style>");

  // Again for the table: the same style changes, no new one.
  const std::size_t styleCount = document.styles.size();
  setTableConditionalStyle(document, 0, TableConditionalStyleType::firstRow, italic);
  EXPECT_EQ(document.styles.size(), styleCount);
  EXPECT_EQ(getStyle(document, "TableFormatting3")->conditionalStyles,
            (std::vector<TableConditionalStyle>{{TableConditionalStyleType::lastCol, italic},
                                                {TableConditionalStyleType::firstRow, italic}}));

  // A style read from a file holds its regions as kept elements: the one of
  // the region set goes, the others stay.
  {
    Style& read = document.styles[document.styles.size() - 1].edit();
    read.conditionalStyles.clear();
    read.rawChildren = {{"tblStylePr", "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:u/></w:rPr></w:tblStylePr>"},
                        {"tblStylePr", "<w:tblStylePr w:type=\"band1Horz\"/>"}};
  }
  setTableConditionalStyle(document, 0, TableConditionalStyleType::firstRow, bold);
  EXPECT_EQ(getStyle(document, "TableFormatting3")->rawChildren,
            (std::vector<RawElement>{{"tblStylePr", "<w:tblStylePr w:type=\"band1Horz\"/>"}}));

  // A table sharing the style (a copy) gets a style of its own, based on it.
  Table copy = firstTable(document);
  appendTable(document, std::move(copy));
  setTableConditionalStyle(document, 2, TableConditionalStyleType::lastRow, bold);
  EXPECT_EQ(tableStyleId(document.body.children.at(4).asTable()->properties), "TableFormatting4");
  EXPECT_EQ(getStyle(document, "TableFormatting4")->basedOn, "TableFormatting3");
  // A table without a style gets one based on none.
  setTableConditionalStyle(document, 1, TableConditionalStyleType::lastRow, bold);
  EXPECT_EQ(tableStyleId(document.body.children.at(3).asTable()->properties), "TableFormatting5");
  EXPECT_FALSE(getStyle(document, "TableFormatting5")->basedOn);

  // Regions read inside a table's properties move into its style as read,
  // those of a type the model does not name too.
  const std::vector<RawElement> readRegions{
      {"tblStylePr", "<w:tblStylePr w:type=\"wholeTable\"><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:tblStylePr>"},
      {"tblStylePr", "<w:tblStylePr w:type=\"lastRow\"><w:rPr><w:u w:val=\"single\"/></w:rPr></w:tblStylePr>"},
      {"tblStylePr", "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:u w:val=\"single\"/></w:rPr></w:tblStylePr>"}};
  Table read = tableOf({{"r"}});
  read.properties.rawChildren = readRegions;
  read.properties.rawChildren.push_back({"tblLook", "<w:tblLook w:val=\"04A0\"/>"});
  read.conditionalStyles = {{TableConditionalStyleType::lastRow, italic},
                            {TableConditionalStyleType::firstRow, italic}};  // as the reader parses them
  appendTable(document, std::move(read));
  setTableConditionalStyle(document, 3, TableConditionalStyleType::firstRow, bold);
  const Table& moved = *document.body.children.at(5).asTable();
  EXPECT_EQ(moved.properties.rawChildren,
            (std::vector<RawElement>{{"tblStyle", "<w:tblStyle w:val=\"TableFormatting6\"/>"},
                                     {"tblLook", "<w:tblLook w:val=\"04A0\"/>"}}));
  EXPECT_TRUE(moved.conditionalStyles.empty());
  EXPECT_EQ(moved.toXML().find("tblStylePr"), std::string::npos) << moved.toXML();
  const auto movedStyle = getStyle(document, "TableFormatting6");
  EXPECT_EQ(movedStyle->rawChildren, (std::vector<RawElement>{readRegions[0], readRegions[1]}));
  EXPECT_EQ(movedStyle->conditionalStyles,
            (std::vector<TableConditionalStyle>{{TableConditionalStyleType::firstRow, bold}}));

  document.modifiedParts.clear();
  expectRefused(
      document, [&](WordDocument& d) { setTableConditionalStyle(d, 5, TableConditionalStyleType::firstRow, bold); },
      "Invalid index: 5");
}

TEST(TableOperationsTest, TableSettings) {
  WordDocument document = documentWith(tableOf({{"a"}, {"b"}}));
  TableConditionalStyleProperties first;
  first.bold = true;
  TableConditionalStyleProperties second;
  second.color = "FF0000";
  setTableConditionalStyle(document, 0, TableConditionalStyleType::firstRow, first);
  setTableConditionalStyle(document, 0, TableConditionalStyleType::lastRow, first);
  setTableConditionalStyle(document, 0, TableConditionalStyleType::firstRow, second);
  setTableLayout(document, 0, TableLayout::fixed);
  setHeaderRow(document, 0, 1);
  setTableIndent(document, 0, 360);
  setTableBorders(document, 0, TableBorders::all(Border(BorderStyle::double_, 4, "000000")));
  setCellShading(document, 0, 1, 0, CellShading::solid("00FF00"));

  const Table& table = firstTable(document);
  EXPECT_TRUE(table.conditionalStyles.empty());
  EXPECT_EQ(tableStyleId(table.properties), "TableFormatting1");
  const auto own = getStyle(document, "TableFormatting1");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->conditionalStyles, (std::vector<TableConditionalStyle>{{TableConditionalStyleType::firstRow, second},
                                                                         {TableConditionalStyleType::lastRow, first}}));
  EXPECT_EQ(table.explicitLayout, TableLayout::fixed);
  EXPECT_FALSE(table.properties.layout.has_value());
  EXPECT_TRUE(table.rows[1]->properties.isHeader.isOn());
  EXPECT_FALSE(table.rows[0]->properties.isHeader.isSet());
  EXPECT_EQ(table.tableIndent, 360);
  EXPECT_EQ(table.properties.borders->insideV, Border(BorderStyle::double_, 4, "000000"));
  EXPECT_EQ(table.rows[1]->cells[0]->properties.shading, CellShading::solid("00FF00"));
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml", "word/styles.xml"}));
}

// Tables nested five deep in a cell: a sixth level, below or beside them,
// is refused; an empty cell takes one.
TEST(TableOperationsTest, NestedTablesStopAtFiveLevels) {
  WordDocument document = documentWith(tableOf({{"deep", "empty"}}));
  for (int level = 0; level < 5; ++level) {
    // Descend to the innermost cell holding a table and nest one more there.
    Table& outer = *document.body.children[1].editTable();
    TableCell* at = &outer.rows[0].edit().cells[0].edit();
    while (!at->children.empty() && at->children.back().asTable()) {
      at = &at->children.back().editTable()->rows[0].edit().cells[0].edit();
    }
    at->children.push_back(BodyChild::table(Table(1, 1, {})));
  }
  document.modifiedParts.clear();
  EXPECT_EQ(computeMaxNestDepth(cellOf(document, 0, 0)), 5);
  expectRefused(document, [](WordDocument& d) { insertNestedTable(d, 0, 0, 0, 1, 1); },
                "Nested table depth 6 exceeds maximum 5");

  insertNestedTable(document, 0, 0, 1, 2, 3);
  const TableCell& cell = cellOf(document, 0, 1);
  ASSERT_EQ(computeMaxNestDepth(cell), 1);
  // The cell ends with the paragraph its writer puts after the table, as a reopen reads it.
  ASSERT_EQ(cell.children.size(), 3u);
  ASSERT_TRUE(cell.children[1].asTable());
  ASSERT_TRUE(cell.children[2].asParagraph());
  const Table& nested = *cell.children[1].asTable();
  EXPECT_EQ(nested.rows.size(), 2u);
  EXPECT_EQ(nested.rows[0]->cells.size(), 3u);
  EXPECT_EQ(cell.getText(), "empty\n");
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

// Word opens no table without a row and no row without a cell: deleting the
// last row, the last column or the one cell of a row is refused, after the
// index checks, and changes nothing.
TEST(TableOperationsTest, DeletionsLeaveNoTableWithoutRowsAndNoRowWithoutCells) {
  using Case = TableShapeError::Case;
  const struct {
    const char* what;
    Table table;
    std::function<void(WordDocument&)> operation;
    Case refusal;
    std::string message;
  } cases[] = {
      {"the only row", tableOf({{"a", "b"}}), [](WordDocument& d) { deleteTableRow(d, 0, 0); }, Case::lastRow,
       "cannot delete the last row of a table"},
      {"the only column", tableOf({{"a"}, {"b"}}), [](WordDocument& d) { deleteTableColumn(d, 0, 0); },
       Case::lastColumn, "cannot delete the last column of a table"},
      {"the one cell of a row", tableOf({{"a", "b"}, {"c", "d"}, {"e"}}),
       [](WordDocument& d) { deleteTableColumn(d, 0, 0); }, Case::lastCellOfRow,
       "cannot delete column 0: it is the only cell of row 2"},
  };
  for (const auto& c : cases) {
    const WordDocument document = documentWith(c.table);
    WordDocument copy = document;
    try {
      c.operation(copy);
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const TableShapeError& e) {
      EXPECT_EQ(e.errorCase(), c.refusal) << c.what;
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
    EXPECT_TRUE(copy == document) << c.what;
    EXPECT_TRUE(copy.body.children.sameList(document.body.children)) << c.what;
    EXPECT_TRUE(copy.modifiedParts.empty()) << c.what;
  }

  // Short of the last, rows and columns go.
  WordDocument document = documentWith(tableOf({{"a", "b"}, {"c", "d"}}));
  deleteTableRow(document, 0, 1);
  deleteTableColumn(document, 0, 0);
  EXPECT_EQ(firstTable(document).getText(), "b");
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

// A new row has a cell even when the first row, as read, has none.
TEST(TableOperationsTest, ANewRowHasACell) {
  WordDocument document = documentWith(tableOf({{}, {"a", "b"}}));
  addTableRow(document, 0, TablePlacement::end, std::nullopt, {"x"});
  ASSERT_EQ(firstTable(document).rows.size(), 3u);
  EXPECT_EQ(firstTable(document).rows[2]->cells.size(), 1u);
  EXPECT_EQ(cellOf(document, 2, 0).getText(), "x");
}

// A table drawn as rows of cells ("_" an empty one): "a^" restarts a vertical merge, "a|"
// continues one, "a*2" spans two grid columns; "<1" first in a row leaves
// one grid column out before its cells (w:gridBefore).
Table drawnTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<Shared<TableRow>> built;
  for (const auto& row : rows) {
    TableRowProperties properties;
    std::vector<Shared<TableCell>> cells;
    for (std::string spec : row) {
      if (spec.starts_with("<")) {
        properties.rawChildren.push_back({"gridBefore", "<w:gridBefore w:val=\"" + spec.substr(1) + "\"/>"});
        continue;
      }
      TableCellProperties cellProperties;
      if (const auto star = spec.find('*'); star != std::string::npos) {
        cellProperties.gridSpan = parseInt64(spec.substr(star + 1));
        spec.resize(star);
      }
      if (spec.ends_with("^")) cellProperties.verticalMerge = VerticalMerge::restart;
      if (spec.ends_with("|")) cellProperties.verticalMerge = VerticalMerge::continue_;
      if (cellProperties.verticalMerge) spec.pop_back();
      TableCell cell(spec);
      cell.properties = cellProperties;
      cells.emplace_back(std::move(cell));
    }
    built.emplace_back(TableRow(std::move(cells), std::move(properties)));
  }
  return Table(std::move(built), {});
}

// The table drawn back the same way, rows parted by " / ".
std::string drawing(const Table& table) {
  std::string out;
  for (const auto& row : table.rows) {
    if (!out.empty()) out += " / ";
    std::string line;
    for (const RawElement& kept : row->properties.rawChildren) {
      if (kept.name == "gridBefore") line += "<" + kept.xml.substr(kept.xml.find('"') + 1, 1);
    }
    for (const auto& cell : row->cells) {
      if (!line.empty()) line += " ";
      line += cell->getText().empty() ? "_" : cell->getText();
      if (cell->properties.verticalMerge == VerticalMerge::restart) line += "^";
      if (cell->properties.verticalMerge == VerticalMerge::continue_) line += "|";
      if (cell->properties.gridSpan) line += "*" + std::to_string(*cell->properties.gridSpan);
    }
    out += line;
  }
  return out;
}

// Rows taken out of a vertical merge or put into one leave it whole, as
// Word does: the row after a start that went starts what is left, a merge
// left one row tall is none, and a new row between two of its cells
// continues it. Cells meet by grid column, not by position.
TEST(TableOperationsTest, RowEditsKeepVerticalMergesWhole) {
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> table;
    std::function<void(WordDocument&)> edit;
    std::string after;
  } cases[] = {
      {"the start of a three-row merge deleted", {{"a^", "x"}, {"b|", "y"}, {"c|", "z"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 0); }, "b^ y / c| z"},
      {"the start of a two-row merge deleted", {{"a^", "x"}, {"b|", "y"}, {"c", "z"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 0); }, "b y / c z"},
      {"the last row of a two-row merge deleted", {{"a^", "x"}, {"b|", "y"}, {"c", "z"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 1); }, "a x / c z"},
      {"a middle row deleted", {{"a^"}, {"b|"}, {"c|"}}, [](WordDocument& d) { deleteTableRow(d, 0, 1); }, "a^ / c|"},
      {"the last row of a longer merge deleted", {{"a^"}, {"b|"}, {"c|"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 2); }, "a^ / b|"},
      {"the start of the second of two merges deleted", {{"a^"}, {"b|"}, {"c^"}, {"d|"}, {"e|"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 2); }, "a^ / b| / d^ / e|"},
      {"the start of a one-row-left merge under another deleted", {{"a^"}, {"b|"}, {"c^"}, {"d|"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 2); }, "a^ / b| / d"},
      {"a merge in the second grid column after a spanning cell", {{"a*2", "b^"}, {"c", "d", "e|"}, {"f", "g", "h|"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 0); }, "c d e^ / f g h|"},
      {"rows leaving grid columns out", {{"<1", "a^"}, {"b", "c|"}, {"<1", "d|"}},
       [](WordDocument& d) { deleteTableRow(d, 0, 0); }, "b c^ / <1 d|"},
      {"a row outside any merge deleted", {{"a^"}, {"b|"}, {"c"}}, [](WordDocument& d) { deleteTableRow(d, 0, 2); },
       "a^ / b|"},
      {"a row put inside a merge", {{"a^", "x"}, {"b|", "y"}},
       [](WordDocument& d) { addTableRow(d, 0, TablePlacement::after, 0, {}); }, "a^ x / _| _ / b| y"},
      {"a row with text put inside a merge", {{"a^", "x"}, {"b|", "y"}, {"c|", "z"}},
       [](WordDocument& d) { addTableRow(d, 0, TablePlacement::after, 0, {"n"}); }, "a x / n^ _ / b| y / c| z"},
      {"a row put after a merge", {{"a^", "x"}, {"b|", "y"}},
       [](WordDocument& d) { addTableRow(d, 0, TablePlacement::end, std::nullopt, {}); }, "a^ x / b| y / _ _"},
      {"a row put before a merge", {{"a^", "x"}, {"b|", "y"}},
       [](WordDocument& d) { addTableRow(d, 0, TablePlacement::start, std::nullopt, {}); }, "_ _ / a^ x / b| y"},
      {"a row put under a cell spanning more", {{"a^*2"}, {"b|*2"}},
       [](WordDocument& d) { addTableRow(d, 0, TablePlacement::after, 0, {}); }, "a*2 / _ / b*2"},
      {"a short row put through a merge in a column it has no cell in", {{"a"}, {"b", "x^"}, {"c", "y|"}},
       [](WordDocument& d) { addTableRow(d, 0, TablePlacement::after, 1, {}); }, "a / b x^ / _ / c y|"},
  };
  for (const auto& c : cases) {
    WordDocument document = documentWith(drawnTable(c.table));
    c.edit(document);
    EXPECT_EQ(drawing(firstTable(document)), c.after) << c.what;
  }
}

// Merging cells drops a cell that holds nothing to show, and an empty first
// cell's paragraphs when content comes in: the changes they held (an empty
// insertion) go with them, as the saved file holds none of them.
TEST(TableOperationsTest, AMergeForgetsTheChangesOfTheEmptyCellsItDrops) {
  const auto emptyInsertion = [](const char* id) {
    return std::string("<w:tc><w:p><w:ins w:id=\"") + id +
           "\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:rPr><w:b/></w:rPr></w:r></w:ins></w:p></w:tc>";
  };
  const std::string shown = "<w:tc><w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:tc>";
  const struct {
    const char* name;
    std::string cells;
  } cases[] = {
      {"an empty cell merged away", shown + emptyInsertion("6")},
      {"an empty cell taking in content", emptyInsertion("6") + shown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr>" +
                             c.cells + "</w:tr></w:tbl><w:p/>";
    WordDocument document = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("in.docx")));
    ASSERT_EQ(listChanges(document).size(), 1u);
    mergeCellsHorizontal(document, 0, 0, 0, 1);
    const std::string saved = root.input("merged.docx").string();
    DocxWriter::write(document, saved);
    EXPECT_TRUE(listChanges(DocxReader::read(saved)).empty());
    EXPECT_TRUE(listChanges(document).empty());
  }
}

// A bookmark (or a permission range) with one half in what a row, column,
// table or cell content deletion takes away keeps its other half: the half
// that went moves to where the content was, so the range shrinks to what is
// left. One with both halves inside goes whole; one outside stays as it was.
// Ranges: 1 and 9 from before the table into the first cell, 7 from before
// the table into a cell's second paragraph, 2 and 6 from cells to after the
// table, 5 down the second column, 3 inside a cell, 4 after the table.
TEST(TableOperationsTest, ADeletionLeavesNoRangeWithoutItsOtherHalf) {
  const auto p = [](const std::string& content) { return "<w:p>" + content + "</w:p>"; };
  const auto t = [](const char* text) { return std::string("<w:r><w:t>") + text + "</w:t></w:r>"; };
  const auto start = [](int id) {
    return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"mark" + std::to_string(id) + "\"/>";
  };
  const auto end = [](int id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; };
  const auto tc = [](const std::string& content) { return "<w:tc>" + content + "</w:tc>"; };
  const std::string body =
      p(t("before") + start(1) + start(7) + "<w:permStart w:id=\"9\" w:edGrp=\"everyone\"/>") +
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/></w:tblGrid>"
      "<w:tr>" + tc(p(t("a") + end(1) + "<w:permEnd w:id=\"9\"/>")) + tc(p(start(2) + start(5) + t("b"))) + "</w:tr>"
      "<w:tr>" + tc(p(start(3) + t("c") + end(3))) + tc(p(t("d") + end(5)) + p(end(7) + start(6) + t("e"))) + "</w:tr>"
      "<w:tr>" + tc(p(t("x"))) + tc(p(t("y"))) + "</w:tr></w:tbl>" +
      p(start(4) + t("after") + end(4) + end(2) + end(6));
  // A bookmark ending between rows, as Word writes one, and one starting
  // between a cell's paragraphs.
  const std::string grid = "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>";
  const std::string betweenRows = grid + "<w:tr>" + tc(p(start(1) + t("a"))) + "</w:tr>" + end(1) + "<w:tr>" +
                                  tc(p(t("b"))) + "</w:tr></w:tbl>" + p(t("y"));
  const std::string betweenParagraphs =
      grid + "<w:tr>" + tc(p(t("a")) + start(3) + p(t("c") + end(3))) + "</w:tr></w:tbl>" + p(t("y"));
  const std::string before = "P[before {1 {7 (9] ";
  const std::string after = " P[{4 after 4} 2} 6}]";
  const std::string lastRow = " R[C[P[x]] C[P[y]]]]";
  const operationstest::EditPicture cases[] = {
      {"nothing deleted", [](WordDocument&) {},
       before + "T[R[C[P[a 1} 9)]] C[P[{2 {5 b]]] R[C[P[{3 c 3}]] C[P[d 5}] P[7} {6 e]]]" + lastRow + after, body},
      {"the first row: ends and starts inside, nothing before it",
       [](WordDocument& d) { deleteTableRow(d, 0, 0); },
       before + "T[R[C[P[1} 9) {2 {5 {3 c 3}]] C[P[d 5}] P[7} {6 e]]]" + lastRow + after, body},
      {"a middle row: a whole bookmark goes, ends go back, a start on",
       [](WordDocument& d) { deleteTableRow(d, 0, 1); },
       before + "T[R[C[P[a 1} 9)]] C[P[{2 {5 b 5} 7}]]] R[C[P[{6 x]] C[P[y]]]]" + after, body},
      {"a row holding no half", [](WordDocument& d) { deleteTableRow(d, 0, 2); },
       before + "T[R[C[P[a 1} 9)]] C[P[{2 {5 b]]] R[C[P[{3 c 3}]] C[P[d 5}] P[7} {6 e]]]]" + after, body},
      {"the first column: ends move into the next cell", [](WordDocument& d) { deleteTableColumn(d, 0, 0); },
       before + "T[R[C[P[1} 9) {2 {5 b]]] R[C[P[d 5}] P[7} {6 e]]] R[C[P[y]]]]" + after, body},
      {"the last column: a range down it goes whole, starts move back",
       [](WordDocument& d) { deleteTableColumn(d, 0, 1); },
       before + "T[R[C[P[a 1} 9) {2]]] R[C[P[{3 c 3} 7} {6]]] R[C[P[x]]]]" + after, body},
      {"the table: ends to the paragraph before, starts to the one after",
       [](WordDocument& d) { deleteTable(d, 0); }, "P[before {1 {7 (9 1} 9) 7}] P[{2 {6 {4 after 4} 2} 6}]", body},
      {"a cell's content: halves of its second paragraph follow the new text",
       [](WordDocument& d) { updateCell(d, 0, 1, 1, "new"); },
       before + "T[R[C[P[a 1} 9)]] C[P[{2 {5 b]]] R[C[P[{3 c 3}]] C[P[new 5} 7} {6]]]" + lastRow + after, body},
      {"a cell's content whose markers stand in its first paragraph",
       [](WordDocument& d) { updateCell(d, 0, 0, 0, "new"); },
       before + "T[R[C[P[new 1} 9)]] C[P[{2 {5 b]]] R[C[P[{3 c 3}]] C[P[d 5}] P[7} {6 e]]]" + lastRow + after, body},
      {"a row whose start ends between the rows: it stays there",
       [](WordDocument& d) { deleteTableRow(d, 0, 0); }, "T[{1 1} R[C[P[b]]]] P[y]", betweenRows},
      {"a cell's content with a start between its paragraphs",
       [](WordDocument& d) { updateCell(d, 0, 0, 0, "new"); }, "T[R[C[P[new] {3 3}]]] P[y]", betweenParagraphs},
  };
  operationstest::expectEditPictures(cases);
}

}  // namespace table_operations_test
}  // namespace tessaro
