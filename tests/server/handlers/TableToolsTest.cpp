/*
 * Runs the server's table tools by name with JSON arguments and checks the reply text together
 * with the document left in the session. The fixture starts with an empty document in session "d";
 * a test swaps in its own blocks with open or openTable, runs a tool through h.ok or h.error, then
 * reads the outcome through small accessors that look the session up afresh. Many tests also
 * follow the dirty flag, to tell a stored change from a refused one. The last two tests work on a
 * package on disk instead, so that the edited session can be compared with the saved and reopened
 * file.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/PackageFixture.h"

namespace velnor::server {
namespace table_tools_test {

using testing::Harness;
using namespace tessaro;

// A table whose rows hold cells of these texts.
Table tableOf(const std::vector<std::vector<std::string>>& texts) {
  std::vector<Shared<TableRow>> rows;
  // Rows are built exactly as long as given and nothing pads them, so {{"a","b"},{"c"}} yields a
  // ragged table and an inner {} a row without cells. The tests for short rows rely on this.
  for (const auto& row : texts) {
    std::vector<Shared<TableCell>> cells;
    for (const auto& text : row) cells.emplace_back(TableCell(text));
    rows.emplace_back(TableRow(std::move(cells), {}));
  }
  return Table(std::move(rows), {});
}

struct TableToolsTest : ::testing::Test {
  Harness h;
  // Gives each test an empty body under "d", so a test may call a tool at once without opening
  // anything.
  void SetUp() override { open({}); }
  // Session "d" holding these blocks, nothing dirty.
  void open(std::vector<BodyChild> blocks) {
    // SetUp has already stored a session under this id, so a test's own call has to drop it first.
    // References obtained earlier from doc(), table() or cell() belong to the dropped session and
    // must not be used after this.
    h.server.sessions().removeSession("d");
    Session s;
    for (auto& block : blocks) s.document.body.children.push_back(std::move(block));
    // Set outright, so that the tests do not depend on what a new Session starts with.
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  void openTable(const std::vector<std::vector<std::string>>& texts) {
    // The paragraph in front puts the table at body child 1 while its table index is 0, so a tool
    // that mixed up the two ways of counting would miss it.
    open({BodyChild::paragraph(Paragraph("intro")), BodyChild::table(tableOf(texts))});
  }
  // The lookup result is dereferenced unchecked: session "d" has to exist.
  const WordDocument& doc() { return h.server.sessions().find("d")->document; }
  bool dirty() { return h.server.sessions().find("d")->dirty; }
  // Finds the nth table among the direct children of the body, the same count the tools use for
  // table_index. Tables inside cells or content controls are not reached.
  const Table& table(std::size_t n = 0) {
    std::size_t seen = 0;
    for (const auto& child : doc().body.children) {
      // The && stops before seen++ when the child is not a table, so other blocks do not advance
      // the count. With paragraph, table, paragraph, table, n = 1 returns child 3.
      if (const Table* t = child.asTable(); t && seen++ == n) return *t;
    }
    throw std::out_of_range("no such table");
  }
  // Here c is a position in the row's list of cells, not a grid column: once columns 1 to 3 of
  // five are merged, the old fifth cell is c = 2. Only the first table is read, and neither index
  // is checked.
  const TableCell& cell(std::size_t r, std::size_t c) { return *table().rows[r]->cells[c]; }
  // Writes the spans of a row with a space after each one, the last included, so expected strings
  // end in a space ("1 3 1 "). A cell without a gridSpan reads as 1, the same as an explicit 1.
  std::string spans(std::size_t r) {
    std::string out;
    for (const auto& c : table().rows[r]->cells) out += std::to_string(c->properties.gridSpan.value_or(1)) + " ";
    return out;
  }
};

TEST_F(TableToolsTest, InsertTableFillsDataAndListsIt) {
  // The data covers three of five rows and three of four columns. The empty list leaves row 1
  // blank, and the number 7 is not turned into text, so its cell stays empty too.
  EXPECT_EQ(h.ok("insert_table",
                 R"({"doc_id":"d","rows":5,"cols":4,"data":[["Header one is long text","b"],[],["x",7,"y"]]})"),
            "Inserted 5x4 table");
  EXPECT_TRUE(dirty());
  EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
  // The listing is a preview of at most three rows and three columns, each text cut to 15
  // characters: "Header one is long text" becomes "Header one is l". The fourth column is left out
  // without a mark, while rows 3 and 4 are summed up as "2 more rows".
  EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"d"})"),
            "Tables in document:\n[0] 5x4 table\n"
            "  Row 0: Header one is l | b | (empty)\n"
            "  Row 1: (empty) | (empty) | (empty)\n"
            "  Row 2: x | (empty) | y\n"
            "  ... (2 more rows)\n");
  // Four cells make 3 the last valid column, so 4 is the first one refused. The reply spells out
  // the row's cells and spans so that the caller can pick a valid index.
  EXPECT_EQ(h.error("update_cell", R"({"doc_id":"d","table_index":0,"row":0,"col":4,"text":"z"})"),
            "Error: Invalid format: Invalid col index 4 for row 0: row has 4 cell(s) (grid columns: 4, spans: [1, 1, 1, "
            "1])");
  // A row that is not a list stays empty; items beyond the table are dropped.
  h.ok("insert_table", R"({"doc_id":"d","rows":1,"cols":2,"data":["row is a text",["p","q","r"]]})");
  // getText joins cells with a tab, so a lone tab means two empty cells. The tables add up within
  // this test, each new one going to the end, which is why the index rises from 1 to 3.
  EXPECT_EQ(table(1).getText(), "\t");
  h.ok("insert_table", R"({"doc_id":"d","rows":1,"cols":2,"data":[{"a":1},["p","q","r"]]})");
  EXPECT_EQ(table(2).getText(), "\t");
  // The null leaves its own cell empty without shifting what follows, so "r" still lands in the
  // third column; "s" has no column and is dropped.
  h.ok("insert_table", R"({"doc_id":"d","rows":1,"cols":3,"data":[["p",null,"r","s"]]})");
  EXPECT_EQ(table(3).getText(), "p\t\tr");
}

TEST_F(TableToolsTest, InsertTablePlacesByBodyChildIndex) {
  // The index counts body children, not tables. Out-of-range numbers are clamped, -5 to the front
  // and 99 to the end, while a string or null counts as no index at all and the table is appended.
  // The field at is the place expected among the four children afterwards.
  const struct {
    std::string index;
    std::size_t at;
  } cases[] = {{"1", 1}, {"-5", 0}, {"99", 3}, {"\"1\"", 3}, {"null", 3}};
  for (const auto& c : cases) {
    // Opened anew for each case, because the previous insertion would shift the positions.
    open({BodyChild::paragraph(Paragraph("a")), BodyChild::paragraph(Paragraph("b")),
          BodyChild::paragraph(Paragraph("c"))});
    EXPECT_EQ(h.ok("insert_table", R"({"doc_id":"d","rows":2,"cols":3,"index":)" + c.index + "}"),
              "Inserted 2x3 table");
    // An assertion rather than an expectation, since the next line indexes the children without a
    // check.
    ASSERT_EQ(doc().body.children.size(), 4u);
    EXPECT_TRUE(doc().body.children[c.at].asTable()) << c.index;
  }
}

TEST_F(TableToolsTest, InsertTableRefusesTablesThatCannotBeBuilt) {
  // Covers both ends of each range: 0 and 32768 rows, 0 and 64 columns. The huge pair would
  // overflow 64 bits if multiplied (10 to the 24th), and its reply shows that rows are judged
  // before cols. A value of another JSON type, "2" or 2.0, is not converted but reported as
  // missing.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("rows":0,"cols":3)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      {R"("rows":-1,"cols":3)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      {R"("rows":2,"cols":0)", "Error: Invalid parameter 'cols': Must be between 1 and 63"},
      {R"("rows":2,"cols":-4)", "Error: Invalid parameter 'cols': Must be between 1 and 63"},
      {R"("rows":32768,"cols":2)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      {R"("rows":1000000000000,"cols":1000000000000)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      {R"("rows":2,"cols":64)", "Error: Invalid parameter 'cols': Must be between 1 and 63"},
      {R"("rows":"2","cols":2)", "Error: Missing required parameter: rows"},
      {R"("rows":2,"cols":2.0)", "Error: Missing required parameter: cols"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("insert_table", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
  }
  // The body started empty, so even a partly built table would show up here.
  EXPECT_TRUE(doc().body.children.empty());
  EXPECT_FALSE(dirty());
  // The document is looked up before the size is judged.
  EXPECT_EQ(h.error("insert_table", R"({"doc_id":"x","rows":0,"cols":3})"), "Error: Document not found: x");
}

TEST_F(TableToolsTest, GetTablesCountsOnlyTopLevelTables) {
  EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"d"})"), "No tables in document");
  // A table inside a content control, and one nested in a cell, have no index.
  open({BodyChild::contentControl(ContentControl{}, {BodyChild::table(tableOf({{"hidden"}}))})});
  EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"d"})"), "No tables in document");
  // The rows hold 4, 0 and 1 cells, and the width in "3x4" comes from the longest. The first text
  // is split into several literals because a hex escape takes in all hex digits after it: "\x81"
  // followed directly by "0123" would be read as one escape. Its visible part is 15 characters but
  // 16 code points and 19 bytes, as the second accented e is a letter plus a combining mark, so a
  // cut by either of those counts would end too early.
  Table outer = tableOf({{"\xC3\xA9t\xC3\xA9 " "e\xCC\x81" "0123456789abc", "", "3", "4th"}, {}, {"r2"}});
  // The cell's own text is empty, and it still lists as "(empty)": the text of the nested table is
  // not taken for the cell's. Rows and cells are held in Shared, and edit() gives the writable
  // access.
  outer.rows[0].edit().cells[1].edit().children.push_back(BodyChild::table(tableOf({{"nested"}})));
  open({BodyChild::table(outer)});
  // 15 characters, not bytes: the accented letters count once each.
  EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"d"})"),
            "Tables in document:\n[0] 3x4 table\n"
            "  Row 0: \xC3\xA9t\xC3\xA9 " "e\xCC\x81" "0123456789 | (empty) | 3\n"
            "  Row 1: \n"
            "  Row 2: r2\n");
  // Either of the two parameters can name the document, so the reply mentions both.
  EXPECT_EQ(h.error("get_tables", R"({})"), "Error: Missing required parameter: source_path or doc_id");
  EXPECT_FALSE(dirty());
}

TEST_F(TableToolsTest, UpdateCellKeepsTheFirstRunsFormatting) {
  Table t = tableOf({{"x", "y"}, {"z"}});
  // This refers into t, so all changes through it have to be made before t is handed to open
  // below.
  TableCell& c = t.rows[0].edit().cells[0].edit();
  tessaro::Run bold("one", RunProperties{});
  bold.properties.bold = true;
  // Two runs and a second paragraph give the update something to collapse. Only the first run is
  // bold, so the result tells which run's formatting was kept.
  c.children = {BodyChild::paragraph(Paragraph({bold, tessaro::Run("two", {})}, {})), BodyChild::paragraph(Paragraph("p2"))};
  // Shading belongs to the cell and not to its content, so it has to survive the replacement of
  // the paragraphs.
  c.properties.shading = CellShading::solid("FF0000");
  open({BodyChild::table(t)});
  // The line break and the outer spaces are part of the text: it stays one run in one paragraph
  // and is neither split nor trimmed.
  EXPECT_EQ(h.ok("update_cell", R"({"doc_id":"d","table_index":0,"row":0,"col":0,"text":" new\ntext "})"),
            "Updated cell at table[0][0][0]");
  ASSERT_EQ(cell(0, 0).paragraphs().size(), 1u);
  const auto runs = cell(0, 0).paragraphs()[0]->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->text, " new\ntext ");
  EXPECT_TRUE(runs[0]->properties.bold);
  EXPECT_TRUE(cell(0, 0).properties.shading);

  // A bad table or row index is answered with the number alone, a bad column with the layout of
  // that row. Row 1 has a single cell, so its reply speaks of one grid column although row 0 has
  // two.
  const struct {
    std::string args, reply;
  } refusals[] = {
      {R"("table_index":1,"row":0,"col":0)", "Error: Invalid index: 1"},
      {R"("table_index":0,"row":2,"col":0)", "Error: Invalid index: 2"},
      {R"("table_index":0,"row":-1,"col":0)", "Error: Invalid index: -1"},
      {R"("table_index":0,"row":1,"col":-1)",
       "Error: Invalid format: Invalid col index -1 for row 1: row has 1 cell(s) (grid columns: 1, spans: [1])"},
      {R"("table_index":0,"row":1,"col":"0")", "Error: Missing required parameter: col"},
  };
  // The successful update above has set the flag. It is cleared by hand so that the check after
  // the loop speaks for the refusals alone.
  h.server.sessions().find("d")->dirty = false;
  for (const auto& r : refusals) {
    EXPECT_EQ(h.error("update_cell", R"({"doc_id":"d","text":"t",)" + r.args + "}"), r.reply) << r.args;
  }
  EXPECT_FALSE(dirty());
  EXPECT_EQ(table().getText(), " new\ntext \ty\nz");
}

TEST_F(TableToolsTest, DeleteTableRemovesTheNthTable) {
  open({BodyChild::paragraph(Paragraph("p")), BodyChild::table(tableOf({{"first"}})),
        BodyChild::paragraph(Paragraph("q")), BodyChild::table(tableOf({{"second"}}))});
  // Body child 2 exists, but there are only two tables, so table index 2 is refused.
  EXPECT_EQ(h.error("delete_table", R"({"doc_id":"d","table_index":2})"), "Error: Invalid index: 2");
  EXPECT_FALSE(dirty());
  EXPECT_EQ(h.ok("delete_table", R"({"doc_id":"d","table_index":0})"), "Deleted table at index 0");
  ASSERT_EQ(doc().body.children.size(), 3u);
  // The indexes close up after a deletion: the former table 1 is now table 0. A caller deleting
  // several tables has to go from the last to the first or list them again.
  EXPECT_EQ(table(0).getText(), "second");
  EXPECT_TRUE(doc().body.children[1].asParagraph());
}

TEST_F(TableToolsTest, HorizontalMergeSumsSpansAndKeepsTheMergedText) {
  openTable({{"a", "b", "c", "d", "e"}});
  // The direction is accepted in capitals. Columns 1 to 3 include both ends, so three cells become
  // one whose span is 1 + 1 + 1 = 3 and whose text has one paragraph for each of them.
  EXPECT_EQ(h.ok("merge_cells", R"({"doc_id":"d","table_index":0,"direction":"HORIZONTAL","row":0,"col":1,"end_col":3})"),
            "Merged cells horizontally: row 0, columns 1 to 3");
  EXPECT_EQ(spans(0), "1 3 1 ");
  EXPECT_EQ(cell(0, 1).getText(), "b\nc\nd");
  // Columns are cell positions, so index 3, valid before the merge, no longer is: three cells
  // remain over five grid columns.
  EXPECT_EQ(h.error("update_cell", R"({"doc_id":"d","table_index":0,"row":0,"col":3,"text":"z"})"),
            "Error: Invalid format: Invalid col index 3 for row 0: row has 3 cell(s) (grid columns: 5, spans: [1, 3, 1])");
  const std::string xml = table().toXML();
  EXPECT_NE(xml.find(R"(<w:gridSpan w:val="3"/>)"), std::string::npos) << xml;
  // The row still covers five grid columns.
  h.ok("merge_cells", R"({"doc_id":"d","table_index":0,"direction":"horizontal","row":0,"col":0,"end_col":1})");
  EXPECT_EQ(spans(0), "4 1 ");
  EXPECT_EQ(cell(0, 0).getText(), "a\nb\nc\nd");
  // Merging a cell with itself keeps its span.
  h.ok("merge_cells", R"({"doc_id":"d","table_index":0,"direction":"horizontal","row":0,"col":0,"end_col":0})");
  EXPECT_EQ(spans(0), "4 1 ");

  // Empty cells add no blank lines to the merged one.
  openTable({{"", "x", ""}});
  h.ok("merge_cells", R"({"doc_id":"d","table_index":0,"direction":"horizontal","row":0,"col":0,"end_col":2})");
  // The two empty neighbours bring an empty paragraph each; these are dropped, or the text would
  // read "\nx\n".
  EXPECT_EQ(cell(0, 0).getText(), "x");
  EXPECT_EQ(cell(0, 0).paragraphs().size(), 1u);
}

TEST_F(TableToolsTest, MergeRefusalsChangeNothing) {
  openTable({{"a", "b", "c"}, {"d"}});
  // A range that runs backwards or past the row is answered with its end index (1 and 3), a bad
  // start with the start itself. Each direction asks for its own end parameter: a vertical merge
  // given only end_col is still missing end_row.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("direction":"diagonal","row":0,"col":0,"end_col":1)",
       "Error: Invalid parameter 'direction': Must be 'horizontal' or 'vertical'"},
      {R"("direction":"horizontal","row":0,"col":1)", "Error: Missing required parameter: end_col"},
      {R"("direction":"horizontal","row":0,"col":2,"end_col":1)", "Error: Invalid index: 1"},
      {R"("direction":"horizontal","row":0,"col":1,"end_col":3)", "Error: Invalid index: 3"},
      {R"("direction":"horizontal","row":2,"col":0,"end_col":0)", "Error: Invalid index: 2"},
      {R"("direction":"vertical","row":0,"col":-1,"end_row":1)", "Error: Invalid index: -1"},
      {R"("direction":"vertical","row":1,"col":0,"end_row":0)", "Error: Invalid index: 0"},
      {R"("direction":"vertical","row":0,"col":0,"end_col":1)", "Error: Missing required parameter: end_row"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("merge_cells", R"({"doc_id":"d","table_index":0,)" + c.args + "}"), c.reply) << c.args;
  }
  // With both an unknown document and a bad direction, the document is reported, so it is looked
  // up first.
  EXPECT_EQ(h.error("merge_cells", R"({"doc_id":"x","table_index":0,"direction":"diagonal"})"),
            "Error: Document not found: x");
  EXPECT_EQ(h.error("merge_cells", R"({"doc_id":"d","table_index":0})"), "Error: Missing required parameter: direction");
  EXPECT_EQ(table().getText(), "a\tb\tc\nd");
  EXPECT_EQ(spans(0), "1 1 1 ");
  EXPECT_FALSE(dirty());
}

TEST_F(TableToolsTest, VerticalMergePassesOverShortRows) {
  // Row 1 has only two cells and therefore no column 3. It is skipped, and the merge goes on to
  // row 2 instead of failing.
  openTable({{"a", "b", "c", "d"}, {"e", "f"}, {"g", "h", "i", "j"}});
  EXPECT_EQ(h.ok("merge_cells", R"({"doc_id":"d","table_index":0,"direction":"Vertical","row":0,"col":3,"end_row":2})"),
            "Merged cells vertically: column 3, rows 0 to 2");
  EXPECT_EQ(cell(0, 3).properties.verticalMerge, VerticalMerge::restart);
  // The last cell of the short row must not be marked in place of the column it lacks.
  EXPECT_FALSE(cell(1, 1).properties.verticalMerge);
  EXPECT_EQ(cell(2, 3).properties.verticalMerge, VerticalMerge::continue_);
  // Unlike the horizontal merge, the vertical one moves no text: the continued cell keeps its own.
  EXPECT_EQ(cell(2, 3).getText(), "j");
}

TEST_F(TableToolsTest, TableStyleSetsBordersAndShading) {
  openTable({{"a", "b"}, {"c", "d"}});
  // Border and shading are independent parts of one call, and each part applied adds a line to the
  // reply.
  EXPECT_EQ(h.ok("set_table_style",
                 R"({"doc_id":"d","table_index":0,"border_style":"double","cell_row":0,"cell_col":0,"shading_color":"EEEEEE"})"),
            "Set border style: double\nSet cell shading at [0][0]: EEEEEE");
  ASSERT_TRUE(table().properties.borders);
  // Without border_size and border_color the borders get size 4 and colour 000000.
  EXPECT_EQ(*table().properties.borders, TableBorders::all(Border(BorderStyle::double_, 4, "000000")));
  EXPECT_EQ(cell(0, 0).properties.shading->fill, "EEEEEE");
  EXPECT_FALSE(cell(0, 0).properties.shading->pattern);

  // The table is not reopened between cases: each call replaces the borders whole, so size 12 and
  // FF0000 do not carry over to the next one. "none" and "nil" give the same border, and a size of
  // another type, "8", falls back to 4 without an error.
  const struct {
    std::string args, reply;
    Border border;
  } borders[] = {
      {R"("border_style":"none")", "Set border style: none", Border(BorderStyle::nil_, 4, "000000")},
      {R"("border_style":"single","border_size":12,"border_color":"FF0000")", "Set border style: single",
       Border(BorderStyle::single, 12, "FF0000")},
      {R"("border_style":"nil")", "Set border style: nil", Border(BorderStyle::nil_, 4, "000000")},
      {R"("border_style":"dotted","border_size":"8")", "Set border style: dotted",
       Border(BorderStyle::dotted, 4, "000000")},
  };
  for (const auto& b : borders) {
    EXPECT_EQ(h.ok("set_table_style", R"({"doc_id":"d","table_index":0,)" + b.args + "}"), b.reply);
    EXPECT_EQ(*table().properties.borders, TableBorders::all(b.border)) << b.args;
  }
  // A style the tool does not know is refused, not drawn as a single line.
  h.server.sessions().find("d")->dirty = false;
  // Style names are matched by case, unlike the merge directions, so "Single" is as unknown as
  // "wavy".
  for (const std::string style : {"Single", "wavy"}) {
    EXPECT_EQ(h.error("set_table_style", R"({"doc_id":"d","table_index":0,"border_style":")" + style + "\"}"),
              "Error: Invalid border style '" + style + "'. Valid options: single, double, dotted, dashed, thick, none");
  }
  // The last successful case, dotted, must still be in place; this index has to follow if cases
  // are added or reordered.
  EXPECT_EQ(*table().properties.borders, TableBorders::all(borders[3].border));
  EXPECT_FALSE(dirty());
}

TEST_F(TableToolsTest, TableStyleWithNothingToApplyStillStores) {
  openTable({{"a"}});
  // No part runs, so the table index is not looked at.
  for (const std::string args :
       {R"("table_index":0,"border_size":8)", R"("table_index":0,"cell_row":0,"cell_col":0)", R"("table_index":7)"}) {
    h.server.sessions().find("d")->dirty = false;
    EXPECT_EQ(h.ok("set_table_style", R"({"doc_id":"d",)" + args + "}"), "No style changes applied");
    // The call marks the session dirty although the document is unchanged.
    EXPECT_TRUE(dirty()) << args;
  }
  EXPECT_FALSE(table().properties.borders);
  // A failing shading part takes the border part with it.
  h.server.sessions().find("d")->dirty = false;
  // The border part is valid by itself, but row 3 does not exist. Both parts stand or fall
  // together, so the borders checked below are still unset.
  EXPECT_EQ(h.error("set_table_style",
                    R"({"doc_id":"d","table_index":0,"border_style":"double","cell_row":3,"cell_col":0,"shading_color":"EEEEEE"})"),
            "Error: Invalid index: 3");
  EXPECT_EQ(h.error("set_table_style", R"({"doc_id":"d","table_index":1,"border_style":"double"})"),
            "Error: Invalid index: 1");
  // A border width is unsigned in the part.
  EXPECT_EQ(h.error("set_table_style", R"({"doc_id":"d","table_index":0,"border_style":"double","border_size":-1})"),
            "Error: Invalid parameter 'border_size': must not be negative, got -1");
  EXPECT_FALSE(table().properties.borders);
  EXPECT_FALSE(dirty());
}

// Opens as "a" a document of one table of one cell holding `cell` and sets
// that cell's text to "Cell!".
void updatedOneCell(testing::LibraryHarness& h, tessaro::packagetest::TemporaryRoot& root, const std::string& cell) {
  // The given XML goes into the cell as it is, so callers pass whole blocks, paragraphs included.
  // The root and the harness belong to the caller because the file and session "a" are needed
  // after this returns.
  const std::string path = tessaro::packagetest::Package::minimal(
                               "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + cell +
                               "</w:tc></w:tr></w:tbl><w:p/>")
                               .writeTo(root.input("cell.docx"));
  h.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");
  h.ok("update_cell", R"({"doc_id":"a","table_index":0,"row":0,"col":0,"text":"Cell!"})");
}

// A cell's new text shows, as plain text, whatever tracked changes the cell
// held: not written into a deleted run (out of sight) nor into an inserted
// one; the changes whose runs it replaced go, in the session as in the saved
// file.
TEST(TableToolsTrackedCellTest, UpdatedTextShowsWhateverChangesTheCellHeld) {
  const std::string change = R"(w:author="A" w:date="2026-01-01T00:00:00Z")";
  // Deleted text sits in w:delText, as WordprocessingML requires inside w:del, where inserted and
  // plain runs use w:t.
  const auto deletion = [&](const char* text) {
    return "<w:del w:id=\"2\" " + change + "><w:r><w:delText>" + text + "</w:delText></w:r></w:del>";
  };
  const auto insertion = [&](const char* text) {
    return "<w:ins w:id=\"3\" " + change + "><w:r><w:t>" + text + "</w:t></w:r></w:ins>";
  };
  // The cases vary what comes first in the paragraph, as that is where the new text could end up
  // inside a tracked change.
  const struct {
    const char* name;
    std::string cell;  // the first paragraph's content
  } cases[] = {
      {"a deletion first", deletion("100") + insertion("200")},
      {"only a deletion", deletion("100")},
      {"an insertion first", insertion("200") + "<w:r><w:t>plain</w:t></w:r>"},
      {"plain text after a deletion", deletion("100") + "<w:r><w:t>plain</w:t></w:r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case so that the ids "a" and "b" are free again. The root is declared
    // first and so outlives the harness that works on its files.
    tessaro::packagetest::TemporaryRoot root;
    testing::LibraryHarness h;
    updatedOneCell(h, root, "<w:p>" + c.cell + "</w:p>");
    const std::string tables = h.ok("get_tables", R"({"doc_id":"a"})");
    // The line break right after "Cell!" matters: leftover text such as "plain" or "200" in the
    // cell would come before it.
    EXPECT_NE(tables.find("Row 0: Cell!\n"), std::string::npos) << tables;
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"a"})"), "No revisions in document");
    const std::string saved = root.input("saved.docx").string();
    h.ok("save_document", R"({"doc_id":"a","path":)" + testing::quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(saved) + "}");
    // The reopened file is held to the session's own listing, so what was shown before saving is
    // what was written.
    EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"b"})"), tables);
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"b"})"), "No revisions in document");
  }
}

// A cell holding a nested table keeps the paragraph that closes it after
// update_cell, as the saved cell holds it: the session lists the cell as a
// reopening does.
TEST(TableToolsNestedCellTest, UpdatedCellEndsAsTheSavedCellDoes) {
  // A cell in WordprocessingML has to end with a paragraph, so one is needed after a table nested
  // at its end.
  const char* nested = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"900\"/></w:tblGrid><w:tr><w:tc><w:p><w:r>"
                       "<w:t>in</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  // The cases differ in whether a paragraph stands before the nested table, that is, whether the
  // text to replace lies before or after it.
  const struct {
    const char* name;
    std::string cell;
  } cases[] = {
      {"a paragraph, the table, a paragraph", std::string("<w:p><w:r><w:t>a</w:t></w:r></w:p>") + nested +
                                                   "<w:p><w:r><w:t>b</w:t></w:r></w:p>"},
      {"the table first", std::string(nested) + "<w:p><w:r><w:t>b</w:t></w:r></w:p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tessaro::packagetest::TemporaryRoot root;
    testing::LibraryHarness h;
    updatedOneCell(h, root, c.cell);
    const std::string saved = root.input("saved.docx").string();
    h.ok("save_document", R"({"doc_id":"a","path":)" + testing::quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(saved) + "}");
    // No fixed text is expected here: the two listings only have to agree, whatever the update
    // made of the cell.
    EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"a"})"), h.ok("get_tables", R"({"doc_id":"b"})"));
  }
}

}  // namespace table_tools_test
}  // namespace velnor::server
