/*
 * Checks how links are inserted, updated, deleted, listed and given tooltips in a WordDocument,
 * and which package parts each edit marks as changed. Documents are either built in memory or read
 * from a small package. The tests then look at three places that must agree: the link element in
 * its paragraph, the relationship that holds its address, and the set in modifiedParts. That set
 * accumulates across calls, so the tests clear it before an edit whose marks they want to see
 * alone. Some results are also checked in the written XML or by saving and reading the file again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Footer.h"
#include "tessaro/models/Footnote.h"
#include "tessaro/models/Header.h"
#include "tessaro/operations/HyperlinkOperations.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/Refusal.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace hyperlink_operations_test {

using operationstest::paragraphsDocument;
using operationstest::ReadPackage;
using packagetest::Package;

// A body link with an address touches both parts: its element sits in the document part, while the
// address sits in the relationships part under the id the element names.
const std::set<std::string> kMainAndRelationships = {"word/document.xml", "word/_rels/document.xml.rels"};

// The plain text ahead of the link lets a test tell removing the link from removing its paragraph:
// after a delete the paragraph must still read "before ".
Paragraph paragraphWithLink(Hyperlink link) {
  Paragraph paragraph("before ");
  paragraph.children.push_back(std::move(link));
  return paragraph;
}

// Looks at the paragraph's direct children and stops at the first link, giving null when there is
// none. The pointer refers into the paragraph, so it must not be used after the children change.
const Hyperlink* linkOf(const Paragraph& paragraph) {
  for (const auto& child : paragraph.children) {
    if (const auto* link = child.as<Hyperlink>()) return link;
  }
  return nullptr;
}

TEST(HyperlinkOperationsTest, InsertsNumberTheLinksAndPlaceThem) {
  WordDocument document;
  // With no index and an empty body, the insert has to make the paragraph that holds the link. Ids
  // are numbered from 1, and the internal link below takes the next number from the same counter.
  EXPECT_EQ(insertHyperlink(document, "https://a.example", "A", std::nullopt), "hyperlink_1");
  ASSERT_EQ(document.body.children.size(), 1u);
  const Paragraph& only = *document.body.children[0].asParagraph();
  ASSERT_EQ(only.children.size(), 1u);
  EXPECT_EQ(linkOf(only)->url, "https://a.example");
  ASSERT_EQ(document.hyperlinkReferences.size(), 1u);
  EXPECT_EQ(document.hyperlinkReferences[0].relationshipId, linkOf(only)->relationshipId);
  EXPECT_EQ(document.modifiedParts, kMainAndRelationships);

  document.modifiedParts.clear();
  // Index 0 is the paragraph made above, and the link goes after the one already there, so the
  // listing gives A before B. No bookmark called "nowhere" exists, and the insert is accepted all
  // the same. An anchor needs no relationship, so the relationships part stays unmarked and the
  // reference count stays at 1.
  EXPECT_EQ(insertInternalLink(document, "nowhere", "B", 0, "tip"), "hyperlink_2");
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  EXPECT_EQ(document.hyperlinkReferences.size(), 1u);
  EXPECT_EQ(getHyperlinks(document), (std::vector<HyperlinkEntry>{
                                         {"hyperlink_1", "A", "https://a.example", std::nullopt, "external"},
                                         {"hyperlink_2", "B", std::nullopt, "nowhere", "internal"}}));

  // Paragraphs count as the listing shows them: of [table, A, control[p],
  // B] index 1 is the control's paragraph and 2 is B.
  ReadPackage read(
      "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>"
      "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent><w:p/></w:sdtContent></w:sdt>"
      "<w:p><w:r><w:t>B</w:t></w:r></w:p>");
  // The table's cell paragraph takes no index, so A is 0. The link must land after B's existing
  // run, hence the search for the run's end directly followed by the hyperlink.
  insertInternalLink(read.document, "x", "to x", 2);
  EXPECT_NE(DocxWriter::documentXML(read.document).find("<w:t>B</w:t></w:r><w:hyperlink"), std::string::npos);
  insertInternalLink(read.document, "y", "to y", 1);
  // The control's paragraph is empty, so its new link directly follows the opening paragraph tag.
  EXPECT_NE(DocxWriter::documentXML(read.document).find("<w:sdtContent><w:p><w:hyperlink w:anchor=\"y\""),
            std::string::npos)
      << DocxWriter::documentXML(read.document);
}

TEST(HyperlinkOperationsTest, RefusalsChangeNothing) {
  // Two paragraphs make 0 and 1 the valid indexes, so -1 and 2 are the nearest refused values on
  // either side. The one accepted insert leaves a link called hyperlink_1 and moves the counter to
  // 2.
  WordDocument document = paragraphsDocument({"a", "b"});
  insertHyperlink(document, "https://a.example", "A", 0);
  document.modifiedParts.clear();
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

  // The message is kept as a std::string, so the expected text outlives the temporary WordError
  // that supplies it.
  struct Case {
    std::string name;
    std::function<void(WordDocument&)> operation;
    std::string message;
  };
  // The expected texts are exact. An unknown id is worded differently by the tooltip call than by
  // update and delete, which put "Invalid format: " in front.
  const std::vector<Case> cases = {
      {"external before the start", [](WordDocument& d) { insertHyperlink(d, "u", "t", -1); },
       WordError::invalidIndex(-1).what()},
      {"external past the end", [](WordDocument& d) { insertHyperlink(d, "u", "t", 2); },
       WordError::invalidIndex(2).what()},
      {"internal far past the end", [&](WordDocument& d) { insertInternalLink(d, "b", "t", kHuge); },
       WordError::invalidIndex(kHuge).what()},
      {"update unknown", [](WordDocument& d) { updateHyperlink(d, "nope", "t", "u"); },
       "Invalid format: Hyperlink 'nope' not found"},
      {"delete unknown", [](WordDocument& d) { deleteHyperlink(d, "hyperlink_9"); },
       "Invalid format: Hyperlink 'hyperlink_9' not found"},
      {"ids are whole and case-sensitive", [](WordDocument& d) { deleteHyperlink(d, "Hyperlink_1"); },
       "Invalid format: Hyperlink 'Hyperlink_1' not found"},
      {"tooltip unknown", [](WordDocument& d) { setHyperlinkTooltip(d, "nope", "t"); }, "Hyperlink not found: nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    operationstest::expectRefused(document, c.operation, c.message);
    // Runs the operation again on a copy, so the state left behind by the throw can be inspected.
    // A refused insert must not use up an id or leave a reference: the counter stays at 2 and the
    // single reference from the setup remains.
    WordDocument copy = document;
    try {
      c.operation(copy);
    } catch (const WordError&) {
    }
    EXPECT_EQ(copy.nextHyperlinkId, 2);
    EXPECT_EQ(copy.hyperlinkReferences.size(), 1u);
  }
}

TEST(HyperlinkOperationsTest, NewRelationshipIdsAvoidThoseOfThePackageAsRead) {
  // Only rId7 is used by a link in the body. rId1 and rId2 exist in the relationships part alone,
  // so picking a free id by looking at the links would miss them.
  Package package = Package::minimal(
      "<w:p><w:hyperlink r:id=\"rId7\"><w:r><w:t>old</w:t></w:r></w:hyperlink></w:p>");
  package.set("word/_rels/document.xml.rels",
              packagetest::relationshipsPart(packagetest::relationship("rId1", "hyperlink", "https://1", true) +
                                             packagetest::relationship("rId2", "hyperlink", "https://2", true) +
                                             packagetest::relationship("rId7", "hyperlink", "https://7", true)));
  ReadPackage read(package);
  insertHyperlink(read.document, "https://new1", "n1", 0);
  insertHyperlink(read.document, "https://new2", "n2", std::nullopt);
  std::set<std::string> ids;
  for (const auto& reference : read.document.hyperlinkReferences) ids.insert(reference.relationshipId);
  // A set drops duplicates, so equal sizes mean that no two references share an id.
  EXPECT_EQ(ids.size(), read.document.hyperlinkReferences.size());
  const auto& references = read.document.hyperlinkReferences.get();
  // New references are added at the end, so the last two are those of the inserts above.
  for (std::size_t i = references.size() - 2; i < references.size(); ++i) {
    EXPECT_FALSE(references[i].relationshipId == "rId1" || references[i].relationshipId == "rId2" ||
                 references[i].relationshipId == "rId7")
        << references[i].relationshipId;
  }
}

// A typed link's id is drawn from rId100 to rId999 past every id of the
// relationships part as read, and once all of those are used it is the next
// free number, found at once.
TEST(HyperlinkOperationsTest, TypedLinkIdsAvoidARelationshipsPartOfHundreds) {
  const struct {
    int last;  // the part as read holds rId1 to this one, but rId500
    std::set<std::string> expected;
  } cases[] = {
      {998, {"rId500", "rId999"}},
      // rId500 is the one free in the range; after it, the next past them all.
      {1200, {"rId500", "rId1201"}},
  };
  for (const auto& c : cases) {
    std::string relationships;
    for (int n = 1; n <= c.last; ++n) {
      // Leaves one gap inside the range. With last at 998 the free ids from rId100 to rId999 are
      // rId500 and rId999; with last at 1200 only rId500 is free, and the second link gets
      // rId1201.
      if (n == 500) continue;
      relationships += packagetest::relationship("rId" + std::to_string(n), "hyperlink", "https://x", true);
    }
    Package package = Package::minimal("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
    package.set("word/_rels/document.xml.rels", packagetest::relationshipsPart(relationships));
    ReadPackage read(package);
    insertTypedUrlLink(read.document, 0, "https://first", "f", std::nullopt, true);
    insertTypedUrlLink(read.document, 0, "https://second", "s", std::nullopt, true);
    const auto& references = read.document.hyperlinkReferences.get();
    ASSERT_GE(references.size(), 2u) << c.last;
    // Compared as a set because the order in which the two free ids are handed out is not fixed by
    // the test.
    EXPECT_EQ((std::set<std::string>{references[references.size() - 2].relationshipId, references.back().relationshipId}),
              c.expected)
        << c.last;
  }
}

// A body link, a header link and a footer link sharing the body link's id.
WordDocument partsDocument() {
  WordDocument document;
  document.appendParagraph(paragraphWithLink(Hyperlink::external("shared", "body", "https://body", "rId1")));
  document.hyperlinkReferences.push_back({"rId1", "https://body"});
  Header header("h", {paragraphWithLink(Hyperlink::external("inHeader", "head", "https://old", "rId1"))},
                HeaderFooterType::default_, "header2.xml");
  header.relationships.relationships.push_back(
      Relationship::make("rId1", RelationshipType::hyperlink, "https://old", "External"));
  document.headers.push_back(header);
  Footer footer("f", {paragraphWithLink(Hyperlink::external("shared", "foot", "https://foot", "rId1"))},
                HeaderFooterType::default_, std::nullopt, Alignment::center, "footer1.xml");
  document.footers.push_back(footer);
  Note note(NoteKind::endnote, 1, "", 0);
  note.bodyChildren.push_back(
      BodyChild::paragraph(paragraphWithLink(Hyperlink::external("inNote", "note", "https://note", "rId4"))));
  document.endnotes.notes.push_back(note);
  document.endnotes.relationships.relationships.push_back(
      Relationship::make("rId4", RelationshipType::hyperlink, "https://note", "External"));
  // Forgets whatever building the document marked, so callers see the marks of their own edits
  // only.
  document.modifiedParts.clear();
  return document;
}

TEST(HyperlinkOperationsTest, UpdateAndDeleteReachTheLinksPartAndItsRelationships) {
  WordDocument document = partsDocument();
  // Only the address is given, yet the header part is marked along with its relationships part.
  // The part names come from the header's file name, header2.xml.
  updateHyperlink(document, "inHeader", std::nullopt, "https://new");
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/header2.xml", "word/_rels/header2.xml.rels"}));
  EXPECT_EQ(document.headers[0].relationships.relationships[0].target, "https://new");
  EXPECT_EQ(document.headers[0].relationships.relationships[0].targetMode, "External");
  EXPECT_EQ(document.hyperlinkReferences[0].url, "https://body");  // same id, other part

  // The body comes first for an id held twice.
  document.modifiedParts.clear();
  // Only text is given, so no relationship changes and the relationships part stays unmarked. The
  // new text replaces the link's content with a single run that has default properties.
  updateHyperlink(document, "shared", "changed", std::nullopt);
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  const Hyperlink& body = *linkOf(*document.body.children[0].asParagraph());
  ASSERT_EQ(body.runs.size(), 1u);
  EXPECT_EQ(body.runs[0].text, "changed");
  EXPECT_EQ(body.runs[0].properties, RunProperties{});
  // The footer link with the same id must keep its text, since an update stops at the first match.
  EXPECT_EQ(linkOf(*document.footers.get()[0].bodyChildren[0].asParagraph())->text(), "foot");

  // Deleting the header's link drops its own relationship only.
  document.modifiedParts.clear();
  deleteHyperlink(document, "inHeader");
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/header2.xml", "word/_rels/header2.xml.rels"}));
  EXPECT_TRUE(document.headers[0].relationships.relationships.empty());
  EXPECT_EQ(document.hyperlinkReferences.size(), 1u);
  EXPECT_EQ(document.headers[0].bodyChildren[0].asParagraph()->getText(), "before ");

  document.modifiedParts.clear();
  // The set is not cleared between this update and the delete, so the check after them covers the
  // marks of both. The relationships belong to the endnotes as a whole, not to the single note.
  updateHyperlink(document, "inNote", "n", "https://note2");
  EXPECT_EQ(document.endnotes.relationships.relationships[0].target, "https://note2");
  deleteHyperlink(document, "inNote");
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/endnotes.xml", "word/_rels/endnotes.xml.rels"}));
  EXPECT_TRUE(document.endnotes.relationships.relationships.empty());

  // An internal link of a footer given an address takes a relationship of the footer's own.
  document.footers[0].bodyChildren.push_back(
      BodyChild::paragraph(paragraphWithLink(Hyperlink::internal("inFooter", "mark", "top", std::nullopt))));
  document.modifiedParts.clear();
  updateHyperlink(document, "inFooter", std::nullopt, "https://out");
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/footer1.xml", "word/_rels/footer1.xml.rels"}));
  ASSERT_EQ(document.footers.get()[0].relationships.relationships.size(), 1u);
  const Relationship& made = document.footers.get()[0].relationships.relationships[0];
  // Ids are numbered within each part: the footer's relationship list was empty, so the first one
  // made is rId1, although the body uses that id too.
  EXPECT_EQ(made.id, "rId1");
  EXPECT_EQ(made.target, "https://out");
  EXPECT_EQ(made.targetMode, "External");
  const Hyperlink& relinked = *linkOf(*document.footers.get()[0].bodyChildren[1].asParagraph());
  EXPECT_EQ(relinked.relationshipId, "rId1");
  EXPECT_EQ(relinked.anchor, std::nullopt);
  // Takes the extra link and its relationship away again, so that the final listing holds nothing
  // from this step.
  document.footers[0].bodyChildren.pop_back();
  document.footers[0].relationships.relationships.clear();

  // Removes the body's link and its reference but leaves the footer's link of the same id, which
  // the listing then reports as the only one left.
  deleteHyperlink(document, "shared");
  EXPECT_TRUE(document.hyperlinkReferences.empty());
  EXPECT_EQ(document.body.children[0].asParagraph()->getText(), "before ");
  EXPECT_EQ(getHyperlinks(document),
            (std::vector<HyperlinkEntry>{{"shared", "foot", "https://foot", std::nullopt, "external"}}));
}

TEST(HyperlinkOperationsTest, InternalLinksListingAndTooltips) {
  ReadPackage read(
      "<w:p><w:hyperlink w:anchor=\"top\"><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r>"
      "</w:hyperlink></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:hyperlink w:anchor=\"cell\"><w:r><w:t>in cell</w:t></w:r></w:hyperlink></w:p>"
      "</w:tc></w:tr></w:tbl>");
  WordDocument& document = read.document;
  // The listing is a snapshot whose ids are reused below. They stay valid because an update
  // changes a link's text or target but not its id.
  const std::vector<HyperlinkEntry> links = getHyperlinks(document);
  ASSERT_EQ(links.size(), 2u);
  // The text of a link is that of its runs joined in order, here "a", "b" and "c". The link inside
  // the table cell is listed as well.
  EXPECT_EQ(links[0].text, "abc");
  EXPECT_EQ(links[0].type, "internal");

  // A URL on an internal link makes it point there, as the saved file then
  // holds it: a relationship to the address, the bookmark left.
  updateHyperlink(document, links[0].id, std::nullopt, "https://x");
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/_rels/document.xml.rels", "word/document.xml"}));
  EXPECT_EQ(getHyperlinks(document)[0].url, "https://x");
  EXPECT_EQ(getHyperlinks(document)[0].type, "external");
  EXPECT_EQ(DocxWriter::documentXML(document).find("w:anchor=\"top\""), std::string::npos);
  {
    // Saving and reading back shows that the address survives in the file itself and that the old
    // anchor does not return.
    const std::string saved = read.root.input("relinked.docx").string();
    DocxWriter::write(document, saved);
    const std::vector<HyperlinkEntry> reread = getHyperlinks(DocxReader::read(saved));
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread[0].url, "https://x");
    EXPECT_EQ(reread[0].anchor, std::nullopt);
    EXPECT_EQ(reread[0].type, "external");
  }

  // Neither text nor URL: only the part is marked.
  document.modifiedParts.clear();
  const WordDocument before = document;
  updateHyperlink(document, links[1].id, std::nullopt, std::nullopt);
  // Equality leaves modifiedParts out: the copy was taken with an empty set, while the document
  // now has its main part marked.
  EXPECT_TRUE(document == before);
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});

  // Tooltips reach top-level paragraphs only.
  EXPECT_THROW(setHyperlinkTooltip(document, links[1].id, "tip"), WordError);
  setHyperlinkTooltip(document, links[0].id, "tip");
  EXPECT_EQ(linkOf(*document.body.children[0].asParagraph())->tooltip, "tip");
  // Passing no tooltip removes the one that was set.
  setHyperlinkTooltip(document, links[0].id, std::nullopt);
  EXPECT_EQ(linkOf(*document.body.children[0].asParagraph())->tooltip, std::nullopt);

  // A relationship id makes a link external even with an anchor.
  WordDocument both;
  // Starts as an internal link with the anchor "top" and then gets a relationship id by hand, so
  // both kinds of target are present at once.
  Hyperlink link = Hyperlink::internal("l", "t", "top");
  link.relationshipId = "rId3";
  both.appendParagraph(paragraphWithLink(link));
  EXPECT_EQ(getHyperlinks(both)[0].type, "external");
}

}  // namespace hyperlink_operations_test
}  // namespace tessaro
