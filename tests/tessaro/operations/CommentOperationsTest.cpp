/*
 * Checks adding, changing, answering, resolving and deleting comments, both on documents built in
 * memory and on packages that are read, edited, saved and read again. A comment lives in two
 * places, its entry in the comments part and its marks (range start, range end and reference run)
 * in the text, and most tests here check that an operation keeps the two in step. Further tests
 * look at the side parts that name comments by paragraph id or durable id, and at the set of
 * modified parts. Many expectations are searches in the written XML, where the number of times an
 * id occurs tells which marks are left.
 */
#include "tessaro/operations/CommentOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "tessaro/errors/CommentError.h"
#include "tessaro/operations/CommentThreads.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace comment_operations_test {

// Clears modifiedParts after building, so a test sees just the parts its own operation marks.
WordDocument textDocument(std::initializer_list<const char*> texts) {
  WordDocument document;
  for (const char* text : texts) document.appendParagraph(Paragraph(std::string(text)));
  document.modifiedParts.clear();
  return document;
}

// The child at this index must be a paragraph, as the pointer is used without a check.
std::string paragraphXML(const WordDocument& document, std::size_t at) {
  return document.body.children.get()[at].asParagraph()->toXML();
}

// A document read from a package of its own holding the body and, as
// word/comments.xml, the comments given.
WordDocument readWithComments(packagetest::TemporaryRoot& root, const std::string& body, const std::string& comments) {
  packagetest::Package package = packagetest::Package::minimal(body);
  package.set("word/comments.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
              "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">" +
                  comments + "</w:comments>");
  // The file is written below the caller's root, so it is still there after this function returns.
  return DocxReader::read(package.writeTo(root.input("in.docx")));
}

// Goes on one character after each hit, so overlapping occurrences are counted as well.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The starts stand before the text in order of insertion, while after the text each comment has
// its end followed at once by its reference. With ids 1 and 2 the order is start 1, start 2, text,
// end 1, reference 1, end 2, reference 2.
TEST(CommentOperations, AnchorsEncloseParagraphContentInInsertionOrder) {
  WordDocument document = textDocument({"hello"});
  EXPECT_EQ(insertComment(document, "first", "Ann", 0), 1);
  EXPECT_EQ(insertComment(document, "second", "Bob", 0), 2);
  const std::string xml = paragraphXML(document, 0);
  const auto s1 = xml.find("<w:commentRangeStart w:id=\"1\"/>");
  const auto s2 = xml.find("<w:commentRangeStart w:id=\"2\"/>");
  const auto text = xml.find("hello");
  const auto e1 = xml.find("<w:commentRangeEnd w:id=\"1\"/>");
  const auto r1 = xml.find("<w:commentReference w:id=\"1\"/>");
  const auto e2 = xml.find("<w:commentRangeEnd w:id=\"2\"/>");
  const auto r2 = xml.find("<w:commentReference w:id=\"2\"/>");
  // Checking the last position is enough: npos is the largest value there is, so the chain of <
  // below also fails when any earlier mark was not found.
  ASSERT_NE(r2, std::string::npos) << xml;
  EXPECT_TRUE(s1 < s2 && s2 < text && text < e1 && e1 < r1 && r1 < e2 && e2 < r2) << xml;
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/comments.xml", "word/document.xml"}));
  EXPECT_EQ(getComments(document)[1].author, "Bob");
}

// The next id is one more than the largest still present. With 1 deleted and 2 kept the next is 3;
// once 2 and 3 are gone as well, numbering starts again at 1.
TEST(CommentOperations, IdsAreReusedOnlyWhenTheLargestIsGone) {
  WordDocument document = textDocument({"a", "b"});
  insertComment(document, "one", "A", 0);
  insertComment(document, "two", "A", 1);
  deleteComment(document, 1);
  EXPECT_EQ(insertComment(document, "three", "A", 0), 3);
  deleteComment(document, 2);
  deleteComment(document, 3);
  EXPECT_EQ(insertComment(document, "again", "A", 1), 1);
}

TEST(CommentOperations, DeleteRemovesEveryAnchorOfItsIdAndNoOther) {
  WordDocument document = textDocument({"a", "b"});
  insertComment(document, "one", "A", 0);
  insertComment(document, "two", "A", 0);
  // The anchor moves with its paragraph: the stored index now names "new".
  document.insertParagraph(Paragraph(std::string("new")), 0);
  // The comment's stored index is still 0, which is now the paragraph "new". The marks must be
  // found by id in the text, not looked up at that index.
  deleteComment(document, 1);
  const std::string xml = paragraphXML(document, 1);
  EXPECT_EQ(count(xml, "w:id=\"1\""), 0u) << xml;
  // Its start, its end and its reference all remain.
  EXPECT_EQ(count(xml, "w:id=\"2\""), 3u) << xml;
  EXPECT_NE(xml.find(">a<"), std::string::npos);
}

TEST(CommentOperations, DeleteRemovesAnchorsOfAReadComment) {
  // As a reader leaves a read comment: kept markers and a reference run in a
  // table cell, the comment knowing no paragraph.
  Paragraph anchored(std::string("cell"));
  // The start goes in front of the paragraph's text and the end behind it, as a reader would place
  // them.
  anchored.children.insert(anchored.children.begin(), CommentRangeMarker{RangeMarkerKind::start, 7});
  anchored.children.push_back(CommentRangeMarker{RangeMarkerKind::end, 7});
  tessaro::Run reference;
  // The reference is raw XML inside a run, so the deletion has to look into the raw elements of
  // runs as well as at the markers.
  reference.rawElements =
      std::vector<RawElement>{RawElement{"commentReference", "<w:commentReference w:id=\"7\"/>"}};
  anchored.children.push_back(reference);
  TableCell cell({anchored}, {});
  WordDocument document;
  document.body.children.push_back(
      BodyChild::table(Table({Shared<TableRow>(TableRow({Shared<TableCell>(cell)}, {}))}, {})));
  Comment read;
  read.id = 7;
  read.text = "old";
  // Adds to the model directly, without insertComment, which would put marks of its own into the
  // text.
  document.comments.edit().addComment(read);

  deleteComment(document, 7);
  const std::string xml = xmlForBodyChild(document.body.children.get()[0]);
  // The word "comment" is part of the names of all three marks, so one search covers them all.
  EXPECT_EQ(xml.find("comment"), std::string::npos) << xml;
  EXPECT_NE(xml.find("cell"), std::string::npos);
  EXPECT_TRUE(getCommentsFull(document).empty());
}

// The extended part holds replies and resolved states. While a document has neither, an update
// must mark the comments part alone; marking the other would name a part that has nothing to hold.
TEST(CommentOperations, UpdateMarksExtendedPartOnlyWhenItExists) {
  WordDocument document = textDocument({"a"});
  insertComment(document, "one", "A", 0);
  // Drops the marks left by the insertion, so that the sets below come from the updates.
  document.modifiedParts.clear();
  updateComment(document, 1, "changed");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/comments.xml"});
  EXPECT_EQ(getCommentsFull(document)[0].text, "changed");
  // The reply gets id 2 and gives the extended part something to hold. It is added in the model,
  // so the next check sees what updateComment marks and not what adding a reply marks.
  document.comments.edit().addReply(1, "B", "reply");
  updateComment(document, 2, "reply changed");
  EXPECT_EQ(document.modifiedParts,
            (std::set<std::string>{"word/comments.xml", "word/commentsExtended.xml"}));
}

TEST(CommentOperations, RefusalsLeaveTheDocumentAlone) {
  // Built once and never changed: body child 0 is a commented paragraph and child 1 is a table.
  // Every case works on a copy of it.
  const WordDocument original = [] {
    WordDocument d = textDocument({"a"});
    d.body.children.push_back(BodyChild::table(Table({Shared<TableRow>(TableRow({Shared<TableCell>(TableCell("in"))}, {}))}, {})));
    insertComment(d, "one", "A", 0);
    d.modifiedParts.clear();
    return d;
  }();
  struct Case {
    std::function<void(WordDocument&)> operation;
    std::string message;
  };
  // Index 1 exists but is a table, so it is refused just like an index out of range. -1 and
  // INT64_MAX check that the comparison survives both ends of the signed range.
  const Case cases[] = {
      {[](WordDocument& d) { insertComment(d, "x", "A", 1); }, "Invalid paragraph index: 1"},
      {[](WordDocument& d) { insertComment(d, "x", "A", -1); }, "Invalid paragraph index: -1"},
      {[](WordDocument& d) { insertComment(d, "x", "A", INT64_MAX); },
       "Invalid paragraph index: 9223372036854775807"},
      {[](WordDocument& d) { updateComment(d, 5, "x"); }, "Comment with id 5 not found"},
      {[](WordDocument& d) { deleteComment(d, -3); }, "Comment with id -3 not found"},
  };
  for (const Case& c : cases) {
    WordDocument copy = original;
    try {
      c.operation(copy);
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const CommentError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_TRUE(copy == original) << c.message;
    EXPECT_TRUE(copy.modifiedParts.empty()) << c.message;
    // Comment 1 exists, so the next id is 2; a refused insertion must not use it up.
    EXPECT_EQ(copy.comments->nextCommentId(), 2);
  }
}

// Word puts a range's end where the range ends, which may be between the
// cells of a row, between rows or between the blocks of a cell: deleting the
// comment takes those markers too, so the saved file names no comment its
// comments part lacks. Another comment's markers stay.
TEST(CommentOperations, DeleteRemovesAnchorsKeptBetweenCellsRowsAndBlocks) {
  // All four ranges start in the first cell. Comment 5 ends between two cells, 6 and 8 between the
  // rows, and 7 between two paragraphs of a cell.
  packagetest::TemporaryRoot root;
  const auto cell = [](const std::string& content) { return "<w:tc>" + content + "</w:tc>"; };
  const auto marker = [](const char* kind, int id) {
    return std::string("<w:comment") + kind + " w:id=\"" + std::to_string(id) + "\"/>";
  };
  const auto reference = [](int id) {
    return "<w:p><w:r><w:commentReference w:id=\"" + std::to_string(id) + "\"/></w:r></w:p>";
  };
  const std::string body =
      "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>" +
      cell("<w:p>" + marker("RangeStart", 5) + marker("RangeStart", 6) + marker("RangeStart", 7) +
           marker("RangeStart", 8) + "<w:r><w:t>2</w:t></w:r></w:p>") +
      cell("<w:p/>") + marker("RangeEnd", 5) + cell(reference(5)) + "</w:tr>" + marker("RangeEnd", 6) +
      marker("RangeEnd", 8) + "<w:tr>" + cell(reference(6) + marker("RangeEnd", 7) + reference(7)) +
      cell(reference(8)) + cell("<w:p/>") + "</w:tr></w:tbl><w:p/>";
  std::string comments = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:comments") +
                         packagetest::kWordNamespaces + ">";
  for (const int id : {5, 6, 7, 8}) {
    comments += "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"A\"><w:p><w:r><w:t>c" + std::to_string(id) +
                "</w:t></w:r></w:p></w:comment>";
  }
  comments += "</w:comments>";
  packagetest::Package package = packagetest::Package::minimal(body);
  package.set("word/comments.xml", comments);
  package.set("word/_rels/document.xml.rels",
              packagetest::relationshipsPart(packagetest::relationship("rId9", "comments", "comments.xml")));
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
  // Makes sure all four comments were read, since otherwise the searches below could succeed for
  // want of anything to find.
  ASSERT_EQ(getComments(document).size(), 4u);

  // Comment 8 stays. Its end stands at the same place as that of 6, which shows that the deletion
  // there picks by id.
  for (const int id : {5, 6, 7}) deleteComment(document, id);
  const std::string xml = DocxWriter::documentXML(document);
  for (const int id : {5, 6, 7}) {
    // The closing quote belongs to the search text, so id 5 is not found in a longer number such
    // as 50.
    EXPECT_EQ(xml.find("w:id=\"" + std::to_string(id) + "\""), std::string::npos) << id << xml;
  }
  // The start in the first cell, the end between the rows and the reference in the second row.
  EXPECT_EQ(count(xml, "w:id=\"8\""), 3u) << xml;
  // With the end marker of 6 gone, that of 8 stands directly between the two rows.
  EXPECT_NE(xml.find("</w:tr>" + marker("RangeEnd", 8) + "<w:tr"), std::string::npos) << xml;
  document.close();
}

// Word writes commentsExtended.xml for plain comments too (done="0", no parent);
// the model holds nothing of it then. Deleting one of them left its entry as
// read, naming a paragraph id no comment has any more.
TEST(CommentOperations, DeletingAPlainCommentDropsItsExtendedEntry) {
  packagetest::TemporaryRoot root;
  const std::string commentNamespaces =
      " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
      " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
  // The w14:paraId of the comment's paragraph is the key by which the extended part refers to the
  // comment.
  const auto comment = [](const char* id, const char* paraId, const char* text) {
    return std::string("<w:comment w:id=\"") + id + "\" w:author=\"A\"><w:p w14:paraId=\"" + paraId +
           "\"><w:r><w:t>" + text + "</w:t></w:r></w:p></w:comment>";
  };
  packagetest::Package package = packagetest::Package::minimal(
      "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>one</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
      "<w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
      "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>two</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
      "<w:r><w:commentReference w:id=\"1\"/></w:r></w:p>");
  package.set("[Content_Types].xml",
              std::string(packagetest::kContentTypes)
                  .insert(std::string(packagetest::kContentTypes).size() - std::string("</Types>").size(),
                          "<Override PartName=\"/word/comments.xml\" ContentType=\"application/"
                          "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>"
                          "<Override PartName=\"/word/commentsExtended.xml\" ContentType=\"application/"
                          "vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml\"/>"));
  package.set("word/_rels/document.xml.rels",
              packagetest::relationshipsPart(
                  packagetest::relationship("rId1", "comments", "comments.xml") +
                  "<Relationship Id=\"rId2\" Type=\"http://schemas.microsoft.com/office/2011/relationships/"
                  "commentsExtended\" Target=\"commentsExtended.xml\"/>"));
  package.set("word/comments.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:comments" +
                                       commentNamespaces + ">" + comment("0", "6FBB62DA", "first") +
                                       comment("1", "1D1B4AC4", "second") + "</w:comments>");
  package.set("word/commentsExtended.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w15:commentsEx "
              "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
              "<w15:commentEx w15:paraId=\"6FBB62DA\" w15:done=\"0\"/>"
              "<w15:commentEx w15:paraId=\"1D1B4AC4\" w15:done=\"0\"/></w15:commentsEx>");
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
  ASSERT_EQ(getComments(document).size(), 2u);

  // Comment 0 has paragraph id 6FBB62DA, which is the entry that must leave the extended part.
  deleteComment(document, 0);
  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  const auto entries = ziptest::entriesOfFile(saved);
  const auto extended = ziptest::entry(entries, "word/commentsExtended.xml");
  // With neither replies nor resolved comments left, the part may be missing from the saved file
  // altogether; if it is there, it must not name the deleted comment.
  if (extended) {
    EXPECT_EQ(extended->find("6FBB62DA"), std::string::npos) << *extended;
  }
  // Reading the saved file again shows that it is still well formed and that the other comment
  // came through.
  const WordDocument again = DocxReader::read(saved);
  ASSERT_EQ(getComments(again).size(), 1u);
  EXPECT_EQ(getComments(again)[0].text, "second");
}

}  // namespace comment_operations_test
}  // namespace tessaro

namespace tessaro {
namespace comment_operations_test {

// Saved, read again and deleted: the read comment's markers and reference
// run go with it.
TEST(CommentOperations, CommentSurvivesASaveAndIsDeletedWithItsReadAnchors) {
  packagetest::TemporaryRoot root;
  const std::string path = packagetest::Package::minimal(
                               "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>")
                               .writeTo(root.input("plain.docx"));
  WordDocument document = DocxReader::read(path);
  // The text holds <, > and &, so the save has to escape them and the read has to turn them back.
  EXPECT_EQ(insertComment(document, "Look <here> & there", "Ann Bee", 1), 1);
  const std::string commented = root.input("commented.docx").string();
  DocxWriter::write(document, commented);

  WordDocument read = DocxReader::read(commented);
  ASSERT_EQ(getComments(read).size(), 1u);
  EXPECT_EQ(getComments(read)[0].text, "Look <here> & there");
  // The index is found again from the marks in the text: the comment was put on the second
  // paragraph, index 1.
  EXPECT_EQ(getComments(read)[0].paragraphIndex, 1);
  EXPECT_NE(DocxWriter::documentXML(read).find("commentReference"), std::string::npos);

  // The id is the one given before the save; it must come back unchanged for this call to find the
  // comment.
  deleteComment(read, 1);
  const std::string cleared = root.input("cleared.docx").string();
  DocxWriter::write(read, cleared);
  const WordDocument again = DocxReader::read(cleared);
  EXPECT_TRUE(getComments(again).empty());
  // The main part is written from the document read last, so this checks what the cleared file
  // holds, not what the edited model holds.
  const std::string xml = DocxWriter::documentXML(again);
  EXPECT_EQ(xml.find("comment"), std::string::npos) << xml;
  EXPECT_NE(xml.find("two"), std::string::npos);
}

// Changing, adding or deleting one comment of a read file leaves every other
// comment as it was read: its paragraph style, its annotation mark and its
// runs' formatting, which the model does not hold. The edit is made on a copy
// of the document, as a session makes it, so the list of comments is shared
// when it is changed.
TEST(CommentOperations, AnEditOfOneCommentLeavesTheOthersAsRead) {
  // The comment under watch. Its paragraph style, annotation mark and bold run would be lost if it
  // were written anew from its plain text, so this exact string must turn up again in the output.
  const std::string kept =
      "<w:comment w:id=\"2\" w:author=\"Ken\" w:date=\"2011-03-25T11:34:00Z\" w:initials=\"KA\">"
      "<w:p w14:paraId=\"32B98470\" w14:textId=\"6E6EA7E2\"><w:pPr><w:pStyle w:val=\"CommentText\"/></w:pPr>"
      "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:annotationRef/></w:r>"
      "<w:r><w:rPr><w:b/></w:rPr><w:t>Very cool.</w:t></w:r></w:p></w:comment>";
  const std::string comments =
      "<w:comment w:id=\"1\" w:author=\"Pat\" w:date=\"2011-03-25T09:46:00Z\" w:initials=\"PA\">"
      "<w:p w14:paraId=\"6B51FDB1\" w14:textId=\"77777777\"><w:r><w:t>First.</w:t></w:r></w:p></w:comment>" +
      kept;
  const std::string body =
      "<w:p><w:commentRangeStart w:id=\"1\"/><w:commentRangeStart w:id=\"2\"/><w:r><w:t>one</w:t></w:r>"
      "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/></w:r>"
      "<w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference w:id=\"2\"/></w:r></w:p>";
  // Each edit touches comment 1 or adds a new one, never comment 2.
  const std::vector<std::pair<const char*, std::function<void(WordDocument&)>>> edits = {
      {"update", [](WordDocument& d) { updateComment(d, 1, "changed"); }},
      {"insert", [](WordDocument& d) { insertComment(d, "new", "Ann", 0); }},
      {"delete", [](WordDocument& d) { deleteComment(d, 1); }},
      {"resolve", [](WordDocument& d) { resolveComment(d, 1, true); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    packagetest::TemporaryRoot root;
    const WordDocument read = readWithComments(root, body, comments);
    // The document as read stays alive beside the copy, so both hold the same comment list while
    // the edit is made.
    WordDocument document = read;
    edit(document);
    // The text has to match character for character; a comment of equal content written in another
    // form fails.
    EXPECT_NE(document.comments->toXML().find(kept), std::string::npos) << document.comments->toXML();
  }
}

// A comment read without a date (as scrubbed files have them) is written
// without one when an edit rewrites it; a reply is new text, dated.
TEST(CommentOperations, AnUndatedCommentStaysUndatedWhenRewritten) {
  const std::string comments =
      "<w:comment w:id=\"3\" w:author=\"Author\" w:initials=\"A\">"
      "<w:p w14:paraId=\"6B51FDB1\" w14:textId=\"77777777\"><w:r><w:t>Undated.</w:t></w:r></w:p></w:comment>";
  const std::string body =
      "<w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>one</w:t></w:r>"
      "<w:commentRangeEnd w:id=\"3\"/><w:r><w:commentReference w:id=\"3\"/></w:r></w:p>";
  // Cuts out the start tag of one comment, without its closing bracket, so a date on another
  // comment cannot be taken for its own. Gives an empty string when no comment has that id.
  const auto startTag = [](const std::string& xml, std::int64_t id) {
    const std::size_t at = xml.find("<w:comment w:id=\"" + std::to_string(id) + "\"");
    return at == std::string::npos ? std::string() : xml.substr(at, xml.find('>', at) - at);
  };
  const std::vector<std::pair<const char*, std::function<void(WordDocument&)>>> edits = {
      {"update", [](WordDocument& d) { updateComment(d, 3, "changed"); }},
      {"reply", [](WordDocument& d) { ASSERT_TRUE(replyToComment(d, 3, "Bob", "Seen")); }},
      {"resolve", [](WordDocument& d) { resolveComment(d, 3, true); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    packagetest::TemporaryRoot root;
    WordDocument document = readWithComments(root, body, comments);
    edit(document);
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    // Taken from the file after a save and a read, so a date added by the writer would show up
    // too.
    const std::string xml = DocxReader::read(saved).comments->toXML();
    const std::string parent = startTag(xml, 3);
    // An absent comment would give an empty tag, which has no date either and would pass the next
    // check.
    ASSERT_FALSE(parent.empty()) << xml;
    EXPECT_EQ(parent.find("w:date"), std::string::npos) << parent;
    // The reply has id 4, one more than its parent. It was written just now, so it must carry a
    // date although the comment it answers has none.
    if (std::string_view(name) == "reply") {
      EXPECT_NE(startTag(xml, 4).find(" w:date=\""), std::string::npos) << xml;
    }
  }
}

// A reply to a comment whose marks stand inside a tracked change, with more
// of that change after them, puts its own marks inside the change too: the
// reply's reference run parted the change into two elements of one id,
// which the session listed as one change and the saved file, reopened, as
// two.
TEST(CommentOperations, AReplyBesideMarksInsideAChangeLeavesTheChangeWhole) {
  const std::string comments =
      "<w:comment w:id=\"3\" w:author=\"Ann\" w:date=\"2011-05-18T15:18:00Z\">"
      "<w:p><w:r><w:t>Look</w:t></w:r></w:p></w:comment>";
  // The attributes of the tracked change, shared by all three bodies. Id 18 is the one counted in
  // the written XML below.
  const std::string change = "w:id=\"18\" w:author=\"Arman\" w:date=\"2011-05-18T15:18:00Z\"";
  const std::string reference = "<w:r><w:commentReference w:id=\"3\"/></w:r>";
  // In every body the text "three" follows the comment's marks within the same change, so a
  // reply's marks put there outside the change would split it. The last body has no reference run,
  // so the range end is the last mark the reply can follow.
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"insertion",
       "<w:p><w:ins " + change + "><w:r><w:t xml:space=\"preserve\">one </w:t></w:r><w:commentRangeStart w:id=\"3\"/>"
           "<w:r><w:t xml:space=\"preserve\">two </w:t></w:r><w:commentRangeEnd w:id=\"3\"/>" + reference +
           "<w:r><w:t>three</w:t></w:r></w:ins></w:p>"},
      {"deletion",
       "<w:p><w:del " + change + "><w:r><w:delText xml:space=\"preserve\">one </w:delText></w:r>"
           "<w:commentRangeStart w:id=\"3\"/><w:r><w:delText xml:space=\"preserve\">two </w:delText></w:r>"
           "<w:commentRangeEnd w:id=\"3\"/>" + reference + "<w:r><w:delText>three</w:delText></w:r></w:del></w:p>"},
      {"range end alone",
       "<w:p><w:ins " + change + "><w:r><w:t xml:space=\"preserve\">one </w:t></w:r><w:commentRangeStart w:id=\"3\"/>"
           "<w:r><w:t xml:space=\"preserve\">two </w:t></w:r><w:commentRangeEnd w:id=\"3\"/>"
           "<w:r><w:t>three</w:t></w:r></w:ins></w:p>"},
  };
  for (const auto& [name, body] : bodies) {
    SCOPED_TRACE(name);
    packagetest::TemporaryRoot root;
    WordDocument document = readWithComments(root, body, comments);
    ASSERT_TRUE(replyToComment(document, 3, "Bob", "Seen"));
    // The changes as the open document lists them, kept to compare with those of the saved file.
    const auto session = getRevisions(document);
    ASSERT_EQ(session.size(), 1u);
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    const std::string xml = DocxWriter::documentXML(document);
    // A change parted in two would be written as two elements and its id found twice.
    EXPECT_EQ(count(xml, " w:id=\"18\""), 1u) << xml;
    EXPECT_EQ(count(xml, "commentReference w:id=\"4\""), 1u) << xml;
    // Compares the whole list, so the change must come back from the file equal to the one listed
    // in the session.
    EXPECT_EQ(getRevisions(DocxReader::read(saved)), session) << xml;
  }
}

// A reply takes the kind of marks its parent has: beside a comment marked by
// its reference alone, a range end of the reply's own would end a range that
// never starts.
TEST(CommentOperations, AReplyTakesTheMarksItsParentHas) {
  const std::string comments =
      "<w:comment w:id=\"3\" w:author=\"Ann\" w:date=\"2011-05-18T15:18:00Z\">"
      "<w:p><w:r><w:t>Look</w:t></w:r></w:p></w:comment>";
  const std::string text = "<w:r><w:t>one</w:t></w:r>";
  const std::string start = "<w:commentRangeStart w:id=\"3\"/>";
  const std::string end = "<w:commentRangeEnd w:id=\"3\"/>";
  const std::string reference = "<w:r><w:commentReference w:id=\"3\"/></w:r>";
  // Read S, E and R as range start, range end and reference, with the comment's id. The reply's
  // start follows the parent's start, if there is one, and its other marks come after the parent's
  // last mark. It gets an end when the parent has a start or an end, and a reference in all five
  // cases, even where the parent has none.
  const struct {
    const char* name;
    std::string body;
    std::string marks;  // the saved main part's comment marks, in order
  } cases[] = {
      {"reference alone", "<w:p>" + text + reference + "</w:p>", "R3 R4"},
      {"range and reference", "<w:p>" + start + text + end + reference + "</w:p>", "S3 S4 E3 R3 E4 R4"},
      {"range end and reference", "<w:p>" + text + end + reference + "</w:p>", "E3 R3 E4 R4"},
      // The parent's range may end where no paragraph holds it (between rows).
      {"range start and reference", "<w:p>" + start + text + reference + "</w:p>", "S3 S4 R3 E4 R4"},
      {"range alone", "<w:p>" + start + text + end + "</w:p>", "S3 S4 E3 E4 R4"},
  };
  // The raw string needs its own delimiter, since the pattern contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early. Being static, it is compiled
  // once for all cases.
  static const std::regex mark(R"re(<w:comment(RangeStart|RangeEnd|Reference) w:id="(\d+)"/>)re");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document = readWithComments(root, c.body, comments);
    // The parent has id 3, the largest in the file, so the reply gets 4. The expected marks below
    // rely on that number.
    ASSERT_EQ(replyToComment(document, 3, "Bob", "Seen"), std::optional<std::int64_t>(4));
    const std::string xml = DocxWriter::documentXML(document);
    std::string marks;
    // Walks the matches in document order; a default-constructed iterator marks the end. Group 1
    // is the kind of mark and group 2 the id, so a range start of comment 3 becomes S3.
    for (std::sregex_iterator it(xml.begin(), xml.end(), mark), none; it != none; ++it) {
      const std::string kind = (*it)[1];
      marks += (marks.empty() ? "" : " ") + std::string(kind == "RangeStart" ? "S" : kind == "RangeEnd" ? "E" : "R") +
               (*it)[2].str();
    }
    EXPECT_EQ(marks, c.marks) << xml;
  }
}

// A comment anchored in a note leaves with its marks: deleted from the
// comments part alone, it left a range and a reference in the notes part
// naming a comment the file no longer held.
TEST(CommentOperations, DeletingACommentAnchoredInANoteTakesItsMarksAlong) {
  const std::string ns = packagetest::kWordNamespaces;
  // The two kinds of note differ just in element and part names, so one body serves both, with the
  // names put together from this word.
  for (const std::string kind : {"footnote", "endnote"}) {
    SCOPED_TRACE(kind);
    packagetest::TemporaryRoot root;
    packagetest::Package package = packagetest::Package::minimal(
        "<w:p><w:r><w:t>one</w:t></w:r><w:r><w:" + kind + "Reference w:id=\"1\"/></w:r></w:p>");
    std::string types = packagetest::kContentTypes;
    // The new entries go in front of the closing tag, since they must be children of the Types
    // element.
    types.insert(types.find("</Types>"),
                 "<Override PartName=\"/word/" + kind + "s.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml." + kind + "s+xml\"/>"
                 "<Override PartName=\"/word/comments.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>");
    package.set("[Content_Types].xml", types);
    package.set("word/_rels/document.xml.rels",
                packagetest::relationshipsPart(packagetest::relationship("rId5", kind + "s", kind + "s.xml") +
                                               packagetest::relationship("rId6", "comments", "comments.xml")));
    package.set("word/" + kind + "s.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:" + kind + "s" + ns + "><w:" +
                    kind + " w:id=\"1\"><w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>note</w:t></w:r>"
                    "<w:commentRangeEnd w:id=\"3\"/><w:r><w:commentReference w:id=\"3\"/></w:r></w:p></w:" +
                    kind + "></w:" + kind + "s>");
    package.set("word/comments.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:comments" + ns +
                    "><w:comment w:id=\"3\" w:author=\"Ann\" w:date=\"2011-05-18T15:18:00Z\">"
                    "<w:p><w:r><w:t>Look</w:t></w:r></w:p></w:comment></w:comments>");
    WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
    // The marks are in the notes part alone; the main part holds just the reference to the note.
    deleteComment(document, 3);
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    // A missing part becomes an empty string, which the next check reports as a failure.
    const std::string notes = ziptest::entry(ziptest::entriesOfFile(saved), "word/" + kind + "s.xml").value_or("");
    // The note itself must be kept. Without this check an empty or missing part would pass the one
    // after it.
    EXPECT_NE(notes.find("note"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("comment"), std::string::npos) << notes;
  }
}

// Reopening a resolved comment of a saved file reaches the file, also when
// it was the only resolved one and leaves nothing for the extended part to
// hold: the part as read would keep it resolved.
TEST(CommentOperations, ReopeningAResolvedCommentOfASavedFileIsSaved) {
  // Both runs reopen the resolved comment. With a reply, the extended part still has the link to
  // the parent to hold afterwards; without one nothing is left for it, and that is the case in
  // which the old part could be carried over as read.
  for (const bool withReply : {false, true}) {
    SCOPED_TRACE(withReply ? "beside a reply" : "the only entry");
    packagetest::TemporaryRoot root;
    WordDocument document = DocxReader::read(
        packagetest::Package::minimal("<w:p><w:r><w:t>one</w:t></w:r></w:p>").writeTo(root.input("plain.docx")));
    const std::int64_t id = insertComment(document, "Look", "Ann", 0);
    if (withReply) {
      ASSERT_TRUE(replyToComment(document, id, "Bob", "Seen"));
    }
    resolveComment(document, id, true);
    const std::string resolved = root.input("resolved.docx").string();
    DocxWriter::write(document, resolved);

    WordDocument read = DocxReader::read(resolved);
    // Shows that the resolved state was really saved; otherwise the last check would pass without
    // the reopening having done anything.
    ASSERT_TRUE(findCommentById(read, id)->done);
    resolveComment(read, id, false);
    const std::string reopened = root.input("reopened.docx").string();
    DocxWriter::write(read, reopened);
    // Reads the file again, because the open document would show the new state even if the save
    // had kept the old part.
    EXPECT_FALSE(findCommentById(DocxReader::read(reopened), id)->done);
  }
}

// Word gives each comment a durable id in commentsIds.xml (by the paragraph
// id of its last paragraph) and a UTC date in commentsExtensible.xml (by that
// durable id); the model holds neither. A comment gone from the model left
// both entries as read, naming a paragraph id no comment had. Comment 0 has a
// reply (2), which goes with it; an entry no comment of the file named stays;
// hex ids match whatever their case.
TEST(CommentOperations, ACommentGoneTakesItsDurableIdEntriesWithIt) {
  // Builds a paragraph with all three marks. The reply has no marks in the text, so this is used
  // for comments 0 and 1 alone.
  const auto anchored = [](const char* id, const char* text) {
    return std::string("<w:p><w:commentRangeStart w:id=\"") + id + "\"/><w:r><w:t>" + text +
           "</w:t></w:r><w:commentRangeEnd w:id=\"" + id + "\"/><w:r><w:commentReference w:id=\"" + id +
           "\"/></w:r></w:p>";
  };
  const auto comment = [](const char* id, const char* paraId, const char* text) {
    return std::string("<w:comment w:id=\"") + id + "\" w:author=\"A\"><w:p w14:paraId=\"" + paraId +
           "\"><w:r><w:t>" + text + "</w:t></w:r></w:p></w:comment>";
  };
  // The line break and indent in front belong to the entry: when the entry is dropped they must go
  // too, or the comparison with the expected part fails.
  const auto idEntry = [](const char* paraId, const char* durableId) {
    return std::string("\n  <w16cid:commentId w16cid:paraId=\"") + paraId + "\" w16cid:durableId=\"" + durableId +
           "\"/>";
  };
  const auto dateEntry = [](const char* durableId) {
    return std::string("\n  <w16cex:commentExtensible w16cex:durableId=\"") + durableId +
           "\" w16cex:dateUtc=\"2024-03-28T21:22:00Z\"/>";
  };
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string idsOpen =
      declaration + "<w16cid:commentsIds xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\">";
  const std::string datesOpen = declaration +
                                "<w16cex:commentsExtensible "
                                "xmlns:w16cex=\"http://schemas.microsoft.com/office/word/2018/wordml/cex\">";
  // Entry i here belongs with date entry i, joined by the durable id. The first three are for
  // comments 0, 1 and 2; the last names a paragraph id that no comment has. The third is in lower
  // case while the comments part has 5A023D8D, so it is found just when case is ignored.
  const std::string ids[] = {idEntry("6FBB62DA", "2BEE9EEC"), idEntry("1D1B4AC4", "2BEEA19B"),
                             idEntry("5a023d8d", "2BEEA53D"), idEntry("00000077", "0000AAAA")};
  // The third durable id is in lower case here and in upper case in the ids part, so the step from
  // one part to the other must ignore case as well.
  const std::string dates[] = {dateEntry("2BEE9EEC"), dateEntry("2BEEA19B"), dateEntry("2beea53d"),
                               dateEntry("0000AAAA")};
  // Builds the part from the entries at the given indexes. The input and the expected output both
  // come from here, so the comparison is exact down to the white space.
  const auto part = [](const std::string& open, const std::string& close, const std::string* entries,
                       std::initializer_list<int> kept) {
    std::string out = open;
    for (const int i : kept) out += entries[i];
    return out + "\n" + close;
  };
  // Deleting 0 takes its reply 2 along, which leaves entries 1 and 3 and one comment. Deleting the
  // reply alone leaves its parent's entry in place. Entry 3 stays even when no comment is left.
  const struct {
    const char* name;
    std::vector<std::int64_t> deleted;
    std::initializer_list<int> kept;  // entries left, as read
    std::size_t commentsLeft;
  } cases[] = {
      {"a comment with its reply", {0}, {1, 3}, 1},
      {"a comment without replies", {1}, {0, 2, 3}, 2},
      {"the reply alone", {2}, {0, 1, 3}, 2},
      {"every comment", {0, 1}, {3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    packagetest::Package package = packagetest::Package::minimal(anchored("0", "one") + anchored("1", "two"));
    package.set("[Content_Types].xml",
                std::string(packagetest::kContentTypes)
                    .insert(std::string(packagetest::kContentTypes).size() - std::string("</Types>").size(),
                            "<Override PartName=\"/word/comments.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>"
                            "<Override PartName=\"/word/commentsExtended.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml\"/>"
                            "<Override PartName=\"/word/commentsIds.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.wordprocessingml.commentsIds+xml\"/>"
                            "<Override PartName=\"/word/commentsExtensible.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.wordprocessingml.commentsExtensible+xml\"/>"));
    package.set("word/_rels/document.xml.rels",
                packagetest::relationshipsPart(
                    packagetest::relationship("rId1", "comments", "comments.xml") +
                    "<Relationship Id=\"rId2\" Type=\"http://schemas.microsoft.com/office/2011/relationships/"
                    "commentsExtended\" Target=\"commentsExtended.xml\"/>"
                    "<Relationship Id=\"rId3\" Type=\"http://schemas.microsoft.com/office/2016/09/relationships/"
                    "commentsIds\" Target=\"commentsIds.xml\"/>"
                    "<Relationship Id=\"rId4\" Type=\"http://schemas.microsoft.com/office/2018/08/relationships/"
                    "commentsExtensible\" Target=\"commentsExtensible.xml\"/>"));
    package.set("word/comments.xml",
                declaration +
                    "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">" +
                    comment("0", "6FBB62DA", "first") + comment("1", "1D1B4AC4", "second") +
                    comment("2", "5A023D8D", "reply") + "</w:comments>");
    package.set("word/commentsExtended.xml",
                declaration +
                    "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
                    "<w15:commentEx w15:paraId=\"6FBB62DA\" w15:done=\"0\"/>"
                    "<w15:commentEx w15:paraId=\"1D1B4AC4\" w15:done=\"0\"/>"
                    "<w15:commentEx w15:paraId=\"5A023D8D\" w15:paraIdParent=\"6FBB62DA\" w15:done=\"0\"/>"
                    "</w15:commentsEx>");
    package.set("word/commentsIds.xml", part(idsOpen, "</w16cid:commentsIds>", ids, {0, 1, 2, 3}));
    package.set("word/commentsExtensible.xml",
                part(datesOpen, "</w16cex:commentsExtensible>", dates, {0, 1, 2, 3}));
    WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
    // Three, because the reply counts as a comment.
    ASSERT_EQ(getComments(document).size(), 3u);

    // In the last case the reply is not listed: it is gone once 0 has been deleted, and asking for
    // it again would be refused as not found.
    for (const std::int64_t id : c.deleted) deleteComment(document, id);
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    const auto entries = ziptest::entriesOfFile(saved);
    // The entry is optional and compared as such, so a part that is missing from the saved file
    // counts as different and does not end in a bad access.
    EXPECT_EQ(ziptest::entry(entries, "word/commentsIds.xml"),
              part(idsOpen, "</w16cid:commentsIds>", ids, c.kept));
    EXPECT_EQ(ziptest::entry(entries, "word/commentsExtensible.xml"),
              part(datesOpen, "</w16cex:commentsExtensible>", dates, c.kept));
    // Counts in the file as read again, so that entries and comments are checked against the same
    // saved state.
    EXPECT_EQ(getComments(DocxReader::read(saved)).size(), c.commentsLeft);
  }
}

}  // namespace comment_operations_test
}  // namespace tessaro
