/*
 * Parses small hand-written bodies and checks three things about them: what the model holds, that
 * an unchanged body is written back as read, and what a change to one part does to the output.
 * Most tests go through Read, which wraps the content in a w:body, parses it on construction and
 * can write the result again. The byte comparison has to come before any edit, since editing
 * changes what is written. Markup the model has no field for is expected to turn up as a raw
 * element, at the place it had in the source.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/SectionPropertiesReader.h"

namespace tessaro::reader {
namespace body_reader_test {

using readertest::Fixture;

const RelationshipsCollection kNoRelationships;
const std::vector<StyleInfo> kNoStyles;
const Numbering kNoNumbering;
// Built from the three empty objects above it, so it has to stay below them: namespace-scope
// objects of one file are initialized in the order they are defined.
const BlockReadContext kContext{kNoRelationships, kNoStyles, kNoNumbering, Revision::Date{}};

// The fixture is declared before the body because members are initialized in declaration order and
// parseBody needs the finished part. Keeping both also lets a test hold on to the part for as long
// as the parsed body.
struct Read {
  Fixture fixture;
  ParsedBody body;
  explicit Read(const std::string& content)
      : fixture("<w:body>" + content + "</w:body>"), body(parseBody(*fixture.part, fixture.element(), kContext)) {}

  std::string written() const {
    std::string out;
    for (const auto& child : body.children) out += xmlForBodyChild(child);
    // The section is held apart from the children, and its place in the source was last.
    if (body.section) out += body.section->toXML();
    return out;
  }
};

// Wraps from the inside out: 0 levels give the bare paragraph, 2 give a table whose cell holds a
// table with the paragraph. No paragraph follows the inner table in its cell.
std::string nestedTables(int levels) {
  std::string xml = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  for (int i = 0; i < levels; ++i) xml = "<w:tbl><w:tr><w:tc>" + xml + "</w:tc></w:tr></w:tbl>";
  return xml;
}

TEST(BodyReaderTest, BlockChildren) {
  EXPECT_TRUE(Read("").body.children.empty());
  const std::string content =
      "<w:bookmarkStart w:id=\"7\"/><w:p><w:r><w:t>a</w:t></w:r></w:p><w:bookmarkEnd w:id=\"-3\"/>"
      "<w:bookmarkStart w:id=\"x\" w:name=\"bad\"/>"
      "<w:sdt><w:sdtPr><w:id w:val=\"12\"/><w:alias w:val=\"Box\"/></w:sdtPr><w:sdtEndPr><w:rPr/></w:sdtEndPr>"
      "<w:sdtContent><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>"
      "<w:customXml w:element=\"c\"><w:p><w:r><w:t>b</w:t></w:r></w:p></w:customXml><w:sdt/>"
      "<w:bookmarkStart w:id=\"8\" w:name=\"cols\" w:colFirst=\"0\" w:colLast=\"1\"/>";
  Read r(content);
  const auto& children = r.body.children;
  // Eight elements give eight children: nothing is merged or dropped, not even the marker with the
  // bad id or the empty control.
  ASSERT_EQ(children.size(), 8u);
  ASSERT_TRUE(children[0].asBookmarkMarker());
  // A start without a w:name is still read as a marker, and the negative id of the end below is
  // accepted as well.
  EXPECT_EQ(*children[0].asBookmarkMarker(), (BookmarkRangeMarker{RangeMarkerKind::start, 7, std::nullopt, {}}));
  EXPECT_EQ(children[2].asBookmarkMarker()->id, -3);
  ASSERT_TRUE(children[3].asRawBlockElement());  // an id that is no integer is kept, not dropped
  const BlockContentControl* control = children[4].asContentControl();
  ASSERT_TRUE(control);
  EXPECT_EQ(control->control.sdt.id, 12);
  // The blocks inside the control live in its children; the content string stays empty for a
  // control at block level.
  EXPECT_EQ(control->control.content, "");
  ASSERT_EQ(control->children.size(), 1u);
  EXPECT_TRUE(control->children[0].asTable());
  // The paragraph inside w:customXml does not become a child of the body. The wrapper is kept
  // whole, under its local name.
  EXPECT_EQ(*children[5].asRawBlockElement(),
            (RawElement{"customXml", "<w:customXml w:element=\"c\"><w:p><w:r><w:t>b</w:t></w:r></w:p></w:customXml>"}));
  EXPECT_TRUE(children[6].asContentControl()->children.empty());
  EXPECT_EQ(r.written(), content);

  // A changed control keeps its end properties; a changed marker its name.
  BlockContentControl* edited = r.body.children[4].editContentControl();
  edited->control.sdt.tag = "t";
  // The properties are written in the model's order, alias, tag, id, although the source had the
  // id first. The table inside is unchanged.
  EXPECT_EQ(xmlForBodyChild(r.body.children[4]),
            "<w:sdt><w:sdtPr><w:alias w:val=\"Box\"/><w:tag w:val=\"t\"/><w:id w:val=\"12\"/></w:sdtPr>"
            "<w:sdtEndPr><w:rPr/></w:sdtEndPr><w:sdtContent><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
            "</w:sdtContent></w:sdt>");
}

TEST(BodyReaderTest, FinalSectionIsRead) {
  const std::string section =
      "<w:sectPr w:rsidR=\"00C1\"><w:headerReference w:type=\"even\" r:id=\"rId6\"/>"
      "<w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:footerReference w:type=\"first\" r:id=\"rId9\"/>"
      "<w:footnotePr><w:numFmt w:val=\"chicago\"/></w:footnotePr><w:type w:val=\"oddPage\"/>"
      "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\" w:code=\"9\"/>"
      "<w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" w:header=\"708\" w:footer=\"708\" "
      "w:gutter=\"0\"/><w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"single\"/></w:pgBorders>"
      "<w:pgNumType w:start=\"3\" w:chapStyle=\"1\"/><w:cols w:num=\"2\" w:space=\"425\" w:equalWidth=\"0\">"
      "<w:col w:w=\"4000\" w:space=\"425\"/><w:col w:w=\"3000\"/></w:cols><w:vAlign w:val=\"center\"/>"
      "<w:titlePg/><w:textDirection w:val=\"lrTb\"/><w:docGrid w:type=\"lines\" w:linePitch=\"312\"/></w:sectPr>";
  Read r("<w:p/>" + section);
  // The closing w:sectPr goes to body.section and is not counted among the children, so the
  // paragraph is the one child left.
  ASSERT_EQ(r.body.children.size(), 1u);
  ASSERT_TRUE(r.body.section);
  SectionProperties& s = *r.body.section;
  EXPECT_EQ(s.pageSize, (PageSize{16838, 11906}));
  EXPECT_EQ(s.orientation, PageOrientation::landscape);
  EXPECT_EQ(s.pageMargins, (PageMargins{1134, 850, 1134, 1701, 708, 708, 0}));
  // The references are stored by type and not by position: the source lists even before default,
  // yet rId7 is the first value here and rId6 the last. The middle one is absent because no
  // first-page header is named.
  EXPECT_EQ(s.headerReferences, (HeaderFooterReferences{"rId7", std::nullopt, "rId6"}));
  EXPECT_EQ(s.footerReferences.firstRef, "rId9");
  EXPECT_EQ(s.sectionBreakType, SectionBreakType::oddPage);
  EXPECT_EQ(s.pageNumberStartValue, 3);
  EXPECT_EQ(s.columns, 2);
  EXPECT_EQ(s.columnSpacing, 425);
  EXPECT_EQ(s.columnChildren.size(), 2u);
  EXPECT_EQ(s.verticalAlignment, SectionVerticalAlignment::center);
  EXPECT_TRUE(s.titlePageDistinct);
  EXPECT_EQ(s.docGrid, (DocumentGrid{312, std::nullopt}));
  EXPECT_EQ(s.rawAttributes, (KeptAttributes{{"w:rsidR", "00C1"}}));
  // The elements without a field of their own: w:footnotePr, w:pgBorders and w:textDirection.
  ASSERT_EQ(s.rawChildren.size(), 3u);
  EXPECT_EQ(r.written(), "<w:p/>" + section);

  // Changed, it is written from the model with everything else in place.
  Shared<SectionProperties> held = std::move(s);
  held.edit().pageMargins.left = 1440;
  // Besides the left margin, 1701 to 1440, the output differs from the source in order alone: the
  // default header comes before the even one, w:space before w:num, and w:linePitch before w:type.
  // The raw children stand where they stood among their neighbours.
  EXPECT_EQ(held->toXML(),
            "<w:sectPr w:rsidR=\"00C1\"><w:headerReference w:type=\"default\" r:id=\"rId7\"/>"
            "<w:headerReference w:type=\"even\" r:id=\"rId6\"/><w:footerReference w:type=\"first\" r:id=\"rId9\"/>"
            "<w:footnotePr><w:numFmt w:val=\"chicago\"/></w:footnotePr><w:type w:val=\"oddPage\"/>"
            "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\" w:code=\"9\"/>"
            "<w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1440\" w:header=\"708\" "
            "w:footer=\"708\" w:gutter=\"0\"/><w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"single\"/>"
            "</w:pgBorders><w:pgNumType w:start=\"3\" w:chapStyle=\"1\"/>"
            "<w:cols w:space=\"425\" w:num=\"2\" w:equalWidth=\"0\"><w:col w:w=\"4000\" w:space=\"425\"/>"
            "<w:col w:w=\"3000\"/></w:cols><w:vAlign w:val=\"center\"/><w:titlePg/>"
            "<w:textDirection w:val=\"lrTb\"/><w:docGrid w:linePitch=\"312\" w:type=\"lines\"/></w:sectPr>");
}

// Each of the four elements has something the model cannot take: a reference without an id, a
// break type and a number format it has no value for, and an on/off value that is neither. The
// field stays unset or false and the element is kept raw, so nothing is lost on writing.
TEST(BodyReaderTest, SectionValuesTheModelCannotHoldStayAsWritten) {
  const std::string kept =
      "<w:headerReference w:type=\"default\"/><w:type w:val=\"nextColumn\"/>"
      "<w:pgNumType w:fmt=\"decimalZero\"/><w:titlePg w:val=\"maybe\"/>";
  Fixture f("<w:sectPr>" + kept + "</w:sectPr>");
  SectionProperties s = parseSectionProperties(*f.part, f.element());
  EXPECT_FALSE(s.headerReferences.defaultRef);
  EXPECT_FALSE(s.sectionBreakType);
  EXPECT_FALSE(s.pageNumberFormat);
  EXPECT_FALSE(s.titlePageDistinct);
  EXPECT_EQ(s.rawChildren.size(), 4u);
  // Changing an unrelated field means the output can no longer be just the bytes as read, so the
  // four elements have to come from the kept children.
  s.columns = 3;
  const std::string xml = s.toXML();
  for (const char* element : {"<w:headerReference w:type=\"default\"/>", "<w:type w:val=\"nextColumn\"/>",
                              "<w:pgNumType w:fmt=\"decimalZero\"/>", "<w:titlePg w:val=\"maybe\"/>"}) {
    EXPECT_NE(xml.find(element), std::string::npos) << element;
  }
  // A section break anywhere but last is no section of the body.
  Read early("<w:sectPr/><w:p/>");
  // Position decides: followed by a paragraph, the same element is an ordinary raw block.
  EXPECT_FALSE(early.body.section);
  EXPECT_TRUE(early.body.children[0].asRawBlockElement());
}

TEST(BodyReaderTest, TablesRowsAndCells) {
  const std::string table =
      "<w:tbl w:rsidR=\"1\"><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
      "<w:tblInd w:w=\"720\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b w:val=\"0\"/><w:sz w:val=\"x\"/></w:rPr>"
      "<w:tcPr><w:shd w:fill=\"EEEEEE\"/></w:tcPr></w:tblStylePr><w:tblStylePr w:type=\"oddRow\"/></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid>"
      "<w:bookmarkStart w:id=\"1\" w:name=\"t\"/>"
      "<w:tr w:rsidR=\"2\"><w:tblPrEx><w:tblBorders/></w:tblPrEx><w:trPr><w:tblHeader/></w:trPr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:bookmarkStart w:id=\"2\" w:name=\"c\"/>"
      "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt>"
      "<w:p><w:r><w:t>b</w:t></w:r></w:p><w:bookmarkEnd w:id=\"2\"/></w:tc>"
      "<w:customXml w:element=\"cell\"><w:tc><w:p/></w:tc></w:customXml></w:tr>"
      "<w:sdt><w:sdtContent><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:sdtContent></w:sdt>"
      "<w:tr><w:tc>" +
      nestedTables(1) + "</w:tc></w:tr></w:tbl>";
  Read r(table);
  EXPECT_EQ(r.written(), table);  // unchanged: as read
  Table& t = *r.body.children[0].editTable();
  EXPECT_EQ(t.tableIndent, 720);
  EXPECT_EQ(t.explicitLayout, TableLayout::fixed);
  // The source has two w:tblStylePr. The one for oddRow, which is also empty, gives no conditional
  // style.
  ASSERT_EQ(t.conditionalStyles.size(), 1u);
  // An explicit off is read as off, and written back as read.
  EXPECT_TRUE(t.conditionalStyles[0].properties.bold.isOff());
  EXPECT_FALSE(t.conditionalStyles[0].properties.italic.isSet());
  // A regenerated style shows what was understood: the size "x" is no number and disappears, while
  // the shading gains w:val="clear", which the source left out.
  EXPECT_EQ(t.conditionalStyles[0].toXML(),
            "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b w:val=\"0\"/></w:rPr><w:tcPr><w:shd w:val=\"clear\" "
            "w:fill=\"EEEEEE\"/></w:tcPr></w:tblStylePr>");
  EXPECT_FALSE(t.conditionalStyles[0].properties.fontSize);
  EXPECT_EQ(t.conditionalStyles[0].properties.backgroundColor, "EEEEEE");
  EXPECT_EQ(t.gridColumns, (std::vector<std::int64_t>{3000, 4000}));
  // Indexing and size() count rows alone, while entries() also counts what is kept between them.
  // So rows[1], the row inside the control, is entries()[3].
  ASSERT_EQ(t.rows.size(), 3u);
  // One list: kept marker, row, the control's opening, its row, its closing, row.
  ASSERT_EQ(t.rows.entries().size(), 6u);
  EXPECT_EQ(NodeList<TableRow>::keptOf(t.rows.entries()[2])->xml, "<w:sdt><w:sdtContent>");
  EXPECT_EQ(t.rows[1]->cells[0]->getText(), "c");
  EXPECT_EQ(NodeList<TableRow>::keptOf(t.rows.entries()[4])->xml, "</w:sdtContent></w:sdt>");
  EXPECT_TRUE(t.rows[0]->properties.isHeader);
  EXPECT_EQ(t.rows[0]->propertyExceptionsXML, "<w:tblPrEx><w:tblBorders/></w:tblPrEx>");
  // The cell inside w:customXml is not a cell of the row; its wrapper is one kept entry after the
  // real cell.
  ASSERT_EQ(t.rows[0]->cells.entries().size(), 2u);
  EXPECT_EQ(NodeList<TableCell>::keptOf(t.rows[0]->cells.entries()[1])->name, "customXml");
  // Rows and cells are shared values, so edit() is needed at both levels to get a cell that may be
  // changed and still belongs to this table.
  TableCell& cell = t.rows[0].edit().cells[0].edit();
  // In order: kept marker, paragraph, content control, paragraph, kept marker.
  ASSERT_EQ(cell.children.size(), 5u);
  // Inside a cell the bookmark markers are raw elements, unlike those directly in the body, which
  // have a type of their own.
  for (std::size_t i : {0u, 4u}) EXPECT_TRUE(cell.children[i].asRawBlockElement()) << i;
  ASSERT_TRUE(cell.children[2].asContentControl());
  EXPECT_TRUE(cell.children[2].asContentControl()->children[0].asParagraph());
  // Counts the cell's direct paragraphs; the one inside the content control is not included.
  EXPECT_EQ(cell.paragraphs().size(), 2u);
  const TableCell& holder = *t.rows[2]->cells[0];
  // The source cell ends with the nested table. The reader adds the closing paragraph to the
  // model, yet the unchanged table was still written without it above.
  ASSERT_EQ(holder.children.size(), 2u);
  EXPECT_TRUE(holder.children[0].asTable());
  EXPECT_TRUE(holder.children[1].asParagraph());  // an empty one after the nested table

  // An edit in a cell leaves what the model does not hold in its place.
  cell.children[3].editParagraph()->editRun(0)->text = "B";
  const std::string xml = t.toXML();
  EXPECT_NE(xml.find("<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>"
                     "<w:bookmarkStart w:id=\"2\" w:name=\"c\"/><w:p><w:r><w:t>a</w:t></w:r></w:p>"
                     "<w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt><w:p><w:r><w:t>B</w:t></w:r></w:p>"
                     "<w:bookmarkEnd w:id=\"2\"/></w:tc><w:customXml w:element=\"cell\"><w:tc><w:p/></w:tc>"
                     "</w:customXml></w:tr><w:sdt><w:sdtContent><w:tr>"),
            std::string::npos)
      << xml;
  // Position 0 also shows that the table's own attribute is written back on the regenerated start
  // tag.
  EXPECT_EQ(xml.find("<w:tbl w:rsidR=\"1\"><w:tblPr><w:tblStyle w:val=\"Grid\"/>"), 0u) << xml;
  EXPECT_NE(xml.find("</w:tblGrid><w:bookmarkStart w:id=\"1\" w:name=\"t\"/><w:tr w:rsidR=\"2\">"), std::string::npos);
}

// The kinds of a list's entries in order: "n" a node, else the kept name.
template <typename T>
std::string entryKinds(const NodeList<T>& list) {
  std::string out;
  for (const auto& entry : list.entries()) {
    const RawElement* kept = NodeList<T>::keptOf(entry);
    // The halves of a split control carry the names sdt:open and sdt:close, so a control around
    // one row reads "sdt:open n sdt:close" and one kept whole reads "sdt".
    out += (out.empty() ? "" : " ") + (kept ? kept->name : std::string("n"));
  }
  return out;
}

// With 0 levels the content comes back as it is; each further level adds one control outside the
// former ones.
std::string wrappedIn(const std::string& content, int levels) {
  std::string xml = content;
  for (int i = 0; i < levels; ++i) xml = "<w:sdt><w:sdtContent>" + xml + "</w:sdtContent></w:sdt>";
  return xml;
}

// A control is split into an opening and a closing entry when its single content holds rows,
// markers and further controls that can be split themselves, up to 8 deep. One thing that does not
// fit, at any level, keeps the outermost control whole, and its rows are then not rows of the
// table. Cells in a row follow the same pattern.
TEST(BodyReaderTest, ControlsAroundRowsOrCellsAreSplitAroundThem) {
  const std::string row = "<w:tr><w:tc><w:p/></w:tc></w:tr>";
  const std::string cell = "<w:tc><w:p/></w:tc>";
  const struct {
    std::string name, content;  // inside the w:tbl
    std::string rows;           // the table's entries
    std::string cells;          // the first row's entries
  } cases[] = {
      {"a control around a row, its end properties in its closing",
       "<w:sdt><w:sdtPr><w:id w:val=\"4\"/></w:sdtPr><w:sdtContent>" + row +
           "</w:sdtContent><w:sdtEndPr><w:rPr/></w:sdtEndPr></w:sdt>" + row,
       "sdt:open n sdt:close n", "n"},
      {"markers beside the rows stay inside",
       "<w:sdt><w:sdtContent><w:bookmarkStart w:id=\"1\" w:name=\"b\"/>" + row + "<w:proofErr w:type=\"spellStart\"/>" +
           row + "<w:bookmarkEnd w:id=\"1\"/></w:sdtContent></w:sdt>",
       "sdt:open bookmarkStart n proofErr n bookmarkEnd sdt:close", "n"},
      {"a repeating section of items", wrappedIn(wrappedIn(row, 1) + wrappedIn(row, 1), 1),
       "sdt:open sdt:open n sdt:close sdt:open n sdt:close sdt:close", "n"},
      {"as deep as read", wrappedIn(row, 8), "sdt:open sdt:open sdt:open sdt:open sdt:open sdt:open sdt:open sdt:open n "
       "sdt:close sdt:close sdt:close sdt:close sdt:close sdt:close sdt:close sdt:close", "n"},
      {"a control around a cell", "<w:tr>" + cell + wrappedIn(cell, 1) + "</w:tr>", "n", "n sdt:open n sdt:close"},
      // Anything else stays whole, as read.
      {"nested too deep", wrappedIn(row, 9) + row, "sdt n", "n"},
      {"a paragraph beside the row", wrappedIn(row + "<w:p/>", 1) + row, "sdt n", "n"},
      {"an element the control may not wrap", wrappedIn("<w:customXml>" + row + "</w:customXml>", 1) + row, "sdt n",
       "n"},
      {"no content", "<w:sdt><w:sdtPr/></w:sdt>" + row, "sdt n", "n"},
      {"empty content", "<w:sdt><w:sdtContent/></w:sdt><w:sdt><w:sdtContent></w:sdtContent></w:sdt>" + row,
       "sdt sdt n", "n"},
      {"two contents", "<w:sdt><w:sdtContent>" + row + "</w:sdtContent><w:sdtContent>" + row +
                           "</w:sdtContent></w:sdt>" + row,
       "sdt n", "n"},
      {"an inner control holding only a marker",
       wrappedIn(row + wrappedIn("<w:bookmarkEnd w:id=\"1\"/>", 1), 1) + row, "sdt n", "n"},
      {"text inside the content", "<w:sdt><w:sdtContent>x" + row + "</w:sdtContent></w:sdt>" + row, "sdt n", "n"},
      {"cells around a row", "<w:tr>" + wrappedIn(row, 1) + cell + "</w:tr>", "n", "sdt n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Content that stays whole is followed by a plain row in these cases, because the checks below
    // need a rows[0] to look at.
    const std::string xml = "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>" + c.content + "</w:tbl>";
    Read r(xml);
    ASSERT_TRUE(r.body.children[0].asTable());
    EXPECT_EQ(r.written(), xml);
    Table& table = *r.body.children[0].editTable();
    EXPECT_EQ(entryKinds(table.rows), c.rows);
    EXPECT_EQ(entryKinds(table.rows[0]->cells), c.cells);
    // Written from the model, the halves stand around the same rows.
    table.source = {};
    // Clearing the table's source is not enough for this check: editing the first row makes that
    // row, too, be written from its fields.
    table.rows[0].edit();
    const std::string written = table.toXML();
    // The comparison begins at the end of the grid, so the way the model writes the start of the
    // table does not matter here.
    const auto afterGrid = [](const std::string& text) { return text.substr(text.find("</w:tblGrid>")); };
    EXPECT_EQ(afterGrid(written), afterGrid(xml));
  }
  // The halves are the bytes as read, indentation and all.
  const std::string spaced = "<w:tbl>\n  <w:sdt>\n    <w:sdtPr><w:id w:val=\"4\"/></w:sdtPr>\n    <w:sdtContent>\n" +
                             row + "\n    </w:sdtContent>\n  </w:sdt>\n</w:tbl>";
  Read r(spaced);
  const Table& table = *r.body.children[0].asTable();
  EXPECT_EQ(r.written(), spaced);
  // Whitespace between the elements makes no entry of its own: opening, row and closing are all
  // there is.
  ASSERT_EQ(table.rows.entries().size(), 3u);
  EXPECT_EQ(NodeList<TableRow>::keptOf(table.rows.entries()[0])->xml,
            "<w:sdt>\n    <w:sdtPr><w:id w:val=\"4\"/></w:sdtPr>\n    <w:sdtContent>");
  // The closing half starts right after the row and so takes the line break and indentation before
  // its tag with it.
  EXPECT_EQ(NodeList<TableRow>::keptOf(table.rows.entries()[2])->xml, "\n    </w:sdtContent>\n  </w:sdt>");
}

TEST(BodyReaderTest, NestingIsBounded) {
  // Five levels below a body table are read; a sixth stays as written in its cell.
  Read five(nestedTables(static_cast<int>(kMaxTableDepth) + 1));
  // The body table has depth 0, so kMaxTableDepth + 1 nested tables put the innermost at exactly
  // the limit. With a limit of 5 that is six tables, at depths 0 to 5.
  const Table* t = five.body.children[0].asTable();
  for (int depth = 0; depth < kMaxTableDepth; ++depth) {
    ASSERT_TRUE(t->rows[0]->cells[0]->children[0].asTable()) << depth;
    t = t->rows[0]->cells[0]->children[0].asTable();
  }
  // The innermost cell holds the paragraph, which is read as usual at the deepest level.
  EXPECT_FALSE(t->rows[0]->cells[0]->children[0].asRawBlockElement());

  Read six(nestedTables(static_cast<int>(kMaxTableDepth) + 2));
  t = six.body.children[0].asTable();
  for (int depth = 0; depth < kMaxTableDepth; ++depth) t = t->rows[0]->cells[0]->children[0].asTable();
  const TableCell& last = *t->rows[0]->cells[0];
  ASSERT_TRUE(last.children[0].asRawBlockElement());
  // What is kept is just the table beyond the limit, with its paragraph; the tables around it are
  // still in the model.
  EXPECT_EQ(last.children[0].asRawBlockElement()->xml, nestedTables(1));
  EXPECT_EQ(six.written(), nestedTables(static_cast<int>(kMaxTableDepth) + 2));

  Fixture direct(nestedTables(1));
  // Called directly with a depth past the limit, parseTable throws. On the way through a cell this
  // does not happen, as the too deep table is kept raw there.
  EXPECT_THROW(parseTable(*direct.part, direct.element(), kContext, kMaxTableDepth + 1), WordError);

  // Hostile depth is refused by the part parser, before any reader recurses.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<w:customXml>";
  for (int i = 0; i < 100000; ++i) deep += "</w:customXml>";
  // The throw comes from building the fixture, so parseBody is not reached.
  EXPECT_THROW(Fixture("<w:body>" + deep + "</w:body>"), WordError);
}

TEST(BodyReaderTest, ForbiddenCharactersNeverReachTheModel) {
  Read r(
      "<w:bookmarkStart w:id=\"1\" w:name=\"a&#2;b\"/><w:p w:rsidR=\"0&#1;1\"><w:permStart w:id=\"x&#3;\"/></w:p>"
      "<w:tbl w:x=\"&#4;\"><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr w:rsidR=\"&#5;5\"/>");
  // The references are to control characters, which are removed when a value is read: "a&#2;b"
  // becomes "ab". The checks cover a marker, a paragraph, a permission range, a table and the
  // section.
  EXPECT_EQ(r.body.children[0].asBookmarkMarker()->name, "ab");
  const Paragraph& p = *r.body.children[1].asParagraph();
  EXPECT_EQ(p.extras->rawAttributes.at("w:rsidR"), "01");
  EXPECT_EQ(p.children[0].as<PermissionRangeMarker>()->id, "x");
  // An attribute made up of nothing else stays in the map with an empty value.
  EXPECT_EQ(r.body.children[2].asTable()->rawAttributes->at("w:x"), "");
  EXPECT_EQ(r.body.section->rawAttributes.at("w:rsidR"), "5");
}

TEST(BodyReaderTest, StoriesUseTheSameMapping) {
  Fixture f("<w:hdr><w:p/><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/></w:hdr>");
  const auto children = parseStoryBodyChildren(*f.part, f.element(), kContext);
  // The closing w:sectPr is counted here, whereas parseBody takes it out of the list.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_TRUE(children[1].asTable());
  EXPECT_TRUE(children[2].asRawBlockElement());  // a container has no section of its own
}

}  // namespace body_reader_test
}  // namespace tessaro::reader
