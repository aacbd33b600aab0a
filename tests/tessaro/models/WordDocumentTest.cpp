#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/reader/ReaderFixture.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/RangePicture.h"
#include "tessaro/text/Text.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace word_document_test {

Paragraph para(const std::string& text) { return Paragraph(text); }

Table oneRowTable(const std::vector<std::string>& cells) {
  TableRow row;
  for (const auto& text : cells) row.cells.emplace_back(TableCell(text));
  return Table({row}, {});
}

TEST(WordDocumentTest, NewDocumentDefaultsAndEquality) {
  WordDocument doc;
  EXPECT_EQ(doc.styles.size(), 6u);
  EXPECT_TRUE(doc.body.children.empty());
  EXPECT_FALSE(doc.packageArchive);
  EXPECT_FALSE(doc.packageEntry("word/document.xml"));
  EXPECT_EQ(*doc.sectionProperties, SectionProperties{});
  EXPECT_EQ(doc.revisions.settings.author, "Unknown");
  EXPECT_EQ(doc.nextBookmarkId, 1);

  WordDocument other;
  other.latentStyles.push_back(LatentStyle{});
  other.evenAndOddHeaders = true;
  other.markPartDirty("word/document.xml");
  EXPECT_EQ(doc, other);  // these do not take part in document equality
  other.nextBookmarkId = 2;
  EXPECT_FALSE(doc == other);

  doc.markPartDirty("word/styles.xml");
  doc.markPartDirty("word/styles.xml");
  EXPECT_EQ(doc.modifiedPartsView().size(), 1u);
  doc.close();  // nothing to remove; never fails
  doc.close();
}

TEST(WordDocumentTest, CloseLetsGoOfThePackageWhileCopiesKeepIt) {
  WordDocument doc;
  doc.packageArchive = PackageArchive::fromBytes(ZipHelper::pack(nullptr, {{"word/document.xml", "<w:document/>"}}));
  WordDocument copy = doc;
  doc.close();
  EXPECT_FALSE(doc.packageArchive);
  EXPECT_FALSE(doc.packageEntry("word/document.xml"));
  EXPECT_EQ(copy.packageEntry("Word/Document.xml"), "<w:document/>");
}

TEST(WordDocumentTest, TextListingsAndSummary) {
  WordDocument doc;
  doc.appendParagraph(para("one,two  three"));
  doc.body.children.push_back(BodyChild::table(oneRowTable({"x", "y"})));
  doc.body.children.push_back(
      BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(para("inside"))}));
  doc.appendParagraph(para("last\n \u00A0"));

  EXPECT_EQ(doc.getText(), "one,two  three\nx\ty\ninside\nlast");
  EXPECT_EQ(doc.getParagraphs().size(), 3u);     // not the cells; into the control
  EXPECT_EQ(doc.getAllParagraphs().size(), 5u);  // cells too, in place
  EXPECT_EQ(doc.getAllParagraphs()[1]->getText(), "x");
  const auto info = doc.getInfo();
  EXPECT_EQ(info.paragraphCount, 3);
  EXPECT_EQ(info.wordCount, 6);  // one,two / three / x / y / inside / last
  EXPECT_EQ(info.tableCount, 1);
  EXPECT_EQ(info.characterCount, 30);

  // Counted line by line: a carriage return ending one paragraph and the line
  // feed after it are still one character, a combining mark stays on its base.
  WordDocument lines;
  lines.appendParagraph(para("a\r"));
  lines.appendParagraph(para("e\u0301 b"));
  EXPECT_EQ(lines.getText(), "a\r\ne\u0301 b");
  EXPECT_EQ(lines.getInfo().characterCount, 5);  // a, CR LF, e + accent, space, b
  EXPECT_EQ(lines.getInfo().wordCount, 3);
}

// The summary counts the text getText() gives, though it never builds it:
// blocks of white space at either end, white space inside, a block that
// starts with a mark, a carriage return before a block's line feed, a table
// and a content control among them.
TEST(WordDocumentTest, SummaryCountsTheTrimmedTextWhateverTheBlocks) {
  const std::vector<std::vector<std::string>> layouts = {
      {},
      {" ", "\u3000"},
      {" ", "  a ", " ", "b\r", "\u00A0", " "},
      {"\n", "\u0301x", "y\u0301 ", "\t"},
      {"solo"},
      {" lead", "", "trail\u2028"},
      {"\u0600\u00A0", ""},  // a prepended mark before the white space that is cut
      {"\U0001F469\u200D", "\U0001F4BB", " \U0001F1F9\U0001F1FC "},
  };
  for (const auto& layout : layouts) {
    WordDocument doc;
    for (const auto& text : layout) doc.appendParagraph(para(text));
    WordDocument withBlocks = doc;
    withBlocks.body.children.insert(std::min<std::size_t>(1, layout.size()), BodyChild::table(oneRowTable({" x\u0301", " "})));
    withBlocks.body.children.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(para(" \r"))}));
    for (const WordDocument* d : {&doc, &withBlocks}) {
      const std::string text = d->getText();
      const auto info = d->getInfo();
      EXPECT_EQ(info.characterCount, text::characterCount(text)) << text;
      EXPECT_EQ(info.wordCount, countWords(text)) << text;
    }
  }
}

// A read document keeps each block's counts once worked out; they must stay
// those of the text as it is after any edit, in the copy edited and in the
// document it was copied from.
TEST(WordDocumentTest, SummaryOfAReadDocumentFollowsItsEdits) {
  const std::vector<std::vector<std::string>> layouts = {
      {" ", "  a ", " ", "b", "\u00A0", " "},
      {"\u0301x", "y\u0301 "},
      {"solo"},
      {" lead", "", "trail\u2028"},
      {"\u0600\u00A0", ""},
      {"\U0001F469\u200D", "\U0001F4BB", " \U0001F1F9\U0001F1FC "},
  };
  static const RelationshipsCollection relationships;
  static const std::vector<reader::StyleInfo> styles;
  static const Numbering numbering;
  const reader::BlockReadContext context{relationships, styles, numbering, Revision::Date{}};
  const auto paragraphXML = [](const std::string& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
  };
  const auto expectCountsOfText = [](const WordDocument& d, const std::string& what) {
    const std::string text = d.getText();
    const auto info = d.getInfo();
    EXPECT_EQ(info.characterCount, text::characterCount(text)) << what << ": " << text;
    EXPECT_EQ(info.wordCount, countWords(text)) << what << ": " << text;
  };
  for (const auto& layout : layouts) {
    std::string body = "<w:body>";
    for (std::size_t i = 0; i < layout.size(); ++i) {
      body += paragraphXML(layout[i]);
      if (i == 0) body += "<w:tbl><w:tr><w:tc>" + paragraphXML(" x\u0301") + "</w:tc></w:tr></w:tbl>";
    }
    readertest::Fixture fixture(body + "</w:body>");
    WordDocument doc;
    doc.body.children = reader::parseBody(*fixture.part, fixture.element(), context).children;
    expectCountsOfText(doc, "read");
    expectCountsOfText(doc, "counted again");
    WordDocument edited = doc;
    edited.updateParagraph(0, " new  words\u00A0");
    expectCountsOfText(edited, "first paragraph replaced");
    expectCountsOfText(doc, "the original after the copy's edit");
    edited.insertParagraph(Paragraph("  "), static_cast<std::int64_t>(layout.size()));
    edited.body.children.erase(1);  // the table
    expectCountsOfText(edited, "white space added at the end, table removed");
    edited.updateParagraph(static_cast<std::int64_t>(layout.size()) - 1, "");
    expectCountsOfText(edited, "last read paragraph emptied");
  }
}

// A long read body is counted side by side and each block keeps its counts
// afterwards: the summary is the one of getText() whether counted in one
// stretch or many, the first time and again (from what the blocks kept),
// with a paragraph held twice among the blocks, and after an edit.
TEST(WordDocumentTest, ALongBodyCountedSideBySideGivesTheCountsOfItsText) {
  static const RelationshipsCollection relationships;
  static const std::vector<reader::StyleInfo> styles;
  static const Numbering numbering;
  const reader::BlockReadContext context{relationships, styles, numbering, Revision::Date{}};
  const std::vector<std::string> texts = {" ", "a b", "\u00A0", "e\u0301 f\r", "", "\U0001F469\u200D\U0001F4BB x", "  lead"};
  std::string body = "<w:body>";
  for (int i = 0; i < 6000; ++i) {
    body += "<w:p><w:r><w:t xml:space=\"preserve\">" + texts[static_cast<std::size_t>(i) % texts.size()] + "</w:t></w:r></w:p>";
    if (i % 1000 == 500) body += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell words</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  }
  readertest::Fixture fixture(body + "</w:body>");
  const auto read = [&] {
    WordDocument doc;
    doc.body.children = reader::parseBody(*fixture.part, fixture.element(), context).children;
    doc.body.children.push_back(doc.body.children[1]);  // one node in two places
    return doc;
  };
  for (const std::size_t limit : {std::size_t{1}, kMaxStretches}) {
    const StretchLimit stretches(limit);
    WordDocument doc = read();
    const std::string text = doc.getText();
    for (const char* when : {"first", "again"}) {
      const auto info = doc.getInfo();
      EXPECT_EQ(info.characterCount, text::characterCount(text)) << limit << " " << when;
      EXPECT_EQ(info.wordCount, countWords(text)) << limit << " " << when;
      EXPECT_EQ(info.paragraphCount, 6001);
      EXPECT_EQ(info.tableCount, 6);
    }
    doc.updateParagraph(3000, "three new words");
    const std::string edited = doc.getText();
    EXPECT_EQ(doc.getInfo().wordCount, countWords(edited)) << limit;
    EXPECT_EQ(doc.getInfo().characterCount, text::characterCount(edited)) << limit;
  }
}

TEST(WordDocumentTest, WordsAreSeparatedByWhiteSpaceAndLineBreaksOnly) {
  EXPECT_EQ(countWords("one,two  three"), 2);
  EXPECT_EQ(countWords("a\u2028b\u0085c"), 3);
  EXPECT_EQ(countWords(" \n\t "), 0);
  EXPECT_EQ(countWords("中文沒有空格"), 1);

  // Long texts, read eight bytes at a time, against the definition: every
  // separator byte value next to words, and words across the eight-byte steps.
  const std::vector<std::string> pieces = {"a", "bc", " ", "\t", "\n", "\r", "\x0b\x0c", "\x08", "\x0e",
                                           "\x1f", "!", "\x7f", "中", "\u00A0", "\u2028", "\xff"};
  std::uint32_t seed = 7;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::int64_t expected = 0;
    bool inWord = false;
    for (int k = 0; k < round % 40; ++k) {
      seed = seed * 1103515245 + 12345;
      const std::string& piece = pieces[(seed >> 16) % pieces.size()];
      text += piece;
      for (const char32_t c : text::codePoints(piece)) {
        const bool separator = text::isWhiteSpace(c) || c == 0x2028;
        if (!separator && !inWord) ++expected;
        inWord = !separator;
      }
    }
    EXPECT_EQ(countWords(text), expected) << text;
  }
}

TEST(WordDocumentTest, InsertClampsUpdateAndDeleteAddressListedParagraphs) {
  WordDocument doc;
  doc.insertParagraph(para("b"), 0);  // empty body: appends
  doc.insertParagraph(para("a"), -5);
  doc.insertParagraph(para("c"), 99);
  EXPECT_EQ(doc.getText(), "a\nb\nc");
  EXPECT_TRUE(doc.modifiedParts.count("word/document.xml"));

  Paragraph bold = para("x");
  bold.editRun(0)->properties.bold = true;
  bold.properties.style = "Heading1";
  doc.body.children[1] = BodyChild::paragraph(bold);
  doc.updateParagraph(1, "new");
  const Paragraph& updated = *doc.body.children[1].asParagraph();
  EXPECT_EQ(updated.getText(), "new");
  EXPECT_EQ(updated.properties.style, "Heading1");
  EXPECT_FALSE(updated.runs()[0]->properties.bold);

  doc.body.children.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(para("cc"))}));
  WordDocument before = doc;
  for (std::int64_t bad : {-1, 4, 5}) {
    try {
      doc.deleteParagraph(bad);
      ADD_FAILURE() << bad;
    } catch (const WordError& e) {
      EXPECT_EQ(e.what(), "Invalid index: " + std::to_string(bad));
    }
    EXPECT_THROW(doc.updateParagraph(bad, "z"), WordError);
  }
  EXPECT_EQ(doc, before);
  // The control's paragraph is listed as 3; deleting it takes the control,
  // which would be left empty.
  doc.updateParagraph(3, "dd");
  doc.deleteParagraph(0);
  EXPECT_EQ(doc.getText(), "new\nc\ndd");
  doc.deleteParagraph(2);
  EXPECT_EQ(doc.getText(), "new\nc");
  EXPECT_EQ(doc.body.children.size(), 2u);
}

// The pieces of a field that may span paragraphs (a table of contents), and
// a body of them read as the reader reads one.
namespace spanning_field {
const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r><w:instrText xml:space=\"preserve\"> TOC \\o </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
std::string p(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
std::string t(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

WordDocument read(const std::string& body) {
  const readertest::EmptyBlockContext empty;
  readertest::Fixture fixture("<w:body>" + body + "</w:body>");
  WordDocument doc;
  doc.body.children = reader::parseBody(*fixture.part, fixture.element(), empty.context).children;
  return doc;
}

std::string bodyXML(const WordDocument& doc) {
  std::string xml;
  for (const auto& child : doc.body.children) xml += DocxWriter::xmlForBodyChild(child);
  return xml;
}
}  // namespace spanning_field

// A field whose result spans paragraphs (a table of contents, a
// bibliography) opens in one paragraph and ends in a later one. Deleting
// either left the other half alone in the file; now the half the paragraph
// held goes to the paragraph beside it, and where none can take it the
// deletion is refused.
TEST(WordDocumentTest, DeletingAParagraphKeepsBothEndsOfAFieldThatSpansParagraphs) {
  using namespace spanning_field;
  const std::string spanning = p(t("Before")) + p(begin + t("One")) + p(t("Two")) + p(end + t("After"));
  const struct {
    const char* name;
    std::string body;
    std::int64_t index;
    std::string text;  // what the body reads after; empty: refused
  } cases[] = {
      {"the paragraph that opens it", spanning, 1, "Before\nTwo\nAfter"},
      {"the paragraph that ends it", spanning, 3, "Before\nOne\nTwo"},
      {"a paragraph inside its result", spanning, 2, "Before\nOne\nAfter"},
      {"a field within one paragraph", p(t("a")) + p(begin + t("r") + end) + p(t("b")), 1, "a\nb"},
      {"no paragraph before to take the end", "<w:tbl><w:tr><w:tc>" + p(begin + t("In")) + "</w:tc></w:tr></w:tbl>" +
                                                  p(end + t("Out")) + p(t("c")),
       0, ""},
      {"no paragraph after to take the code", p(t("a")) + p(begin + t("Open")) +
                                                  "<w:tbl><w:tr><w:tc>" + p(end + t("In")) + "</w:tc></w:tr></w:tbl>",
       1, ""},
  };
  for (const auto& c : cases) {
    WordDocument doc = read(c.body);
    const WordDocument before = doc;
    if (c.text.empty()) {
      EXPECT_THROW(doc.deleteParagraph(c.index), WordError) << c.name;
      EXPECT_EQ(doc, before) << c.name;
      continue;
    }
    doc.deleteParagraph(c.index);
    EXPECT_EQ(doc.getText(), c.text) << c.name;
    const std::string xml = bodyXML(doc);
    if (c.index == 1 && c.text == "a\nb") {
      EXPECT_EQ(xml.find("w:fldChar"), std::string::npos) << c.name << ": the whole field goes with it";
      continue;
    }
    const std::size_t opened = xml.find("w:fldCharType=\"begin\"");
    const std::size_t closed = xml.find("w:fldCharType=\"end\"");
    ASSERT_NE(opened, std::string::npos) << c.name << ": " << xml;
    ASSERT_NE(closed, std::string::npos) << c.name << ": " << xml;
    EXPECT_LT(opened, xml.find("w:fldCharType=\"separate\"")) << c.name;
    EXPECT_LT(xml.find("w:fldCharType=\"separate\""), closed) << c.name;
    EXPECT_EQ(xml.find("w:fldCharType=\"begin\"", opened + 1), std::string::npos) << c.name;
    EXPECT_EQ(xml.find("w:fldCharType=\"end\"", closed + 1), std::string::npos) << c.name;
    EXPECT_NE(xml.find(" TOC \\o "), std::string::npos) << c.name;
  }
}

// Replacing the text of a paragraph that opens or ends such a field took
// the field's code or its end with the old runs; they now stay, and the new
// text stands where the old text stood.
TEST(WordDocumentTest, UpdatingAParagraphKeepsTheEndOfAFieldThatSpansParagraphs) {
  using namespace spanning_field;
  const std::string spanning = p(begin + t("One")) + p(t("Two")) + p(t("Three") + end);
  const struct {
    const char* name;
    std::string body;
    std::int64_t index;
    std::string text;
  } cases[] = {
      {"the paragraph that opens it", spanning, 0, "New\nTwo\nThree"},
      {"the paragraph that ends it", spanning, 2, "One\nTwo\nNew"},
      {"a field within one paragraph goes with the old text", p(begin + t("r") + end), 0, "New"},
  };
  for (const auto& c : cases) {
    WordDocument doc = read(c.body);
    doc.updateParagraph(c.index, "New");
    EXPECT_EQ(doc.getText(), c.text) << c.name;
    const std::string xml = bodyXML(doc);
    const bool whole = c.body == spanning;
    EXPECT_EQ(xml.find("w:fldCharType=\"begin\"") != std::string::npos, whole) << c.name << ": " << xml;
    EXPECT_EQ(xml.find("w:fldCharType=\"end\"") != std::string::npos, whole) << c.name << ": " << xml;
    if (whole) {
      EXPECT_LT(xml.find("w:fldCharType=\"separate\""), xml.find("w:fldCharType=\"end\"")) << c.name;
    }
  }
}

// A copy shares the body and its blocks; an edit gives the copy its own
// list and its own changed paragraph, and nothing else.
TEST(WordDocumentTest, CopiesShareTheBodyUntilOneChangesIt) {
  WordDocument doc;
  for (const char* text : {"a", "b", "c"}) doc.appendParagraph(para(text));
  WordDocument copy = doc;
  EXPECT_TRUE(copy.body.children.sameList(doc.body.children));

  copy.updateParagraph(1, "B");
  EXPECT_FALSE(copy.body.children.sameList(doc.body.children));
  EXPECT_EQ(doc.getText(), "a\nb\nc");
  EXPECT_EQ(copy.getText(), "a\nB\nc");
  EXPECT_TRUE(copy.body.children[0].sameNode(doc.body.children[0]));
  EXPECT_FALSE(copy.body.children[1].sameNode(doc.body.children[1]));
  EXPECT_TRUE(copy.body.children[2].sameNode(doc.body.children[2]));
}

// Releasing a body frees it only where no copy still holds it: a copy made
// before keeps every block, and a long body released alone leaves nothing.
TEST(WordDocumentTest, ReleasingTheBodyLeavesCopiesTheirs) {
  for (const std::size_t count : {std::size_t{3}, std::size_t{20000}}) {
    SCOPED_TRACE(count);
    WordDocument doc;
    for (std::size_t i = 0; i < count; ++i) doc.appendParagraph(Paragraph("paragraph " + std::to_string(i)));
    const WordDocument copy = doc;
    doc.releaseBody();
    EXPECT_TRUE(doc.body.children.empty());
    ASSERT_EQ(copy.body.children.size(), count);
    EXPECT_EQ(copy.getParagraphs().back()->getText(), "paragraph " + std::to_string(count - 1));

    WordDocument alone = copy;
    const WordDocument unchanged = copy;
    alone.body.children.edit();  // a list of its own, its blocks still shared
    alone.releaseBody();
    EXPECT_TRUE(alone.body.children.empty());
    EXPECT_EQ(unchanged.getParagraphs().size(), count);
  }
}

// Deleting a paragraph that holds one half of a bookmark (or a permission
// range) moves that half to where the paragraph stood, next to the
// paragraph before (an end) or after (a start), or between the blocks
// where a table stands there; a range wholly inside goes with it.
TEST(WordDocumentTest, ADeletedParagraphLeavesNoRangeWithoutItsOtherHalf) {
  const std::string flow =
      "<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"one\"/>"
      "<w:permStart w:id=\"9\" w:edGrp=\"everyone\"/></w:p>"
      "<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" w:name=\"two\"/>"
      "<w:permEnd w:id=\"9\"/></w:p>"
      "<w:p><w:bookmarkStart w:id=\"3\" w:name=\"three\"/><w:r><w:t>c</w:t></w:r><w:bookmarkEnd w:id=\"3\"/></w:p>"
      "<w:p><w:r><w:t>d</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p><w:p><w:r><w:t>e</w:t></w:r></w:p>";
  const std::string besideTable =
      "<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"one\"/></w:p>"
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>"
      "</w:tr></w:tbl><w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>";
  const std::string inControl =
      "<w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent><w:p><w:bookmarkStart w:id=\"1\" w:name=\"one\"/>"
      "<w:r><w:t>c</w:t></w:r></w:p></w:sdtContent></w:sdt>"
      "<w:p><w:r><w:t>d</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>";
  const struct {
    const char* name;
    const std::string& body;
    std::int64_t index;
    std::string picture;
  } cases[] = {
      {"an end and a start inside", flow, 1, "P[a {1 (9 1} 9)] P[{2 {3 c 3}] P[d 2}] P[e]"},
      {"both halves inside", flow, 2, "P[a {1 (9] P[b 1} {2 9)] P[d 2}] P[e]"},
      {"starts inside the first paragraph", flow, 0, "P[{1 (9 b 1} {2 9)] P[{3 c 3}] P[d 2}] P[e]"},
      {"an end inside", flow, 3, "P[a {1 (9] P[b 1} {2 9)] P[{3 c 3} 2}] P[e]"},
      {"neither half inside", flow, 4, "P[a {1 (9] P[b 1} {2 9)] P[{3 c 3}] P[d 2}]"},
      {"an end after a table", besideTable, 1, "P[a {1] T[R[C[P[x]]]] 1}"},
      {"a start in a control the deletion empties", inControl, 0, "P[{1 d 1}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document = DocxReader::read(packagetest::Package::minimal(c.body).writeTo(root.input("in.docx")));
    document.deleteParagraph(c.index);
    EXPECT_EQ(rangetest::rangePicture(document), c.picture);
  }
}

}  // namespace word_document_test
}  // namespace tessaro
