#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/PackageFixture.h"

// Rows and cells wrapped in a content control are rows and cells of their
// table: listed, addressed and edited at the places Word shows them, with the
// control written around the same rows.
namespace velnor::server {
namespace table_control_rows_test {

namespace pkg = tessaro::packagetest;
using testing::occurrences;
using testing::quoted;
using testing::SavingHarness;

std::string cellXML(const std::string& text) { return "<w:tc><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>"; }
// A row of two cells, "x" and "x2".
std::string rowXML(const std::string& text) { return "<w:tr>" + cellXML(text) + cellXML(text + "2") + "</w:tr>"; }
std::string wrapped(const std::string& content, const std::string& id = "5") {
  return R"(<w:sdt><w:sdtPr><w:alias w:val="Box"/><w:id w:val=")" + id + R"("/></w:sdtPr><w:sdtContent>)" +
         content + "</w:sdtContent></w:sdt>";
}
std::string tableXML(const std::string& rows) {
  return R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr>)"
         R"(<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)" +
         rows + "</w:tbl>";
}

struct Fixture {
  std::string name;
  std::string rows;    // the table's content after its grid
  std::string shown;   // its rows as Word shows them, cells joined by "|"
  std::size_t controls;  // how many w:sdt stand in it
};

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = {
      {"wrapped row first", wrapped(rowXML("A")) + rowXML("B") + rowXML("C"), "A|A2/B|B2/C|C2", 1},
      {"wrapped row in the middle", rowXML("A") + wrapped(rowXML("B")) + rowXML("C"), "A|A2/B|B2/C|C2", 1},
      {"wrapped row last", rowXML("A") + rowXML("B") + wrapped(rowXML("C")), "A|A2/B|B2/C|C2", 1},
      {"two rows in one control", rowXML("A") + wrapped(rowXML("B") + rowXML("C")), "A|A2/B|B2/C|C2", 1},
      {"repeating section of items",
       rowXML("A") +
           R"(<w:sdt><w:sdtPr><w:id w:val="7"/><w15:repeatingSection/></w:sdtPr><w:sdtEndPr/><w:sdtContent>)" +
           wrapped(rowXML("B"), "8") + wrapped(rowXML("C"), "9") + "</w:sdtContent></w:sdt>",
       "A|A2/B|B2/C|C2", 3},
      {"wrapped cell",
       "<w:tr>" + cellXML("A") + wrapped(cellXML("A2")) + "</w:tr>" + rowXML("B") + rowXML("C"), "A|A2/B|B2/C|C2", 1},
      {"bookmark beside the rows",
       rowXML("A") + wrapped(R"(<w:bookmarkStart w:id="3" w:name="m"/>)" + rowXML("B") + R"(<w:bookmarkEnd w:id="3"/>)") +
           rowXML("C"),
       "A|A2/B|B2/C|C2", 1},
      // Not only rows inside: kept whole, as read, beside the rows.
      {"control holding a paragraph beside its row", rowXML("A") + wrapped(rowXML("B") + "<w:p/>") + rowXML("C"),
       "A|A2/C|C2", 1},
  };
  return all;
}

struct TableControlRowsTest : ::testing::Test {
  SavingHarness h;
  std::string input;

  void open(const std::string& rows, const std::string& after = "") {
    input = pkg::documentPart("<w:p><w:r><w:t>intro</w:t></w:r></w:p>" + tableXML(rows) + after);
    h.server.sessions().removeSession("d");
    h.open(pkg::Package::minimal().set("word/document.xml", input));
  }
  const tessaro::Table& table() {
    for (const auto& child : h.server.sessions().find("d")->document.body.children) {
      if (const auto* t = child.asTable()) return *t;
    }
    throw std::out_of_range("no table");
  }
  // The first table's rows, cells joined by "|", rows by "/".
  std::string shown() {
    std::string out;
    for (const auto& row : table().rows) {
      if (!out.empty()) out += "/";
      for (std::size_t c = 0; c < row->cells.size(); ++c) out += (c == 0 ? "" : "|") + row->cells[c]->getText();
    }
    return out;
  }
  // Saves, opens the saved file as "r" and answers its document part.
  std::string saveAndReopen() {
    const std::string xml = h.savedEntry("word/document.xml");
    h.server.sessions().removeSession("r");
    h.ok("open_document", R"({"doc_id":"r","path":)" + quoted(h.dir.file("out.docx")) + "}");
    return xml;
  }
};

TEST_F(TableControlRowsTest, RowsInsideControlsAreListedInOrderAndWrittenAsRead) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    // A second, plain table is edited, so the first is written from its model's source.
    open(f.rows, tableXML(rowXML("Z")));
    EXPECT_EQ(shown(), f.shown);
    const std::string listing = h.ok("get_tables", R"({"doc_id":"d"})");
    EXPECT_NE(listing.find("[0] " + std::to_string(occurrences(f.shown, "/") + 1) + "x2 table\n"), std::string::npos)
        << listing;
    h.ok("update_cell", R"({"doc_id":"d","table_index":1,"row":0,"col":0,"text":"Y"})");
    const std::string xml = saveAndReopen();
    EXPECT_NE(xml.find(tableXML(f.rows)), std::string::npos) << xml;
    EXPECT_EQ(occurrences(xml, "<w:sdt>"), f.controls);
    EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"r"})"), h.ok("get_tables", R"({"doc_id":"d"})"));
  }
}

TEST_F(TableControlRowsTest, AnEditedTableKeepsItsControlsAroundTheirRows) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    open(f.rows);
    h.ok("update_cell", R"({"doc_id":"d","table_index":0,"row":1,"col":1,"text":"edited"})");
    std::string expected = f.shown;
    const std::size_t second = expected.find('/') + 1;
    const std::size_t bar = expected.find('|', second);
    expected.replace(bar + 1, expected.find('/', bar) - bar - 1, "edited");
    EXPECT_EQ(shown(), expected);
    const std::string xml = saveAndReopen();
    EXPECT_EQ(occurrences(xml, "<w:sdt>"), f.controls) << xml;
    EXPECT_EQ(occurrences(xml, "</w:sdt>"), f.controls) << xml;
    EXPECT_EQ(occurrences(xml, "<w:sdtContent>"), f.controls) << xml;
    EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"r"})"), h.ok("get_tables", R"({"doc_id":"d"})"));
  }
}

// Each table tool on the wrapped middle row of A, [B], C.
TEST_F(TableControlRowsTest, TableToolsSeeTheWrappedRowAtItsPlace) {
  const std::string middle = rowXML("A") + wrapped(rowXML("B")) + rowXML("C");
  const std::string pair = rowXML("A") + wrapped(rowXML("B") + rowXML("C"));
  const std::string cell = "<w:tr>" + cellXML("A") + wrapped(cellXML("A2")) + "</w:tr>" + rowXML("B");
  const struct {
    std::string rows, tool, args, shown;
    std::string inXML;  // what the saved table holds
  } cases[] = {
      {middle, "update_cell", R"("row":1,"col":0,"text":"b")", "A|A2/b|B2/C|C2",
       "<w:sdtContent><w:tr><w:tc><w:tcPr></w:tcPr><w:p><w:r><w:t>b</w:t>"},
      // After the control's last row: outside it.
      {middle, "add_row_to_table", R"("position":"after_row","row_index":1,"data":["n","m"])",
       "A|A2/B|B2/n|m/C|C2", "</w:sdtContent></w:sdt><w:tr>"},
      // Between two rows of the control: inside it.
      {pair, "add_row_to_table", R"("position":"after_row","row_index":1,"data":["n","m"])",
       "A|A2/B|B2/n|m/C|C2", "<w:t>B2</w:t></w:r></w:p></w:tc></w:tr><w:tr>"},
      // Before the control's first row: outside it.
      {wrapped(rowXML("A")) + rowXML("B"), "add_row_to_table", R"("position":"start","data":["n","m"])",
       "n|m/A|A2/B|B2", "<w:t>m</w:t></w:r></w:p></w:tc></w:tr><w:sdt>"},
      {middle, "add_row_to_table", R"("position":"end","data":["n","m"])", "A|A2/B|B2/C|C2/n|m",
       "</w:sdtContent></w:sdt>"},
      {middle, "add_column_to_table", R"("data":["1","2","3"])", "A|A2|1/B|B2|2/C|C2|3",
       "<w:t>2</w:t></w:r></w:p></w:tc></w:tr></w:sdtContent>"},
      {middle, "delete_column_from_table", R"("col_index":0)", "A2/B2/C2", "<w:sdtContent><w:tr><w:tc><w:p><w:r><w:t>B2"},
      // The control's one row goes, and the control with it.
      {middle, "delete_row_from_table", R"("row_index":1)", "A|A2/C|C2", ""},
      // One of two rows goes; the control stays around the other.
      {pair, "delete_row_from_table", R"("row_index":1)", "A|A2/C|C2", "<w:sdtContent><w:tr><w:tc><w:p><w:r><w:t>C"},
      {middle, "merge_cells", R"("direction":"horizontal","row":1,"col":0,"end_col":1)", "A|A2/B\nB2/C|C2",
       "<w:sdtContent><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/>"},
      {middle, "set_cell_width", R"("row":1,"col":1,"width":2400)", "A|A2/B|B2/C|C2",
       "<w:tcW w:w=\"2400\" w:type=\"dxa\"/>"},
      {middle, "set_row_height", R"("row_index":1,"height":400)", "A|A2/B|B2/C|C2",
       "<w:sdtContent><w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"atLeast\"/>"},
      // A wrapped cell: edited in place, a new cell after it outside, gone with its control.
      {cell, "update_cell", R"("row":0,"col":1,"text":"a")", "A|a/B|B2",
       "<w:sdtContent><w:tc><w:tcPr></w:tcPr><w:p><w:r><w:t>a</w:t>"},
      {cell, "add_column_to_table", R"("data":["1","2"])", "A|A2|1/B|B2|2", "</w:sdtContent></w:sdt><w:tc>"},
      {cell, "delete_column_from_table", R"("col_index":1)", "A/B", ""},
      {cell, "merge_cells", R"("direction":"horizontal","row":0,"col":0,"end_col":1)", "A\nA2/B|B2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args);
    open(c.rows);
    h.ok(c.tool, R"({"doc_id":"d","table_index":0,)" + c.args + "}");
    EXPECT_EQ(shown(), c.shown);
    const std::string xml = saveAndReopen();
    if (c.inXML.empty()) {
      EXPECT_EQ(xml.find("<w:sdt"), std::string::npos) << xml;
    } else {
      EXPECT_NE(xml.find(c.inXML), std::string::npos) << xml;
      EXPECT_EQ(occurrences(xml, "<w:sdt>"), occurrences(xml, "</w:sdt>")) << xml;
    }
    EXPECT_EQ(h.ok("get_tables", R"({"doc_id":"r"})"), h.ok("get_tables", R"({"doc_id":"d"})"));
  }
}

TEST_F(TableControlRowsTest, TextReadsTheWrappedRowsOnce) {
  open(rowXML("A") + wrapped(rowXML("B") + rowXML("C")) + rowXML("D"));
  const std::string text = h.ok("get_text", R"({"source_path":)" + quoted(h.dir.file("in.docx")) + "}");
  EXPECT_NE(text.find("A\tA2\nB\tB2\nC\tC2\nD\tD2"), std::string::npos) << text;
  EXPECT_EQ(occurrences(text, "B2"), 1u) << text;
}

// A tracked change settled in a wrapped row: a row taken away takes its
// control with it when it was the control's last.
TEST_F(TableControlRowsTest, SettlingChangesTakesAControlWithItsLastRow) {
  const std::string inserted =
      R"(<w:tr><w:trPr><w:ins w:id="20" w:author="a" w:date="2024-01-01T00:00:00Z"/></w:trPr>)" + cellXML("N") +
      cellXML("N2") + "</w:tr>";
  const struct {
    std::string rows, tool, shown;
    std::size_t controls;
  } cases[] = {
      {rowXML("A") + wrapped(inserted) + rowXML("C"), "reject_all_revisions", "A|A2/C|C2", 0},
      {rowXML("A") + wrapped(inserted) + rowXML("C"), "accept_all_revisions", "A|A2/N|N2/C|C2", 1},
      {rowXML("A") + wrapped(inserted + rowXML("B")), "reject_all_revisions", "A|A2/B|B2", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.rows);
    open(c.rows);
    h.ok(c.tool, R"({"doc_id":"d"})");
    EXPECT_EQ(shown(), c.shown);
    const std::string xml = saveAndReopen();
    EXPECT_EQ(occurrences(xml, "<w:sdt>"), c.controls) << xml;
    EXPECT_EQ(occurrences(xml, "</w:sdt>"), c.controls) << xml;
    EXPECT_EQ(xml.find("w:ins "), std::string::npos) << xml;
  }
}

}  // namespace table_control_rows_test
}  // namespace velnor::server
