/*
 * Adds, updates, clones, unlinks and deletes headers and footers, then checks the parts, ids and
 * references that result. Simple cases build the document in memory; where content from a file
 * matters, a small package is written to a temporary folder, read, changed, saved and often read
 * again. A header shows through a chain: its part has a file name, a relationship id leads to the
 * part, and a section refers to that id, so a change has to keep all three in step. Two numbering
 * schemes appear: addHeader counts on from the ids in use, while addHeaderOfType,
 * cloneHeaderForSection and unlinkSectionHeader take one number for both name and id.
 */
#include <gtest/gtest.h>

#include <utility>
#include <algorithm>
#include <functional>

#include <map>
#include <set>
#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace header_footer_operations_test {

// A new part touches four places: the part itself, the body whose section refers to it, the
// content types that declare it and the relationships that link it. Without one of them the saved
// package would not hold together.
std::set<std::string> newPartMarks(const std::string& fileName) {
  return {"word/" + fileName, "word/document.xml", "[Content_Types].xml", "word/_rels/document.xml.rels"};
}

TEST(HeaderFooterOperationsTest, NewPartsTakeFreshIdsAndNamesByType) {
  WordDocument document;
  const Header first = addHeader(document, "Draft", HeaderFooterType::default_);
  // In an empty document the first id given is rId4; the ids that follow in this test count on
  // from it.
  EXPECT_EQ(first.id, "rId4");
  EXPECT_EQ(first.fileName(), "header1.xml");
  EXPECT_EQ(document.sectionProperties->headerReference, "rId4");
  EXPECT_EQ(document.modifiedParts, newPartMarks("header1.xml"));

  // The second takes over the section's reference; the first, named by no
  // section now, goes.
  const Header second = addHeader(document, "Draft 2", HeaderFooterType::default_);
  // The id moves on and does not fall back to rId4, although the header that had it has gone.
  EXPECT_EQ(second.id, "rId5");
  EXPECT_EQ(second.fileName(), "header2.xml");
  EXPECT_EQ(document.sectionProperties->headerReference, "rId5");
  ASSERT_EQ(document.headers.size(), 1u);
  EXPECT_EQ(document.headers[0].id, "rId5");

  const Header titled = addHeader(document, "Title", HeaderFooterType::first);
  // First-page headers have a name series of their own here, so the number starts again at 1.
  EXPECT_EQ(titled.fileName(), "headerFirst1.xml");
  EXPECT_EQ(document.sectionProperties->headerReference, "rId5");
  // The new id sits in the first-page slot, the middle of the three. The default header keeps its
  // own reference, checked above.
  EXPECT_EQ(document.sectionProperties->headerReferences, (HeaderFooterReferences{std::nullopt, titled.id, std::nullopt}));

  const Footer footer = addFooterWithPageNumber(document, PageNumberFormat::pageOfTotal(), HeaderFooterType::default_);
  // rId6 went to the first-page header, so the footer gets rId7: headers and footers draw on one
  // series of ids.
  EXPECT_EQ(footer.id, "rId7");
  EXPECT_EQ(footer.fileName(), "footer1.xml");
  EXPECT_EQ(document.sectionProperties->footerReference, "rId7");
  const std::string xml = document.footers[0].partXML();
  const auto page = xml.find(">Page </w:t>");
  const auto of = xml.find("> of </w:t>");
  ASSERT_NE(page, std::string::npos) << xml;
  ASSERT_NE(of, std::string::npos) << xml;
  // The search starts at the label, so the field must come after its text. The blanks around PAGE
  // keep it from matching inside NUMPAGES.
  EXPECT_NE(xml.find(" PAGE ", page), std::string::npos);
  EXPECT_NE(xml.find(" NUMPAGES ", of), std::string::npos);
  EXPECT_NE(xml.find("<w:jc w:val=\"center\"/>"), std::string::npos);
}

TEST(HeaderFooterOperationsTest, NewNamesAvoidPartsOfThePackageAndOfFooters) {
  WordDocument document;
  // A footer that bears a header's file name: the name is taken in the package, whichever kind of
  // part has it.
  Footer clash("rId9", {}, HeaderFooterType::default_, std::nullopt, Alignment::center, std::string("header1.xml"));
  document.footers.push_back(clash);
  EXPECT_EQ(addHeader(document, "x", HeaderFooterType::default_).fileName(), "header2.xml");
  // One past the footer's rId9, the largest id in the document.
  EXPECT_EQ(document.headers[0].id, "rId10");
}

TEST(HeaderFooterOperationsTest, UpdatesReplaceTheBodyAndMarkOnlyThePart) {
  WordDocument document;
  const Header header = addHeader(document, "Old", HeaderFooterType::default_);
  const Footer footer = addFooterWithPageNumber(document, PageNumberFormat::simple(), HeaderFooterType::even);
  // Adding marked several parts; cleared, the set shows what the updates alone mark.
  document.modifiedParts.clear();
  updateHeader(document, header.id, "New & improved");
  EXPECT_EQ(document.headers[0].paragraphs().size(), 1u);
  EXPECT_EQ(document.headers[0].paragraphs()[0].getText(), "New & improved");
  // The new body is a plain paragraph without an alignment of its own.
  EXPECT_EQ(document.headers[0].paragraphs()[0].properties.alignment, std::nullopt);
  // The references and the relationship stay valid because id and file name do not change, so the
  // header part is the only one to rewrite.
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/header1.xml"}));

  // A page-number footer shows the new text in place of its number.
  updateFooter(document, footer.id, "replacing text");
  EXPECT_NE(document.footers[0].partXML().find("replacing text"), std::string::npos);
  // The field goes with the old body; no number is left behind the new text.
  EXPECT_EQ(document.footers[0].partXML().find("PAGE"), std::string::npos);

  // Copied while the marks of the updates are still set. The comparison below succeeds although
  // the document's marks are then cleared, so equality does not cover them and they need a check
  // of their own.
  const WordDocument before = document;
  document.modifiedParts.clear();
  // An unknown id, an empty one, and a file name: a header is looked up by its id, so its name
  // finds nothing.
  for (const char* id : {"rId99", "", "header1.xml"}) {
    try {
      updateHeader(document, id, "x");
      FAIL() << id;
    } catch (const WordError& e) {
      EXPECT_EQ(e.what(), std::string("Invalid format: Header '") + id + "' not found");
    }
    EXPECT_THROW(updateFooter(document, id, "x"), WordError);
  }
  EXPECT_EQ(document, before);
  EXPECT_TRUE(document.modifiedParts.empty());
}

TEST(HeaderFooterOperationsTest, UpdatingACopyLeavesTheDocumentItWasCopiedFrom) {
  WordDocument original;
  const Header header = addHeader(original, "Old", HeaderFooterType::default_);
  const Footer footer = addFooter(original, "Low", HeaderFooterType::default_);
  // The copy is taken after the parts exist, so both documents start with the same headers and
  // footers and the updates have to part them.
  WordDocument copy = original;
  updateHeader(copy, header.id, "New");
  updateFooter(copy, footer.id, "Lower");
  // std::as_const reads through const access, so that the checks themselves change nothing in
  // either document.
  EXPECT_EQ(std::as_const(original).headers[0].paragraphs()[0].getText(), "Old");
  EXPECT_EQ(std::as_const(original).footers[0].paragraphs()[0].getText(), "Low");
  EXPECT_EQ(std::as_const(copy).headers[0].paragraphs()[0].getText(), "New");
  EXPECT_EQ(std::as_const(copy).footers[0].paragraphs()[0].getText(), "Lower");
}

TEST(HeaderFooterOperationsTest, NumberedHeadersFollowTheLargestNumber) {
  WordDocument document;
  // This call returns the file name and not the header, and names by one series for all types: a
  // first-page header gets header1.xml here, not headerFirst1.xml.
  EXPECT_EQ(addHeaderOfType(document, "a", HeaderFooterType::first), "header1.xml");
  // The id is 1000 plus the number in the name.
  EXPECT_EQ(document.headers[0].id, "rId1001");

  WordDocument two;
  // Numbers 1 and 3 are in use. The next is 4, one past the largest; the gap at 2 is not filled.
  two.headers.push_back(Header("rId7", {}, HeaderFooterType::default_, std::string("header1.xml")));
  two.headers.push_back(Header("rId8", {}, HeaderFooterType::first, std::string("header3.xml")));
  two.sectionProperties.edit().headerReference = "rId7";
  // Two references to one header, so that the replacement has to follow both.
  two.sectionProperties.edit().headerReferences.evenRef = "rId7";
  EXPECT_EQ(addHeaderOfType(two, "b", HeaderFooterType::default_), "header4.xml");
  // Still two: the new default header takes the place of the old default one in the list, and the
  // first-page header stays.
  ASSERT_EQ(two.headers.size(), 2u);
  EXPECT_EQ(two.headers[0].id, "rId1004");
  EXPECT_EQ(two.headers[0].fileName(), "header4.xml");
  // The section shows the new header where it showed the one replaced.
  EXPECT_EQ(two.sectionProperties->headerReference, "rId1004");
  // Left at rId7, this reference would name a header that is gone.
  EXPECT_EQ(two.sectionProperties->headerReferences.evenRef, "rId1004");
  EXPECT_EQ(two.modifiedParts, newPartMarks("header4.xml"));

  // No header of type even exists yet, so this one is added and not put in another's place.
  EXPECT_EQ(addHeaderOfType(two, "c", HeaderFooterType::even), "header5.xml");
  EXPECT_EQ(two.headers.size(), 3u);
}

TEST(HeaderFooterOperationsTest, NumberedHeadersSkipTakenNamesAndIds) {
  WordDocument document;
  // The largest number in use is 1, so the search starts at 2.
  document.headers.push_back(Header("rId1", {}, HeaderFooterType::default_, std::string("header1.xml")));
  // rId1002 is an image's and footer2 bears header2's name: both move on.
  document.images.push_back(ImageReference{"rId1002", "a.png", "image/png", {}});
  document.footers.push_back(Footer("rId5", {}, HeaderFooterType::default_, std::nullopt, Alignment::center,
                                    std::string("header3.xml")));
  // Name and id share one number, so both must be free. 2 fails because rId1002 is the image's, 3
  // because the footer has the name header3.xml, and 4 fits both.
  EXPECT_EQ(addHeaderOfType(document, "x", HeaderFooterType::first), "header4.xml");
  EXPECT_EQ(document.headers[1].id, "rId1004");
}

TEST(HeaderFooterOperationsTest, NumberedHeadersSkipIdsOfTheRelationshipsPartAsRead) {
  packagetest::TemporaryRoot root;
  WordDocument written;
  // The link occupies the very id the first header would get. It is written and read so that the
  // id stands in a relationships part and not just in the model.
  written.hyperlinkReferences.push_back({"rId1001", "https://example.com/"});
  const std::string path = root.input("links.docx").string();
  DocxWriter::write(written, path);
  WordDocument document = DocxReader::read(path);
  // The model lets go of the link; the part as read still names rId1001.
  document.hyperlinkReferences = std::vector<HyperlinkReference>{};
  // No header exists, so header1.xml would be free, but its id rId1001 is still named in the part
  // as read. The number moves to 2 for both name and id.
  EXPECT_EQ(addHeaderOfType(document, "x", HeaderFooterType::default_), "header2.xml");
  EXPECT_EQ(document.headers[0].id, "rId1002");
  document.close();
}

TEST(HeaderFooterOperationsTest, NumbersPastTheLimitAreRefusedNotWrapped) {
  // The first number is the largest a signed 64-bit integer holds, so one more does not fit. With
  // the second, the next number fits, but adding 1000 for the id goes past the limit:
  // 9223372036854775001 + 1000.
  for (const char* name : {"header9223372036854775807.xml", "header9223372036854775000.xml"}) {
    WordDocument document;
    document.headers.push_back(Header("rId1", {}, HeaderFooterType::default_, std::string(name)));
    const WordDocument before = document;
    EXPECT_THROW(addHeaderOfType(document, "x", HeaderFooterType::default_), WordError) << name;
    // Cloning takes its number in the same way and has to refuse for the same reason.
    EXPECT_THROW(cloneHeaderForSection(document, name, 0, HeaderFooterType::first), WordError) << name;
    // The refusal must come before the first change, or a failed call would leave half a header
    // behind.
    EXPECT_EQ(document, before) << name;
    EXPECT_TRUE(document.modifiedParts.empty()) << name;
  }
}

TEST(HeaderFooterOperationsTest, ClonesCopyParagraphsAndRefuseOtherSections) {
  WordDocument document;
  Header source("rId1", {Paragraph("one"), Paragraph("two")}, HeaderFooterType::default_, std::string("header1.xml"),
                {{"xmlns:w", "W"}, {"xmlns:wp", "WP"}});
  // A block that is no paragraph, to show what a clone leaves out.
  source.bodyChildren.push_back(BodyChild::table(Table{}));
  // Content of a header refers to its pictures through the part's own relationships, so a clone
  // without them would point at nothing.
  source.relationships.relationships.push_back(Relationship::make("rId1", RelationshipType::image, "media/a.png"));
  document.headers.push_back(source);
  const WordDocument before = document;

  // The document has one section, number 0; 1 is past it.
  EXPECT_THROW(cloneHeaderForSection(document, "header1.xml", 1, HeaderFooterType::first), WordError);
  try {
    // The name differs only in its first letter: file names are compared with regard to case.
    cloneHeaderForSection(document, "Header1.xml", 0, HeaderFooterType::first);
    FAIL();
  } catch (const WordError& e) {
    EXPECT_STREQ(e.what(), "Parse error: source header Header1.xml not found");
  }
  EXPECT_EQ(document, before);
  EXPECT_TRUE(document.modifiedParts.empty());

  EXPECT_EQ(cloneHeaderForSection(document, "header1.xml", 0, HeaderFooterType::first), "header2.xml");
  ASSERT_EQ(document.headers.size(), 2u);
  const Header& clone = document.headers[1];
  // 1000 plus the 2 of header2.xml, the same scheme as in addHeaderOfType.
  EXPECT_EQ(clone.id, "rId1002");
  EXPECT_EQ(clone.type, HeaderFooterType::first);
  // Two of the source's three blocks: the paragraphs come over and the table does not.
  EXPECT_EQ(clone.bodyChildren.size(), 2u);
  EXPECT_EQ(clone.relationships, source.relationships);
  EXPECT_EQ(clone.rootAttributes, source.rootAttributes);
  // The clone is added beside its source, which stays first in the list and as it was.
  EXPECT_EQ(document.headers[0], source);
}

// Every change listed as "id type part text", in listing order.
std::string changesListed(const WordDocument& document) {
  std::string out;
  for (const ListedChange& change : listChanges(document)) {
    // An insertion brings new text and a deletion the original one. A change with neither, such as
    // a paragraph mark, leaves the text empty.
    out += std::to_string(change.id) + " " + change.type + " " + change.part + " " +
           change.newText.value_or(change.originalText.value_or("")) + "|";
  }
  return out;
}

// The copy a section is given holds the changes of the header it copies,
// text inserted in a run as well as a paragraph mark: the session lists
// them in the copy, as a reopen of its save does.
TEST(HeaderFooterOperationsTest, AnUnlinkedHeaderListsTheChangesItCopied) {
  namespace pkg = packagetest;
  pkg::TemporaryRoot root;
  // Two kinds of tracked insertion in one paragraph: id 6 on the paragraph mark, in the
  // paragraph's properties, and id 7 around a run.
  const std::string header =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") + pkg::kWordNamespaces +
      "><w:p><w:pPr><w:rPr><w:ins w:id=\"6\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"/></w:rPr></w:pPr>"
      "<w:r><w:t xml:space=\"preserve\">Top </w:t></w:r><w:ins w:id=\"7\" w:author=\"A\" "
      "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t>added</w:t></w:r></w:ins></w:p></w:hdr>";
  pkg::Package package = pkg::Package::minimal(
      "<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId5\"/>"
      "</w:sectPr>");
  package.set("word/header1.xml", header)
      .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml")));
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
  // Checked before the unlinking, so that a reading fault is not taken for one of the copy. The
  // inserted run is listed before the mark, whose text is empty.
  ASSERT_EQ(changesListed(document), "7 ins word/header1.xml added|6 ins word/header1.xml |");

  ASSERT_EQ(unlinkSectionHeader(document, 0, HeaderFooterType::default_), "header2.xml");
  // The ids and texts are the same and only the part differs. The single section now shows the
  // copy, so the header copied from has gone and its changes are not listed twice.
  EXPECT_EQ(changesListed(document), "7 ins word/header2.xml added|6 ins word/header2.xml |");
  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  // The session's list and that of the reopened file must agree, which fails if the copy's changes
  // exist in the model alone or in the written XML alone.
  EXPECT_EQ(changesListed(DocxReader::read(saved)), changesListed(document));
}

// A bookmark name stands once in a document: the copy a section is given
// leaves the header's bookmarks to the header it copies while another
// section still shows that one, and keeps them when the copy replaces it.
TEST(HeaderFooterOperationsTest, AnUnlinkedHeaderLeavesItsBookmarksOnce) {
  namespace pkg = packagetest;
  const std::string header =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") + pkg::kWordNamespaces +
      "><w:p><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:r><w:t>Top</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>"
      "</w:p></w:hdr>";
  const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rId5\"/>";
  // The section to unlink decides the outcome: with 1 both headers remain, with 0 only the copy
  // does.
  struct Case {
    std::string body;
    std::int64_t section;
  };
  for (const Case& c : {
           // Section 1 shows the header of section 0, which goes on showing it.
           Case{"<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr><w:r><w:t>One</w:t></w:r></w:p>"
                "<w:p><w:r><w:t>Two</w:t></w:r></w:p><w:sectPr/>",
                1},
           // The only section takes the copy: the header copied from goes.
           Case{"<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr>" + reference + "</w:sectPr>", 0},
       }) {
    SCOPED_TRACE(c.section);
    pkg::TemporaryRoot root;
    pkg::Package package = pkg::Package::minimal(c.body);
    package.set("word/header1.xml", header)
        .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml")));
    WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
    ASSERT_EQ(unlinkSectionHeader(document, c.section, HeaderFooterType::default_), "header2.xml");
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    // The bookmarks are counted in the saved file, where a name left in both headers would show up
    // as two entries.
    const std::vector<BookmarkEntry> listed = getBookmarks(DocxReader::read(saved));
    // One in both cases, for opposite reasons: either the copy dropped the bookmark while the
    // first header kept it, or the copy kept it because nothing else holds it any more.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "_GoBack");
  }
}

// A comment anchored in a header (files bring them, in a paragraph or
// closed between its blocks) and a note referred to from one stand once in a
// document: the copy a section is given anchored each comment a second time
// and referred to each note twice. The copy holds none of them while the
// header it copies is still shown, and keeps them when it replaces it.
TEST(HeaderFooterOperationsTest, AnUnlinkedHeaderLeavesItsCommentsAndNotesOnce) {
  namespace pkg = packagetest;
  const std::string ns = pkg::kWordNamespaces;
  // The two comments are anchored differently. Comment 5 lies within one paragraph; the range of
  // comment 6 starts in the second paragraph, ends between two blocks and has its reference in the
  // third, so marks have to be found outside paragraphs too.
  const std::string header =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr" + ns +
      "><w:p><w:commentRangeStart w:id=\"5\"/><w:r><w:t>Top</w:t></w:r><w:commentRangeEnd w:id=\"5\"/>"
      "<w:r><w:commentReference w:id=\"5\"/></w:r><w:r><w:footnoteReference w:id=\"7\"/></w:r></w:p>"
      "<w:p><w:commentRangeStart w:id=\"6\"/><w:r><w:t>Second</w:t></w:r></w:p><w:commentRangeEnd w:id=\"6\"/>"
      "<w:p><w:r><w:t>Third</w:t></w:r><w:r><w:commentReference w:id=\"6\"/></w:r></w:p></w:hdr>";
  const auto comment = [](int id) {
    return "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"A\"><w:p><w:r><w:t>Remark</w:t></w:r></w:p>"
           "</w:comment>";
  };
  const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rId5\"/>";
  // The same header under both outcomes: in the first case it stays in use beside the copy, in the
  // second the copy stands alone.
  const struct {
    const char* name;
    std::string body;
    std::int64_t section;
  } cases[] = {
      {"still shown by section 0",
       "<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr><w:r><w:t>One</w:t></w:r></w:p>"
       "<w:p><w:r><w:t>Two</w:t></w:r></w:p><w:sectPr/>",
       1},
      {"replaced by the copy", "<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr>" + reference + "</w:sectPr>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pkg::TemporaryRoot root;
    pkg::Package package = pkg::Package::minimal(c.body);
    package.set("word/header1.xml", header)
        .set("word/comments.xml", "<w:comments" + ns + ">" + comment(5) + comment(6) + "</w:comments>")
        .set("word/footnotes.xml", "<w:footnotes" + ns + "><w:footnote w:id=\"7\"><w:p><w:r><w:t>Note</w:t></w:r>"
                                   "</w:p></w:footnote></w:footnotes>")
        .set("word/_rels/document.xml.rels",
             pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml") +
                                    pkg::relationship("rId6", "comments", "comments.xml") +
                                    pkg::relationship("rId7", "footnotes", "footnotes.xml")));
    WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
    ASSERT_EQ(unlinkSectionHeader(document, c.section, HeaderFooterType::default_), "header2.xml");
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    // The header parts are joined as they stand in the saved package, so one count covers both and
    // a mark written twice is seen wherever it is.
    std::string headers;
    for (const auto& [name, bytes] : ziptest::entriesOfFile(saved)) {
      if (name.starts_with("word/header")) headers += bytes;
    }
    const auto count = [&](const std::string& text) {
      int n = 0;
      // Each search starts one character past the last hit, and the loop ends when nothing more is
      // found.
      for (std::size_t at = headers.find(text); at != std::string::npos; at = headers.find(text, at + 1)) ++n;
      return n;
    };
    for (const std::string id : {"5", "6"}) {
      for (const std::string mark : {"commentRangeStart", "commentRangeEnd", "commentReference"}) {
        // Exactly one: 2 would mean that the copy repeated the mark, 0 that the comment lost its
        // anchor in both.
        EXPECT_EQ(count("<w:" + mark + " w:id=\"" + id + "\"/>"), 1) << mark << " " << id;
      }
    }
    EXPECT_EQ(count("<w:footnoteReference w:id=\"7\"/>"), 1);
    // The copy's text is whole.
    EXPECT_EQ(count("<w:t>Top</w:t>"), c.section == 1 ? 2 : 1);
    EXPECT_EQ(count("<w:t>Third</w:t>"), c.section == 1 ? 2 : 1);
    const WordDocument reread = DocxReader::read(saved);
    // Leaving marks out of the copy must not delete the comments themselves, as the header still
    // shown refers to them.
    EXPECT_EQ(reread.comments->comments.size(), 2u);
  }
}

// A comment or a note referred to from a header hangs on that header: one
// that update_header or delete_header took away left them listed and shown
// nowhere. They go with it; those still referred to elsewhere (here the body)
// stay.
TEST(HeaderFooterOperationsTest, AHeaderThatGoesTakesTheCommentsAndNotesOnlyItReferredTo) {
  namespace pkg = packagetest;
  const std::string ns = pkg::kWordNamespaces;
  // One string used for the header and, in the last case, for the body, so the same comment and
  // note are referred to from two places.
  const std::string marks = "<w:commentRangeStart w:id=\"5\"/><w:r><w:t>Top</w:t></w:r><w:commentRangeEnd w:id=\"5\"/>"
                            "<w:r><w:commentReference w:id=\"5\"/></w:r><w:r><w:footnoteReference w:id=\"7\"/></w:r>";
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr" + ns + "><w:p>" +
                             marks + "</w:p></w:hdr>";
  const std::string section = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId5\"/></w:sectPr>";
  // alsoInBody puts the marks into the body as well; stays tells whether comment and note should
  // outlive the header's content.
  const struct {
    const char* name;
    std::function<void(WordDocument&)> edit;
    bool alsoInBody;
    bool stays;
  } cases[] = {
      {"update_header", [](WordDocument& d) { updateHeader(d, "rId5", "New"); }, false, false},
      {"delete_header", [](WordDocument& d) { ASSERT_TRUE(deleteHeader(d, "rId5")); }, false, false},
      {"update_header, marked in the body too", [](WordDocument& d) { updateHeader(d, "rId5", "New"); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pkg::TemporaryRoot root;
    pkg::Package package = pkg::Package::minimal("<w:p>" + std::string(c.alsoInBody ? marks : "") +
                                                 "<w:r><w:t>Body</w:t></w:r></w:p>" + section);
    package.set("word/header1.xml", header)
        .set("word/comments.xml", "<w:comments" + ns + "><w:comment w:id=\"5\" w:author=\"A\"><w:p><w:r><w:t>Remark"
                                  "</w:t></w:r></w:p></w:comment></w:comments>")
        .set("word/footnotes.xml", "<w:footnotes" + ns + "><w:footnote w:id=\"7\"><w:p><w:r><w:t>Note</w:t></w:r>"
                                   "</w:p></w:footnote></w:footnotes>")
        .set("word/_rels/document.xml.rels",
             pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml") +
                                    pkg::relationship("rId6", "comments", "comments.xml") +
                                    pkg::relationship("rId7", "footnotes", "footnotes.xml")));
    WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
    c.edit(document);
    // Saved and read again, so the checks concern what the package holds and not just what the
    // model says.
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    const WordDocument reread = DocxReader::read(saved);
    EXPECT_EQ(reread.comments->comments.size(), c.stays ? 1u : 0u);
    const auto& notes = reread.footnotes.notes;
    // The note is looked up by its id and not counted, so other entries in the list do not matter.
    EXPECT_EQ(std::any_of(notes.begin(), notes.end(), [](const auto& note) { return note.id == 7; }), c.stays);
  }
}

// How many times each content-control id (w:id in w:sdtPr) stands in the
// body and the headers, as they will be written.
std::map<std::string, int> controlIds(const WordDocument& document) {
  std::map<std::string, int> seen;
  // Called with pieces of XML as the blocks are visited, and adds to the same map each time, so an
  // id found in two headers counts as 2.
  const XMLVisitor count = [&](std::string_view xml) {
    const std::string_view tag = "<w:id w:val=\"";
    for (std::size_t at = xml.find(tag); at != std::string_view::npos; at = xml.find(tag, at + 1)) {
      // The id runs from behind the opening quote to the next quote.
      const std::size_t from = at + tag.size();
      ++seen[std::string(xml.substr(from, xml.find('"', from) - from))];
    }
  };
  // Body and headers share one map because ids have to differ across parts, not just within one.
  // Footers are not visited.
  visitBlocks(document.body.children.get(), count);
  for (const Header& header : document.headers) visitBlocks(header.bodyChildren, count);
  return seen;
}

// The copy a section is given names its content controls (a title bound to
// the document's properties, an inline field) by ids of its own: it kept the
// ids of the header it copied, so the saved package held each control twice
// (poi__Bug54771a: header1.xml and header2.xml both held 77738743). The
// header copied from keeps its ids; the new ones are past every id in use.
TEST(HeaderFooterOperationsTest, AnUnlinkedHeaderGivesItsControlsIdsOfTheirOwn) {
  namespace pkg = packagetest;
  pkg::TemporaryRoot root;
  // Two controls at different depths: one around a whole paragraph, the other among the runs of a
  // paragraph. Both must get new ids in the copy.
  const std::string header =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") + pkg::kWordNamespaces +
      "><w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:id w:val=\"77738743\"/><w:text/></w:sdtPr><w:sdtContent>"
      "<w:p><w:r><w:t>Title</w:t></w:r></w:p></w:sdtContent></w:sdt>"
      "<w:p><w:sdt><w:sdtPr><w:id w:val=\"5\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>Field</w:t></w:r>"
      "</w:sdtContent></w:sdt></w:p></w:hdr>";
  // Two sections showing one header: the first goes on showing it.
  const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rId5\"/>";
  pkg::Package package = pkg::Package::minimal(
      "<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr><w:r><w:t>First</w:t></w:r></w:p>"
      "<w:p><w:sdt><w:sdtPr><w:id w:val=\"3\"/></w:sdtPr><w:sdtContent><w:r><w:t>Body</w:t></w:r></w:sdtContent>"
      "</w:sdt></w:p><w:sectPr>" + reference + "</w:sectPr>");
  package.set("word/header1.xml", header)
      .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml")));
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
  // One past 77738743, the largest id present. That id stands in the header, so looking at the
  // body alone (largest 3) would give 4.
  EXPECT_EQ(nextContentControlId(document), 77738744);

  ASSERT_EQ(unlinkSectionHeader(document, 1, HeaderFooterType::default_), "header2.xml");
  ASSERT_EQ(document.headers.size(), 2U);
  // The first three ids belong to the body and the old header and are kept. The two controls of
  // the copy get the next numbers, 77738744 and 77738745, and none occurs twice.
  const std::map<std::string, int> expected{{"3", 1}, {"5", 1}, {"77738743", 1}, {"77738744", 1}, {"77738745", 1}};
  EXPECT_EQ(controlIds(document), expected);
  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  // The same map after saving: the new ids must also be in the XML that is written, not only in
  // the model.
  EXPECT_EQ(controlIds(DocxReader::read(saved)), expected);
}

// How many paragraphs of the body and the headers carry each w14:paraId.
std::map<std::string, int> paragraphIds(const WordDocument& document) {
  std::map<std::string, int> seen;
  // Matches the attribute wherever it stands, so an id on a table row would count as well. It
  // looks for double quotes only.
  const XMLVisitor count = [&](std::string_view xml) {
    const std::string_view name = "w14:paraId=\"";
    for (std::size_t at = xml.find(name); at != std::string_view::npos; at = xml.find(name, at + 1)) {
      const std::size_t from = at + name.size();
      ++seen[std::string(xml.substr(from, xml.find('"', from) - from))];
    }
  };
  visitBlocks(document.body.children.get(), count);
  for (const Header& header : document.headers) visitBlocks(header.bodyChildren, count);
  return seen;
}

// Its paragraphs, too, take ids of their own: the copy kept the w14:paraId
// of every paragraph it copied (poi__Bug54771a: 526E97B7 and 77BF1627 in
// header1.xml and header2.xml), where Word wants one paragraph per id across
// the package. The header copied from keeps its ids.
TEST(HeaderFooterOperationsTest, AnUnlinkedHeaderGivesItsParagraphsIdsOfTheirOwn) {
  namespace pkg = packagetest;
  pkg::TemporaryRoot root;
  // Three ids in different places: on an ordinary paragraph, on one inside a table cell and on an
  // empty one closed in its own tag. The w14:textId values repeat on purpose and are not counted.
  const std::string header =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") + pkg::kWordNamespaces +
      "><w:p w14:paraId=\"526E97B7\" w14:textId=\"77777777\"><w:r><w:t>Title</w:t></w:r></w:p>"
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:tcPr/>"
      "<w:p w14:paraId=\"00000010\"><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p w14:paraId=\"77BF1627\" w14:textId=\"77777777\"/></w:hdr>";
  const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rId5\"/>";
  pkg::Package package = pkg::Package::minimal(
      "<w:p w14:paraId=\"00000001\"><w:pPr><w:sectPr>" + reference +
      "</w:sectPr></w:pPr><w:r><w:t>First</w:t></w:r></w:p><w:p w14:paraId=\"00000002\"/><w:sectPr>" + reference +
      "</w:sectPr>");
  package.set("word/header1.xml", header)
      .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml")));
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));

  ASSERT_EQ(unlinkSectionHeader(document, 1, HeaderFooterType::default_), "header2.xml");
  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  // The same checks for the session's document and for the reopened file, since the two could
  // differ.
  for (const WordDocument& each : {document, DocxReader::read(saved)}) {
    const std::map<std::string, int> seen = paragraphIds(each);
    // Two in the body, three in the header copied from and three new ones in the copy.
    EXPECT_EQ(seen.size(), 8U);
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
    // The ids that existed before must survive: renaming them in place of the copy's would also
    // give eight different ids.
    for (const char* kept : {"00000001", "00000002", "526E97B7", "00000010", "77BF1627"}) EXPECT_EQ(seen.count(kept), 1U);
  }
}

// Rows carry paragraph ids as paragraphs do (w14:paraId on w:tr), and
// Word wants them unique across the package alike: the copy gives each id
// it copied, whatever element or quoting holds it, one of its own.
TEST(HeaderFooterOperationsTest, AnUnlinkedHeaderGivesEveryCopiedParagraphIdOneOfItsOwn) {
  namespace pkg = packagetest;
  // Leaves the table open; each case adds its row and the closing tag.
  const std::string grid = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>";
  // Places where a search for paragraphs or for double quotes would miss an id: on a row, on a row
  // and its cell's paragraph at once, and between apostrophes.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"a row", grid + "<w:tr w14:paraId=\"0000AB01\" w14:textId=\"77777777\"><w:tc><w:tcPr/><w:p/></w:tc></w:tr>"
                       "</w:tbl><w:p/>"},
      {"a row and the paragraph of its cell",
       grid + "<w:tr w14:paraId=\"0000AB01\"><w:tc><w:tcPr/><w:p w14:paraId=\"0000AB02\"/></w:tc></w:tr></w:tbl>"
              "<w:p/>"},
      {"a paragraph quoted with apostrophes", "<w:p w14:paraId='0000AB01'><w:r><w:t>Title</w:t></w:r></w:p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pkg::TemporaryRoot root;
    const std::string header = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") +
                               pkg::kWordNamespaces + ">" + c.content + "</w:hdr>";
    const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rId5\"/>";
    // Both sections refer to the one header, so unlinking section 1 leaves the original beside the
    // copy.
    pkg::Package package = pkg::Package::minimal("<w:p><w:pPr><w:sectPr>" + reference +
                                                 "</w:sectPr></w:pPr></w:p><w:p/><w:sectPr>" + reference + "</w:sectPr>");
    package.set("word/header1.xml", header)
        .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId5", "header", "header1.xml")));
    WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
    ASSERT_EQ(unlinkSectionHeader(document, 1, HeaderFooterType::default_), "header2.xml");
    std::string copy;
    // The copy is the second header in the list. Its XML is joined into one string, so the search
    // reaches rows and cells at any depth.
    visitBlocks(document.headers[1].bodyChildren, [&](std::string_view xml) { copy += xml; });
    // The bare value is searched for, without attribute name or quotes, so it is found in either
    // quoting.
    EXPECT_EQ(copy.find("0000AB01"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("0000AB02"), std::string::npos) << copy;
    // The ids must be replaced and not simply removed, which would also pass the two checks above.
    EXPECT_NE(copy.find("w14:paraId="), std::string::npos) << copy;
  }
}

TEST(HeaderFooterOperationsTest, EvenAndOddPagesFlagMarksTheSettings) {
  WordDocument document;
  setEvenAndOddHeaders(document, true);
  EXPECT_TRUE(document.evenAndOddHeaders);
  // The switch is kept in the settings part, so the body and the headers need no rewriting.
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/settings.xml"}));
}

}  // namespace header_footer_operations_test
}  // namespace tessaro
