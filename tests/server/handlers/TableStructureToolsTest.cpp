/*
 * Checks the server's table tools by calling them by name with JSON arguments and comparing the
 * exact reply, the resulting table and the session's dirty flag. The fixture tests work on an
 * in-memory session "d" whose body holds a small table between two paragraphs; open() replaces
 * that session, so a test can start over with other rows. Tables are written and read back as
 * compact strings such as "a|b/c|d", which keeps the cases in tables of plain text. Refusals are
 * checked along with the state they must leave untouched, so the dirty flag has to be false before
 * a group of refused calls. One corpus test opens, edits, saves and reopens real documents
 * instead.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/operations/TableOperations.h"

namespace velnor::server {
namespace table_structure_tools_test {

using testing::Harness;
using namespace tessaro;

// Rows of one-paragraph cells; "|" separates the cells of a row.
Table tableFromRows(const std::vector<std::string>& rows) {
  // Rows may differ in length, since each string is split on its own: {"a|b", "c"} gives a row of
  // two cells and a row of one. An empty list gives a table without rows, a state some tests need.
  Table table;
  for (const auto& row : rows) {
    TableRow tr;
    std::size_t from = 0;
    // The bound is "<=" so that an empty last cell is kept: for "a|" the first pass takes "a" and
    // sets from to 2, which equals the size, and the second pass adds an empty cell. An empty
    // string would by the same rule give one empty cell, so it is ruled out separately and gives a
    // row without cells.
    while (from <= row.size() && !row.empty()) {
      // After the last bar find returns npos; min turns that into the end of the string, so the
      // substring length is right and from then passes the size and ends the loop.
      const std::size_t bar = std::min(row.find('|', from), row.size());
      tr.cells.emplace_back(TableCell(row.substr(from, bar - from)));
      from = bar + 1;
    }
    table.rows.emplace_back(std::move(tr));
  }
  return table;
}

// Fixture shared by the tests on the in-memory document. The helpers look the session up again on
// each call, so they see the state after the latest tool call or open().
struct TableStructureToolsTest : ::testing::Test {
  Harness h;
  // Session "d": a paragraph, then the table, then a paragraph.
  void open(const std::vector<std::string>& rows) {
    // The old session goes first so that open() can be called repeatedly under the same id, within
    // a test as well as from SetUp.
    h.server.sessions().removeSession("d");
    Session s;
    s.document.appendParagraph(Paragraph("before"));
    s.document.body.children.push_back(BodyChild::table(tableFromRows(rows)));
    s.document.appendParagraph(Paragraph("after"));
    // Cleared after the document is built, so a part name found here later was recorded by the
    // tool call under test and not by this setup.
    s.document.modifiedParts.clear();
    // Set explicitly, so the tests do not depend on what a new session starts with.
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  // GoogleTest runs this before each test of the fixture; a loop over cases also calls it by hand
  // to get the two rows of three cells back.
  void SetUp() override { open({"a|b|c", "d|e|f"}); }
  // The lookup result is used unchecked, so session "d" must exist. Do not keep the returned
  // reference across open(), which replaces the session.
  const WordDocument& doc() { return h.server.sessions().find("d")->document; }
  bool dirty() { return h.server.sessions().find("d")->dirty; }
  // Index 1 is the table because open() puts one paragraph before it. A tool that inserted a block
  // ahead of the table would break this helper.
  const Table& table() { return *doc().body.children[1].asTable(); }
  struct Refusal {
    std::string tool, args, reply;
  };
  // Each call on "d" fails with its reply.
  void expectRefusals(const std::vector<Refusal>& refusals) {
    // The args are a bare list of JSON members without braces, spliced in after doc_id. They must
    // not be empty, or the comma before them would leave invalid JSON.
    for (const auto& r : refusals) {
      EXPECT_EQ(h.error(r.tool, R"({"doc_id":"d",)" + r.args + "}"), r.reply) << r.tool << r.args;
    }
  }
  // The table's texts, rows joined by "/", cells by "|".
  std::string texts() {
    std::string out;
    for (const auto& row : table().rows) {
      if (!out.empty()) out += "/";
      std::string cells;
      for (std::size_t c = 0; c < row->cells.size(); ++c) cells += (c == 0 ? "" : "|") + row->cells[c]->getText();
      // A row without cells is shown as "-", so it can be told from a row with one empty cell,
      // which gives an empty string.
      out += row->cells.empty() ? "-" : cells;
    }
    return out;
  }
};

// The new row gets as many cells as the first row. Strings from data fill it from the left,
// surplus ones are dropped and missing ones leave empty cells. A value that is not a string is
// skipped without taking a cell: ["x",5,"y"] gives "x|y|" and not "x||y". With after_row, an index
// past the end or no index at all means the end, and a position that is not a string counts as
// "end".
TEST_F(TableStructureToolsTest, AddRowPlacesAndFillsTheRow) {
  const struct {
    std::string args, reply, after;
  } cases[] = {
      {R"("data":["x",5,"y"])", "Row added to table 0 at position 'end'", "a|b|c/d|e|f/x|y|"},
      {R"("position":"start","data":["1","2","3","4","5"])", "Row added to table 0 at position 'start'",
       "1|2|3/a|b|c/d|e|f"},
      {R"("position":"after_row","row_index":0)", "Row added to table 0 at position 'after_row'", "a|b|c/||/d|e|f"},
      {R"("position":"after_row","row_index":1)", "Row added to table 0 at position 'after_row'", "a|b|c/d|e|f/||"},
      {R"("position":"after_row","row_index":99)", "Row added to table 0 at position 'after_row'", "a|b|c/d|e|f/||"},
      {R"("position":"after_row")", "Row added to table 0 at position 'after_row'", "a|b|c/d|e|f/||"},
      {R"("position":5)", "Row added to table 0 at position 'end'", "a|b|c/d|e|f/||"},
  };
  for (const auto& c : cases) {
    // Each case starts from the fresh table; otherwise rows added by earlier cases would pile up
    // in the expected texts.
    SetUp();
    EXPECT_EQ(h.ok("add_row_to_table", R"({"doc_id":"d","table_index":0,)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(texts(), c.after) << c.args;
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
  }
  // The new row follows the first row's cell count.
  open({"a", "b|c|d"});
  // The first row has one cell, so "y" is dropped although the second row has three.
  h.ok("add_row_to_table", R"({"doc_id":"d","table_index":0,"data":["x","y"]})");
  EXPECT_EQ(texts(), "a/b|c|d/x");
  // A row has a cell, also in a table read without rows.
  open({});
  h.ok("add_row_to_table", R"({"doc_id":"d","table_index":0})");
  // Asserted rather than expected, because the next line indexes the row.
  ASSERT_EQ(table().rows.size(), 1u);
  EXPECT_EQ(table().rows[0]->cells.size(), 1u);
}

// The column index is applied to each row by itself. With col_index 1 the rows of four cells get
// the new cell between the second and third, while the row "e" has no cell 1 and gets it at its
// end, giving "e|2". An index of -1 also leads to the end. The data strings are handed out one per
// row from the top, again skipping values that are not strings, so [1,"p","q","r"] puts "p" in row
// 0 and "q" in row 1 and leaves "r" unused.
TEST_F(TableStructureToolsTest, AddColumnDecidesThePlaceRowByRow) {
  const struct {
    std::vector<std::string> rows;
    std::string args, after;
  } cases[] = {
      {{"a|b|c|d", "e", "f|g|h|i"}, R"("position":"after_col","col_index":1,"data":["1","2","3"])",
       "a|b|1|c|d/e|2/f|g|3|h|i"},
      {{"a|b", "c|d", "e|f"}, R"("data":["x"])", "a|b|x/c|d|/e|f|"},
      {{"a|b", "c|d"}, R"("position":"start","data":[1,"p","q","r"])", "p|a|b/q|c|d"},
      {{"a|b", "c|d"}, R"("position":"after_col","col_index":-1)", "a|b|/c|d|"},
      {{}, R"("position":"start")", ""},
  };
  for (const auto& c : cases) {
    open(c.rows);
    // The expected reply takes the position from the case's own arguments, with "end" where none
    // is given, so the default is checked as well.
    EXPECT_EQ(h.ok("add_column_to_table", R"({"doc_id":"d","table_index":0,)" + c.args + "}"),
              "Column added to table 0 at position '" +
                  Json::parse("{" + c.args + "}").value("position", std::string("end")) + "'");
    EXPECT_EQ(texts(), c.after) << c.args;
    // This holds for the table without rows too: the call succeeds and marks the session dirty
    // although no cell was added.
    EXPECT_TRUE(dirty());
  }
  // A column added to the first row adds a grid column.
  open({"a|b"});
  // The grid is checked through the written XML: two cells before the call and one added make
  // three grid columns.
  h.ok("add_column_to_table", R"({"doc_id":"d","table_index":0})");
  const std::string xml = table().toXML();
  std::size_t gridColumns = 0;
  // The space in the search text limits the match to elements of exactly this name that carry an
  // attribute. Searching on from at + 1 keeps the same match from being counted twice.
  for (auto at = xml.find("<w:gridCol "); at != std::string::npos; at = xml.find("<w:gridCol ", at + 1)) ++gridColumns;
  EXPECT_EQ(gridColumns, 3u) << xml;
}

// The deletes build on one another, so an index refers to the table as the previous call left it:
// "d|e|f" without column 1 is "d|f", and column 0 of that is "d".
TEST_F(TableStructureToolsTest, DeleteRowsAndColumns) {
  EXPECT_EQ(h.ok("delete_row_from_table", R"({"doc_id":"d","table_index":0,"row_index":0})"),
            "Row 0 deleted from table 0");
  EXPECT_EQ(texts(), "d|e|f");
  EXPECT_EQ(h.ok("delete_column_from_table", R"({"doc_id":"d","table_index":0,"col_index":1})"),
            "Column 1 deleted from table 0");
  EXPECT_EQ(texts(), "d|f");
  EXPECT_EQ(h.ok("delete_column_from_table", R"({"doc_id":"d","table_index":0,"col_index":0})"),
            "Column 0 deleted from table 0");
  EXPECT_EQ(texts(), "f");
  // Without rows (as read) there is no column to miss.
  open({});
  EXPECT_EQ(h.ok("delete_column_from_table", R"({"doc_id":"d","table_index":0,"col_index":9})"),
            "Column 9 deleted from table 0");
}

// Word opens no table without a row and no row without a cell: the last row,
// the last column and the one cell of a row stay, with the tool that does
// what was meant named.
TEST_F(TableStructureToolsTest, TheLastRowColumnOrCellIsRefused) {
  const std::string lastRow = "Error: cannot delete the last row of a table; use delete_table to remove the table";
  const std::string lastColumn =
      "Error: cannot delete the last column of a table; use delete_table to remove the table";
  // The cases separate two reasons for refusing a column. In {"a", "b"} each row has a single
  // cell, so column 0 is the last column. In {"a|b", "c"} the first row could spare its cell but
  // row 1 could not, so the whole call is refused, naming that row, instead of deleting from some
  // rows only.
  const struct {
    std::vector<std::string> rows;
    std::string tool, args, reply;
  } cases[] = {
      {{"a|b"}, "delete_row_from_table", R"("row_index":0)", lastRow},
      {{"a", "b"}, "delete_column_from_table", R"("col_index":0)", lastColumn},
      {{"a|b", "c"}, "delete_column_from_table", R"("col_index":0)",
       "Error: cannot delete column 0: it is the only cell of row 1; use delete_row_from_table to remove that row, "
       "or delete_table to remove the table"},
      // An index out of range is judged first.
      {{"a|b"}, "delete_row_from_table", R"("row_index":1)", "Error: Invalid index: 1"},
  };
  for (const auto& c : cases) {
    open(c.rows);
    // A copy taken before the call lets the comparison cover the table as a whole and not just its
    // texts.
    const Table before = table();
    EXPECT_EQ(h.error(c.tool, R"({"doc_id":"d","table_index":0,)" + c.args + "}"), c.reply) << c.tool << c.args;
    EXPECT_EQ(table(), before);
    EXPECT_FALSE(dirty());
  }
}

TEST_F(TableStructureToolsTest, RowAndColumnRefusalsChangeNothing) {
  // The middle row is shorter on purpose. Column 2 exists in rows 0 and 2 but not in row 1, and
  // deleting it is refused, whereas adding a column accepts such rows and appends to the short
  // one.
  open({"a|b|c", "d|e", "f|g|h"});
  expectRefusals({
      {"delete_column_from_table", R"("table_index":0,"col_index":2)", "Error: Invalid index: 2"},
      {"delete_column_from_table", R"("table_index":0,"col_index":-1)", "Error: Invalid index: -1"},
      {"delete_row_from_table", R"("table_index":0,"row_index":3)", "Error: Invalid index: 3"},
      {"delete_row_from_table", R"("table_index":0,"row_index":-1)", "Error: Invalid index: -1"},
      {"delete_row_from_table", R"("table_index":0)", "Error: Missing required parameter: row_index"},
      {"add_row_to_table", R"("table_index":1)", "Error: Invalid index: 1"},
      {"add_column_to_table", R"("table_index":-1)", "Error: Invalid index: -1"},
      {"add_column_to_table", R"("table_index":"0")", "Error: Missing required parameter: table_index"},
      // A place the tools do not know is refused rather than taken for the end.
      {"add_row_to_table", R"("table_index":0,"position":"Start","data":"x")",
       "Error: Invalid position 'Start'. Valid options: start, end, after_row"},
      {"add_column_to_table", R"("table_index":0,"position":"after_row")",
       "Error: Invalid position 'after_row'. Valid options: start, end, after_col"},
  });
  // The delete tools read every key before the lookup, the add tools look up first.
  EXPECT_EQ(h.error("delete_row_from_table", R"({"doc_id":"x","table_index":0})"),
            "Error: Missing required parameter: row_index");
  // Both calls name an unknown document, so the reply shows which check comes first.
  EXPECT_EQ(h.error("add_row_to_table", R"({"doc_id":"x","table_index":0})"), "Error: Document not found: x");
  EXPECT_EQ(texts(), "a|b|c/d|e/f|g|h");
  EXPECT_FALSE(dirty());
}

// On tables of real files: the last row and the last column stay, and the
// refused call leaves the session's document and its dirty flag as they were.
TEST(TableStructureToolsCorpusTest, TheLastRowAndColumnOfARealTableStay) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::string lastRow = "Error: cannot delete the last row of a table; use delete_table to remove the table";
  const std::string lastColumn =
      "Error: cannot delete the last column of a table; use delete_table to remove the table";
  // Both tables must be down to one row and one cell when the refusals are tried. The first file
  // needs no preparation; in the second, deleting row 1 and column 1 leaves a single cell. The
  // calls listed in before run in order.
  const struct {
    const char* file;
    std::vector<std::pair<std::string, std::string>> before;  // calls that succeed first
  } cases[] = {
      {"openxmlsdk__table-One_table_cell.docx", {}},
      {"openxmlsdk__Table_with_style.docx",
       {{"delete_row_from_table", R"("row_index":1)"}, {"delete_column_from_table", R"("col_index":1)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path source = velnor::testing::corpusFolder("public") / c.file;
    // GTEST_SKIP returns from the test body, so one missing file also ends the loop for the files
    // after it.
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no " << source;
    testing::TempDir dir;
    const std::string copy = dir.file("in.docx");
    // The tools work on a copy in the temporary folder, which leaves the corpus file out of the
    // open and save calls.
    std::filesystem::copy_file(source, copy);
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(copy) + "}");
    for (const auto& [tool, args] : c.before) h.ok(tool, R"({"doc_id":"c","table_index":0,)" + args + "}");

    // Taken after the preparing deletes, since their changes are meant to stay; only the two
    // refused calls must leave no trace.
    const WordDocument before = h.doc("c");
    // The flag is compared with its earlier value and not with false, because the preparing
    // deletes are edits in their own right.
    const bool wasDirty = h.session("c").dirty;
    EXPECT_EQ(h.error("delete_row_from_table", R"({"doc_id":"c","table_index":0,"row_index":0})"), lastRow);
    EXPECT_EQ(h.error("delete_column_from_table", R"({"doc_id":"c","table_index":0,"col_index":0})"), lastColumn);
    EXPECT_TRUE(h.doc("c") == before);
    EXPECT_EQ(h.session("c").dirty, wasDirty);

    // What stays is saved and read again: one row of one cell with its paragraph.
    const std::string saved = dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(saved) + "}");
    // Opening the saved file under a second id makes the checks below read what was written, not
    // the model still held by session "c".
    h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(saved) + "}");
    const std::string listing = h.ok("get_tables", R"({"doc_id":"r"})");
    // rfind with position 0 can only match at the very start, so this is a prefix test; the rest
    // of the listing is left open.
    EXPECT_EQ(listing.rfind("Tables in document:\n[0] 1x1 table\n", 0), 0u) << listing;
    const auto tables = getTables(h.doc("r"));
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables[0].rows[0]->cells[0]->paragraphs().size(), 1u);
  }
}

// Text parameters and colour parameters fail differently. Texts are reported as invalid UTF-8,
// while a colour with the broken byte fails as not being six hexadecimal digits.
TEST_F(TableStructureToolsTest, TextsThatAreNotUtf8AreRefused) {
  // In UTF-8 the byte C3 starts a two-byte character, and here the string ends before the second
  // byte.
  const std::string bad = "ab\xC3";
  const struct {
    std::string tool;
    Json args;
    std::string reply;
  } cases[] = {
      {"update_cell", {{"doc_id", "d"}, {"table_index", 0}, {"row", 0}, {"col", 0}, {"text", bad}},
       "Error: Invalid parameter 'text': Must be valid UTF-8 text"},
      {"insert_table", {{"doc_id", "d"}, {"rows", 1}, {"cols", 1}, {"data", {{bad}}}},
       "Error: Invalid parameter 'data': Must be valid UTF-8 text"},
      {"set_table_style",
       {{"doc_id", "d"}, {"table_index", 0}, {"cell_row", 0}, {"cell_col", 0}, {"shading_color", bad}},
       "Error: Invalid parameter 'shading_color': expected six hexadecimal digits such as FF0000 (or auto)"},
      {"set_table_style", {{"doc_id", "d"}, {"table_index", 0}, {"border_style", "single"}, {"border_color", bad}},
       "Error: Invalid parameter 'border_color': expected six hexadecimal digits such as FF0000 (or auto)"},
      {"add_row_to_table", {{"doc_id", "d"}, {"table_index", 0}, {"data", {"ok", bad}}},
       "Error: Invalid parameter 'data': Must be valid UTF-8 text"},
      {"add_column_to_table", {{"doc_id", "d"}, {"table_index", 0}, {"data", {bad}}},
       "Error: Invalid parameter 'data': Must be valid UTF-8 text"},
      {"set_table_conditional_style",
       {{"doc_id", "d"}, {"table_index", 0}, {"type", "firstRow"}, {"properties", {{"background_color", bad}}}},
       "Error: Invalid parameter 'background_color': expected six hexadecimal digits such as FF0000 (or auto)"},
  };
  for (const auto& c : cases) {
    // The arguments go in as a Json value, so no JSON text containing the broken byte has to be
    // parsed on the way and the tool's own check is reached.
    const auto result = h.server.handleToolCall(c.tool, c.args);
    EXPECT_TRUE(result.isError) << c.tool;
    EXPECT_EQ(result.text, c.reply) << c.tool;
  }
  EXPECT_EQ(texts(), "a|b|c/d|e|f");
  // Still paragraph, table, paragraph: the refused insert_table has added no block to the body.
  EXPECT_EQ(doc().body.children.size(), 3u);
  EXPECT_FALSE(dirty());
}

// These tools answer a bad index with a JSON object instead of the "Error: Invalid index" line.
// The key differs by tool: the conditional style, layout and indent tools report "table_index",
// while set_header_row and insert_nested_table report "index" for whichever index failed, be it
// table, row or column.
TEST_F(TableStructureToolsTest, IndexRefusalsOfPropertyToolsAreJsonFailures) {
  expectRefusals({
      {"set_table_conditional_style", R"("table_index":9,"type":"firstRow","properties":{})",
       R"({ "error": "out_of_bounds", "table_index": 9 })"},
      {"set_table_conditional_style", R"("table_index":-1,"type":"firstRow","properties":{})",
       R"({ "error": "out_of_bounds", "table_index": -1 })"},
      {"set_table_layout", R"("table_index":1,"type":"fixed")", R"({ "error": "out_of_bounds", "table_index": 1 })"},
      {"set_table_indent", R"("table_index":1,"value":720)", R"({ "error": "out_of_bounds", "table_index": 1 })"},
      {"set_header_row", R"("table_index":0,"row_index":2)", R"({ "error": "out_of_bounds", "index": 2 })"},
      {"set_header_row", R"("table_index":3)", R"({ "error": "out_of_bounds", "index": 3 })"},
      {"insert_nested_table", R"("parent_table_index":0,"row_index":5,"col_index":0,"rows":1,"cols":1)",
       R"({ "error": "out_of_bounds", "index": 5 })"},
      {"insert_nested_table", R"("parent_table_index":0,"row_index":1,"col_index":3,"rows":1,"cols":1)",
       R"({ "error": "out_of_bounds", "index": 3 })"},
  });
  // The flag is checked both through the tool a client would call and directly in the session.
  EXPECT_NE(h.ok("get_document_session_state", R"({"doc_id":"d"})").find("- Dirty: false\n"), std::string::npos);
  EXPECT_FALSE(dirty());
  EXPECT_TRUE(table().conditionalStyles.empty());
  EXPECT_FALSE(table().tableIndent);
  open({});
  // Without a row_index the tool takes row 0, and a table without rows does not have one either,
  // so the reply names index 0.
  EXPECT_EQ(h.error("set_header_row", R"({"doc_id":"d","table_index":0})"),
            R"({ "error": "out_of_bounds", "index": 0 })");
}

// Setting a region again replaces its entry where it stands and does not merge the properties. The
// order of the regions is therefore the order in which their types were first set, which the index
// checks rely on.
TEST_F(TableStructureToolsTest, ConditionalStylesByTypeReplaceInPlace) {
  const struct {
    std::string type, reply;
  } accepted[] = {
      {"bandedRows", "Set conditional style band1Horz on table 0"},
      {"band1Horz", "Set conditional style band1Horz on table 0"},
      {"bandedCols", "Set conditional style band1Vert on table 0"},
      {"swCell", "Set conditional style swCell on table 0"},
  };
  for (const auto& a : accepted) {
    EXPECT_EQ(h.ok("set_table_conditional_style",
                   R"({"doc_id":"d","table_index":0,"type":")" + a.type + R"(","properties":{}})"),
              a.reply);
  }
  // The regions are set in the table's own table style, which the table uses.
  const auto regions = [&] {
    // The style is looked up anew on each call, so the result reflects the latest tool call.
    // ASSERT macros cannot be used in a function that returns a value; a missing style is
    // therefore reported by EXPECT and an empty list returned, which avoids using the null
    // pointer.
    const Style* own = nullptr;
    for (const auto& style : doc().styles) {
      if (style->id == "TableFormatting1") own = &*style;
    }
    EXPECT_TRUE(own);
    return own ? own->conditionalStyles : std::vector<TableConditionalStyle>{};
  };
  // Four accepted calls leave three regions, because bandedRows and band1Horz name the same one.
  ASSERT_EQ(regions().size(), 3u);
  EXPECT_EQ(regions()[0].type, TableConditionalStyleType::bandedRows);
  EXPECT_TRUE(table().conditionalStyles.empty());
  EXPECT_NE(table().toXML().find(R"(<w:tblPr><w:tblStyle w:val="TableFormatting1"/>)"), std::string::npos)
      << table().toXML();
  // In WordprocessingML a tblStylePr belongs to a table style, not to the table itself, so the
  // table's XML may only refer to the style.
  EXPECT_EQ(table().toXML().find("w:tblStylePr"), std::string::npos) << table().toXML();

  h.ok("set_table_conditional_style",
       R"({"doc_id":"d","table_index":0,"type":"firstRow","properties":{"bold":true,"font_size":24,"background_color":"EEEEEE"}})");
  // The second call for firstRow drops the bold, size and background of the first. Its own
  // font_size is a string and its italic a number, so both are ignored without an error and only
  // the colour remains.
  h.ok("set_table_conditional_style",
       R"({"doc_id":"d","table_index":0,"type":"firstRow","properties":{"color":"FF0000","font_size":"30","italic":1}})");
  ASSERT_EQ(regions().size(), 4u);
  const auto props = regions()[3].properties;
  EXPECT_FALSE(props.bold.isSet());
  EXPECT_FALSE(props.italic.isSet());
  EXPECT_EQ(props.color, "FF0000");
  EXPECT_FALSE(props.backgroundColor);
  EXPECT_FALSE(props.fontSize);
  // The region from the first call is found again at index 0 and the count stays at four, so the
  // entry was replaced and not moved to the end.
  h.ok("set_table_conditional_style", R"({"doc_id":"d","table_index":0,"type":"bandedRows","properties":{"font_size":24}})");
  ASSERT_EQ(regions().size(), 4u);
  EXPECT_EQ(regions()[0].properties.fontSize, 24);
  EXPECT_EQ(doc().styles.back()->id, "TableFormatting1") << "one style for the table";

  const std::string typeError =
      "Error: Invalid parameter 'type': Must be one of: firstRow / lastRow / firstCol / lastCol / bandedRows / "
      "bandedCols / neCell / nwCell / seCell / swCell";
  // The type is judged before properties: with both missing, the reply is about the type. Type
  // names are case-sensitive, so "FirstRow" is refused.
  const struct {
    std::string args, reply;
  } refused[] = {
      {R"("table_index":0,"type":"FirstRow","properties":{})", typeError},
      {R"("table_index":0,"properties":{})", typeError},
      {R"("table_index":0)", typeError},
      {R"("table_index":0,"type":"firstRow","properties":[])", "Error: Missing required parameter: properties"},
      {R"("type":"firstRow","properties":{})", "Error: Missing required parameter: table_index"},
      {R"("table_index":0,"type":"firstRow","properties":{"font_size":-1})",
       "Error: Invalid parameter 'font_size': must not be negative, got -1"},
  };
  // The accepted calls above were edits; the flag is cleared so the last check speaks only of the
  // refused ones.
  h.server.sessions().find("d")->dirty = false;
  for (const auto& r : refused) {
    EXPECT_EQ(h.error("set_table_conditional_style", R"({"doc_id":"d",)" + r.args + "}"), r.reply) << r.args;
  }
  EXPECT_FALSE(dirty());
}

TEST_F(TableStructureToolsTest, NestedTablesStopAtFiveLevels) {
  EXPECT_EQ(h.ok("insert_nested_table",
                 R"({"doc_id":"d","parent_table_index":0,"row_index":1,"col_index":2,"rows":2,"cols":3})"),
            "Inserted 2x3 nested table in cell (1, 2) of table 0");
  // Row and column indexes count from 0, so cell (1, 2) is the last cell of the last row, the one
  // holding "f".
  const TableCell& cell = *table().rows[1]->cells[2];
  // The paragraph the cell ends with after its table is the model's too (a
  // reopen reads it), written as the one paragraph the cell ends with.
  ASSERT_EQ(cell.children.size(), 3u);
  // Asserted because the following lines use the pointer that asTable() returns.
  ASSERT_TRUE(cell.children[1].asTable());
  EXPECT_EQ(cell.children[1].asTable()->rows.size(), 2u);
  EXPECT_EQ(cell.children[1].asTable()->rows[0]->cells.size(), 3u);
  ASSERT_TRUE(cell.children[2].asParagraph());
  // A cell in WordprocessingML has to end with a paragraph, so the nested table may not be its
  // last element.
  EXPECT_TRUE(cell.toXML().ends_with("</w:tbl><w:p/></w:tc>")) << cell.toXML();

  // Four more levels below cell (0, 1): the fifth goes in, a sixth does not.
  Table chain = tableFromRows({"x"});
  // The chain starts as one table and each of the four passes wraps it in another, so it ends as
  // five tables, one inside the other. Placed in the body's table, they make six levels.
  for (int level = 0; level < 4; ++level) {
    Table outer = tableFromRows({"x"});
    outer.rows[0].edit().cells[0].edit().children.push_back(BodyChild::table(chain));
    chain = outer;
  }
  // The chain is put into the model directly, as no single tool call would build it. This bypasses
  // the tool's own depth check.
  h.server.sessions().find("d")->document.body.children[1].editTable()->rows[0].edit().cells[1].edit().children.push_back(
      BodyChild::table(chain));
  h.server.sessions().find("d")->dirty = false;
  // A new table in cell (0, 1) would itself sit only on the second level. The depth of 6 in the
  // reply comes from the tables already there.
  EXPECT_EQ(h.error("insert_nested_table",
                    R"({"doc_id":"d","parent_table_index":0,"row_index":0,"col_index":1,"rows":1,"cols":1})"),
            R"({ "error": "nested_too_deep", "depth": 6, "max": 5 })");
  // Both ends of the ranges are tried from outside: -1 and 0 are below the minimum of 1, and
  // 100000 is above the 32767 rows allowed. The calls aim at cell (0, 0), which holds no nested
  // table.
  const struct {
    std::string args, reply;
  } refused[] = {
      {R"("rows":-1,"cols":1)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      {R"("rows":1,"cols":-1)", "Error: Invalid parameter 'cols': Must be between 1 and 63"},
      {R"("rows":100000,"cols":1)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      // Word opens no table without a row, nor a row without a cell.
      {R"("rows":0,"cols":1)", "Error: Invalid parameter 'rows': Must be between 1 and 32767"},
      {R"("rows":1,"cols":0)", "Error: Invalid parameter 'cols': Must be between 1 and 63"},
      {R"("rows":1)", "Error: Missing required parameter: cols"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(h.error("insert_nested_table", R"({"doc_id":"d","parent_table_index":0,"row_index":0,"col_index":0,)" +
                                                 r.args + "}"),
              r.reply);
  }
  EXPECT_FALSE(dirty());
}

TEST_F(TableStructureToolsTest, LayoutHeaderRowAndIndent) {
  // The calls run on one table and later ones overwrite earlier ones: fixed replaces autofit and
  // 720 replaces -15, so the checks after the loop look for the last values. A negative indent is
  // accepted. With row_count 2 the reply still names only the starting row.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_table_layout", R"("table_index":0,"type":"autofit")", "Set table_layout=autofit on table 0"},
      {"set_table_layout", R"("table_index":0,"type":"fixed")", "Set table_layout=fixed on table 0"},
      {"set_header_row", R"("table_index":0,"row_count":2)", "Marked row 0 as header on table 0"},
      {"set_header_row", R"("table_index":0,"row_index":1)", "Marked row 1 as header on table 0"},
      {"set_table_indent", R"("table_index":0,"value":-15)", "Set table_indent=-15 twips on table 0"},
      {"set_table_indent", R"("table_index":0,"value":720)", "Set table_indent=720 twips on table 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.tool;
  }
  EXPECT_EQ(table().explicitLayout, TableLayout::fixed);
  EXPECT_TRUE(table().rows[0]->properties.isHeader);
  EXPECT_TRUE(table().rows[1]->properties.isHeader);
  const std::string xml = table().toXML();
  // An indent is written in twips, twentieths of a point, so 720 is 36 points or half an inch.
  EXPECT_NE(xml.find(R"(<w:tblInd w:w="720" w:type="dxa"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:tblLayout w:type="fixed"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:tblHeader/>"), std::string::npos) << xml;

  h.server.sessions().find("d")->dirty = false;
  EXPECT_EQ(h.error("set_table_layout", R"({"doc_id":"d","table_index":0,"type":"Fixed"})"),
            "Error: Invalid parameter 'type': Must be one of: fixed / autofit");
  EXPECT_EQ(h.error("set_table_indent", R"({"doc_id":"d","table_index":0})"), "Error: Missing required parameter: value");
  // The call lacks value as well, yet the unknown document is reported, so this tool looks up the
  // session before it asks for value.
  EXPECT_EQ(h.error("set_table_indent", R"({"doc_id":"x","table_index":0})"), "Error: Document not found: x");
  EXPECT_FALSE(dirty());
}

TEST_F(TableStructureToolsTest, CellSizeAndAlignment) {
  // The width and height calls without a unit or rule show the defaults: dxa for a width and
  // atLeast for a height. The two widths, and likewise the two heights, go to different places, so
  // the checks below can read each one.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_cell_width", R"("table_index":0,"row":0,"col":0,"width":2400)",
       "Cell width set to 2400 dxa for table 0, row 0, col 0"},
      {"set_cell_width", R"("table_index":0,"row":1,"col":2,"width":50,"width_type":"pct")",
       "Cell width set to 50 pct for table 0, row 1, col 2"},
      {"set_row_height", R"("table_index":0,"row_index":1,"height":400)",
       "Row height set to 400 twips (atLeast) for table 0, row 1"},
      {"set_row_height", R"("table_index":0,"row_index":0,"height":300,"height_rule":"exact")",
       "Row height set to 300 twips (exact) for table 0, row 0"},
      {"set_table_alignment", R"("table_index":0,"alignment":"center")", "Table 0 alignment set to 'center'"},
      {"set_cell_vertical_alignment", R"("table_index":0,"row":1,"col":0,"alignment":"bottom")",
       "Cell vertical alignment set to 'bottom' for table 0, row 1, col 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.tool;
  }
  const auto& cell00 = table().rows[0]->cells[0]->properties;
  EXPECT_EQ(cell00.width, 2400);
  EXPECT_EQ(cell00.widthType, WidthType::dxa);
  EXPECT_EQ(table().rows[1]->cells[2]->properties.widthType, WidthType::pct);
  EXPECT_EQ(table().rows[1]->properties.height, 400);
  EXPECT_EQ(table().rows[1]->properties.heightRule, HeightRule::atLeast);
  EXPECT_EQ(table().rows[0]->properties.heightRule, HeightRule::exact);
  EXPECT_EQ(table().properties.alignment, Alignment::center);
  EXPECT_EQ(table().rows[1]->cells[0]->properties.verticalAlignment, CellVerticalAlignment::bottom);
  // The model values were checked above; these searches make sure the same settings also reach the
  // written XML.
  const std::string xml = table().toXML();
  EXPECT_NE(xml.find(R"(<w:tcW w:w="2400" w:type="dxa"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:trHeight w:val="400" w:hRule="atLeast"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:vAlign w:val="bottom"/>)"), std::string::npos) << xml;
}

TEST_F(TableStructureToolsTest, CellSizeRefusalsChangeNothing) {
  // The words "both" and "distribute" are alignments WordprocessingML has for paragraphs, but the
  // table tool does not take them. Spelling is matched exactly, so "Center" is refused too.
  const std::string alignmentError = "Error: Invalid alignment. Valid options: left, center, right";
  expectRefusals({
      {"set_cell_width", R"("table_index":0,"row":0,"col":0,"width":10,"width_type":"twips")",
       "Error: Invalid width type. Valid options: auto, dxa, pct, nil"},
      {"set_cell_width", R"("table_index":0,"row":0,"col":0,"width":10,"width_type":"DXA")",
       "Error: Invalid width type. Valid options: auto, dxa, pct, nil"},
      {"set_row_height", R"("table_index":0,"row_index":0,"height":10,"height_rule":"atleast")",
       "Error: Invalid height rule. Valid options: auto, exact, atLeast"},
      {"set_table_alignment", R"("table_index":0,"alignment":"both")", alignmentError},
      {"set_table_alignment", R"("table_index":0,"alignment":"Center")", alignmentError},
      // The word is judged before the table index.
      {"set_table_alignment", R"("table_index":8,"alignment":"distribute")", alignmentError},
      {"set_cell_vertical_alignment", R"("table_index":0,"row":0,"col":0,"alignment":"middle")",
       "Error: Invalid vertical alignment. Valid options: top, center, bottom"},
      {"set_cell_width", R"("table_index":0,"row":0,"col":3,"width":10)", "Error: Invalid index: 3"},
      {"set_cell_width", R"("table_index":0,"row":-1,"col":0,"width":10)", "Error: Invalid index: -1"},
      {"set_row_height", R"("table_index":2,"row_index":0,"height":10)", "Error: Invalid index: 2"},
      // A row height is unsigned in the part.
      {"set_row_height", R"("table_index":0,"row_index":0,"height":-1)",
       "Error: Invalid parameter 'height': must not be negative, got -1"},
      {"set_cell_vertical_alignment", R"("table_index":0,"row":2,"col":0,"alignment":"top")", "Error: Invalid index: 2"},
      {"set_table_alignment", R"("table_index":"0","alignment":"left")", "Error: Missing required parameter: table_index"},
  });
  // Required keys come before the session lookup, the word after it.
  EXPECT_EQ(h.error("set_cell_width", R"({"doc_id":"x","table_index":0,"row":0,"col":0})"),
            "Error: Missing required parameter: width");
  // The alignment is wrong here as well, but the lookup fails first. For a known document the bad
  // word would win over a bad table index, as the case with index 8 shows.
  EXPECT_EQ(h.error("set_table_alignment", R"({"doc_id":"x","table_index":0,"alignment":"both"})"),
            "Error: Document not found: x");
  // Comparing with a newly built table covers properties such as widths, heights and alignments,
  // which the texts alone would not show.
  EXPECT_EQ(table(), tableFromRows({"a|b|c", "d|e|f"}));
  EXPECT_FALSE(dirty());
}

}  // namespace table_structure_tools_test
}  // namespace velnor::server
