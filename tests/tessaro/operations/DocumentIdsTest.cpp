/*
 * Checks that a new drawing or content control id is one more than the largest already in the
 * document, and 1 when there is none. The first test covers the text scan over raw XML; the other
 * two grow one document step by step and ask for the next id after each addition.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/DocumentIds.h"

namespace tessaro {
namespace document_ids_test {

TEST(DocumentIdsTest, FindsTheLargestNumberOfAnAttributeOnMatchingStartTags) {
  // A tag start must end at a name boundary, so ":docPr" skips docPrX and "<w:id" skips w:idx.
  // Text inside a quoted value is not an attribute: in the second row id=99 sits within descr, so
  // 4 wins. Values that are not numbers count as absent, giving 0.
  const struct {
    const char* xml;
    const char* tagStart;
    const char* attribute;
    std::int64_t largest;
  } cases[] = {
      {"<wp:docPr id=\"3\" name=\"a\"/><wp:docPr name=\"b\" id='12'/>", ":docPr", "id", 12},
      {"<wp:docPr\n  descr=\"x id=99\" id = \"4\"/>", ":docPr", "id", 4},
      {"<wp:docPrX id=\"9\"/><pic:cNvPr id=\"8\"/>", ":docPr", "id", 0},
      {"<wp:docPr id=\"x\"/><wp:docPr id=\"-\"/>", ":docPr", "id", 0},
      {"<wp:docPr id=\"5\"", ":docPr", "id", 5},  // cut off
      {"<w:sdtPr><w:id w:val=\"7\"/></w:sdtPr><w:bookmarkStart w:id=\"50\"/><w:idx w:val=\"60\"/>", "<w:id", "w:val",
       7},
      {"", "<w:id", "w:val", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(largestAttributeNumber(c.xml, c.tagStart, c.attribute), c.largest) << c.xml;
  }
}

Paragraph pictureParagraph(std::int64_t docPrId) {
  Paragraph paragraph;
  paragraph.children.emplace_back(
      Run::withDrawing(Drawing::make(DrawingType::inline_, 1, 1, "rId9", "p", "", docPrId)));
  return paragraph;
}

TEST(DocumentIdsTest, DrawingIdsCountEveryStoryAndKeptXML) {
  // Each id added is higher than all before it (3, 8, 20, 30, 44), so an expectation fails if the
  // place just filled is not searched. Keep that rising order when adding a story.
  WordDocument document;
  EXPECT_EQ(nextDrawingId(document), 1);
  document.appendParagraph(pictureParagraph(3));
  EXPECT_EQ(nextDrawingId(document), 4);
  document.body.children.push_back(
      BodyChild::rawBlockElement({"w:customXml", "<w:customXml><wp:docPr id=\"8\"/></w:customXml>"}));
  EXPECT_EQ(nextDrawingId(document), 9);
  Header header;
  header.bodyChildren.push_back(BodyChild::paragraph(pictureParagraph(20)));
  document.headers.push_back(header);
  EXPECT_EQ(nextDrawingId(document), 21);
  Note note(NoteKind::footnote);
  Paragraph kept;
  kept.children.emplace_back(RawElement{"w:pict", "<w:pict><wp:docPr id=\"30\"/></w:pict>"});
  note.bodyChildren.push_back(BodyChild::paragraph(kept));
  document.footnotes.notes.push_back(note);
  EXPECT_EQ(nextDrawingId(document), 31);
  Comment comment;
  comment.id = 1;
  comment.keepContent("<w:p><w:r><w:drawing><wp:inline><wp:docPr id=\"44\"/></wp:inline></w:drawing></w:r></w:p>");
  document.comments.edit().comments.push_back(std::move(comment));
  EXPECT_EQ(nextDrawingId(document), 45);
}

TEST(DocumentIdsTest, ContentControlIdsCountTypedAndKeptControlsOfTheBody) {
  WordDocument document;
  EXPECT_EQ(nextContentControlId(document), 1);
  ContentControl inline_ = ContentControl::plainText("t", std::nullopt, "x");
  // Typed controls come first, inline (4) then block (11), before one that exists only as kept XML
  // (40).
  inline_.sdt.id = 4;
  Paragraph paragraph;
  paragraph.children.emplace_back(inline_);
  document.appendParagraph(paragraph);
  EXPECT_EQ(nextContentControlId(document), 5);
  ContentControl block;
  block.sdt.id = 11;
  document.body.children.push_back(BodyChild::contentControl(block, {BodyChild::paragraph(Paragraph("in"))}));
  EXPECT_EQ(nextContentControlId(document), 12);
  document.body.children.push_back(
      BodyChild::rawBlockElement({"w:sdt", "<w:sdt><w:sdtPr><w:id w:val=\"40\"/></w:sdtPr></w:sdt>"}));
  EXPECT_EQ(nextContentControlId(document), 41);

  // This is the largest 64-bit signed value, so no next id exists and the call must throw rather
  // than overflow. It stays last because the element remains in the body.
  document.body.children.push_back(
      BodyChild::rawBlockElement({"w:sdt", "<w:sdt><w:sdtPr><w:id w:val=\"9223372036854775807\"/></w:sdtPr></w:sdt>"}));
  EXPECT_THROW(nextContentControlId(document), WordError);
}

}  // namespace document_ids_test
}  // namespace tessaro
