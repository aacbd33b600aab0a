/*
 * Checks how headers and footers turn their body into a complete XML part, and which file name
 * that part gets. Expected strings are put together from shared pieces: the declaration, a root
 * start tag, the body and the end tag. Header writes through toXML. Footer adds partXML, which
 * picks between a generated page-number paragraph and the body. Both share the rules for missing
 * paragraphs, kept file names and the paragraphs view, so several tests run the same case on the
 * two classes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/models/StoryPart.h"
#include "tessaro/models/Footer.h"
#include "tessaro/models/Header.h"

namespace tessaro {
namespace header_test {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The text ends with the closing ">" of the root tag, so kHdr and kFtr are complete start tags and
// the expected body can follow directly.
const std::string kNamespaces =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office")"
    R"( xmlns:w10="urn:schemas-microsoft-com:office:word">)";
const std::string kHdr = "<w:hdr" + kNamespaces;
const std::string kFtr = "<w:ftr" + kNamespaces;

// A complex field takes five runs: begin, instruction, separate, a cached result of 1, and end.
// Newlines stand between the runs but not after the last one, so a text run that follows must join
// without a break.
const std::string kPage =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>\n"
    "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>\n"
    "<w:r><w:t>1</w:t></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
const std::string kPages =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>\n"
    "<w:r><w:instrText xml:space=\"preserve\"> NUMPAGES </w:instrText></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>\n"
    "<w:r><w:t>1</w:t></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

// The caller passes text that is already escaped. The xml:space attribute matters because pieces
// such as "Page " end in a space that a reader could otherwise drop.
std::string textRun(const std::string& escaped) {
  return "<w:r><w:t xml:space=\"preserve\">" + escaped + "</w:t></w:r>";
}

// The name is given without the "w:" prefix, while the XML keeps it.
BodyChild raw(std::string name, std::string xml) { return BodyChild::rawBlockElement({std::move(name), std::move(xml)}); }

TEST(HeaderTest, EmptyHeaderAndFooterWriteOneEmptyParagraph) {
  EXPECT_EQ(Header().toXML(), kDecl + kHdr + "<w:p/></w:hdr>");
  EXPECT_EQ(Footer().toXML(), kDecl + kFtr + "<w:p/></w:ftr>");
}

TEST(HeaderTest, KeptRootAttributesReplaceTheDefaults) {
  // Kept attributes replace the default set as a whole: the v, o and w10 namespaces are not added
  // back. The order changes as well: w and r come first, then the other namespace declarations,
  // and mc:Ignorable goes last although it was given before xmlns:w14.
  Header header;
  header.rootAttributes = {{"xmlns:w", "W"}, {"xmlns:mc", "MC"}, {"xmlns:r", "R"}, {"mc:Ignorable", "w14"},
                           {"xmlns:w14", "W14"}};
  EXPECT_EQ(header.toXML(),
            kDecl + R"(<w:hdr xmlns:w="W" xmlns:r="R" xmlns:mc="MC" xmlns:w14="W14" mc:Ignorable="w14"><w:p/></w:hdr>)");
}

// Word refuses a header, footer or note without a paragraph.
TEST(HeaderTest, BodyWithoutParagraphGetsOneAtTheEnd) {
  struct Case {
    const char* name;
    std::vector<BodyChild> body;
    bool addsParagraph;
  };
  // A paragraph counts when it is a direct child or sits in a content control, typed or raw. One
  // inside a table cell does not count, so a body holding just a table still gets "<w:p/>"
  // appended. The w:pPr case guards against a search that takes any tag starting with "w:p" for a
  // paragraph.
  const std::vector<Case> cases = {
      {"paragraph", {BodyChild::paragraph(Paragraph("a"))}, false},
      {"table only", {BodyChild::table(Table(1, 1, {}))}, true},
      {"bookmark only", {BodyChild::bookmarkMarker(BookmarkRangeMarker{})}, true},
      {"control with paragraph", {BodyChild::contentControl({}, {BodyChild::paragraph(Paragraph())})}, false},
      {"control with table", {BodyChild::contentControl({}, {BodyChild::table(Table(1, 1, {}))})}, true},
      {"raw paragraph", {raw("p", "<w:p w:rsidR=\"1\"/>")}, false},
      {"raw sdt with paragraph", {raw("sdt", "<w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt>")}, false},
      {"raw table", {raw("tbl", "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>")}, true},
      {"raw sdt with pPr only", {raw("sdt", "<w:sdt><w:pPr/></w:sdt>")}, true},
  };
  for (const auto& c : cases) {
    // The expected content is built from the writer of the single children, so this test is about
    // the added paragraph and not about how a table or control is written.
    std::string content;
    for (const auto& child : c.body) content += xmlForBodyChild(child);
    if (c.addsParagraph) content += "<w:p/>";
    // The rule is checked in the shared function first and then through Header, which must place
    // the same content between its root tags.
    EXPECT_EQ(blockContentXML(c.body), content) << c.name;
    Header header;
    header.bodyChildren = c.body;
    EXPECT_EQ(header.toXML(), kDecl + kHdr + content + "</w:hdr>") << c.name;
  }
}

TEST(HeaderTest, FactoriesMakeOneCentredParagraph) {
  // The factory must give the same XML as a paragraph built by hand, including the escaping of "&"
  // and "<".
  Paragraph centred("Draft & <more>");
  centred.properties.alignment = Alignment::center;
  const Header header = Header::withText("Draft & <more>", "rId4", HeaderFooterType::first);
  EXPECT_EQ(header.id, "rId4");
  EXPECT_EQ(header.type, HeaderFooterType::first);
  EXPECT_FALSE(header.originalFileName());
  EXPECT_EQ(header.toXML(), kDecl + kHdr + centred.toXML() + "</w:hdr>");

  // A footer made from text has no page-number format, which is what lets partXML write its body.
  const Footer footer = Footer::withText("x", "rId5", HeaderFooterType::even);
  EXPECT_FALSE(footer.pageNumberFormat);
  EXPECT_EQ(footer.pageNumberAlignment, Alignment::center);
  ASSERT_EQ(footer.paragraphs().size(), 1u);
  EXPECT_EQ(footer.paragraphs()[0].properties.alignment, Alignment::center);

  // The header factory for page numbers writes one aligned paragraph without any field in it. The
  // footer factory below works differently: it leaves the body empty and stores format and
  // alignment, from which the paragraph is made on writing.
  Paragraph empty;
  empty.properties.alignment = Alignment::right;
  const Header numbered = Header::withPageNumber("rId6", Alignment::right, HeaderFooterType::default_);
  EXPECT_EQ(numbered.toXML(), kDecl + kHdr + empty.toXML() + "</w:hdr>");

  const Footer pageFooter =
      Footer::withPageNumber("rId7", Alignment::left, PageNumberFormat::withDash(), HeaderFooterType::first);
  EXPECT_TRUE(pageFooter.bodyChildren.empty());
  EXPECT_EQ(pageFooter.pageNumberFormat, PageNumberFormat::withDash());
  EXPECT_EQ(pageFooter.pageNumberAlignment, Alignment::left);
}

TEST(HeaderTest, FileNameByTypeOrAsRead) {
  struct Case {
    HeaderFooterType type;
    std::optional<std::string> original;
    std::string header;
    std::string footer;
  };
  // Without a kept name the type decides the name. A kept name wins over the type and is used
  // unchanged, so a footer read from "header3.xml" goes back under that name.
  const std::vector<Case> cases = {
      {HeaderFooterType::default_, std::nullopt, "header1.xml", "footer1.xml"},
      {HeaderFooterType::first, std::nullopt, "headerFirst.xml", "footerFirst.xml"},
      {HeaderFooterType::even, std::nullopt, "headerEven.xml", "footerEven.xml"},
      {HeaderFooterType::even, "header3.xml", "header3.xml", "header3.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Header("rId1", {}, c.type, c.original).fileName(), c.header);
    EXPECT_EQ(Footer("rId1", {}, c.type, std::nullopt, Alignment::center, c.original).fileName(), c.footer);
  }
}

TEST(HeaderTest, UnsafeFileNameIsRefusedSilently) {
  // The model prints nothing: whoever hands it a name reports a refusal.
  const std::vector<std::string> unsafe = {
      "/word/header1.xml", "../header1.xml", "sub\\..\\..\\x.xml", "header%2e%2e.xml", "a\nWarning: forged.xml", "",
  };
  // Capturing starts before the first refusal and ends at GetCapturedStderr below, so the setter
  // and constructor calls in between are all covered by the check for silence.
  testing::internal::CaptureStderr();
  for (const auto& name : unsafe) {
    // The header starts with an accepted name to show that a refusal clears it. Afterwards
    // fileName falls back to the name for the type, "headerFirst.xml", and not to "header7.xml".
    Header header("rId1", {}, HeaderFooterType::first, "header7.xml");
    EXPECT_FALSE(header.setOriginalFileName(name)) << name;
    EXPECT_FALSE(header.originalFileName()) << name;
    EXPECT_EQ(header.fileName(), "headerFirst.xml");
  }
  // The constructor applies the same check but has no return value to report it, so a refused name
  // shows just in the fallback.
  const Footer footer("rId2", {}, HeaderFooterType::default_, std::nullopt, Alignment::center, "../../etc/passwd");
  EXPECT_EQ(footer.fileName(), "footer1.xml");

  // A safe name, or none, is kept.
  Header kept("rId3", {}, HeaderFooterType::default_, "header7.xml");
  // Clearing the name is a valid request and returns true; false is kept for refused names.
  EXPECT_TRUE(kept.setOriginalFileName(std::nullopt));
  EXPECT_EQ(kept.fileName(), "header1.xml");
  EXPECT_TRUE(kept.setOriginalFileName("sub/header8.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(kept.fileName(), "sub/header8.xml");
}

TEST(HeaderTest, ParagraphsViewKeepsOtherChildrenInPlace) {
  const Table table(1, 1, {});
  Header header;
  header.bodyChildren = {BodyChild::paragraph(Paragraph("A")), BodyChild::table(table),
                         BodyChild::paragraph(Paragraph("B"))};
  // The view skips the table, so index 1 is "B" although that paragraph is body child 2.
  ASSERT_EQ(header.paragraphs().size(), 2u);
  EXPECT_EQ(header.paragraphs()[1].getText(), "B");

  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> body;  // paragraph texts, "T" for the table
  };
  // New paragraphs fill the old paragraph places in order. With "X" alone, A becomes X and B is
  // removed. With X, Y and Z, the first two replace A and B around the table and Z goes to the
  // end. An empty list leaves the table alone.
  const std::vector<Case> cases = {
      {{"X"}, {"X", "T"}},
      {{"X", "Y", "Z"}, {"X", "T", "Y", "Z"}},
      {{}, {"T"}},
  };
  for (const auto& c : cases) {
    Footer footer;
    // A new footer with a copy of the same body keeps the cases independent, since setParagraphs
    // changes the body.
    footer.bodyChildren = header.bodyChildren;
    std::vector<Paragraph> paragraphs;
    for (const auto& text : c.set) paragraphs.emplace_back(text);
    footer.setParagraphs(paragraphs);
    std::vector<std::string> body;
    for (const auto& child : footer.bodyChildren) {
      body.push_back(child.asParagraph() != nullptr ? child.asParagraph()->getText() : "T");
    }
    EXPECT_EQ(body, c.body);
  }
}

TEST(HeaderTest, ParagraphWriterErrorIsPassedOn) {
  Paragraph paragraph("a");
  paragraph.children.emplace_back(AlternateContent("<mc:AlternateContent/>", {}));
  // Setting the fallback runs after construction, even to an empty list, puts the element in a
  // state its writer refuses with RoundtripError. Header and Footer must let that error through
  // and not return a partial part.
  paragraph.children.back().edit<AlternateContent>()->setFallbackRuns({});
  Header header;
  header.bodyChildren = {BodyChild::paragraph(paragraph)};
  EXPECT_THROW(header.toXML(), RoundtripError);
  Footer footer;
  footer.bodyChildren = header.bodyChildren;
  EXPECT_THROW(footer.partXML(), RoundtripError);
  // The page-number form does not write the body.
  footer.pageNumberFormat = PageNumberFormat::simple();
  EXPECT_NO_THROW(footer.partXML());
}

TEST(FooterTest, PageNumberParagraphByFormat) {
  struct Case {
    PageNumberFormat format;
    Alignment alignment;
    std::string runs;
  };
  // Custom text is split at "#": the piece before the first mark, the PAGE field, then the piece
  // up to the second mark. Whatever follows a second mark is dropped, so "Page # of #" ends after
  // " of " and "##x" gives the field alone. Empty pieces write no run, and text without a mark is
  // followed by the field. The last case also shows that the control character 0x01 is left out
  // while the other characters are escaped.
  const std::vector<Case> cases = {
      {PageNumberFormat::simple(), Alignment::center, kPage},
      {PageNumberFormat::pageOfTotal(), Alignment::left, textRun("Page ") + kPage + textRun(" of ") + kPages},
      {PageNumberFormat::withDash(), Alignment::right, textRun("- ") + kPage + textRun(" -")},
      {PageNumberFormat::withText("Page # of #"), Alignment::both, textRun("Page ") + kPage + textRun(" of ")},
      {PageNumberFormat::withText("#"), Alignment::distribute, kPage},
      {PageNumberFormat::withText("No mark"), Alignment::center, textRun("No mark") + kPage},
      {PageNumberFormat::withText("#-#"), Alignment::center, kPage + textRun("-")},
      {PageNumberFormat::withText("##x"), Alignment::center, kPage},
      {PageNumberFormat::withText("a&b<\x01 #'\""), Alignment::center,
       textRun("a&amp;b&lt; ") + kPage + textRun("&apos;&quot;")},
  };
  // The enum value is used as an index, so these strings must stay in the order of the Alignment
  // enumerators.
  const char* jc[] = {"left", "center", "right", "both", "distribute"};
  for (const auto& c : cases) {
    const std::string expected = kDecl + kFtr + "<w:p><w:pPr><w:jc w:val=\"" +
                                 jc[static_cast<int>(c.alignment)] + "\"/></w:pPr>" + c.runs + "</w:p></w:ftr>";
    EXPECT_EQ(Footer().toXMLWithPageNumber(c.format, c.alignment), expected) << c.format.text;
  }
}

TEST(FooterTest, PartTextIsChosenByFormatThenBody) {
  // One footer goes through three states: neither body nor format, then a body, then both. The
  // order matters, because a format set earlier would hide the body.
  Footer footer;
  // Neither format nor body: a centred simple page number.
  EXPECT_EQ(footer.partXML(), footer.toXMLWithPageNumber(PageNumberFormat::simple(), Alignment::center));

  footer.bodyChildren = {BodyChild::paragraph(Paragraph("text"))};
  EXPECT_EQ(footer.partXML(), footer.toXML());
  EXPECT_EQ(footer.partXML(), kDecl + kFtr + "<w:p><w:r><w:t>text</w:t></w:r></w:p></w:ftr>");

  // A format wins over the body, whatever it holds.
  footer.pageNumberFormat = PageNumberFormat::withDash();
  // The alignment belongs to the page-number form. It appears in the w:jc element of the generated
  // paragraph, while the body form above has no w:pPr.
  footer.pageNumberAlignment = Alignment::right;
  EXPECT_EQ(footer.partXML(), kDecl + kFtr + "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" + textRun("- ") + kPage +
                                  textRun(" -") + "</w:p></w:ftr>");
}

TEST(FooterTest, FormatsCompareByKindAndText) {
  // Text takes part in the comparison for the custom kind, but the simple kind ignores it, as the
  // last check shows. Kind comes first: custom text stays different from simple() even when it is
  // empty.
  EXPECT_EQ(PageNumberFormat::withText("a#"), PageNumberFormat::withText("a#"));
  EXPECT_NE(PageNumberFormat::withText("a#"), PageNumberFormat::withText("b#"));
  EXPECT_NE(PageNumberFormat::withText(""), PageNumberFormat::simple());
  EXPECT_EQ((PageNumberFormat{PageNumberFormat::Kind::simple, "ignored"}), PageNumberFormat::simple());
}

TEST(HeaderTest, PartConstants) {
  // The constants must match the RelationshipType values, so that relationships written with one
  // can be found with the other.
  EXPECT_EQ(Header::relationshipType, rawValue(RelationshipType::header));
  EXPECT_EQ(Footer::relationshipType, rawValue(RelationshipType::footer));
  EXPECT_EQ(Header::contentType, "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
  EXPECT_EQ(Footer::contentType, "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
}

}  // namespace header_test
}  // namespace tessaro
