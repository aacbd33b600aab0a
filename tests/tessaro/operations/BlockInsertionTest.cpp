/*
 * Inserts tables of contents, repeating sections and equations into small documents and checks
 * where they land. Blocks have to become children of the body, while an inline equation joins an
 * existing paragraph. The first test also writes the document to disk and reads it back, so the
 * model and the file must agree on structure. The others cover control ids and refusals, which
 * must leave the document equal to a copy taken before the call.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "tessaro/math/MathComponent.h"
#include "tessaro/operations/BlockInsertion.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace block_insertion_test {

// The names of the w:body children of a written main part, and whether any
// w:p holds a paragraph or a block-level control.
struct BodyShape {
  std::vector<std::string> children;
  bool blockInsideParagraph = false;
};

BodyShape shapeOf(const std::string& documentXML) {
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(documentXML.data(), documentXML.size());
  // ASSERT_TRUE cannot be used in a function that returns a value. After a failed parse the walk
  // goes on over null nodes, which pugixml treats as having no children.
  EXPECT_TRUE(parsed) << parsed.description();
  BodyShape shape;
  // pugixml does not resolve namespaces, so the w: prefix is matched as a plain part of the
  // element name.
  for (pugi::xml_node child : doc.child("w:document").child("w:body").children()) {
    shape.children.emplace_back(child.name());
  }
  // The last branch finds a table of contents control inside a paragraph even when no nested
  // paragraph gives it away.
  for (const auto& found : doc.select_nodes("//w:p//w:p | //w:p//w:sdtContent/w:p | //w:p//w:docPartObj")) {
    (void)found;
    shape.blockInsideParagraph = true;
  }
  return shape;
}

TEST(BlockInsertionTest, BlocksAreWrittenBetweenParagraphsNeverInsideOne) {
  WordDocument document = operationstest::paragraphsDocument({"a", "b"});
  insertTableOfContents(document, 1, "Contents", HeadingLevels::between(1, 3), true, true);
  RepeatingSection section =
      RepeatingSection::make("rs", "Items", {RepeatingSectionItem::make(std::nullopt, "one")}, true);
  // The id is allocated by the caller and stored in the section before the insertion. It comes out
  // as 1 although the table of contents is already in place.
  const std::int64_t id = allocateSdtId(document);
  section.sdt.id = id;
  // An index equal to the number of children appends at the end.
  insertRepeatingSectionAt(document, section, static_cast<std::int64_t>(document.body.children.size()));
  // This display equation goes in after the section was appended, yet lands before it, because it
  // follows the paragraph "b".
  insertEquation(document, InsertLocation::afterText("b", 1), {MathRun{"x"}}, true);
  insertEquation(document, InsertLocation::paragraphIndex(0), {MathRun{"y"}}, false);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  // The table of contents counts its title and its field paragraph, the
  // section its item, as a reopening reads them; the display equation is a
  // paragraph of its own, and the inline equation joins its paragraph.
  EXPECT_EQ(document.getParagraphs().size(), 6u);

  const std::string xml = DocxWriter::documentXML(document);
  const BodyShape shape = shapeOf(xml);
  // In order: "a", the contents title, the contents control, "b", the display equation, the
  // section and the section properties. The last is written to the file but is no body child of
  // the model, hence six children after reading back and seven here.
  EXPECT_EQ(shape.children,
            (std::vector<std::string>{"w:p", "w:p", "w:sdt", "w:p", "w:p", "w:sdt", "w:sectPr"}));
  EXPECT_FALSE(shape.blockInsideParagraph);
  // Inline math stays inside its paragraph, display math in a centred one.
  EXPECT_NE(xml.find("<w:t>a</w:t></w:r><m:oMath "), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:jc w:val=\"center\"/></w:pPr><m:oMathPara "), std::string::npos) << xml;

  // Read back, the blocks are the body's own: a titled table of contents,
  // a display equation, a repeating section with its id.
  packagetest::TemporaryRoot root;
  const std::string path = root.input("blocks.docx").string();
  DocxWriter::write(document, path);
  const WordDocument read = DocxReader::read(path);
  EXPECT_EQ(read.getParagraphs().size(), document.getParagraphs().size());
  ASSERT_EQ(read.body.children.size(), 6u);
  EXPECT_EQ(read.body.children[2].kind(), BodyChild::Kind::contentControl);
  EXPECT_EQ(read.body.children[5].kind(), BodyChild::Kind::contentControl);
  EXPECT_EQ(read.body.children[5].asContentControl()->control.sdt.id, 1);
  EXPECT_EQ(read.body.children[1].asParagraph()->getText(), "Contents");
  EXPECT_EQ(shapeOf(DocxWriter::documentXML(read)).children, shape.children);
}

TEST(BlockInsertionTest, RepeatingSectionsTakeTheNextIdAndMayNotHoldRowsAtBodyLevel) {
  WordDocument document = operationstest::paragraphsDocument({"a", "b"});
  ContentControl block;
  block.sdt.id = 5;
  // The id 5 is planted so that the next one has to be 6; an allocator that simply counted
  // controls would give 2.
  document.body.children.push_back(BodyChild::contentControl(block, {BodyChild::paragraph(Paragraph("c"))}));
  // The id is taken from the document as it stands at each call, so a section inserted earlier
  // counts for the next one.
  const auto insertSection = [](WordDocument& d, RepeatingSection section) {
    section.sdt.id = allocateSdtId(d);
    insertRepeatingSectionAt(d, section, 0);
    return *section.sdt.id;
  };
  const std::int64_t id = insertSection(document, RepeatingSection::make(std::nullopt, std::nullopt, {}, true));
  EXPECT_EQ(id, 6);
  EXPECT_NE(xmlForBodyChild(document.body.children[0]).find("<w:id w:val=\"6\"/>"), std::string::npos);
  EXPECT_EQ(insertSection(document, RepeatingSection::make(std::nullopt, std::nullopt, {}, true)), 7);

  // Rows belong in a table: a section of rows is refused at body level.
  TableRow row;
  row.cells.emplace_back(TableCell("cell"));
  // One item with rows is enough for the refusal, even beside a plain text item.
  const RepeatingSection rows =
      RepeatingSection::make(std::nullopt, std::nullopt,
                             {RepeatingSectionItem::make(std::nullopt, "x"),
                              RepeatingSectionItem::make(std::nullopt, "", std::nullopt, std::vector<TableRow>{row})},
                             true);
  const WordDocument before = document;
  // The lambda allocates an id before the insertion throws, so the equality below also shows that
  // allocating leaves the document unchanged.
  EXPECT_THROW(insertSection(document, rows), SDTError);
  EXPECT_EQ(document, before);
}

TEST(BlockInsertionTest, EquationsThatCannotBePlacedChangeNothing) {
  // The inline cases fail on the kind of location before anything is looked up: "a" does exist,
  // and there is no table 0, yet both give the same error. Occurrences count from 1, so asking for
  // number 0 of "a" finds nothing, and empty text matches nothing. With two paragraphs, index 3 is
  // out of range.
  const struct {
    InsertLocation at;
    bool displayMode;
    InsertLocationError::Case error;
  } cases[] = {
      {InsertLocation::afterText("a", 1), false, InsertLocationError::Case::inlineModeRequiresParagraphIndex},
      {InsertLocation::afterTableIndex(0), false, InsertLocationError::Case::inlineModeRequiresParagraphIndex},
      {InsertLocation::paragraphIndex(3), false, InsertLocationError::Case::invalidParagraphIndex},
      {InsertLocation::afterText("", 1), true, InsertLocationError::Case::textNotFound},
      {InsertLocation::beforeText("a", 0), true, InsertLocationError::Case::textNotFound},
      {InsertLocation::paragraphIndex(-1), true, InsertLocationError::Case::invalidParagraphIndex},
  };
  for (const auto& c : cases) {
    WordDocument document = operationstest::paragraphsDocument({"a", "b"});
    const WordDocument before = document;
    try {
      insertEquation(document, c.at, {MathRun{"x"}}, c.displayMode);
      ADD_FAILURE();
    } catch (const InsertLocationError& e) {
      EXPECT_EQ(e.errorCase(), c.error);
    }
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.modifiedParts.empty());
  }
}

}  // namespace block_insertion_test
}  // namespace tessaro
