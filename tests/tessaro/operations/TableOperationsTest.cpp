#include "tessaro/operations/TableOperations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Refusal.h"
#include "SampleDocuments.h"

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
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, -1, 1); }, "Invalid parameter 'rows': Must be between 0 and 32767"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, 1, kMax); }, "Invalid parameter 'cols': Must be between 0 and 63"},
      {[](WordDocument& d) { insertNestedTable(d, 0, 0, 0, kMax, 1); }, "Invalid parameter 'rows': Must be between 0 and 32767"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    expectRefused(document, cases[i].operation, cases[i].message);
  }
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
  ASSERT_EQ(table.conditionalStyles.size(), 2u);
  EXPECT_EQ(table.conditionalStyles[0].type, TableConditionalStyleType::firstRow);
  EXPECT_EQ(table.conditionalStyles[0].properties, second);
  EXPECT_EQ(table.explicitLayout, TableLayout::fixed);
  EXPECT_FALSE(table.properties.layout.has_value());
  EXPECT_TRUE(table.rows[1]->properties.isHeader.isOn());
  EXPECT_FALSE(table.rows[0]->properties.isHeader.isSet());
  EXPECT_EQ(table.tableIndent, 360);
  EXPECT_EQ(table.properties.borders->insideV, Border(BorderStyle::double_, 4, "000000"));
  EXPECT_EQ(table.rows[1]->cells[0]->properties.shading, CellShading::solid("00FF00"));
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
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
  const Table& nested = *cell.children.back().asTable();
  EXPECT_EQ(nested.rows.size(), 2u);
  EXPECT_EQ(nested.rows[0]->cells.size(), 3u);
  EXPECT_EQ(cell.getText(), "empty");
  EXPECT_EQ(document.modifiedParts, kBodyOnly);

  insertNestedTable(document, 0, 0, 1, 0, 0);
  EXPECT_EQ(computeMaxNestDepth(cellOf(document, 0, 1)), 1);
}

}  // namespace table_operations_test
}  // namespace tessaro
