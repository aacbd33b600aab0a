/*
 * Exercises the insertion of content controls, repeating sections, field codes and drawings into
 * an in-memory document, and the choice of the next free control id. A typical test builds a small
 * body, runs one insertion and then looks at the model itself, at the XML the writer makes of it,
 * or at both. Indexes are the common thread: most insertions count paragraphs, including those
 * inside block controls but not those in table cells, while a repeating section goes by position
 * among the body's children. An index equal to the count appends, and one outside the range is
 * refused with a message naming it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/Refusal.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace content_control_insertion_test {

using operationstest::expectRefused;
using operationstest::paragraphsDocument;

// The id is set after the factory has run, so a test decides exactly which ids are already taken
// in a document.
ContentControl controlWithId(std::int64_t id, std::string content = "text") {
  ContentControl control = ContentControl::richText("tag", "Alias", std::move(content));
  control.sdt.id = id;
  return control;
}

Paragraph paragraphWith(ParagraphChild child) {
  Paragraph paragraph;
  paragraph.children.push_back(std::move(child));
  return paragraph;
}

// Carries its markup as a plain string instead of parsed children, so an id inside it can be found
// only by looking into the text.
Run keptRun(std::string xml) {
  Run run;
  run.rawXML = std::move(xml);
  return run;
}

std::vector<BodyChild::Kind> kindsOf(const WordDocument& document) {
  std::vector<BodyChild::Kind> kinds;
  for (const auto& child : document.body.children) kinds.push_back(child.kind());
  return kinds;
}

// Returns the element names directly under the body as a reader of the saved XML would meet them.
// pugixml does not resolve namespaces, so the prefix is simply part of the name that is looked up.
std::vector<std::string> writtenBodyChildren(const WordDocument& document) {
  const std::string xml = DocxWriter::documentXML(document);
  pugi::xml_document doc;
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
  // in a function that returns a vector.
  EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  std::vector<std::string> names;
  for (pugi::xml_node child : doc.child("w:document").child("w:body").children()) names.emplace_back(child.name());
  // A paragraph may not stand inside another one in WordprocessingML, neither directly nor through
  // a control's content, so a block control put into a paragraph would show here.
  EXPECT_TRUE(doc.select_nodes("//w:p//w:p | //w:p//w:sdtContent/w:p").empty()) << xml;
  return names;
}

TEST(ContentControlInsertionTest, AllocatedIdIsOneAboveTheLargestInTheBody) {
  const std::string sdtWith100 = "<w:sdt><w:sdtPr><w:id w:val=\"100\" /></w:sdtPr></w:sdt>";
  struct Case {
    const char* name;
    std::vector<BodyChild> children;
    std::int64_t expected;
  };
  // The largest id wins wherever it stands: inline 7 beside 100 in kept XML gives 101, and 9
  // nested in 3 gives 10. Negative ids do not pull the result below 1, and a number that does not
  // fit 64 bits is passed over instead of failing the search.
  const Case cases[] = {
      {"empty body", {}, 1},
      {"block control 41", {BodyChild::contentControl(controlWithId(41), {})}, 42},
      {"inline 7 and kept xml 100",
       {BodyChild::paragraph(paragraphWith(controlWithId(7))), BodyChild::paragraph(paragraphWith(keptRun(sdtWith100)))},
       101},
      {"nested inline control",
       {BodyChild::paragraph(paragraphWith([] {
          // The inner control holds the larger id, so a search that stopped at the outer one would
          // answer 4 instead of 10.
          ContentControl outer = controlWithId(3);
          outer.children.push_back(controlWithId(9));
          return outer;
        }()))},
       10},
      {"only negative ids", {BodyChild::contentControl(controlWithId(-5), {})}, 1},
      {"id too long for 64 bits",
       {BodyChild::paragraph(paragraphWith(keptRun("<w:sdt><w:id w:val=\"99999999999999999999\"/></w:sdt>")))}, 1},
      {"kept block element", {BodyChild::rawBlockElement(RawElement{"sdt", sdtWith100})}, 101},
      {"table cell", {BodyChild::table(Table({Shared<TableRow>(TableRow({Shared<TableCell>(TableCell(
                          {paragraphWith(controlWithId(12))}, {}))}, {}))}, {}))}, 13},
  };
  for (const auto& c : cases) {
    WordDocument document;
    document.body.children = c.children;
    EXPECT_EQ(allocateSdtId(document), c.expected) << c.name;
  }
}

TEST(ContentControlInsertionTest, NoIdIsHandedOutPastTheLargestOne) {
  WordDocument document;
  document.body.children.push_back(
      BodyChild::contentControl(controlWithId(std::numeric_limits<std::int64_t>::max()), {}));
  // One above the largest 64-bit value cannot be represented, so the allocation throws instead of
  // wrapping round to a negative id.
  EXPECT_THROW(allocateSdtId(document), WordError);
}

TEST(ContentControlInsertionTest, FieldCodesGoToTheParagraphOrAppendAtTheCount) {
  // The expected XML comes from the same field with the same argument, so the comparisons below do
  // not depend on how a date field is spelled.
  const std::string field = toFieldXML(AnyFieldCode(DateTimeField::now(true)));
  WordDocument document = paragraphsDocument({"a", "b", "c"});
  // Index 1 is below the count of three, so the field joins the end of "b": one text run plus five
  // field runs make the six children checked below.
  insertFieldCode(document, DateTimeField::now(true), 1);
  // The field's runs as read (begin, instruction, separator, result, end),
  // written as the field's XML.
  const Paragraph& second = *document.body.children[1].asParagraph();
  ASSERT_EQ(second.children.size(), 6u);
  EXPECT_EQ(second.children[0].asRun()->text, "b");
  EXPECT_EQ(second.toXML(), "<w:p><w:r><w:t>b</w:t></w:r>" + field + "</w:p>");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});

  // Three equals the paragraph count, so nothing is there to extend and a new paragraph holding
  // just the field is appended.
  insertFieldCode(document, DateTimeField::now(true), 3);
  ASSERT_EQ(document.body.children.size(), 4u);
  EXPECT_EQ(document.body.children[3].asParagraph()->toXML(), "<w:p>" + field + "</w:p>");

  // The body has four paragraphs by now, which makes 4 the append position and 5 the first index
  // too high.
  for (std::int64_t bad : {-1, 5}) {
    expectRefused(document, [&](WordDocument& d) { insertFieldCode(d, DateTimeField::now(true), bad); },
                  "Invalid index: " + std::to_string(bad));
  }
}

TEST(ContentControlInsertionTest, ParagraphIndexCountsParagraphsInsideBlockControls) {
  WordDocument document;
  // The control's paragraph "in" is index 0 and "after" is index 1, although "in" is not itself a
  // child of the body.
  document.body.children.push_back(BodyChild::contentControl(controlWithId(1), {BodyChild::paragraph(Paragraph("in"))}));
  document.body.children.push_back(BodyChild::paragraph(Paragraph("after")));
  const WordDocument before = document;

  insertDrawing(document, Drawing::make(DrawingType::inline_, 10, 10, "rId5", "pic", "", 1), 0);
  const Paragraph& inside = *document.body.children[0].asContentControl()->children[0].asParagraph();
  ASSERT_EQ(inside.children.size(), 2u);
  EXPECT_TRUE(inside.children[1].asRun()->drawing);
  EXPECT_EQ(document.body.children[1], before.body.children[1]);  // "after" untouched
  // The copy taken before the insertion still has its single run, so changing a paragraph deep
  // inside a control must not reach a document that was copied earlier.
  EXPECT_EQ(before.body.children[0].asContentControl()->children[0].asParagraph()->children.size(), 1u);

  insertFieldCode(document, DateTimeField::now(false), 1);
  EXPECT_EQ(document.body.children[1].asParagraph()->children.size(), 6u);  // "after" and the field's runs
  // With two paragraphs, 2 would append and 3 is out of range.
  expectRefused(document, [](WordDocument& d) { insertFieldCode(d, DateTimeField::now(false), 3); },
                "Invalid index: 3");
}

TEST(ContentControlInsertionTest, DrawingInAnEmptyBodyAppendsOrRefuses) {
  const Drawing drawing = Drawing::make(DrawingType::inline_, 10, 10, "rId5", "pic", "", 1);
  WordDocument empty;
  // The count is 0 here, so 0 is the append position and 1 is already too high. The refusal is
  // checked first, while the body is still empty.
  expectRefused(empty, [&](WordDocument& d) { insertDrawing(d, drawing, 1); }, "Invalid index: 1");
  insertDrawing(empty, drawing, 0);
  ASSERT_EQ(empty.body.children.size(), 1u);
  EXPECT_TRUE(empty.body.children[0].asParagraph()->children[0].asRun()->drawing);
}

TEST(ContentControlInsertionTest, ControlsAndSectionsStandAtBodyLevel) {
  WordDocument document = paragraphsDocument({"first", "second"});
  document.body.children.insert(0, BodyChild::table(Table({Shared<TableRow>(TableRow(
                                       {Shared<TableCell>(TableCell({Paragraph("cell")}, {}))}, {}))}, {})));
  // Index 0 means the paragraph "first", since the table's "cell" is not counted. The control
  // therefore lands between the table and "first", not in front of the table.
  insertContentControl(document, controlWithId(allocateSdtId(document), "plain"), 0);
  RepeatingSection section =
      RepeatingSection::make("rs", "Items", {RepeatingSectionItem::make(std::nullopt, "one")}, true);
  section.sdt.id = allocateSdtId(document);
  // The control just inserted took id 1. The section is given its id before it goes in, so the
  // next allocation finds 2 in the body and hands out 3.
  EXPECT_EQ(*section.sdt.id, 2);
  // Here 0 is the first place in the body, so the section goes in front of the table.
  insertRepeatingSectionAt(document, section, 0);
  // The section's item is a listed paragraph, as after a reopening: 4 is
  // the count.
  insertContentControl(document, controlWithId(allocateSdtId(document), "<w:r><w:t>runs</w:t></w:r>"), 4);

  using K = BodyChild::Kind;
  EXPECT_EQ(kindsOf(document), (std::vector<K>{K::contentControl, K::table, K::contentControl, K::paragraph,
                                               K::paragraph, K::contentControl}));
  EXPECT_EQ(document.body.children[2].asContentControl()->children[0].asParagraph()->getText(), "plain");
  EXPECT_EQ(allocateSdtId(document), 4);
  // The six body children appear in the same order as in the model, followed by the section
  // properties that close the body.
  EXPECT_EQ(writtenBodyChildren(document),
            (std::vector<std::string>{"w:sdt", "w:tbl", "w:sdt", "w:p", "w:p", "w:sdt", "w:sectPr"}));

  // The body has six children, so 7 lies beyond even its end.
  for (std::int64_t bad : {-1, 7}) {
    expectRefused(document, [&](WordDocument& d) { insertRepeatingSectionAt(d, section, bad); },
                  "Invalid index: " + std::to_string(bad));
  }
  // Five paragraphs now, three of them inside the controls: 5 appends, 6 names none.
  expectRefused(document, [&](WordDocument& d) { insertContentControl(d, controlWithId(9), 6); },
                "Invalid index: 6");
}


// Word 2010 and 2012 markup (a check box, a repeating section) is declared on
// the document root, listed as ignorable, when it is inserted; markup of the
// main schema leaves the root as it was.
TEST(ContentControlInsertionTest, ExtensionMarkupIsDeclaredOnTheDocumentRoot) {
  const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  const std::string mc = R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";
  const std::string w14 = R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")";
  const std::string w15 = R"(xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml")";
  ContentControl box = ContentControl::richText("box", std::nullopt, "");
  // The factory makes a rich text control; changing the type is what makes it need the Word 2010
  // namespace.
  box.sdt.type = SDTType::checkbox;
  const auto section = [] {
    return RepeatingSection::make("rs", "Items", {RepeatingSectionItem::make(std::nullopt, "one")}, true);
  };
  // Each case pairs an insertion with the complete root tag expected afterwards. A prefix listed
  // in mc:Ignorable has to be declared as well, so the namespace declarations and the list are
  // checked together.
  const struct {
    const char* name;
    std::function<void(WordDocument&)> insert;
    std::string root;
  } cases[] = {
      {"rich text", [](WordDocument& d) { insertContentControlParagraph(d, controlWithId(1), 0); },
       "<w:document " + w + ">"},
      {"check box", [&](WordDocument& d) { insertContentControlParagraph(d, box, 0); },
       "<w:document " + w + " " + mc + " " + w14 + R"( mc:Ignorable="w14">)"},
      {"block check box", [&](WordDocument& d) { insertContentControl(d, box, 0); },
       "<w:document " + w + " " + mc + " " + w14 + R"( mc:Ignorable="w14">)"},
      {"repeating section",
       [&](WordDocument& d) {
         insertRepeatingSectionAt(d, section(), 0);
       },
       "<w:document " + w + " " + mc + " " + w15 + R"( mc:Ignorable="w15">)"},
  };
  for (const auto& c : cases) {
    WordDocument document = paragraphsDocument({"a"});
    c.insert(document);
    const std::string xml = DocxWriter::documentXML(document);
    // The match runs from the start of the root tag to the body, so an extra, missing or reordered
    // attribute fails it too.
    EXPECT_NE(xml.find(c.root + "\n<w:body>"), std::string::npos) << c.name << "\n" << xml;
    EXPECT_TRUE(document.modifiedParts.contains("word/document.xml")) << c.name;
  }

  // A root as read keeps what it listed; the new prefix joins the list.
  WordDocument read = paragraphsDocument({"a"});
  read.documentRootAttributes = {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
                                 {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
                                 {"xmlns:w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
                                 {"mc:Ignorable", "w14 wp14"}};
  // The prefix w14 is already declared and listed, so the check box changes nothing: the ignorable
  // list is still the last attribute and has no second w14.
  insertContentControlParagraph(read, box, 0);
  EXPECT_EQ(read.documentRootAttributes.back(), (std::pair<std::string, std::string>{"mc:Ignorable", "w14 wp14"}));
  insertRepeatingSectionAt(read, section(), 0);
  EXPECT_EQ(read.documentRootAttributes[3], (std::pair<std::string, std::string>{"mc:Ignorable", "w14 wp14 w15"}));
  // Four attributes were read and one was added, the w15 declaration; the ignorable list was
  // extended in its old place rather than written a second time.
  EXPECT_EQ(read.documentRootAttributes.size(), 5u);
}

}  // namespace content_control_insertion_test
}  // namespace tessaro
