/*
 * Exercises bookmark names and the insertion, listing and deletion of bookmarks in a document.
 * insertBookmark stores the normalised name and hands out the id, getBookmarks lists id, name and
 * paragraph index, and deleteBookmark looks up the stored name and removes the markers. Bookmarks
 * may stand in paragraphs, table cells, controls, headers or between blocks, and modifiedParts has
 * to name the part that really changed. Some documents are built in memory and others read from
 * XML through ReadPackage, because insertion treats the two kinds of paragraph differently.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/errors/BookmarkError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/Bookmark.h"
#include "tessaro/models/Header.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace bookmark_operations_test {

using operationstest::paragraphsDocument;
using operationstest::ReadPackage;

// Whole pieces are appended, so a character of several bytes is never split. A count of zero or
// less gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(BookmarkNameTest, NormalisationAndRule) {
  // validAsGiven is the verdict on the name before normalising. It can be true for a name that
  // normalising still changes, as with "my-bookmark".
  struct Case {
    std::string given;
    std::string normalized;
    bool validAsGiven;
  };
  // In "2024 results" the space becomes an underscore and the leading digit gets one put before
  // it, giving "_2024_results". Digits of other scripts and number signs such as one half count as
  // leading digits too.
  const std::vector<Case> cases = {
      {"my bookmark", "my_bookmark", false},
      {"my-bookmark", "my_bookmark", true},
      {"2024 results", "_2024_results", false},
      {"7x", "_7x", false},
      {"\xEF\xBC\x97x", "_\xEF\xBC\x97x", false},  // fullwidth seven
      {"\xD9\xA3x", "_\xD9\xA3x", false},          // Arabic-Indic three
      {"\xC2\xBD" "cup", "_\xC2\xBD" "cup", false},  // one half
      {"tab\there", "tab\there", true},          // only U+0020 is a space
      {repeat("a", 45), repeat("a", 40), false},
      {repeat("a", 40), repeat("a", 40), true},
      // Cut at characters, never inside one: e + combining acute is one.
      {repeat("e\xCC\x81", 41), repeat("e\xCC\x81", 40), false},
      {repeat("e\xCC\x81", 40), repeat("e\xCC\x81", 40), true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(Bookmark::normalizeName(c.given), c.normalized);
    EXPECT_EQ(Bookmark::validateName(c.given), c.validAsGiven);
    // Normalising repairs each name here except the empty one, which stays empty and invalid, so
    // callers still have to validate the result.
    EXPECT_EQ(Bookmark::validateName(c.normalized), !c.normalized.empty());
  }
}

TEST(BookmarkOperationsTest, InsertStoresTheNormalisedNameAndRefusesItTwice) {
  WordDocument document = paragraphsDocument({"first", "second"});
  EXPECT_EQ(insertBookmark(document, "my bookmark", 0), 1);
  // Without an index the last paragraph takes the bookmark, which is index 1 here.
  EXPECT_EQ(insertBookmark(document, "2024 results", std::nullopt), 2);
  EXPECT_EQ(getBookmarks(document),
            (std::vector<BookmarkEntry>{{1, "my_bookmark", 0}, {2, "_2024_results", 1}}));
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  // Ids 1 and 2 are used up, so the counter points at the next free one.
  EXPECT_EQ(document.nextBookmarkId, 3);

  // A paragraph made in memory is spanned whole.
  const std::string xml = document.body.children[0].asParagraph()->toXML();
  const auto start = xml.find("<w:bookmarkStart w:id=\"1\" w:name=\"my_bookmark\"/>");
  // This position needs no check against npos: npos is the largest value, so the comparison with
  // the end marker would fail.
  const auto text = xml.find("first");
  const auto end = xml.find("<w:bookmarkEnd w:id=\"1\"/>");
  ASSERT_NE(start, std::string::npos) << xml;
  ASSERT_NE(end, std::string::npos) << xml;
  EXPECT_LT(start, text);
  EXPECT_LT(text, end);

  try {
    // "my-bookmark" differs from the first name given but normalises to the same "my_bookmark".
    // The clash is found on the normalised form, and the message quotes that form.
    insertBookmark(document, "my-bookmark", 1);
    ADD_FAILURE() << "a duplicate was inserted";
  } catch (const BookmarkError& error) {
    EXPECT_EQ(error.errorCase(), BookmarkError::Case::duplicateName);
    EXPECT_STREQ(error.what(), "Bookmark with name 'my_bookmark' already exists");
  }
  try {
    deleteBookmark(document, "my bookmark");  // the stored name differs
    ADD_FAILURE() << "deleted by the name as given";
  } catch (const BookmarkError& error) {
    EXPECT_STREQ(error.what(), "Bookmark 'my bookmark' not found");
  }
  deleteBookmark(document, "my_bookmark");
  // The remaining bookmark keeps its id 2 and its paragraph index; deleting renumbers nothing.
  EXPECT_EQ(getBookmarks(document), (std::vector<BookmarkEntry>{{2, "_2024_results", 1}}));
  // Both marker elements contain "bookmark" in their names, so one search rules out a leftover
  // start as well as a leftover end.
  EXPECT_EQ(document.body.children[0].asParagraph()->toXML().find("bookmark"), std::string::npos);
}

TEST(BookmarkOperationsTest, RefusalsChangeNothingAndTakeNoId) {
  const WordDocument document = paragraphsDocument({"a", "b"});
  struct Case {
    std::string name;
    std::optional<std::int64_t> at;
    std::string message;
  };
  // The name "x" is valid, so the index alone causes those refusals. Two paragraphs allow 0 and 1,
  // which makes 2 the first index past the end. The two extreme values would expose an index that
  // is narrowed or used in arithmetic before its range is checked.
  const std::vector<Case> cases = {
      {"", 0,
       "Invalid bookmark name: ''. Names cannot contain spaces, start with numbers, or exceed 40 characters."},
      {"x", -1, WordError::invalidIndex(-1).what()},
      {"x", 2, WordError::invalidIndex(2).what()},
      {"x", std::numeric_limits<std::int64_t>::max(),
       WordError::invalidIndex(std::numeric_limits<std::int64_t>::max()).what()},
      {"x", std::numeric_limits<std::int64_t>::min(),
       WordError::invalidIndex(std::numeric_limits<std::int64_t>::min()).what()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WordDocument copy = document;
    try {
      insertBookmark(copy, c.name, c.at);
      ADD_FAILURE() << "not refused";
    } catch (const std::exception& error) {
      // Catching the common base class lets one loop compare the messages whatever error type a
      // case raises.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_TRUE(copy == document);
    // A refused call must not use up an id, or the next bookmark would skip one.
    EXPECT_EQ(copy.nextBookmarkId, 1);
    EXPECT_TRUE(copy.modifiedParts.empty());
    EXPECT_TRUE(copy.body.children.sameList(document.body.children));
  }

  WordDocument copy = document;
  // An empty name matches no stored bookmark and is refused like an unknown one, without marking a
  // part as modified.
  EXPECT_THROW(deleteBookmark(copy, ""), BookmarkError);
  EXPECT_TRUE(copy == document);
  EXPECT_TRUE(copy.modifiedParts.empty());
}

TEST(BookmarkOperationsTest, WithoutAnIndexTheLastTopLevelParagraphOrANewOneTakesIt) {
  ReadPackage read(
      "<w:p><w:r><w:t>A</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
  // The body ends with a table, and its cell holds the last paragraph in reading order. The
  // bookmark still goes to "A", the last paragraph directly in the body, hence index 0.
  const std::int64_t id = insertBookmark(read.document, "here", std::nullopt);
  EXPECT_EQ(getBookmarks(read.document), (std::vector<BookmarkEntry>{{id, "here", 0}}));

  // With no paragraph to take the bookmark, one is created, so the body grows from no child to
  // one.
  WordDocument empty;
  EXPECT_EQ(insertBookmark(empty, "here", std::nullopt), 1);
  ASSERT_EQ(empty.body.children.size(), 1u);
  EXPECT_EQ(getBookmarks(empty), (std::vector<BookmarkEntry>{{1, "here", 0}}));
}

TEST(BookmarkOperationsTest, AReadParagraphKeepsItsContentAndGetsAnEmptyBookmarkAfterIt) {
  ReadPackage read("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
  const std::int64_t id = insertBookmark(read.document, "mark", 0);
  const std::string xml = DocxWriter::documentXML(read.document);
  // Both markers follow the last run and nothing stands between them, unlike a paragraph made in
  // memory, where they enclose the text. Ending the pattern with the closing paragraph tag also
  // rules out anything after them.
  const std::string expected = "<w:t>Hello</w:t></w:r><w:bookmarkStart w:id=\"" + std::to_string(id) +
                               "\" w:name=\"mark\"/><w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/></w:p>";
  EXPECT_NE(xml.find(expected), std::string::npos) << xml;
}

TEST(BookmarkOperationsTest, ListingAndDeletingFollowWhereABookmarkStands) {
  // A table between the first and second paragraphs; a bookmark inside the
  // table, one on the third paragraph, one between blocks inside a control.
  ReadPackage read(
      "<w:p/>"
      "<w:tbl><w:tr><w:tc><w:p><w:bookmarkStart w:id=\"7\" w:name=\"inTable\"/><w:bookmarkEnd w:id=\"7\"/>"
      "</w:p></w:tc></w:tr></w:tbl>"
      "<w:p/>"
      "<w:p><w:bookmarkStart w:id=\"8\" w:name=\"third\"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id=\"8\"/></w:p>"
      "<w:sdt><w:sdtPr><w:id w:val=\"3\"/></w:sdtPr><w:sdtContent>"
      "<w:bookmarkStart w:id=\"9\" w:name=\"between\"/><w:p/><w:bookmarkEnd w:id=\"9\"/>"
      "</w:sdtContent></w:sdt>");
  // Paragraph indexes count only paragraphs directly in the body. The table is skipped, so "third"
  // is listed at 2 although it is body child 3. The value -1 stands for a bookmark with no such
  // paragraph.
  WordDocument& document = read.document;
  // The header is added to the model after reading, with both markers behind its text and a file
  // name that decides which part a deletion marks.
  Paragraph headerParagraph("head");
  headerParagraph.children.push_back(BookmarkRangeMarker::start(11, "inHeader"));
  headerParagraph.children.push_back(BookmarkRangeMarker::end(11));
  document.headers.push_back(Header("h", {headerParagraph}, HeaderFooterType::default_, "header2.xml"));

  // A bookmark in a table cell is listed where the table stands, with no
  // paragraph index, as one outside the body's paragraphs is.
  EXPECT_EQ(getBookmarks(document), (std::vector<BookmarkEntry>{
                                        {7, "inTable", -1}, {8, "third", 2}, {9, "between", -1}, {11, "inHeader", -1}}));
  // Its name is taken.
  EXPECT_THROW(insertBookmark(document, "inTable", 0), BookmarkError);

  // What is listed can be deleted: a paragraph bookmark of a header, marking
  // the header's part, and the table's.
  document.modifiedParts.clear();
  deleteBookmark(document, "inHeader");
  // The set holds the header's part alone: the main part was not touched and must not be marked.
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/header2.xml"});
  deleteBookmark(document, "inTable");
  // The second attempt fails because the first one removed the name along with the markers.
  EXPECT_THROW(deleteBookmark(document, "inTable"), BookmarkError);
  EXPECT_EQ(DocxWriter::documentXML(document).find("w:id=\"7\""), std::string::npos);
  EXPECT_EQ(getBookmarks(document), (std::vector<BookmarkEntry>{{8, "third", 2}, {9, "between", -1}}));

  // Clearing again leaves only what the next deletion marks. That one sits between blocks of a
  // control in the body, so it belongs to the main part.
  document.modifiedParts.clear();
  deleteBookmark(document, "between");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  const std::string xml = DocxWriter::documentXML(document);
  EXPECT_EQ(xml.find("w:id=\"9\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("w:name=\"third\""), std::string::npos);
}

// A bookmark in a table nested in a cell, and one in the next cell, are
// listed in order and deleted where they stand; the rest of the table is
// kept as it was.
TEST(BookmarkOperationsTest, BookmarksInNestedTablesAreListedAndDeleted) {
  ReadPackage read(
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>outer</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:bookmarkStart w:id=\"5\" w:name=\"deep\"/><w:r><w:t>inner</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"5\"/></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc>"
      "<w:tc><w:p><w:bookmarkStart w:id=\"6\" w:name=\"beside\"/><w:r><w:t>second</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"6\"/></w:p></w:tc></w:tr></w:tbl><w:p/>");
  WordDocument& document = read.document;
  // "deep" comes first because its nested table stands in the first cell and "beside" in the
  // second. Neither is in a paragraph of the body itself, so both have index -1.
  EXPECT_EQ(getBookmarks(document), (std::vector<BookmarkEntry>{{5, "deep", -1}, {6, "beside", -1}}));
  deleteBookmark(document, "beside");
  deleteBookmark(document, "deep");
  EXPECT_TRUE(getBookmarks(document).empty());
  const std::string xml = DocxWriter::documentXML(document);
  EXPECT_EQ(xml.find("bookmark"), std::string::npos) << xml;
  // Deleting removes only the markers; the text they enclosed has to survive at both table levels.
  for (const char* text : {"outer", "inner", "second"}) EXPECT_NE(xml.find(text), std::string::npos) << xml;
}

TEST(BookmarkOperationsTest, DeletingBetweenBlocksOfAHeaderMarksThatPart) {
  WordDocument document = paragraphsDocument({"body"});
  Header header("h", {Paragraph("head")}, HeaderFooterType::default_, "header2.xml");
  // The markers become siblings of the header's paragraph, not children of it, so a deletion that
  // searched only inside paragraphs would miss them.
  header.bodyChildren.insert(header.bodyChildren.begin(),
                             BodyChild::bookmarkMarker(BookmarkRangeMarker::start(4, "top")));
  header.bodyChildren.push_back(BodyChild::bookmarkMarker(BookmarkRangeMarker::end(4)));
  document.headers.push_back(header);

  deleteBookmark(document, "top");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/header2.xml"});
  // Both markers are gone and the paragraph between them is kept.
  ASSERT_EQ(document.headers[0].bodyChildren.size(), 1u);
  EXPECT_EQ(document.headers.get()[0].bodyChildren[0].kind(), BodyChild::Kind::paragraph);
}

// A bookmark whose end stands elsewhere than its start, as Word writes one
// that spans paragraphs or rows: deleting it took the start and left the end
// alone in the file (between blocks, between rows, in a later paragraph, in
// a cell). Every marker of its id goes now; another bookmark's stay.
TEST(BookmarkOperationsTest, DeletingTakesTheEndWhereverItStands) {
  const std::string start = "<w:bookmarkStart w:id=\"3\" w:name=\"span\"/>";
  const std::string end = "<w:bookmarkEnd w:id=\"3\"/>";
  // The id 30 begins with the same digit as 3, so a deletion that compared ids loosely would take
  // this bookmark too. The searches below include the closing quote for the same reason.
  const std::string other = "<w:bookmarkStart w:id=\"30\" w:name=\"other\"/><w:bookmarkEnd w:id=\"30\"/>";
  const std::string cell = "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"between blocks", "<w:p>" + start + "<w:r><w:t>a</w:t></w:r></w:p>" + end + "<w:p>" + other + "</w:p>"},
      {"in a later paragraph", "<w:p>" + start + "</w:p><w:p><w:r><w:t>b</w:t></w:r>" + end + other + "</w:p>"},
      {"between rows", "<w:p>" + start + other + "</w:p><w:tbl><w:tr>" + cell + "</w:tr>" + end + "<w:tr>" + cell +
                           "</w:tr></w:tbl><w:p/>"},
      {"in a cell", "<w:p>" + start + other + "</w:p><w:tbl><w:tr><w:tc><w:p>" + end + "</w:p></w:tc></w:tr></w:tbl><w:p/>"},
      {"a start between blocks, its end in a paragraph",
       start + "<w:p><w:r><w:t>a</w:t></w:r>" + end + other + "</w:p>"},
  };
  // Each body is read from XML, as a split pair like this comes from a file. "span" is deleted by
  // name, but its end marker carries only the id, so the end has to be found through the id of the
  // start.
  for (const auto& c : cases) {
    ReadPackage read(c.body);
    WordDocument& document = read.document;
    deleteBookmark(document, "span");
    const std::string xml = DocxWriter::documentXML(document);
    EXPECT_EQ(xml.find("w:id=\"3\""), std::string::npos) << c.name << ": " << xml;
    EXPECT_NE(xml.find("<w:bookmarkStart w:id=\"30\" w:name=\"other\"/>"), std::string::npos) << c.name;
    EXPECT_NE(xml.find("<w:bookmarkEnd w:id=\"30\"/>"), std::string::npos) << c.name;
    // The listing must agree with the XML: just "other" is left, still under its own id.
    const std::vector<BookmarkEntry> left = getBookmarks(document);
    ASSERT_EQ(left.size(), 1u) << c.name;
    EXPECT_EQ(left[0].id, 30) << c.name;
    EXPECT_EQ(left[0].name, "other") << c.name;
  }
}

}  // namespace bookmark_operations_test
}  // namespace tessaro
