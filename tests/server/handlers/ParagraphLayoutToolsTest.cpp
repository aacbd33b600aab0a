/*
 * Checks the tools that change single paragraphs: symbols, drop caps, horizontal lines and
 * pagination flags. Most tests call a tool by name on the document "d" and compare its reply and
 * the XML of the paragraph; two others take real documents through opening, saving and reading
 * again. Tools number top-level paragraphs, so the helpers translate a number to its body
 * position, one higher here because a table comes first. A drop cap adds a paragraph, which raises
 * the numbers behind it by one until it is removed.
 */
#include <gtest/gtest.h>

#include "server/handlers/LayoutToolsSupport.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace paragraph_layout_tools_test {

using testing::countOf;
using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

// Body: a table, then "first" and "second".
WordDocument tableThenParagraphs() {
  WordDocument d;
  // With the table in front, paragraph 0 sits at body position 1, so a tool that mixed up the two
  // numberings would hit the wrong child.
  d.body.children.push_back(testing::oneCellTable("cell"));
  d.appendParagraph(Paragraph("first"));
  d.appendParagraph(Paragraph("second"));
  d.modifiedParts.clear();
  return d;
}

struct ParagraphLayoutToolsTest : ::testing::Test {
  LibraryHarness h;
  void SetUp() override { h.open(tableThenParagraphs()); }
  // The XML of the n-th top-level paragraph.
  std::string paragraphXML(std::int64_t n) {
    return DocxWriter::xmlForBodyChild(h.doc().body.children[h.doc().bodyPositionOfParagraph(n)]);
  }
  // The reference points into the open document. Look the paragraph up again after a tool call,
  // since a drop cap inserts and removes body children.
  const Paragraph& paragraph(std::int64_t n) {
    return *h.doc().body.children[h.doc().bodyPositionOfParagraph(n)].asParagraph();
  }
};

// Each row adds to what earlier rows left: paragraph 1 goes from "second" to "secondA" and then
// "BsecondA". Without a position the symbol goes to the end. The reply repeats the code as typed,
// in capitals, so "+0000042" is accepted and gives "U++0000042". 1F600 shows that codes above FFFF
// work.
TEST_F(ParagraphLayoutToolsTest, SymbolRunsFromHexadecimalCodes) {
  const struct {
    std::string args, reply, text;
  } cases[] = {
      {R"("paragraph_index":0,"char":"f0a7","font":"Wingdings")",
       "Inserted symbol (U+F0A7) using font 'Wingdings' at end of paragraph 0", "first\uF0A7"},
      {R"("paragraph_index":1,"char":"41")", "Inserted symbol (U+41) at end of paragraph 1", "secondA"},
      {R"("paragraph_index":1,"char":"+0000042","position":"start")", "Inserted symbol (U++0000042) at start of paragraph 1",
       "BsecondA"},
      {R"("paragraph_index":0,"char":"1F600","position":"end")", "Inserted symbol (U+1F600) at end of paragraph 0",
       "first\uF0A7\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("insert_symbol", R"({"doc_id":"d",)" + c.args + "}"), c.reply);
    // The row has no field for the paragraph, so its number is recovered from the arguments.
    const std::int64_t index = c.args.find("\"paragraph_index\":1") != std::string::npos ? 1 : 0;
    EXPECT_EQ(paragraph(index).getText(), c.text) << c.args;
  }
  // The font is set for the four script ranges Word distinguishes; with fewer, a character could
  // be shown in another font depending on how Word classes it.
  EXPECT_NE(paragraphXML(0).find(
                R"(<w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:eastAsia="Wingdings" w:cs="Wingdings"/>)"),
            std::string::npos)
      << paragraphXML(0);
}

TEST_F(ParagraphLayoutToolsTest, CodesThatAreNoTextCharacterAreRefused) {
  // Besides prefixes, minus signs and blanks, the list covers codes that XML cannot hold: the
  // surrogate D800, FFFE, the control characters 1 and 1B, and 110000, one past the last code
  // point 10FFFF. 100000041 needs more than 32 bits; cut down to 32 it would pass as 41, the
  // letter A.
  for (const std::string code : {"0x41", "-1", "D800", "110000", "1", "U+0041", "", "FFFE", "1B", "100000041", "4 1",
                                 "-0"}) {
    EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":0,"char":")" + code + "\"}"),
              "Error: Invalid character code '" + code + "'. Use hexadecimal format (e.g., F020).");
  }
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(paragraph(0).getText(), "first");
  // The document is looked up before the code is read, so a bad code on an unknown id reports the
  // id.
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"zz","paragraph_index":0,"char":"0x41"})"),
            "Error: Document not found: zz");
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":2,"char":"41"})"), "Error: Invalid index: 2");
  // 1.0 is a floating-point number in JSON and does not count as an integer index.
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":1.0,"char":"41"})"),
            "Error: Missing required parameter: paragraph_index");
  // A place the tool does not know is refused rather than taken for the end.
  EXPECT_EQ(h.error("insert_symbol", R"({"doc_id":"d","paragraph_index":0,"char":"41","position":"middle"})"),
            "Error: Invalid position 'middle'. Valid options: start, end");
  // Checked again because the calls since the last check were also refusals, the last of them with
  // a valid code and paragraph.
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(paragraph(0).getText(), "first");
}

// The symbol leads the paragraph's text: before a link or a control that
// opens it, after the markers that stand before the text.
TEST_F(ParagraphLayoutToolsTest, SymbolAtStartIsTheFirstRunOfAReadParagraph) {
  // A run without properties of its own; the expected strings place it right before or after the
  // neighbouring element.
  const std::string symbol = "<w:r><w:t>\u2022</w:t></w:r>";
  const struct {
    std::string paragraph, expected;
  } cases[] = {
      {R"(<w:p><w:bookmarkStart w:id="0" w:name="b"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)",
       R"(<w:bookmarkStart w:id="0" w:name="b"/>)" + symbol + "<w:r><w:t>x</w:t>"},
      {R"(<w:p><w:hyperlink w:anchor="b"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:r><w:t>x</w:t></w:r></w:p>)",
       "<w:p>" + symbol + R"(<w:hyperlink w:anchor="b">)"},
      {R"(<w:p><w:sdt><w:sdtContent><w:r><w:t>held</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>x</w:t></w:r></w:p>)",
       "<w:p>" + symbol + "<w:sdt>"},
  };
  for (const auto& c : cases) {
    h.open(testing::readPackage(pkg::Package::minimal(c.paragraph)));
    h.ok("insert_symbol", R"({"doc_id":"d","paragraph_index":0,"char":"2022","position":"start"})");
    // Taken from the saved part, so the order is checked as it reaches the file and not just in
    // memory.
    const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
    EXPECT_NE(xml.find(c.expected), std::string::npos) << xml;
  }
}

// The first letter moves into a framed paragraph of its own, enlarged over
// the lines; the paragraph keeps the rest. Either paragraph names the drop
// cap, which a new one replaces and "none" joins back.
TEST_F(ParagraphLayoutToolsTest, DropCapIsTheFirstLetterInAFrameOfItsOwn) {
  // Kept to prove later that "none" restores the paragraph exactly, not just its text.
  const std::string first = paragraphXML(0);
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0})"),
            "Drop cap (drop) applied to paragraph 0 (lines: 3, distance: 0 twips)");
  // 11 points: lines 253 twips apart, the letter 50 points, lowered 5.
  const std::string letter = R"(<w:rPr><w:position w:val="-10"/><w:sz w:val="100"/><w:szCs w:val="100"/></w:rPr>)";
  // The frame's exact line height is 3 x 253 = 759 twips. Font size and position are in half
  // points, so 50 points become 100 and a drop of 5 points becomes -10. The same properties stand
  // on the paragraph mark and on the run. A distance of 0 writes no `w:hSpace`.
  EXPECT_EQ(paragraphXML(0),
            R"(<w:p><w:pPr><w:keepNext/>)"
            R"(<w:framePr w:dropCap="drop" w:lines="3" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)"
            R"(<w:spacing w:after="0" w:line="759" w:lineRule="exact"/><w:textAlignment w:val="baseline"/>)" +
                letter + "</w:pPr><w:r>" + letter + "<w:t>f</w:t></w:r></w:p>");
  // "first" is now split over paragraphs 0 and 1, which moves "second" from 1 to 2.
  EXPECT_EQ(paragraph(1).getText(), "irst");
  EXPECT_EQ(paragraph(2).getText(), "second");

  // The first row names the letter's paragraph, the second the rest of the text, and both replace
  // the drop cap that is there. Lines are held between 2 and 10, so 1 becomes 2 and 50 becomes 10.
  // A margin drop cap is anchored to the page instead of the text.
  const struct {
    std::int64_t index;
    std::string args, reply, frame;
  } cases[] = {
      {0, R"(,"type":"margin","lines":1,"distance":144,"font":"Algerian")",
       "Drop cap (margin) applied to paragraph 0 (lines: 2, distance: 144 twips, font: Algerian)",
       R"(<w:framePr w:dropCap="margin" w:lines="2" w:hSpace="144" w:wrap="around" w:vAnchor="text" w:hAnchor="page"/>)"},
      {1, R"(,"lines":50)", "Drop cap (drop) applied to paragraph 1 (lines: 10, distance: 0 twips)",
       R"(<w:framePr w:dropCap="drop" w:lines="10" w:wrap="around")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":)" + std::to_string(c.index) + c.args + "}"),
              c.reply);
    EXPECT_NE(paragraphXML(0).find(c.frame), std::string::npos) << paragraphXML(0);
    // The second row passes no font, and the font chosen by the first must not survive the
    // replacement.
    EXPECT_EQ(paragraphXML(0).find(R"(w:ascii="Algerian")") != std::string::npos, c.index == 0) << paragraphXML(0);
    EXPECT_EQ(paragraph(0).getText(), "f");
    EXPECT_EQ(paragraph(1).getText(), "irst");
    // Three paragraphs, as after the first call: replacing joins the old letter back before a new
    // one is taken, so frames do not pile up.
    EXPECT_EQ(h.doc().getParagraphs().size(), 3U);
  }
  // The type is checked before the index, since paragraph 9 does not exist either, and it is
  // case-sensitive.
  EXPECT_EQ(h.error("insert_drop_cap", R"({"doc_id":"d","paragraph_index":9,"type":"DROP"})"),
            "Error: Invalid drop cap type. Valid options: drop, margin, none");
  // The distance from the text is unsigned in the part.
  EXPECT_EQ(h.error("insert_drop_cap", R"({"doc_id":"d","paragraph_index":1,"distance":-1})"),
            "Error: Invalid parameter 'distance': must not be negative, got -1");
  // Removal is asked for through the paragraph with the rest of the text; the comparison after it
  // expects the XML from before the first drop cap.
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":1,"type":"none"})"),
            "Drop cap removed from paragraph 1");
  EXPECT_EQ(paragraphXML(0), first);
  EXPECT_EQ(h.doc().getParagraphs().size(), 2U);
  // Without a drop cap, "none" leaves the paragraph as it is.
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":1,"type":"none"})"),
            "Drop cap removed from paragraph 1");
  EXPECT_EQ(paragraph(1).getText(), "second");
}

// Joined back, the letter takes the formatting of the text it came from: a
// change of its own formatting goes with it, as the saved file shows, and is
// listed no more. The text's own changes stay. (Listed by body position: the
// table is 0.)
TEST_F(ParagraphLayoutToolsTest, DropCapJoinedBackLeavesNoChangeOfTheLettersFormatting) {
  // Paragraph 0 becomes "f" at body position 1 and paragraph 1 "irst" at position 2; the revision
  // list uses those positions.
  h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"lines":2})");
  h.ok("enable_track_changes", R"({"doc_id":"d","author":"A"})");
  h.ok("format_text", R"({"doc_id":"d","paragraph_index":0,"italic":true,"as_revision":true})");
  h.ok("format_text", R"({"doc_id":"d","paragraph_index":1,"bold":true,"as_revision":true})");
  // An assertion that stops the test, because the list after joining proves nothing unless both
  // changes were recorded first.
  ASSERT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"),
            "Revisions in document (2):\n[1] RPRCHANGE by A at paragraph 1\n[2] RPRCHANGE by A at paragraph 2\n");
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"none"})"),
            "Drop cap removed from paragraph 0");
  // Revision 2 keeps its number and moves from position 2 to 1, as the letter's paragraph in front
  // of it is gone.
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"), "Revisions in document (1):\n[2] RPRCHANGE by A at paragraph 1\n");
  EXPECT_EQ(paragraph(0).getText(), "first");
}

// Text inserted as a revision into the letter's paragraph goes back with the
// letter as the same insertion: the save wrote it as plain text, while the
// session still listed the insertion and would settle it.
TEST_F(ParagraphLayoutToolsTest, DropCapJoinedBackKeepsTheInsertionsMadeBesideTheLetter) {
  const struct {
    // Each edit is a pair of tool name and arguments. Several edits are separated by commas, and
    // the loop adds the outer brackets to make one JSON array.
    std::string edits;  // JSON edits of paragraph 0, the letter's
    std::string listed, written;
  } cases[] = {
      {R"(["insert_text_as_revision",{"paragraph_index":0,"position":0,"text":"alpha"}])",
       "Revisions in document (1):\n[1] INS by A at paragraph 1\n    New: alpha\n",
       R"(<w:ins w:id="1" w:author="A" w:date="2026-01-02T03:04:05Z"><w:r><w:t>alpha</w:t></w:r></w:ins>)"
       "<w:r><w:t>f</w:t></w:r><w:r><w:t>irst</w:t></w:r>"},
      // The letter's own change of formatting goes, the insertion after it stays.
      {R"(["format_text",{"paragraph_index":0,"italic":true,"as_revision":true}],)"
       R"(["insert_text_as_revision",{"paragraph_index":0,"position":1,"text":"beta"}])",
       "Revisions in document (1):\n[2] INS by A at paragraph 1\n    New: beta\n",
       R"(<w:r><w:t>f</w:t></w:r><w:ins w:id="2" w:author="A" w:date="2026-01-02T03:04:05Z"><w:r><w:t>beta</w:t></w:r>)"
       "</w:ins><w:r><w:t>irst</w:t></w:r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edits);
    // Both cases need a fresh document, or the second would start with the insertion and revision
    // numbers of the first.
    SetUp();
    h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"lines":2})");
    h.ok("enable_track_changes", R"({"doc_id":"d","author":"A"})");
    for (const auto& edit : Json::parse("[" + c.edits + "]")) {
      Json args = edit[1];
      args["doc_id"] = "d";
      // A fixed date makes the written `w:date` predictable, so the expected XML can be compared
      // as plain text.
      args["date"] = "2026-01-02T03:04:05Z";
      h.ok(edit[0].get<std::string>(), args.dump());
    }
    h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"none"})");
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"), c.listed);
    // The insertion keeps its place relative to the letter: position 0 puts "alpha" before "f",
    // position 1 puts "beta" between "f" and "irst". In the second case the formatting change took
    // id 1, so the insertion is still 2 after that change is dropped.
    EXPECT_NE(paragraphXML(0).find(c.written), std::string::npos) << paragraphXML(0);
  }
}

// A paragraph that does not begin with a letter has none to drop.
TEST_F(ParagraphLayoutToolsTest, DropCapNeedsALetterToTake) {
  // Five paragraphs, one for each refusal: empty, leading space, a link first, a tab first, and a
  // run with a tracked formatting change.
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p/><w:p><w:r><w:t xml:space="preserve"> x</w:t></w:r></w:p>)"
      R"(<w:p><w:hyperlink w:anchor="a"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>)"
      R"(<w:p><w:r><w:tab/><w:t>x</w:t></w:r></w:p>)"
      // The letter of a run whose formatting change is tracked would leave
      // the change's mark where its record is not written.
      R"(<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id="7" w:author="A"><w:rPr/></w:rPrChange></w:rPr>)"
      R"(<w:t>bold</w:t></w:r></w:p>)")));
  // Saved before the attempts and compared at the end, to show that a refused drop cap has not
  // already split or reformatted a paragraph.
  const std::string before = *testing::savedPart(h.doc(), "word/document.xml");
  const struct {
    std::int64_t index;
    std::string reply;
  } cases[] = {
      {0, "Error: Invalid parameter 'paragraph_index': paragraph 0 holds no text"},
      {1, "Error: Invalid parameter 'paragraph_index': paragraph 1 begins with white space"},
      {2, "Error: Invalid parameter 'paragraph_index': paragraph 2 does not begin with a letter in a run of text"},
      {3, "Error: Invalid parameter 'paragraph_index': paragraph 3 does not begin with a letter in a run of text"},
      {4, "Error: Invalid parameter 'paragraph_index': paragraph 4 begins inside a tracked change"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("insert_drop_cap", R"({"doc_id":"d","paragraph_index":)" + std::to_string(c.index) + "}"),
              c.reply);
  }
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(*testing::savedPart(h.doc(), "word/document.xml"), before);
}

// On a list item of a real document: the letter paragraph takes the style
// but no number; the item keeps its number and the rest of its text.
TEST(ParagraphLayoutCorpusTest, DropCapOfAListItemKeepsItsNumber) {
  VELNOR_REQUIRE_CORPUS("public");
  LibraryHarness h;
  testing::TempDir dir;
  const std::string path = dir.file("neptune.docx");
  // Works on a copy in the temporary folder, so the shared corpus file is not touched by the
  // session.
  std::filesystem::copy_file(velnor::testing::corpusFolder("public") / "powertools__Neptune.docx", path);
  h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"c","paragraph_index":11,"distance":72})"),
            "Drop cap (drop) applied to paragraph 11 (lines: 3, distance: 72 twips)");
  const std::string saved = dir.file("saved.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(saved) + "}");
  const std::string xml = *ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml");
  // 12.5 points: lines 288 twips apart, the letter 57 points, lowered 6.
  const std::string letter =
      R"(<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:color w:val="000000"/>)"
      R"(<w:position w:val="-12"/><w:sz w:val="114"/><w:szCs w:val="114"/></w:rPr>)";
  // The style is there but no `w:numPr`: a number on the letter's paragraph would show twice and
  // shift the count of the list. The line height is 3 x 288 = 864 twips.
  const std::string expected =
      R"(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:keepNext/>)"
      R"(<w:framePr w:dropCap="drop" w:lines="3" w:hSpace="72" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)"
      R"(<w:spacing w:after="0" w:line="864" w:lineRule="exact"/><w:textAlignment w:val="baseline"/>)" +
      letter + "</w:pPr><w:r>" + letter + "<w:t>W</w:t></w:r></w:p>";
  EXPECT_NE(xml.find(expected), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)"), std::string::npos);
  // The text goes on from its second letter, and its trailing space needs `xml:space` to survive.
  EXPECT_NE(xml.find(R"(<w:t xml:space="preserve">ind speeds on Neptune can reach 450 meters per second. </w:t>)"),
            std::string::npos);
  // The schema check depends on an external validator and is left out where that is missing; the
  // text comparisons above run either way.
  if (!velnor::testing::validatorMissing()) {
    EXPECT_EQ(velnor::testing::validatePackages({saved}, dir.path).at(saved).at("word/document.xml").errorCount, 0);
  }

  // Read again, the letter stands before its item; "none" joins them back.
  h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(saved) + "}");
  const std::string listed = h.ok("get_paragraphs", R"({"doc_id":"r"})");
  EXPECT_NE(listed.find("[11] (ListParagraph) W...\n[12] (ListParagraph) ind speeds on Neptune"), std::string::npos)
      << listed;
  EXPECT_EQ(h.ok("insert_drop_cap", R"({"doc_id":"r","paragraph_index":12,"type":"none"})"),
            "Drop cap removed from paragraph 12");
  const std::string joined = h.ok("get_paragraphs", R"({"doc_id":"r"})");
  // The listing cuts text after 50 characters, here in the middle of "second", and adds dots even
  // to a lone "W". "Neptune was discovered" moving up to 12 shows that the letter's paragraph is
  // gone.
  EXPECT_NE(joined.find("[11] (ListParagraph) Wind speeds on Neptune can reach 450 meters per se...\n[12] (ListParagraph) "
                        "Neptune was discovered"),
            std::string::npos)
      << joined;
  EXPECT_EQ(h.doc("r").getParagraphs().size(), 14U);
  const std::string item = DocxWriter::xmlForBodyChild(h.doc("r").body.children[h.doc("r").bodyPositionOfParagraph(11)]);
  EXPECT_EQ(item.find("framePr"), std::string::npos) << item;
  // The 12.5 points of the item are 25 half points. "Wind speeds" within one text element shows
  // that the letter was merged into the run it came from and took back its size.
  EXPECT_NE(item.find(R"(<w:sz w:val="25"/><w:szCs w:val="25"/></w:rPr><w:t xml:space="preserve">Wind speeds)"),
            std::string::npos)
      << item;
}

// What shows no text before the first letter is passed over: a floating
// picture, the mark of where Word last broke the page.
TEST(ParagraphLayoutCorpusTest, DropCapPassesOverWhatShowsNoText) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    const char* file;
    std::int64_t index;
    // The letter takes the number that was asked for and the rest follows one higher, both in the
    // same style.
    const char* listed;  // the two paragraphs in get_paragraphs
  } cases[] = {
      {"office2pdf__issue_176_office2pdf_test.docx", 1, "[1] (FirstParagraph) N...\n[2] (FirstParagraph) ormal...\n"},
      {"powertools__ReferenceAdder01-Test05.docx", 4, "[4] (Heading2) C...\n[5] (Heading2) lipboard...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    LibraryHarness h;
    testing::TempDir dir;
    const std::string path = dir.file(c.file);
    std::filesystem::copy_file(velnor::testing::corpusFolder("public") / c.file, path);
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
    h.ok("insert_drop_cap", R"({"doc_id":"c","paragraph_index":)" + std::to_string(c.index) + "}");
    const std::string saved = dir.file("saved.docx");
    h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(saved) + "}");
    // Read straight from the saved file through `source_path`, not from the session that made the
    // change.
    const std::string listed = h.ok("get_paragraphs", R"({"source_path":)" + testing::quoted(saved) + "}");
    EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
  }
}

// The paragraph is already framed as a drop cap and has no text paragraph after it. The new type
// rewrites that frame, and the lines go to the default of 3 instead of keeping the 4 from the
// file.
TEST_F(ParagraphLayoutToolsTest, DropCapReplacesTheFrameReadFromTheFile) {
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="4" w:wrap="around"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)")));
  h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"margin"})");
  const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
  EXPECT_EQ(countOf(xml, "<w:framePr"), 1U) << xml;
  EXPECT_NE(xml.find(R"(w:dropCap="margin" w:lines="3")"), std::string::npos) << xml;
  h.ok("insert_drop_cap", R"({"doc_id":"d","paragraph_index":0,"type":"none"})");
  // "none" takes the frame off even though no following paragraph exists to join the letter to.
  EXPECT_EQ(testing::savedPart(h.doc(), "word/document.xml")->find("framePr"), std::string::npos);
}

TEST_F(ParagraphLayoutToolsTest, HorizontalLineIsTheOnlyBorder) {
  // The paragraph starts with borders on four sides; afterwards the bottom one must be the whole
  // content of `w:pBdr`, or the line would appear as part of a box.
  h.open(testing::readPackage(pkg::Package::minimal(
      R"(<w:p><w:pPr><w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="auto"/>)"
      R"(<w:left w:val="single" w:sz="4" w:space="1" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="1" w:color="auto"/>)"
      R"(<w:right w:val="single" w:sz="4" w:space="1" w:color="auto"/></w:pBdr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)")));
  // A colour name would make the border invalid: refused; a leading "#" is dropped.
  EXPECT_EQ(h.error("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":0,"style":"double","color":"red"})"),
            "Error: Invalid parameter 'color': expected six hexadecimal digits such as FF0000 (or auto), got red");
  // The reply repeats the colour as given, with "#", while the file gets the bare digits that the
  // format requires. The size falls back to 12, which is 1.5 points, as borders are measured in
  // eighths of a point.
  EXPECT_EQ(h.ok("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":0,"style":"double","color":"#C00000"})"),
            "Horizontal line added below paragraph 0 (style: double, color: #C00000, size: 12)");
  const std::string xml = *testing::savedPart(h.doc(), "word/document.xml");
  EXPECT_NE(xml.find(R"(<w:pBdr><w:bottom w:val="double" w:sz="12" w:space="1" w:color="C00000"/></w:pBdr>)"),
            std::string::npos)
      << xml;
  // The style is checked before the paragraph: with both wrong the style is reported, and the next
  // call, with the default style, gets as far as the index.
  EXPECT_EQ(h.error("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":7,"style":"Double"})"),
            "Error: Invalid line style. Valid options: single, double, dotted, dashed, thick");
  EXPECT_EQ(h.error("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":7})"), "Error: Invalid index: 7");
  EXPECT_EQ(h.error("insert_horizontal_line", R"({"doc_id":"d","paragraph_index":0,"size":-1})"),
            "Error: Invalid parameter 'size': must not be negative, got -1");
}

// The flags gather on paragraph 0 from row to row. A flag defaults to on, and "false" as a string
// is no boolean, so it does not switch keep lines off.
TEST_F(ParagraphLayoutToolsTest, PaginationFlags) {
  const struct {
    std::string tool, args, reply, element;
  } cases[] = {
      {"set_keep_with_next", R"("paragraph_index":0)", "Keep with next enabled for paragraph 0", "<w:keepNext/>"},
      {"set_keep_lines", R"("paragraph_index":0,"enable":"false")", "Keep lines together enabled for paragraph 0",
       "<w:keepLines/>"},
      {"set_page_break_before", R"("paragraph_index":0,"enable":true)", "Page break before enabled for paragraph 0",
       "<w:pageBreakBefore/>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply);
    EXPECT_NE(paragraphXML(0).find(c.element), std::string::npos) << paragraphXML(0);
  }
  // The schema fixes the order of paragraph properties, so the three flags have to be written in
  // this sequence whatever order they were set in.
  EXPECT_NE(paragraphXML(0).find("<w:keepNext/><w:keepLines/><w:pageBreakBefore/>"), std::string::npos);
  EXPECT_EQ(h.ok("set_keep_with_next", R"({"doc_id":"d","paragraph_index":0,"enable":false})"),
            "Keep with next disabled for paragraph 0");
  // Switching the flag off removes the element instead of writing it with a value of 0.
  EXPECT_EQ(paragraphXML(0).find("keepNext"), std::string::npos);
  EXPECT_EQ(h.error("set_page_break_before", R"({"doc_id":"d","paragraph_index":-1})"), "Error: Invalid index: -1");
}

TEST_F(ParagraphLayoutToolsTest, WidowControlOnOneOrEveryParagraph) {
  // Widow and orphan control is its own flag: keeping the lines together
  // stays as set_keep_lines left it.
  h.ok("set_keep_lines", R"({"doc_id":"d","paragraph_index":1})");
  EXPECT_EQ(h.ok("set_widow_orphan", R"({"doc_id":"d","paragraph_index":1,"enable":false})"),
            "Widow/orphan control disabled for paragraph 1");
  EXPECT_TRUE(paragraph(1).properties.keepLines);
  // Unlike keep with next, this flag is written as an explicit 0 when off, because a missing
  // element would leave the decision to the style or Word's default.
  EXPECT_NE(paragraphXML(1).find("<w:keepLines/><w:widowControl w:val=\"0\"/>"), std::string::npos)
      << paragraphXML(1);
  // An index of 1.0 is no integer and counts as absent, and here a missing index means all
  // paragraphs. The same value given to `insert_symbol` is refused.
  EXPECT_EQ(h.ok("set_widow_orphan", R"({"doc_id":"d","paragraph_index":1.0})"),
            "Widow/orphan control enabled for all paragraphs");
  // Paragraph 1 was switched off just before, so its 0 has to be replaced, not joined by a second
  // element.
  for (const int i : {0, 1}) {
    EXPECT_NE(paragraphXML(i).find("<w:widowControl/>"), std::string::npos) << paragraphXML(i);
    EXPECT_EQ(paragraphXML(i).find("w:val=\"0\""), std::string::npos) << paragraphXML(i);
  }
  EXPECT_FALSE(paragraph(0).properties.keepLines);
  // "All paragraphs" means those at the top level of the body; the paragraph inside the table cell
  // stays as it was.
  const auto& cell = h.doc().body.children[0].asTable()->rows[0]->cells[0]->children[0];
  EXPECT_EQ(cell.asParagraph()->toXML().find("widowControl"), std::string::npos);

  // With no paragraph to change the call still succeeds and still marks the session as changed.
  h.open(WordDocument());
  EXPECT_EQ(h.ok("set_widow_orphan", R"({"doc_id":"d"})"), "Widow/orphan control enabled for all paragraphs");
  EXPECT_TRUE(h.session().dirty);
}

}  // namespace paragraph_layout_tools_test
}  // namespace velnor::server
