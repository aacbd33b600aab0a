/*
 * Runs the content control edits (new text, new XML content, deletion with or without the content)
 * and checks what they leave behind. A document is either assembled in memory by the small
 * builders or written as a package from raw body XML and read back through DocxReader. An edit
 * finds its control by id and changes the document in place, so a case starts from a fresh or
 * copied document unless a sequence of edits is the point. Results are then read from the
 * in-memory model, from the XML that DocxWriter produces, from the control listing, or from a
 * compact picture of the body. Refused edits are matched by their exact message.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tessaro/operations/ContentControlEditing.h"
#include "tessaro/operations/Refusal.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/RangePicture.h"
#include "EditPictures.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace content_control_editing_test {

using operationstest::expectRefused;

// The rich text factory builds the control first, then the id and type are overwritten, so a
// picture or checkbox made here differs from a rich text control only in its type field. The
// default content is the bare word "old", not run XML; some tests pass a whole run instead.
ContentControl controlWithId(std::int64_t id, std::string content = "old", SDTType type = SDTType::richText) {
  ContentControl control = ContentControl::richText("tag", "Alias", std::move(content));
  control.sdt.id = id;
  control.sdt.type = type;
  return control;
}

Paragraph paragraphOf(std::vector<ParagraphChild> children) {
  Paragraph paragraph;
  paragraph.children = std::move(children);
  return paragraph;
}

Run textRun(std::string text) { return Run(std::move(text), {}); }

// "before" [control 1 holding "old"] "after", then a block control 2 around
// two paragraphs.
WordDocument sampleDocument() {
  // The control sits at index 1 of the first paragraph, which is what the defaults of
  // inlineControl point at. Control 2 is the second body child and holds its paragraphs as blocks.
  WordDocument document;
  document.body.children.push_back(
      BodyChild::paragraph(paragraphOf({textRun("before"), controlWithId(1), textRun("after")})));
  document.body.children.push_back(BodyChild::contentControl(
      controlWithId(2), {BodyChild::paragraph(Paragraph("one")), BodyChild::paragraph(Paragraph("two"))}));
  return document;
}

// Nothing is bounds-checked: the body child must be a paragraph and the child at that position a
// control, or a null or missing element is dereferenced. The result refers into the document, so
// fetch it again after an edit that may move or remove children.
const ContentControl& inlineControl(const WordDocument& document, std::size_t child = 0, std::size_t at = 1) {
  return *document.body.children[child].asParagraph()->children[at].as<ContentControl>();
}

// Besides returning the XML, this checks that it parses and that no paragraph lies inside another
// at any depth, which is what inline content with a stray w:p would cause. The expectations are
// non-fatal, so the string is returned even when they fail. Some callers drop the result and want
// only these checks.
std::string bodyXML(const WordDocument& document) {
  const std::string xml = DocxWriter::documentXML(document);
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  EXPECT_TRUE(doc.select_nodes("//w:p//w:p").empty()) << xml;
  return xml;
}

TEST(ContentControlEditingTest, TextUpdateOfAnInlineControlWritesOneEscapedRun) {
  WordDocument document = sampleDocument();
  updateContentControl(document, 1, "a<b>&c \"q\"");
  // Comparing the whole string proves that the old text was replaced, not extended. The quotes
  // stay as they are because they stand in element text, where only the ampersand and angle
  // brackets are escaped.
  EXPECT_EQ(inlineControl(document).content, "<w:r><w:t xml:space=\"preserve\">a&lt;b&gt;&amp;c \"q\"</w:t></w:r>");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  EXPECT_NE(bodyXML(document).find("a&lt;b&gt;&amp;c"), std::string::npos);
}

TEST(ContentControlEditingTest, TextUpdateIsRefusedForKindsWithoutFreeText) {
  // The loop below runs through twelve types. These seven must be refused; the other five (rich
  // text, plain text, date, bibliography, citation) must take the new text. A type added to the
  // loop but not here is expected to accept text.
  const std::set<SDTType> refused{SDTType::picture,  SDTType::dropDownList,     SDTType::comboBox,
                                  SDTType::checkbox, SDTType::group,            SDTType::repeatingSection,
                                  SDTType::repeatingSectionItem};
  for (SDTType type : {SDTType::richText, SDTType::plainText, SDTType::picture, SDTType::date, SDTType::dropDownList,
                       SDTType::comboBox, SDTType::checkbox, SDTType::bibliography, SDTType::citation, SDTType::group,
                       SDTType::repeatingSection, SDTType::repeatingSectionItem}) {
    WordDocument document;
    document.body.children.push_back(BodyChild::paragraph(paragraphOf({controlWithId(4, "old", type)})));
    const std::string kind(caseName(type));
    if (refused.count(type)) {
      // The message ends with the name of the type, so a refusal that reports another kind does
      // not match.
      expectRefused(document, [](WordDocument& d) { updateContentControl(d, 4, "new"); },
                    "SDT type does not support this operation: " + kind);
    } else {
      // The control is the only child of its paragraph here, hence position 0 in the lookup that
      // follows instead of the default 1.
      updateContentControl(document, 4, "new");
      EXPECT_NE(inlineControl(document, 0, 0).content.find(">new<"), std::string::npos) << kind;
    }
  }
}

TEST(ContentControlEditingTest, BlockControlUpdateReachesTheSavedFile) {
  packagetest::TemporaryRoot root;
  const std::string path = root.input("block.docx").string();
  DocxWriter::write(sampleDocument(), path);
  // The edit is applied to a document that came from the reader, not to the one built in memory,
  // and is saved over the same file. The final check reads that file again, so it sees only what
  // was really written.
  WordDocument read = DocxReader::read(path);
  updateContentControl(read, 2, "replaced");
  DocxWriter::write(read, path);

  const std::string xml = bodyXML(DocxReader::read(path));
  EXPECT_NE(xml.find("replaced"), std::string::npos);
  EXPECT_EQ(xml.find(">one<"), std::string::npos);
  EXPECT_EQ(xml.find(">two<"), std::string::npos);
}

TEST(ContentControlEditingTest, OnlyTheFirstControlWithTheIdChanges) {
  WordDocument document;
  // The first control 6 lies inside a table cell and the second in a later body paragraph. The
  // search must therefore enter tables in document order; one that tried top-level paragraphs
  // first would change the wrong control.
  document.body.children.push_back(BodyChild::table(Table(
      {Shared<TableRow>(TableRow({Shared<TableCell>(TableCell({paragraphOf({controlWithId(6)})}, {}))}, {}))}, {})));
  document.body.children.push_back(BodyChild::paragraph(paragraphOf({controlWithId(6)})));
  replaceContentControlContent(document, 6, "<w:r><w:t>x</w:t></w:r>");
  // Taken after the edit, so that it shows the cell the document holds now.
  const Paragraph& cell = *document.body.children[0].asTable()->rows[0]->cells[0]->paragraphs()[0];
  EXPECT_EQ(cell.children[0].as<ContentControl>()->content, "<w:r><w:t>x</w:t></w:r>");
  EXPECT_EQ(inlineControl(document, 1, 0).content, "old");
}

TEST(ContentControlEditingTest, ContentReplacementRefusesBadFragmentsBeforeLookingForTheControl) {
  const WordDocument document = sampleDocument();
  struct Case {
    const char* xml;
    const char* message;
  };
  // Leading white space must not hide the XML declaration, and a w:sdtContent element is reported
  // under the shorter name w:sdt. For stray text the message quotes it decoded and without its
  // leading space: " &amp; stray" is reported as '& stray'.
  const Case cases[] = {
      {"\n  <?xml version=\"1.0\"?><w:r/>", "Disallowed element in content XML: <?xml"},
      {"<w:r/><w:sdtContent></w:sdtContent>", "Disallowed element in content XML: w:sdt"},
      {"<w:body/>", "Disallowed element in content XML: w:body"},
      {"<w:p/><w:sectPr/>", "Disallowed element in content XML: w:sectPr"},
      {"<!DOCTYPE x [<!ENTITY a \"b\">]><w:r/>",
       "Invalid format: Content XML must not hold a document type declaration."},
      {"<w:r><w:t>x</w:r>", "Invalid format: Content XML is not well-formed."},
      {"<w:r><w:t>x</w:t>", "Invalid format: Content XML is not well-formed."},
      // Text beside the elements would stand as characters where Word reads elements only.
      {"<w:r><w:t>x</w:t></w:r> &amp; stray", "Invalid format: Content XML holds text outside its runs: '& stray'."},
      {"<w:p><w:r/></w:p>between<w:p/>", "Invalid format: Content XML holds text outside its runs: 'between'."},
      {"<w:p>in the paragraph<w:r/></w:p>",
       "Invalid format: Content XML holds text outside its runs: 'in the paragraph'."},
      {"<w:r>in the run<w:t>x</w:t></w:r>", "Invalid format: Content XML holds text outside its runs: 'in the run'."},
  };
  for (const auto& c : cases) {
    // Id 1 is inline, 2 is a block control and 99 does not exist. Getting the same fragment
    // message for 99, not "not found", shows that the XML is checked before the control is looked
    // up.
    for (std::int64_t id : {1, 2, 99}) {
      expectRefused(document, [&](WordDocument& d) { replaceContentControlContent(d, id, c.xml); }, c.message);
    }
  }
}

TEST(ContentControlEditingTest, ContentReplacementKeepsInlineControlsRunLevel) {
  WordDocument document = sampleDocument();
  // The control lives inside a paragraph, so the w:p around the given run has to be dropped; kept,
  // it would put one paragraph inside another.
  replaceContentControlContent(document, 1, "<w:p><w:r><w:t>p1</w:t></w:r></w:p>");
  EXPECT_EQ(inlineControl(document).content.find("<w:p>"), std::string::npos);
  // White space before the run is dropped too, since the stored content must equal the bare run.
  replaceContentControlContent(document, 1, " <w:r><w:t>r1</w:t></w:r>");
  EXPECT_EQ(inlineControl(document).content, "<w:r><w:t>r1</w:t></w:r>");
  // A block control may hold paragraphs, so here the w:p stays. The line breaks and spaces around
  // it must not end up between w:sdtContent and the paragraph.
  replaceContentControlContent(document, 2, "\n  <w:p><w:r><w:t>block</w:t></w:r></w:p>\n");
  const std::string xml = bodyXML(document);
  EXPECT_NE(xml.find("<w:t>r1</w:t>"), std::string::npos);
  EXPECT_NE(xml.find("<w:sdtContent><w:p><w:r><w:t>block</w:t></w:r></w:p></w:sdtContent>"), std::string::npos);
}

// The controls nested in an inline control are part of its content: new
// content or text takes them away, so the control shows only what was given.
TEST(ContentControlEditingTest, NewContentOfAnInlineControlTakesItsNestedControlsAway) {
  // Both ways of giving new content must clear the nested controls, so they share one test body.
  // Each runs on its own fresh document.
  const std::function<void(WordDocument&)> edits[] = {
      [](WordDocument& d) { replaceContentControlContent(d, 1, "<w:r><w:t>given</w:t></w:r>"); },
      [](WordDocument& d) { updateContentControl(d, 1, "given"); },
  };
  for (std::size_t k = 0; k < std::size(edits); ++k) {
    SCOPED_TRACE(k);
    WordDocument document = sampleDocument();
    ContentControl nested = controlWithId(5, "<w:r><w:t>inner</w:t></w:r>");
    // Nested controls are kept in a children list apart from the content string. An edit that
    // replaced only the string would leave this one to be written out again.
    document.body.children[0].editParagraph()->children[1].edit<ContentControl>()->children.push_back(nested);
    // Shows that the nested text is written before the edit; without this, its absence afterwards
    // would prove nothing.
    ASSERT_NE(bodyXML(document).find(">inner<"), std::string::npos);
    edits[k](document);
    EXPECT_TRUE(inlineControl(document).children.empty());
    const std::string xml = bodyXML(document);
    EXPECT_EQ(xml.find(">inner<"), std::string::npos) << xml;
    // The opening tag is left out of the search because the text edit writes xml:space on w:t
    // while the given XML has none.
    EXPECT_NE(xml.find("given</w:t>"), std::string::npos) << xml;
  }
}

TEST(ContentControlEditingTest, DeletingABlockControlKeepsOrDropsItsParagraphs) {
  for (bool keep : {true, false}) {
    WordDocument document = sampleDocument();
    deleteContentControl(document, 2, keep);
    // With the content kept, the two paragraphs take the control's place after the first one,
    // giving 3 body children; without it only the first remains. The assertion is fatal because
    // the lines below index into the list.
    ASSERT_EQ(document.body.children.size(), keep ? 3u : 1u);
    if (keep) {
      EXPECT_EQ(document.body.children[1].asParagraph()->getText(), "one");
      EXPECT_EQ(document.body.children[2].asParagraph()->getText(), "two");
    }
    EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  }
}

TEST(ContentControlEditingTest, DeletingAnInlineControlKeepsItsContentInPlace) {
  WordDocument document = sampleDocument();
  ContentControl outer = controlWithId(7, "<w:r><w:t>outer</w:t></w:r>");
  ContentControl nested = controlWithId(8, "inner");
  nested.children.push_back(controlWithId(9, "deep"));
  // Builds 7 around 8 around 9. Copies are pushed, so 9 has to be added to 8 before 8 is added to
  // 7.
  outer.children.push_back(nested);
  document.body.children.push_back(BodyChild::paragraph(paragraphOf({outer})));

  deleteContentControl(document, 1, true);
  const Paragraph& first = *document.body.children[0].asParagraph();
  // Still three children: the control has been replaced by exactly one run, with its neighbours
  // untouched on either side.
  ASSERT_EQ(first.children.size(), 3u);
  EXPECT_EQ(first.children[0].asRun()->text, "before");
  // Read as the run it is, as after a reopening, and written as it was built.
  EXPECT_EQ(first.children[1].asRun()->text, "old");
  EXPECT_EQ(first.children[1].asRun()->toXML(), "<w:r><w:t xml:space=\"preserve\">old</w:t></w:r>");
  EXPECT_EQ(first.children[2].asRun()->text, "after");

  // A nested control's text joins its parent's, its own nested control stays.
  deleteContentControl(document, 8, true);
  // Control 8 is gone: its text now stands in the content of 7, and 9 has moved up one level to
  // become a direct child of 7.
  const ContentControl& kept = inlineControl(document, 2, 0);
  EXPECT_NE(kept.content.find(">outer<"), std::string::npos);
  EXPECT_NE(kept.content.find(">inner<"), std::string::npos);
  ASSERT_EQ(kept.children.size(), 1u);
  EXPECT_EQ(kept.children[0].sdt.id, 9);

  // Control 9 must still be found by its id at its new level, and removing it leaves 7 with no
  // nested controls.
  deleteContentControl(document, 9, false);
  EXPECT_TRUE(inlineControl(document, 2, 0).children.empty());
  bodyXML(document);
}

TEST(ContentControlEditingTest, UnknownIdsAreNotFound) {
  const WordDocument empty;
  const WordDocument sample = sampleDocument();
  for (const WordDocument* document : {&empty, &sample}) {
    expectRefused(*document, [](WordDocument& d) { updateContentControl(d, 5, "x"); }, "Content control not found: 5");
    // The fragment is a valid one, so the edit gets past the content check and the missing id is
    // what stops it.
    expectRefused(*document, [](WordDocument& d) { replaceContentControlContent(d, 5, "<w:r/>"); },
                  "Content control not found: 5");
    expectRefused(*document, [](WordDocument& d) { deleteContentControl(d, 5, true); },
                  "Content control not found: 5");
  }
}

// Rows taken away with the control around them: a control around them only
// goes too, a table left without rows goes, and what held the table keeps
// the paragraph a reading of the saved blocks gives it. What the session
// holds is what a reading of its save holds.
TEST(ContentControlEditingTest, RowsDeletedWithTheirControlTakeWhatHeldOnlyThem) {
  const auto row = [](const std::string& text) {
    return "<w:tr><w:tc><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc></w:tr>";
  };
  const auto around = [](int id, const std::string& content) {
    return "<w:sdt><w:sdtPr><w:id w:val=\"" + std::to_string(id) + "\"/></w:sdtPr><w:sdtContent>" + content +
           "</w:sdtContent></w:sdt>";
  };
  const auto table = [](const std::string& rows) {
    return "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>" + rows + "</w:tbl>";
  };
  const std::string after = "<w:p><w:r><w:t>after</w:t></w:r></w:p>";
  // Deleting 7 leaves 6 with nothing, so 6 goes as well and the listing is empty, while the row
  // "kept" stays. Deleting 8 empties the inner table, which goes, but 9 is still listed because
  // its cell content keeps a paragraph; that paragraph is empty and adds nothing to the text,
  // leaving just "after".
  const struct {
    const char* name;
    std::string body;
    std::int64_t id;
    std::vector<std::int64_t> listedAfter;
    std::string textAfter;
  } cases[] = {
      {"every row of a body table", table(around(5, row("a") + row("b"))) + after, 5, {}, "after"},
      {"the only item of a section", table(row("kept") + around(6, around(7, row("gone")))) + after, 7, {}, "kept\nafter"},
      {"the rows of a table in a cell's block control",
       table("<w:tr><w:tc>" + around(9, table(around(8, row("inner")))) + "</w:tc></w:tr>") + after, 8, {9},
       "after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("rows.docx"));
    WordDocument document = DocxReader::read(path);
    // The reader must have found controls in the first place, otherwise an empty listing after the
    // edit would say nothing.
    ASSERT_EQ(listContentControls(document).empty(), false);
    deleteContentControl(document, c.id, false);
    std::vector<std::int64_t> listed;
    // A std::function is used so that the lambda can call itself. Ids are gathered with the outer
    // control before those it holds, and a control without an id counts as 0, which none of the
    // expected lists contains.
    std::function<void(const std::vector<ListedContentControl>&)> collect = [&](const auto& controls) {
      for (const ListedContentControl& control : controls) {
        listed.push_back(control.get().sdt.id.value_or(0));
        collect(control.held);
      }
    };
    collect(listContentControls(document));
    EXPECT_EQ(listed, c.listedAfter);
    EXPECT_EQ(document.getText(), c.textAfter);
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    const WordDocument read = DocxReader::read(saved);
    // The edited document and a fresh reading of its save must agree in text and in XML. A
    // leftover such as an empty table or a cell without a paragraph, which the reader would treat
    // differently, shows up here.
    EXPECT_EQ(read.getText(), document.getText());
    EXPECT_EQ(DocxWriter::documentXML(read), DocxWriter::documentXML(document));
    bodyXML(read);
  }
}

// Content a control's edit takes away (deleting it with its content, giving
// it new text or new XML) that held one half of a bookmark leaves the other
// half its partner: the half that went stays where the content was, after
// the new content; a bookmark inside the content goes with it.
TEST(ContentControlEditingTest, ContentTakenAwayLeavesNoBookmarkWithoutItsOtherHalf) {
  // Bookmark 1 ends inside block control 11, 2 starts inside it and ends after it, and 4 lies
  // wholly inside. Bookmark 3 starts in inline control 12 and ends in the last paragraph. Together
  // they cover a lost end, a lost start and a pair that may vanish.
  const std::string body =
      "<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"one\"/></w:p>"
      "<w:sdt><w:sdtPr><w:id w:val=\"11\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>in</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" w:name=\"two\"/>"
      "<w:bookmarkStart w:id=\"4\" w:name=\"four\"/>"
      "<w:r><w:t>more</w:t></w:r><w:bookmarkEnd w:id=\"4\"/></w:p></w:sdtContent></w:sdt>"
      "<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p>"
      "<w:p><w:r><w:t>c</w:t></w:r><w:sdt><w:sdtPr><w:id w:val=\"12\"/></w:sdtPr><w:sdtContent>"
      "<w:r><w:t>x</w:t></w:r><w:bookmarkStart w:id=\"3\" w:name=\"three\"/><w:r><w:t>y</w:t></w:r>"
      "</w:sdtContent></w:sdt><w:r><w:t>d</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>e</w:t></w:r><w:bookmarkEnd w:id=\"3\"/></w:p>";
  // In the pictures P is a paragraph, S a control, T a table, R a row and C a cell; {3 is the
  // start of bookmark 3 and 3} its end. This string is the part of the body around control 12,
  // which edits of 11 must leave alone, and the next one is the reverse.
  const std::string inline_ = " P[c S[x {3 y] d] P[e 3}]";
  const std::string block = "P[a {1] S[P[in 1} {2 {4 more 4}]] P[b 2}]";
  // A control around rows, deleted with them: the halves stay between the
  // rows left, or where the table stood when no row is left.
  const auto rows = [](const std::string& wrapped, const std::string& kept) {
    return "<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"one\"/></w:p>"
           "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr>"
           "<w:sdtContent>" + wrapped + "</w:sdtContent></w:sdt>" + kept + "</w:tbl>"
           "<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p>";
  };
  // The end of bookmark 1 and the start of bookmark 2 sit in different rows of the control, while
  // their other halves are in the paragraphs before and after the table.
  const std::string halvesInRows =
      "<w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p></w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>y</w:t></w:r><w:bookmarkStart w:id=\"2\" w:name=\"two\"/></w:p></w:tc></w:tr>";
  const std::string someRows = rows(halvesInRows, "<w:tr><w:tc><w:p><w:r><w:t>kept</w:t></w:r></w:p></w:tc></w:tr>");
  const std::string everyRow = rows(halvesInRows, "");
  // Each case holds a name, the edit, the expected picture and the starting body. Where 11 is
  // deleted with its content, 1} joins the paragraph before and {2 the one after, and bookmark 4
  // disappears. New text puts both halves inside the new paragraph, P[Z 1} {2], but new XML leaves
  // the given paragraph as it is and sets them after it, still within the control. With a row left
  // the halves stand directly in the table; with none left they move to the neighbouring
  // paragraphs.
  const operationstest::EditPicture cases[] = {
      {"a block control deleted with its content", [](WordDocument& d) { deleteContentControl(d, 11, false); },
       "P[a {1 1}] P[{2 b 2}]" + inline_, body},
      {"a block control deleted, its content kept", [](WordDocument& d) { deleteContentControl(d, 11, true); },
       "P[a {1] P[in 1} {2 {4 more 4}] P[b 2}]" + inline_, body},
      {"a block control's new text", [](WordDocument& d) { updateContentControl(d, 11, "Z"); },
       "P[a {1] S[P[Z 1} {2]] P[b 2}]" + inline_, body},
      {"a block control's new XML",
       [](WordDocument& d) { replaceContentControlContent(d, 11, "<w:p><w:r><w:t>Z</w:t></w:r></w:p>"); },
       "P[a {1] S[P[Z] 1} {2] P[b 2}]" + inline_, body},
      {"an inline control deleted with its content", [](WordDocument& d) { deleteContentControl(d, 12, false); },
       block + " P[c {3 d] P[e 3}]", body},
      {"an inline control's new text", [](WordDocument& d) { updateContentControl(d, 12, "Z"); },
       block + " P[c S[Z {3] d] P[e 3}]", body},
      {"an inline control's new XML",
       [](WordDocument& d) { replaceContentControlContent(d, 12, "<w:r><w:t>Z</w:t></w:r>"); },
       block + " P[c S[Z {3] d] P[e 3}]", body},
      {"a control around some rows deleted with them", [](WordDocument& d) { deleteContentControl(d, 5, false); },
       "P[a {1] T[1} {2 R[C[P[kept]]]] P[b 2}]", someRows},
      {"a control around every row deleted with them", [](WordDocument& d) { deleteContentControl(d, 5, false); },
       "P[a {1 1}] P[{2 b 2}]", everyRow},
  };
  operationstest::expectEditPictures(cases);
}

}  // namespace content_control_editing_test
}  // namespace tessaro

namespace tessaro {
namespace content_control_editing_test {

// The editing tools take the ids the listing shows: every control listed,
// however deep it is nested, is one they reach, by delete (keeping its
// content or not) and by replacing its content.
TEST(ContentControlEditingTest, EveryListedControlIsReached) {
  const auto sdt = [](int id, const std::string& content) {
    return "<w:sdt><w:sdtPr><w:id w:val=\"" + std::to_string(id) + "\"/></w:sdtPr><w:sdtContent>" + content +
           "</w:sdtContent></w:sdt>";
  };
  const auto p = [](const std::string& content) { return "<w:p>" + content + "</w:p>"; };
  const auto r = [](const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; };
  // Wraps the blocks in a table of one row and one cell.
  const auto cell = [](const std::string& blocks) {
    return "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + blocks +
           "</w:tc></w:tr></w:tbl>";
  };
  // The expected ids are in document order with an outer control before its inner ones, and the
  // comparison below depends on that order.
  const struct {
    const char* name;
    std::string body;
    std::vector<std::int64_t> listed;
  } cases[] = {
      {"inline in inline in inline", p(r("a") + sdt(1, r("b") + sdt(2, r("c") + sdt(3, r("d"))))), {1, 2, 3}},
      {"inline in a block control's paragraph", sdt(4, p(sdt(5, r("e")))), {4, 5}},
      {"block in block", sdt(6, sdt(7, p(r("f")))), {6, 7}},
      {"block and inline in a cell", cell(sdt(8, p(sdt(9, r("g") + sdt(10, r("h")))))), {8, 9, 10}},
      {"a cell in a block control", sdt(11, cell(p(sdt(12, r("i")))) + p(r("j"))), {11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    // The closing paragraph keeps the body from becoming empty when the deleted control held
    // everything else, as with control 6.
    const std::string path = packagetest::Package::minimal(c.body + p(r("z"))).writeTo(root.input("n.docx"));
    const WordDocument read = DocxReader::read(path);
    const auto listedIds = [](const WordDocument& document) {
      std::vector<std::int64_t> ids;
      // Follows the controls nested in a control's own children list, while the walk below follows
      // those the listing holds under it. Both are needed to reach every depth, and a control
      // found by both routes would appear twice and break the comparison with the expected ids.
      std::function<void(const ContentControl&)> inner = [&](const ContentControl& control) {
        ids.push_back(control.sdt.id.value_or(0));
        for (const ContentControl& nested : control.children) inner(nested);
      };
      std::function<void(const std::vector<ListedContentControl>&)> walk = [&](const auto& controls) {
        for (const ListedContentControl& control : controls) {
          ids.push_back(control.get().sdt.id.value_or(0));
          for (const ContentControl& nested : control.get().children) inner(nested);
          walk(control.held);
        }
      };
      walk(listContentControls(document));
      return ids;
    };
    // Fatal, because the edits below are only meaningful when the listing itself is right.
    ASSERT_EQ(listedIds(read), c.listed);
    for (const std::int64_t id : c.listed) {
      for (const bool keep : {true, false}) {
        // Each attempt works on its own copy of the document as read, so a deletion cannot hide a
        // control from the next id or from the other value of keep.
        WordDocument document = read;
        deleteContentControl(document, id, keep);
        const auto after = listedIds(document);
        // Only the deleted id has to be gone. Ids nested in it are not checked here, since keeping
        // the content may leave them in the listing.
        EXPECT_EQ(std::count(after.begin(), after.end(), id), 0) << id << " keep " << keep;
        bodyXML(document);
      }
      WordDocument document = read;
      // The same single run is given to block and inline controls alike. The modified part is what
      // shows that the edit went through for that id.
      replaceContentControlContent(document, id, r("new"));
      EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"}) << id;
    }
  }
}

}  // namespace content_control_editing_test
}  // namespace tessaro
