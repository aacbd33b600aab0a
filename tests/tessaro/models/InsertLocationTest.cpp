/*
 * Checks where insertParagraph puts a new paragraph for the different kinds of anchor, and that a
 * failed lookup leaves the document alone. Most tests start from one sample body whose indexes the
 * expected values refer to. An anchor is first resolved to a body index or a table cell, and the
 * body is changed only after that succeeds. Copies of a document share their nodes until one is
 * edited, so the tests compare node identity as well as content. The last test covers text that
 * sits in equations, fields and controls.
 */
#include "tessaro/models/InsertLocation.h"

#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {
namespace insert_location_test {

Table tableOf(const std::string& text) {
  // One row with one cell is enough, since the tests address cells by index and need the text just
  // for matching.
  TableRow row;
  row.cells.emplace_back(TableCell(text));
  return Table({row}, {});
}

Paragraph pictureParagraph(const std::string& text, const std::string& imageId) {
  Paragraph p(text);
  Drawing drawing;
  drawing.imageId = imageId;
  // The drawing goes into a run of its own after the text run, so the image lookup has to go
  // through the paragraph's children.
  p.children.emplace_back(Run::withDrawing(drawing));
  return p;
}

// [0] "x total" [1] table "Total" [2] "pic" showing rId5 [3] table with a nested
// table holding "deep" [4] control holding "Total" [5] marker [6] "Total, Total"
WordDocument sample() {
  WordDocument d;
  d.appendParagraph(Paragraph("x total"));
  d.body.children.push_back(BodyChild::table(tableOf("Total")));
  d.appendParagraph(pictureParagraph("pic", "rId5"));
  Table outer = tableOf("outer");
  // Rows and cells are shared nodes, so edit() is needed at both levels to get something that can
  // be changed. The nested table comes after the "outer" paragraph, which gives this cell two
  // children.
  outer.rows[0].edit().cells[0].edit().children.push_back(BodyChild::table(tableOf("deep")));
  d.body.children.push_back(BodyChild::table(outer));
  d.body.children.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("Total"))}));
  d.body.children.push_back(BodyChild::bookmarkMarker(BookmarkRangeMarker{}));
  d.appendParagraph(Paragraph("Total, Total"));
  // Building the body must not count as a change. With the set empty, whatever a test finds in it
  // later comes from insertParagraph.
  d.modifiedParts.clear();
  return d;
}

// Where the new paragraph landed: its body index, or -1 when it is not at the top level.
std::int64_t landedAt(const WordDocument& d) {
  for (std::size_t i = 0; i < d.body.children.size(); ++i) {
    if (const Paragraph* p = d.body.children[i].asParagraph(); p && p->getText() == "NEW") return std::int64_t(i);
  }
  return -1;
}

TEST(InsertLocationTest, AnchorsResolveToTheirBodyIndex) {
  // Children 1, 4 and 6 contain "Total"; child 0 has it in lower case and does not match. The
  // second match is therefore the control at 4, and inserting after it gives 5. Child 6 holds the
  // word twice but counts once, so going before the third match gives 6. Table indexes count
  // top-level tables: table 1 is child 3, and the position after it is 4.
  const struct {
    InsertLocation at;
    std::int64_t index;
  } cases[] = {
      {InsertLocation::paragraphIndex(0), 0},
      {InsertLocation::paragraphIndex(7), 7},  // the child count appends
      {InsertLocation::afterImageId("rId5"), 3},
      {InsertLocation::afterTableIndex(0), 2},
      {InsertLocation::afterTableIndex(1), 4},
      // Children are counted, not occurrences; a table or a control matches as a whole.
      {InsertLocation::afterText("Total", 1), 2},
      {InsertLocation::afterText("Total", 2), 5},
      {InsertLocation::beforeText("Total", 3), 6},
      {InsertLocation::afterText("deep", 1), 4},  // inside a nested table
  };
  for (const auto& c : cases) {
    WordDocument d = sample();
    d.insertParagraph(Paragraph("NEW"), c.at);
    // Taking the array start from the address of the case gives its number, which names the
    // failing case.
    EXPECT_EQ(landedAt(d), c.index) << (&c - cases);
    EXPECT_EQ(d.body.children.size(), 8u);
    EXPECT_EQ(d.modifiedParts, std::set<std::string>{"word/document.xml"});
  }
}

TEST(InsertLocationTest, UnresolvedAnchorsChangeNothing) {
  using Case = InsertLocationError::Case;
  // The cases sit just past the valid ranges. Index 7 still appends to seven children, so 8 is the
  // first to fail. There are two top-level tables, so table 2 is out of range. Three children
  // match "Total", so the fourth is missing. Empty text and a match number of 0 find nothing,
  // since matches are counted from 1.
  const struct {
    InsertLocation at;
    Case error;
  } cases[] = {
      {InsertLocation::paragraphIndex(8), Case::invalidParagraphIndex},
      {InsertLocation::paragraphIndex(-1), Case::invalidParagraphIndex},
      {InsertLocation::afterImageId("rId9"), Case::imageIdNotFound},
      {InsertLocation::afterTableIndex(2), Case::tableIndexOutOfRange},
      {InsertLocation::afterTableIndex(-1), Case::tableIndexOutOfRange},
      {InsertLocation::intoTableCell(0, 0, 1), Case::tableCellOutOfRange},
      {InsertLocation::intoTableCell(0, 1, 0), Case::tableCellOutOfRange},
      {InsertLocation::intoTableCell(2, 0, 0), Case::tableCellOutOfRange},
      {InsertLocation::intoTableCell(0, -1, 0), Case::tableCellOutOfRange},
      {InsertLocation::afterText("Total", 4), Case::textNotFound},
      {InsertLocation::afterText("total", 2), Case::textNotFound},  // case-sensitive
      {InsertLocation::beforeText("", 1), Case::textNotFound},
      {InsertLocation::beforeText("Total", 0), Case::textNotFound},
  };
  const WordDocument original = sample();
  for (const auto& c : cases) {
    // The copy shares its nodes with the original, which makes the identity check below possible.
    WordDocument d = original;
    try {
      d.insertParagraph(Paragraph("NEW"), c.at);
      ADD_FAILURE() << "resolved";
    } catch (const InsertLocationError& e) {
      EXPECT_EQ(e.errorCase(), c.error);
    }
    // Equal content is not enough here: a lookup that called edit() on the way could copy nodes
    // and still compare equal. The identity check in the loop rules that out.
    EXPECT_EQ(d, original);
    EXPECT_TRUE(d.modifiedParts.empty());
    // A failed lookup leaves every node shared with the original.
    for (std::size_t i = 0; i < d.body.children.size(); ++i) EXPECT_TRUE(d.body.children[i].sameNode(original.body.children[i]));
  }
  WordDocument d = original;
  try {
    d.insertParagraph(Paragraph("NEW"), InsertLocation::afterText("Total", 9));
  } catch (const InsertLocationError& e) {
    // The error carries the text searched for and the match number asked for, so a caller can
    // report both.
    EXPECT_EQ(e.payload(), "Total");
    EXPECT_EQ(e.value(), 9);
  }
}

TEST(InsertLocationTest, IntoTableCellAppendsToThatCellOnly) {
  const WordDocument original = sample();
  WordDocument d = original;
  // Table 1 is the one at body index 3. The paragraph ends up in its cell, so landedAt finds
  // nothing at the top level.
  d.insertParagraph(Paragraph("NEW"), InsertLocation::intoTableCell(1, 0, 0));
  EXPECT_EQ(landedAt(d), -1);
  const TableCell& cell = *d.body.children[3].asTable()->rows[0]->cells[0];
  ASSERT_EQ(cell.children.size(), 3u);  // "outer", the nested table, then the new paragraph
  EXPECT_EQ(cell.children[2].asParagraph()->getText(), "NEW");
  // Just the path to the edited cell is copied. The other table is still the same node in both
  // documents, while the edited one is separate and the original cell keeps its two children.
  EXPECT_TRUE(d.body.children[1].sameNode(original.body.children[1]));
  EXPECT_FALSE(d.body.children[3].sameNode(original.body.children[3]));
  EXPECT_EQ(original.body.children[3].asTable()->rows[0]->cells[0]->children.size(), 2u);
  EXPECT_TRUE(d.modifiedParts.count("word/document.xml"));
}

TEST(InsertLocationTest, LookupsLookAtTheTopLevelOnly) {
  WordDocument d = sample();
  Table withPicture;
  TableRow row;
  TableCell cell;
  // The picture sits in a paragraph inside a cell, which the image lookup does not enter, although
  // text lookups do search tables.
  cell.children = {BodyChild::paragraph(pictureParagraph("", "rId8"))};
  row.cells.emplace_back(cell);
  withPicture.rows.push_back(row);
  d.body.children.push_back(BodyChild::table(withPicture));
  EXPECT_EQ(findBodyChildContainingImage(d, "rId5"), 2u);
  EXPECT_EQ(findBodyChildContainingImage(d, "rId8"), std::nullopt);  // in a table cell
  // The new table is appended as child 7. Top-level tables are then children 1, 3 and 7, so table
  // 2 is found at 7.
  EXPECT_EQ(findBodyChildAt(d, 2), 7u);
  EXPECT_FALSE(bodyChildContainsText(d.body.children[5], "Total"));  // a marker never matches
}

}  // namespace insert_location_test
}  // namespace tessaro

namespace tessaro {
namespace insert_location_test {

// Text anchors find text wherever a reader sees it: equations, simple
// fields and content controls, in a paragraph or a table cell.
TEST(InsertLocationTest, TextAnchorsSeeEquationsFieldsAndControls) {
  Paragraph equation("E = ");
  // The equation is a raw element whose text is spread over the base and the superscript. The
  // pieces are joined without separators after the paragraph's own run, which gives "E = mc2"
  // across the boundary.
  equation.children.emplace_back(
      RawElement{"oMath", "<m:oMath><m:r><m:t>m</m:t></m:r><m:sSup><m:e><m:r><m:t>c</m:t></m:r></m:e><m:sup>"
                          "<m:r><m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath>"});
  Paragraph field;
  // The searched text is the run holding the field's result, not the instruction " PAGE ".
  field.children.emplace_back(FieldSimple{" PAGE ", {tessaro::Run("page 7", {})}});
  Paragraph control;
  // The control gets its content as raw run XML, so the text has to be taken out of that XML. It
  // is also placed in a table cell, which puts two levels between the body and the text.
  control.children.emplace_back(
      ContentControl::richText(std::nullopt, std::nullopt, "<w:r><w:t>in control</w:t></w:r>"));
  Table table;
  TableRow row;
  TableCell cell;
  cell.children = {BodyChild::paragraph(control)};
  row.cells.emplace_back(cell);
  table.rows.push_back(row);

  WordDocument d;
  d.appendParagraph(Paragraph("start"));
  d.appendParagraph(equation);
  d.appendParagraph(field);
  d.body.children.push_back(BodyChild::table(table));
  // The index is that of the body child holding the text, not an insert position, so the match in
  // the cell reports the table at 3.
  const struct {
    const char* text;
    std::size_t index;
  } cases[] = {{"E = mc2", 1}, {"page 7", 2}, {"in control", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(findBodyChildContainingText(d, c.text, 1), c.index);
  }
}

}  // namespace insert_location_test
}  // namespace tessaro
