#include <gtest/gtest.h>

#include <filesystem>

#include "server/handlers/LayoutToolsSupport.h"
#include "support/Corpus.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/HeaderFooterParts.h"
#include "tessaro/operations/PartTextPatterns.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace header_footer_tools_test {

using testing::countOf;
using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

const std::string kWordNamespaces = std::string(pkg::kWordNamespaces) +
                                    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
                                    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

std::string headerPart(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr" + kWordNamespaces + ">" + content +
         "</w:hdr>";
}
std::string footerPart(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:ftr" + kWordNamespaces + ">" + content +
         "</w:ftr>";
}

const std::string kStrictNamespaces =
    R"( xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main")"
    R"( xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships")";

// The part with the Strict namespaces in place of the Transitional ones.
std::string strictPart(std::string part) {
  const std::size_t at = part.find(" xmlns:w=");
  return part.replace(at, part.find(" xmlns:v=") - at, kStrictNamespaces);
}

// A package whose section shows header1.xml (rId7) and footer1.xml (rId8),
// with the parts given; a Strict package when `strict`.
WordDocument packageWith(const std::string& header, const std::string& footer, bool strict = false) {
  std::string contentTypes = pkg::kContentTypes;
  contentTypes.insert(contentTypes.rfind("</Types>"),
                      "<Override PartName=\"/word/header1.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
                      "<Override PartName=\"/word/footer1.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>");
  const std::string body = R"(<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr>)"
                           R"(<w:headerReference w:type="default" r:id="rId7"/>)"
                           R"(<w:footerReference w:type="default" r:id="rId8"/>)"
                           R"(<w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)";
  const auto spelled = [&](std::string part) { return strict ? strictPart(std::move(part)) : part; };
  auto package =
      pkg::Package::minimal(body)
          .set("[Content_Types].xml", contentTypes)
          .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId7", "header", "header1.xml") +
                                                                       pkg::relationship("rId8", "footer", "footer1.xml")))
          .set("word/header1.xml", spelled(headerPart(header)))
          .set("word/footer1.xml", spelled(footerPart(footer)));
  if (strict) {
    package.set("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" +
                                         kStrictNamespaces + "><w:body>" + body + "</w:body></w:document>");
  }
  return testing::readPackage(package);
}

struct HeaderFooterToolsTest : ::testing::Test {
  LibraryHarness h;
  void SetUp() override {
    WordDocument d;
    d.appendParagraph(Paragraph("body"));
    d.modifiedParts.clear();
    h.open(d);
  }
};

TEST_F(HeaderFooterToolsTest, AddHeaderAndFooterOfEachType) {
  const struct {
    std::string tool, args, type;
  } cases[] = {
      {"add_header", R"("text":"Top")", "default"},   {"add_header", R"("text":"T","type":"FIRST")", "first"},
      {"add_header", R"("text":"T","type":"odd")", "default"}, {"add_header", R"("text":"T","type":2)", "default"},
      {"add_footer", R"("text":"Bottom","type":"Even")", "even"}, {"add_footer", R"("text":5)", "default"},
  };
  for (const auto& c : cases) {
    const std::string reply = h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}");
    const bool header = c.tool == "add_header";
    const std::string id = header ? h.doc().headers.back().id : h.doc().footers.back().id;
    EXPECT_EQ(reply, std::string("Added ") + (header ? "header" : "footer") + " with id '" + id + "' (type: " + c.type +
                         ")");
  }
  // Each header is the section's for its type: the last default one took
  // over from the earlier two, which no section names and so are gone. A
  // footer added without text shows the page number.
  ASSERT_EQ(h.doc().headers.size(), 2U);
  EXPECT_EQ(h.doc().headers[0].type, HeaderFooterType::first);
  EXPECT_EQ(h.doc().sectionProperties->headerReferences.firstRef, h.doc().headers[0].id);
  EXPECT_EQ(h.doc().sectionProperties->headerReference, h.doc().headers[1].id);
  EXPECT_NE(h.doc().headers[0].fileName(), h.doc().headers[1].fileName());
  EXPECT_EQ(h.doc().sectionProperties->footerReferences.evenRef, h.doc().footers[0].id);
  EXPECT_EQ(h.doc().sectionProperties->footerReference, h.doc().footers[1].id);
  EXPECT_TRUE(h.doc().footers.back().pageNumberFormat.has_value());

  EXPECT_EQ(h.error("add_header", R"({"doc_id":"zz"})"), "Error: Missing required parameter: text");
  EXPECT_EQ(h.error("add_footer", R"({"doc_id":"zz"})"), "Error: Document not found: zz");
}

TEST_F(HeaderFooterToolsTest, UpdateFindsOnlyItsOwnKind) {
  h.ok("add_header", R"({"doc_id":"d","text":"Top"})");
  h.ok("add_footer", R"({"doc_id":"d","text":"Bottom"})");
  const std::string header = h.doc().headers[0].id;
  const std::string footer = h.doc().footers[0].id;
  EXPECT_EQ(h.ok("update_header", R"({"doc_id":"d","header_id":")" + header + R"(","text":"New"})"),
            "Updated header '" + header + "'");
  EXPECT_EQ(h.doc().headers[0].paragraphs().front().getText(), "New");
  EXPECT_EQ(h.ok("update_footer", R"({"doc_id":"d","footer_id":")" + footer + R"(","text":"Low"})"),
            "Updated footer '" + footer + "'");
  EXPECT_EQ(h.error("update_header", R"({"doc_id":"d","header_id":")" + footer + R"(","text":"x"})"),
            "Error: Invalid format: Header '" + footer + "' not found");
  EXPECT_EQ(h.error("update_footer", R"({"doc_id":"d","footer_id":"rId99","text":"x"})"),
            "Error: Invalid format: Footer 'rId99' not found");
  EXPECT_EQ(h.error("update_footer", R"({"doc_id":"d","text":"x"})"), "Error: Missing required parameter: footer_id");
}

// A footer that shows a page number (one insert_page_number or add_footer
// without text made, in any format) takes the new text in place of it: the
// saved part shows the text the reply says it holds.
TEST_F(HeaderFooterToolsTest, UpdatingAPageNumberFooterShowsTheNewText) {
  for (const char* made : {R"({"doc_id":"d"})", R"({"doc_id":"d","format":"pageOfTotal"})"}) {
    SCOPED_TRACE(made);
    h.ok("insert_page_number", made);
    const std::string footer = h.doc().footers.back().id;
    h.ok("update_footer", R"({"doc_id":"d","footer_id":")" + footer + R"(","text":"Now text"})");
    const std::string part = footerPartXML(h.doc(), h.doc().footers.back());
    EXPECT_EQ(extractTextRuns(part), "Now text") << part;
    EXPECT_FALSE(footerHasPageNumber(part)) << part;
    EXPECT_EQ(h.ok("list_footers", R"({"doc_id":"d"})").find(R"("footer_id":")" + footer + R"(","type":"default","section_id":0,"has_page_number":true)"),
              std::string::npos);
  }
}

TEST_F(HeaderFooterToolsTest, PageNumberFormats) {
  const struct {
    std::string args, echoed;
    PageNumberFormat format;
    Alignment alignment = Alignment::center;
  } cases[] = {
      {R"("format":"pageOfTotal")", "pageOfTotal", PageNumberFormat::pageOfTotal()},
      {R"("format":"WITHDASH")", "WITHDASH", PageNumberFormat::withDash()},
      {R"("format":"第#頁")", "第#頁", PageNumberFormat::withText("第#頁")},
      {R"("format":"roman")", "roman", PageNumberFormat::simple()},
      {R"("format":3)", "simple", PageNumberFormat::simple()},
      {R"("alignment":"left")", "simple", PageNumberFormat::simple(), Alignment::left},
      {R"("alignment":"right","format":"withDash")", "withDash", PageNumberFormat::withDash(), Alignment::right},
      {R"("alignment":"center")", "simple", PageNumberFormat::simple()},
  };
  for (const auto& c : cases) {
    const std::string reply = h.ok("insert_page_number", R"({"doc_id":"d",)" + c.args + "}");
    const Footer& footer = h.doc().footers.back();
    EXPECT_EQ(reply, "Inserted page number in footer '" + footer.id + "' with format '" + c.echoed + "'");
    EXPECT_EQ(footer.pageNumberFormat, c.format) << c.args;
    EXPECT_EQ(footer.pageNumberAlignment, c.alignment) << c.args;
    EXPECT_EQ(footer.type, HeaderFooterType::default_);
  }
  // The number is written where it was asked for.
  EXPECT_NE(tessaro::footerPartXML(h.doc(), h.doc().footers.back()).find(R"(<w:jc w:val="center"/>)"), std::string::npos);
  h.ok("insert_page_number", R"({"doc_id":"d","alignment":"right"})");
  EXPECT_NE(tessaro::footerPartXML(h.doc(), h.doc().footers.back()).find(R"(<w:jc w:val="right"/>)"), std::string::npos);
  // An alignment a lone number cannot take is refused, and nothing changes.
  const std::string before = h.doc().footers.back().id;
  for (const char* bad : {R"("justify")", R"("both")", R"("middle")"}) {
    EXPECT_EQ(h.error("insert_page_number", std::string(R"({"doc_id":"d","alignment":)") + bad + "}"),
              "Error: Invalid alignment. Valid options: left, center, right");
    EXPECT_EQ(h.doc().footers.back().id, before);
  }
  // Each new footer took over the section's default reference from the one
  // before, which went.
  EXPECT_EQ(h.doc().footers.size(), 1U);
  EXPECT_EQ(h.doc().sectionProperties->footerReference, h.doc().footers[0].id);
}

TEST_F(HeaderFooterToolsTest, PartsOfAHeaderNeverSavedAreWrittenFromTheSession) {
  h.ok("add_header", R"({"doc_id":"d","text":"Top"})");
  h.ok("add_footer", R"({"doc_id":"d"})");
  const std::string header = h.doc().headers[0].id;
  const std::string footer = h.doc().footers[0].id;
  const std::string got = h.ok("get_header", R"({"doc_id":"d","header_id":")" + header + "\"}");
  EXPECT_TRUE(got.starts_with(R"({"text":"Top","xml":"<?xml version=\"1.0\")")) << got;
  EXPECT_NE(got.find("<w:hdr "), std::string::npos) << got;
  EXPECT_TRUE(got.ends_with(R"(</w:hdr>","watermark":null})")) << got;
  const std::string page = h.ok("get_footer", R"({"doc_id":"d","footer_id":")" + footer + "\"}");
  EXPECT_TRUE(page.starts_with(R"({"text":"1","xml":"<?xml version=\"1.0\")")) << page;
  EXPECT_TRUE(page.ends_with(R"(</w:ftr>","fields":[{"type":"PAGE","instruction":"PAGE"}]})")) << page;
  EXPECT_EQ(h.ok("get_watermark", R"({"doc_id":"d","header_id":")" + header + "\"}"), "null");
  EXPECT_EQ(h.ok("list_headers", R"({"doc_id":"d"})"),
            R"([{"header_id":")" + header + R"(","type":"default","section_id":0,"has_watermark":false}])");
  EXPECT_EQ(h.ok("list_footers", R"({"doc_id":"d"})"),
            R"([{"footer_id":")" + footer + R"(","type":"default","section_id":0,"has_page_number":true}])");
  EXPECT_EQ(h.ok("list_watermarks", R"({"doc_id":"d"})"), "[]");
  EXPECT_EQ(h.error("get_header", R"({"doc_id":"d","header_id":"rId99"})"), "Error: header not found: rId99");
  EXPECT_EQ(h.error("get_footer", R"({"doc_id":"d","footer_id":"rId99"})"), "Error: footer not found: rId99");
  EXPECT_EQ(h.error("get_watermark", R"({"doc_id":"zz"})"), "Error: Missing required parameter: header_id");
  EXPECT_EQ(h.error("list_headers", R"({"doc_id":1})"), "Error: Missing required parameter: doc_id");
}

TEST_F(HeaderFooterToolsTest, HeaderTextAndWatermarksAsThePartHoldsThem) {
  const struct {
    std::string header, getHeader, listWatermarks, getWatermark;
    bool hasWatermark;
  } cases[] = {
      {R"(<w:p><w:r><w:t xml:space="preserve">A &amp; B</w:t></w:r><w:r><w:tab/><w:t>C</w:t></w:r></w:p>)",
       R"({"text":"A &amp; BC",)", "[]", "null", false},
      // A text path alone is a watermark for get_header only.
      {R"(<w:p><w:r><w:pict><v:textpath string="CONFIDENTIAL"/></w:pict></w:r></w:p>)",
       R"("watermark":{"type":"text","params":{"text":"CONFIDENTIAL"}}})", "[]", "null", false},
      {R"(<w:p><w:r><w:pict><v:shape id="PowerPlusWaterMarkObject1"/></w:pict></w:r></w:p>)",
       R"("watermark":{"type":"image","params":{}}})", R"([{"header_id":"rId7","type":"image"}])",
       R"({"header_id":"rId7","type":"image"})", true},
      {"<w:p><w:r><w:pict><v:shape o:spt=\"136\"><v:textpath string=\"Say \\ &quot;\tno\"/></v:shape></w:pict></w:r></w:p>",
       R"("watermark":{"type":"text","params":{"text":"Say \\ &quot;\tno"}}})",
       R"([{"header_id":"rId7","type":"text","text":"Say \\ &quot;\tno"}])",
       R"({"header_id":"rId7","type":"text","text":"Say \\ &quot;\tno"})", true},
      // A ">" in a value before the shape's type does not end its tag.
      {R"(<w:p><w:r><w:pict><v:shape alt="a>b" o:spt="136"><v:textpath string="Draft"/></v:shape></w:pict></w:r></w:p>)",
       R"("watermark":{"type":"text","params":{"text":"Draft"}}})", R"([{"header_id":"rId7","type":"text","text":"Draft"}])",
       R"({"header_id":"rId7","type":"text","text":"Draft"})", true},
  };
  for (const auto& c : cases) {
    h.open(packageWith(c.header, ""));
    const std::string reply = h.ok("get_header", R"({"doc_id":"d","header_id":"rId7"})");
    EXPECT_NE(reply.find(c.getHeader), std::string::npos) << reply;
    EXPECT_NE(reply.find("\"xml\":\"<?xml version=\\\"1.0\\\""), std::string::npos) << reply;
    EXPECT_EQ(h.ok("list_watermarks", R"({"doc_id":"d"})"), c.listWatermarks) << c.header;
    EXPECT_EQ(h.ok("get_watermark", R"({"doc_id":"d","header_id":"rId7"})"), c.getWatermark) << c.header;
    EXPECT_EQ(h.ok("list_headers", R"({"doc_id":"d"})"),
              std::string(R"([{"header_id":"rId7","type":"default","section_id":0,"has_watermark":)") +
                  (c.hasWatermark ? "true" : "false") + "}]");
  }
}

TEST_F(HeaderFooterToolsTest, FooterFieldsAndPageNumberDetection) {
  const struct {
    std::string footer, fields;
    bool hasPageNumber;
  } cases[] = {
      {R"(<w:p><w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>)",
       R"([{"type":"PAGE","instruction":"PAGE"}])", true},
      {R"(<w:p><w:fldSimple w:dirty="true" w:instr="PAGE"/></w:p>)", "[]", true},
      {R"(<w:p><w:r><w:instrText>   </w:instrText></w:r><w:r><w:instrText>NUMPAGES \* Arabic</w:instrText></w:r></w:p>)",
       R"([{"type":"unknown","instruction":""},{"type":"NUMPAGES","instruction":"NUMPAGES \\* Arabic"}])", false},
      {R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)"
       R"(<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r></w:p>)",
       R"([{"type":"PAGE","instruction":"PAGE"}])", true},
      {R"(<w:p><w:r><w:instrText>PAGEREF x</w:instrText></w:r></w:p>)",
       R"([{"type":"PAGEREF","instruction":"PAGEREF x"}])", false},
      // A ">" in a value before the one read does not end the tag.
      {R"(<w:p><w:fldSimple w:note="a>b" w:instr="PAGE"/></w:p>)", "[]", true},
      {R"(<w:p><w:r><w:fldChar w:note="a>b" w:fldCharType="begin"/></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)"
       R"(<w:r><w:instrText w:note="c>d" xml:space="preserve"> PAGE </w:instrText></w:r></w:p>)",
       R"([{"type":"PAGE","instruction":"PAGE"}])", true},
  };
  for (const auto& c : cases) {
    h.open(packageWith("", c.footer));
    const std::string reply = h.ok("get_footer", R"({"doc_id":"d","footer_id":"rId8"})");
    EXPECT_TRUE(reply.ends_with(",\"fields\":" + c.fields + "}")) << reply;
    EXPECT_EQ(h.ok("list_footers", R"({"doc_id":"d"})"),
              std::string(R"([{"footer_id":"rId8","type":"default","section_id":0,"has_page_number":)") +
                  (c.hasPageNumber ? "true" : "false") + "}]");
  }
}

TEST_F(HeaderFooterToolsTest, DeletedHeaderLeavesNoTraceInTheSavedPackage) {
  h.open(packageWith("<w:p><w:r><w:t>Top</w:t></w:r></w:p>", ""));
  EXPECT_TRUE(h.ok("get_section_properties", R"({"doc_id":"d"})").ends_with("- Columns: 1\n- Has Header\n- Has Footer"));
  EXPECT_EQ(h.ok("delete_header", R"({"doc_id":"d","header_id":"rId7"})"), "Deleted header rId7 (header1.xml)");
  EXPECT_TRUE(h.session().dirty);
  EXPECT_EQ(h.error("delete_header", R"({"doc_id":"d","header_id":"rId7"})"), "Error: header not found: rId7");
  EXPECT_EQ(h.doc().sectionProperties->headerReferences.defaultRef, std::nullopt);
  EXPECT_TRUE(h.ok("get_section_properties", R"({"doc_id":"d"})").ends_with("- Columns: 1\n- Has Footer"));

  const WordDocument saved = testing::reopened(h.doc());
  EXPECT_TRUE(saved.headers.empty());
  const auto& archive = *saved.packageArchive;
  EXPECT_FALSE(archive.contains("word/header1.xml"));
  EXPECT_EQ(archive.read("word/document.xml")->find("headerReference"), std::string::npos);
  EXPECT_EQ(archive.read("word/_rels/document.xml.rels")->find("rId7"), std::string::npos);
  EXPECT_EQ(archive.read("[Content_Types].xml")->find("header1.xml"), std::string::npos);
  EXPECT_NE(archive.read("word/document.xml")->find("footerReference"), std::string::npos);

  EXPECT_EQ(h.ok("delete_footer", R"({"doc_id":"d","footer_id":"rId8"})"), "Deleted footer rId8 (footer1.xml)");
  EXPECT_EQ(h.error("delete_footer", R"({"doc_id":"d","footer_id":"rId8"})"), "Error: footer not found: rId8");
  EXPECT_EQ(testing::savedPart(h.doc(), "word/document.xml")->find("footerReference"), std::string::npos);
}

// A reference the model does not take (one with an attribute of its own
// beside the type and the id) is kept as read: deleting the part drops it
// too, so the saved file shows no part the reply says is gone.
TEST_F(HeaderFooterToolsTest, DeletingDropsAReferenceKeptAsRead) {
  std::string contentTypes = pkg::kContentTypes;
  contentTypes.insert(contentTypes.rfind("</Types>"),
                      "<Override PartName=\"/word/footer1.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>");
  h.open(testing::readPackage(
      pkg::Package::minimal(
          R"(<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:footerReference w:type="default" r:id="rId8" )"
          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
          R"(xmlns:x="urn:x" x:note="1"/></w:sectPr>)")
          .set("[Content_Types].xml", contentTypes)
          .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId8", "footer", "footer1.xml")))
          .set("word/footer1.xml", footerPart("<w:p><w:r><w:t>Low</w:t></w:r></w:p>"))));
  ASSERT_EQ(h.doc().sectionProperties->footerReferences.defaultRef, std::nullopt) << "kept as read";
  EXPECT_EQ(h.ok("delete_footer", R"({"doc_id":"d","footer_id":"rId8"})"), "Deleted footer rId8 (footer1.xml)");
  const WordDocument saved = testing::reopened(h.doc());
  EXPECT_TRUE(saved.footers.empty());
  const auto& archive = *saved.packageArchive;
  EXPECT_FALSE(archive.contains("word/footer1.xml"));
  EXPECT_EQ(archive.read("word/document.xml")->find("footerReference"), std::string::npos);
  EXPECT_EQ(archive.read("word/_rels/document.xml.rels")->find("rId8"), std::string::npos);
}

TEST_F(HeaderFooterToolsTest, DeletingIsStoredWithoutTheEditBookkeeping) {
  // A session whose track changes are not held off: an ordinary edit turns
  // them on, a delete stores its document as it is.
  h.server.sessions().removeSession("d");
  Session s;
  s.document = packageWith("<w:p/>", "<w:p/>");
  h.server.sessions().insert("d", std::move(s));
  h.ok("delete_header", R"({"doc_id":"d","header_id":"rId7"})");
  EXPECT_TRUE(h.session().dirty);
  EXPECT_FALSE(h.doc().revisions.settings.enabled);
  h.ok("add_header", R"({"doc_id":"d","text":"Top"})");
  EXPECT_TRUE(h.doc().revisions.settings.enabled);
}

TEST_F(HeaderFooterToolsTest, DeletingDropsTheReferencesOfEverySection) {
  h.ok("add_header", R"({"doc_id":"d","text":"Top","type":"first"})");
  const std::string first = h.doc().headers[0].id;
  h.ok("add_header", R"({"doc_id":"d","text":"Top"})");
  const std::string header = h.doc().headers[1].id;
  h.ok("set_section_header_footer_references",
       R"({"doc_id":"d","section_index":0,"references":{"header_first":")" + first + R"(","header_default":")" + header +
           R"("}})");
  // The section-break paragraph carries the section's references.
  h.ok("insert_section_break", R"({"doc_id":"d","at_index":0})");
  ASSERT_NE(DocxWriter::xmlForBodyChild(h.doc().body.children[0]).find(header), std::string::npos);

  h.ok("delete_header", R"({"doc_id":"d","header_id":")" + header + "\"}");
  const SectionProperties& section = *h.doc().sectionProperties;
  EXPECT_EQ(section.headerReference, std::nullopt);
  EXPECT_EQ(section.headerReferences.defaultRef, std::nullopt);
  EXPECT_EQ(section.headerReferences.firstRef, first);
  const std::string xml = DocxWriter::documentXML(h.doc());
  EXPECT_EQ(xml.find(header), std::string::npos) << xml;
  EXPECT_EQ(countOf(xml, "r:id=\"" + first + "\""), 2U) << xml;
  EXPECT_TRUE(h.doc().modifiedPartsView().contains("word/document.xml"));
}

// A corpus file copied to a folder of its own and opened as session "c".
struct CorpusSession {
  testing::TempDir dir;
  LibraryHarness h;
  std::string path;

  // False when the corpus does not have the file.
  bool open(const std::string& file) {
    const auto source = velnor::testing::corpusFolder("public") / file;
    if (!std::filesystem::exists(source)) return false;
    path = dir.file(file);
    std::filesystem::copy_file(source, path);
    h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
    return true;
  }
  std::string ok(const std::string& tool, const std::string& args = "") {
    return h.ok(tool, R"({"doc_id":"c")" + (args.empty() ? "" : "," + args) + "}");
  }
  ziptest::Entries save(const std::string& name = "saved.docx") {
    const std::string out = dir.file(name);
    ok("save_document", R"("path":)" + testing::quoted(out));
    return ziptest::entriesOfFile(out);
  }
};

std::string entryOf(const ziptest::Entries& entries, const std::string& name) {
  return ziptest::entry(entries, name).value_or("");
}

// The target of the main part's relationship with the id.
std::string relationshipTarget(const ziptest::Entries& entries, const std::string& id) {
  const std::string rels = entryOf(entries, "word/_rels/document.xml.rels");
  const std::size_t at = rels.find("Id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const std::size_t start = rels.rfind("<Relationship ", at);
  const std::size_t end = rels.find("/>", at);
  const auto target = extractAttribute(rels.substr(start, end - start), std::nullopt, "Target");
  return target.value_or("");
}

// The id in the first pair of apostrophes of a reply.
std::string quotedId(const std::string& reply) {
  const std::size_t open = reply.find('\'');
  return reply.substr(open + 1, reply.find('\'', open + 1) - open - 1);
}

// A header or footer lists the type of the first section reference naming
// it: after the references change, the session lists what a reopen of its
// save lists; one no section names any more lists as a default one, as it
// reads again. "H" and "F" stand for the ids of the header and footer added,
// "G" for a default header added after them where asked.
TEST(HeaderFooterListingTest, TheListedTypeFollowsTheSectionsReferences) {
  const struct {
    const char* name;
    std::string references;  // set after an even header and a first-page footer are added
    const char* headerType;
    const char* footerType;
    bool secondHeader = false;
  } cases[] = {
      {"as added", "", "even", "first"},
      {"named default as well", R"({"header_default":"H","footer_default":"F"})", "default", "default"},
      {"named first as well", R"({"header_first":"H"})", "first", "first"},
      {"named no more", R"({"header_even":"G"})", "default", "first", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    LibraryHarness h;
    WordDocument document;
    document.appendParagraph(Paragraph("body"));
    h.open(document);
    const std::string header = quotedId(h.ok("add_header", R"({"doc_id":"d","text":"Top","type":"even"})"));
    const std::string footer = quotedId(h.ok("add_footer", R"({"doc_id":"d","text":"Bottom","type":"first"})"));
    const std::string second =
        c.secondHeader ? quotedId(h.ok("add_header", R"({"doc_id":"d","text":"Other"})")) : std::string();
    if (!c.references.empty()) {
      std::string references = c.references;
      for (const auto& [from, to] : {std::pair{std::string("\"H\""), header}, std::pair{std::string("\"F\""), footer},
                                     std::pair{std::string("\"G\""), second}}) {
        if (const std::size_t at = references.find(from); at != std::string::npos) {
          references.replace(at, from.size(), testing::quoted(to));
        }
      }
      h.ok("set_section_header_footer_references", R"({"doc_id":"d","section_index":0,"references":)" + references + "}");
    }
    const std::string saved = dir.file("saved.docx");
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(saved) + "}");
    for (const char* id : {"d", "r"}) {
      const std::string secondListed =
          second.empty() ? ""
                         : R"(,{"header_id":")" + second + R"(","type":"default","section_id":1,"has_watermark":false})";
      EXPECT_EQ(h.ok("list_headers", std::string(R"({"doc_id":")") + id + "\"}"),
                R"([{"header_id":")" + header + R"(","type":")" + c.headerType +
                    R"(","section_id":0,"has_watermark":false})" + secondListed + "]")
          << id;
      EXPECT_EQ(h.ok("list_footers", std::string(R"({"doc_id":")") + id + "\"}"),
                R"([{"footer_id":")" + footer + R"(","type":")" + c.footerType +
                    R"(","section_id":0,"has_page_number":false}])")
          << id;
    }
  }
}

TEST(HeaderFooterCorpusTest, NewPartsTakeOverTheSectionsReference) {
  VELNOR_REQUIRE_CORPUS("public");
  // The section names header1.xml (rId7) and footer1.xml (rId8), default.
  const std::string file = "docx4j__simple_hf_margin.docx";
  const struct {
    std::string tool, args, element, type, shows;
    std::string replaced;  // the part that goes, or empty when the old one stays
  } cases[] = {
      {"add_header", R"("text":"NEW")", "headerReference", "default", ">NEW<", "header1.xml"},
      {"add_header", R"("text":"NEW","type":"first")", "headerReference", "first", ">NEW<", ""},
      {"add_footer", R"("text":"LOW")", "footerReference", "default", ">LOW<", "footer1.xml"},
      {"add_footer", R"("type":"even")", "footerReference", "even", " PAGE ", ""},
      {"insert_page_number", R"("format":"pageOfTotal")", "footerReference", "default", " NUMPAGES ", "footer1.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args);
    CorpusSession s;
    if (!s.open(file)) GTEST_SKIP() << "no " << file;
    const std::string id = quotedId(s.ok(c.tool, c.args));
    const std::string map = s.ok("get_section_header_map");
    const ziptest::Entries saved = s.save();
    const std::string document = entryOf(saved, "word/document.xml");
    const std::string section = document.substr(document.rfind("<w:sectPr"));

    // The section names the new part for its type, and only it.
    EXPECT_NE(section.find("<w:" + c.element + " w:type=\"" + c.type + "\" r:id=\"" + id + "\"/>"), std::string::npos)
        << section;
    EXPECT_EQ(countOf(section, "<w:" + c.element + " w:type=\"" + c.type + "\""), 1U) << section;
    const std::string target = relationshipTarget(saved, id);
    ASSERT_FALSE(target.empty());
    EXPECT_NE(entryOf(saved, "word/" + target).find(c.shows), std::string::npos);
    // The map says what the saved file shows, in the session and read back.
    const std::string kind = c.element == "headerReference" ? "header_" : "footer_";
    EXPECT_NE(map.find("\"" + kind + c.type + "\": \"" + target + "\""), std::string::npos) << map;
    EXPECT_EQ(s.h.ok("get_section_header_map", R"({"source_path":)" + testing::quoted(s.dir.file("saved.docx")) + "}"),
              map);

    // The part it replaced goes with its relationship and content type when
    // nothing names it; otherwise it stays.
    const std::string old = c.element == "headerReference" ? "header1.xml" : "footer1.xml";
    const bool gone = !c.replaced.empty();
    EXPECT_EQ(ziptest::entry(saved, "word/" + old).has_value(), !gone);
    EXPECT_EQ(entryOf(saved, "word/_rels/document.xml.rels").find("Target=\"" + old + "\"") == std::string::npos, gone);
    EXPECT_EQ(entryOf(saved, "[Content_Types].xml").find("/word/" + old) == std::string::npos, gone);
    EXPECT_EQ(section.find(c.element == "headerReference" ? "r:id=\"rId7\"" : "r:id=\"rId8\"") == std::string::npos,
              gone);
  }
}

// A header holding tracked changes, given new text or deleted, takes the
// records of its changes along: listed and settled as a reading of the
// saved file lists and settles them.
// A header that goes (deleted, or replaced by a new default one) took its
// relationships part with it but left the picture it showed in the package,
// a part nothing pointed to any more.
TEST(HeaderFooterCorpusTest, AHeaderThatGoesTakesItsPictureWithIt) {
  VELNOR_REQUIRE_CORPUS("public");
  // header1.xml (rId2) shows word/media/image1.png, which nothing else shows.
  const std::string file = "poi__zero-length.docx";
  for (const auto& [tool, args] : {std::pair<std::string, std::string>{"delete_header", R"("header_id":"rId2")"},
                                   {"add_header", R"("text":"NEW")"}}) {
    SCOPED_TRACE(tool);
    CorpusSession s;
    if (!s.open(file)) GTEST_SKIP() << "no " << file;
    ASSERT_TRUE(ziptest::entry(ziptest::entriesOfFile(s.path), "word/media/image1.png"));
    s.ok(tool, args);
    const ziptest::Entries saved = s.save();
    EXPECT_FALSE(ziptest::entry(saved, "word/header1.xml"));
    EXPECT_FALSE(ziptest::entry(saved, "word/media/image1.png"));
    EXPECT_EQ(entryOf(saved, "[Content_Types].xml").find("image1.png"), std::string::npos);
  }
}

TEST(HeaderFooterCorpusTest, ChangesInAHeaderGoWithItsContent) {
  VELNOR_REQUIRE_CORPUS("public");
  for (const std::string edit : {"update_header", "delete_header"}) {
    SCOPED_TRACE(edit);
    CorpusSession s;
    if (!s.open("openxmlsdk__Comment042.docx")) GTEST_SKIP() << "no openxmlsdk__Comment042.docx";
    ASSERT_NE(s.ok("get_revisions").find("in word/header1.xml"), std::string::npos);
    s.ok(edit, edit == "update_header" ? R"("header_id":"rId10","text":"New head")" : R"("header_id":"rId10")");
    const std::string listing = s.ok("get_revisions");
    EXPECT_EQ(listing.find("in word/header1.xml"), std::string::npos);
    s.save();
    s.h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(s.dir.file("saved.docx")) + "}");
    EXPECT_EQ(s.h.ok("get_revisions", R"({"doc_id":"r"})"), listing);
    EXPECT_EQ(s.ok("reject_all_revisions"), s.h.ok("reject_all_revisions", R"({"doc_id":"r"})"));
  }
}

TEST(HeaderFooterCorpusTest, ReadsAnswerAboutTheSessionsDocument) {
  VELNOR_REQUIRE_CORPUS("public");
  CorpusSession s;
  if (!s.open("docx4j__simple_hf_margin.docx")) GTEST_SKIP() << "no docx4j__simple_hf_margin.docx";
  const std::string header = R"("header_id":"rId7")";
  EXPECT_TRUE(s.ok("get_header", header).starts_with(R"({"text":"My header","xml":")"));
  EXPECT_TRUE(s.ok("get_footer", R"("footer_id":"rId8")").starts_with(R"({"text":"My footer","xml":")"));

  // Unsaved edits of the parts show at once.
  s.ok("replace_text", R"("find":"My header","replace":"Our header","scope":"all")");
  s.ok("replace_text", R"("find":"My footer","replace":"Our footer","scope":"all")");
  const std::string changed = s.ok("get_header", header);
  EXPECT_TRUE(changed.starts_with(R"({"text":"Our header","xml":")")) << changed;
  EXPECT_EQ(changed.find("My header"), std::string::npos);
  EXPECT_TRUE(changed.ends_with(R"(,"watermark":null})"));
  EXPECT_TRUE(s.ok("get_footer", R"("footer_id":"rId8")").starts_with(R"({"text":"Our footer","xml":")"));

  const struct {
    std::string tool, args, listWatermarks, getWatermark, watermark;
    bool has;
  } steps[] = {
      {"insert_watermark", R"("text":"DRAFT")", R"([{"header_id":"rId7","type":"text","text":"DRAFT"}])",
       R"({"header_id":"rId7","type":"text","text":"DRAFT"})", R"({"type":"text","params":{"text":"DRAFT"}})", true},
      {"remove_watermark", "", "[]", "null", "null", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.tool);
    s.ok(step.tool, step.args);
    EXPECT_EQ(s.ok("list_watermarks"), step.listWatermarks);
    EXPECT_EQ(s.ok("get_watermark", header), step.getWatermark);
    EXPECT_EQ(s.ok("list_headers"), std::string(R"([{"header_id":"rId7","type":"default","section_id":0,"has_watermark":)") +
                                        (step.has ? "true" : "false") + "}]");
    const std::string got = s.ok("get_header", header);
    EXPECT_TRUE(got.ends_with(",\"watermark\":" + step.watermark + "}")) << got;
    EXPECT_TRUE(got.starts_with(R"({"text":"Our header","xml":")")) << got;
  }

  const std::string footer = quotedId(s.ok("insert_page_number"));
  EXPECT_EQ(s.ok("list_footers"),
            R"([{"footer_id":")" + footer + R"(","type":"default","section_id":0,"has_page_number":true}])");
  EXPECT_TRUE(s.ok("get_footer", R"("footer_id":")" + footer + "\"")
                  .ends_with(R"(,"fields":[{"type":"PAGE","instruction":"PAGE"}]})"));

  // What the reads answered is what the file holds once saved.
  const std::string beforeSave = s.ok("get_header", header);
  const ziptest::Entries saved = s.save();
  const std::string part = entryOf(saved, "word/" + relationshipTarget(saved, "rId7"));
  EXPECT_NE(part.find("Our header"), std::string::npos);
  EXPECT_EQ(s.ok("get_header", header), beforeSave);
}

TEST(HeaderFooterPartsTest, AttributesAreReadRawFromTheirStartTag) {
  const std::string xml = R"(<w15:person w15:author="A"><w15:presenceInfo w15:providerId="None"/></w15:person>)"
                          R"(<w15:presenceInfo w15:providerId="AD" w15:userId="S::a&amp;b@x"/>)";
  const struct {
    std::optional<std::string> prefix;
    std::string name;
    std::optional<std::string> value;
  } cases[] = {
      {"<w15:presenceInfo", "w15:userId", "S::a&amp;b@x"},
      {"<w15:presenceInfo", "w15:providerId", "None"},
      {"<w15:person", "w15:userId", std::nullopt},
      {std::nullopt, "w15:author", "A"},
      // Without a prefix the name only needs a word boundary before it.
      {std::nullopt, "author", "A"},
      {"<w15:presenceInfo", "w15:missing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extractAttribute(xml, c.prefix, c.name), c.value) << c.name;
}

// A text box in alternate content is written twice, as a drawing and as the
// VML fallback Word falls back on: get_header and get_footer read its text
// once ("C2 - ConfidentialC2 - Confidential" before).
TEST(HeaderFooterPartsTest, AlternateContentIsReadOnce) {
  const auto box = [](const char* text) {
    return std::string("<w:txbxContent><w:p><w:r><w:t>") + text + "</w:t></w:r></w:p></w:txbxContent>";
  };
  const struct {
    const char* name;
    std::string part;
    const char* text;
  } cases[] = {
      {"a text box", "<w:hdr><w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>" + box("C2") +
                         "</w:drawing></mc:Choice><mc:Fallback><w:pict>" + box("C2") +
                         "</w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>page</w:t></w:r></w:p></w:hdr>",
       "C2page"},
      {"a fallback held in a fallback", "<w:hdr><w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"a\"><w:t>A</w:t>"
                                        "</mc:Choice><mc:Fallback><mc:AlternateContent><mc:Fallback><w:t>B</w:t>"
                                        "</mc:Fallback></mc:AlternateContent><w:t>C</w:t></mc:Fallback>"
                                        "</mc:AlternateContent><w:t>D</w:t></w:r></w:p></w:hdr>",
       "AD"},
      {"an empty fallback", "<w:hdr><w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"a\"><w:t>A</w:t></mc:Choice>"
                            "<mc:Fallback/></mc:AlternateContent><w:t>B</w:t></w:r></w:p></w:hdr>",
       "AB"},
      {"a fallback never closed", "<w:hdr><w:p><w:r><mc:Fallback><w:t>A</w:t></w:r></w:p></w:hdr>", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(extractTextRuns(c.part), c.text) << c.name;
}

TEST(HeaderFooterPartsTest, HostilePartsAreReadAsText) {
  // An entity declared in the part is never expanded.
  const std::string entity = R"(<!DOCTYPE w:hdr [<!ENTITY a "expanded">]><w:hdr><w:p><w:r><w:t>&a;</w:t></w:r></w:p></w:hdr>)";
  EXPECT_EQ(extractTextRuns(entity), "&a;");
  // A start tag that never closes: the patterns give up rather than stall.
  const std::string open = "<w:fldSimple " + std::string(200000, ' ') + "w:instr=\"x";
  EXPECT_FALSE(footerHasPageNumber(open));
  EXPECT_TRUE(extractFooterFields(open).empty());
}

TEST(HeaderFooterPartsTest, PartTextIsWhatTheSaveWrites) {
  WordDocument d = packageWith("<w:p><w:r><w:t>Top</w:t></w:r></w:p>", "<w:p/>");
  // As read while unchanged, then from the model.
  EXPECT_EQ(headerPartXML(d, d.headers[0]), *d.packageArchive->read("word/header1.xml"));
  EXPECT_EQ(footerPartXML(d, d.footers[0]), *d.packageArchive->read("word/footer1.xml"));
  updateHeader(d, "rId7", "Changed");
  updateFooter(d, "rId8", "Low");
  EXPECT_EQ(headerPartXML(d, d.headers[0]), testing::savedPart(d, "word/header1.xml"));
  EXPECT_EQ(footerPartXML(d, d.footers[0]), testing::savedPart(d, "word/footer1.xml"));
  EXPECT_EQ(extractTextRuns(headerPartXML(d, d.headers[0])), "Changed");
}

// A Strict package's parts written from the model take the Strict spelling
// when saved: the part text read back is that spelling too (get_footer of a
// new footer showed the Transitional namespaces and "right", the saved file
// the Strict ones and "end").
TEST(HeaderFooterPartsTest, PartTextOfAStrictPackageIsWhatTheSaveWrites) {
  WordDocument d = packageWith("<w:p><w:r><w:t>Top</w:t></w:r></w:p>", "<w:p/>", true);
  ASSERT_NE(headerPartXML(d, d.headers[0]).find(kStrictNamespaces), std::string::npos);
  EXPECT_EQ(headerPartXML(d, d.headers[0]), *d.packageArchive->read("word/header1.xml"));
  updateHeader(d, "rId7", "Changed");
  const Footer footer =
      addFooterWithPageNumber(d, PageNumberFormat::simple(), HeaderFooterType::default_, Alignment::right);
  const std::string header = headerPartXML(d, d.headers[0]);
  const std::string added = footerPartXML(d, d.footers.back());
  EXPECT_EQ(header, testing::savedPart(d, "word/header1.xml"));
  EXPECT_EQ(added, testing::savedPart(d, "word/" + footer.fileName()));
  EXPECT_NE(added.find(kStrictNamespaces), std::string::npos) << added;
  EXPECT_NE(added.find(R"(<w:jc w:val="end"/>)"), std::string::npos) << added;
  EXPECT_EQ(extractTextRuns(header), "Changed");

  // Through the tools, read before a save and after it alike.
  VELNOR_REQUIRE_CORPUS("public");
  CorpusSession s;
  if (!s.open("openxmlsdk__Strict01.docx")) GTEST_SKIP() << "no openxmlsdk__Strict01.docx";
  const std::string id = quotedId(s.ok("add_footer", R"("text":"Low")"));
  const std::string args = R"("footer_id":")" + id + "\"";
  const std::string before = s.ok("get_footer", args);
  const ziptest::Entries saved = s.save();
  const std::string part = entryOf(saved, "word/" + relationshipTarget(saved, id));
  EXPECT_EQ(before, R"({"text":"Low","xml":)" + testing::quoted(part) + R"(,"fields":[]})");
  EXPECT_EQ(s.ok("get_footer", args), before);
}

}  // namespace header_footer_tools_test
}  // namespace velnor::server
