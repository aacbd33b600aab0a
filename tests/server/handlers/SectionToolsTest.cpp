#include <gtest/gtest.h>

#include "server/handlers/LayoutToolsSupport.h"
#include "tessaro/operations/HeaderFooterOperations.h"

namespace velnor::server {
namespace section_tools_test {

using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

WordDocument paragraphs(int count) {
  WordDocument d;
  for (int i = 0; i < count; ++i) d.appendParagraph(Paragraph("p" + std::to_string(i)));
  d.modifiedParts.clear();
  return d;
}

Header namedHeader(const std::string& id, const std::string& fileName, HeaderFooterType type = HeaderFooterType::default_) {
  return Header(id, {Paragraph("text of " + fileName)}, type, fileName);
}

struct SectionToolsTest : ::testing::Test {
  LibraryHarness h;
  void SetUp() override { h.open(paragraphs(13)); }
  const SectionProperties& section() { return *h.doc().sectionProperties; }
};

TEST_F(SectionToolsTest, SettersOnSectionZero) {
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_line_numbers_for_section", R"("count_by":5,"start":3,"restart":"newPage")",
       "Set line numbers section=0 count_by=5"},
      {"set_section_vertical_alignment", R"("alignment":"center")", "Set vertical_alignment=center on section 0"},
      {"set_page_number_format", R"("format":"lowerRoman","start":4)", "Set page_number_format=lowerRoman on section 0"},
      {"set_section_break_type", R"("type":"oddPage")", "Set section_break_type=oddPage on section 0"},
      {"set_title_page_distinct", R"("enabled":true)", "Set title_page_distinct=true on section 0"},
      {"set_section_header_footer_references", R"("references":{})", "Set header/footer references on section 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d","section_index":0,)" + c.args + "}"), c.reply) << c.tool;
  }
  EXPECT_EQ(section().lineNumbers, (LineNumbers{5, 3, LineNumberRestart::newPage}));
  EXPECT_EQ(section().verticalAlignment, SectionVerticalAlignment::center);
  EXPECT_EQ(section().pageNumberFormat, SectionPageNumberFormat::lowerRoman);
  EXPECT_EQ(section().pageNumberStartValue, 4);
  EXPECT_EQ(section().sectionBreakType, SectionBreakType::oddPage);
  EXPECT_TRUE(section().titlePageDistinct);
  EXPECT_TRUE(h.session().dirty);

  // A later call without a start clears the earlier one; an unknown restart
  // word is continuous.
  h.ok("set_line_numbers_for_section", R"({"doc_id":"d","section_index":0,"count_by":-2,"restart":"NewPage"})");
  EXPECT_EQ(section().lineNumbers, (LineNumbers{-2, std::nullopt, LineNumberRestart::continuous}));
  h.ok("set_page_number_format", R"({"doc_id":"d","section_index":0,"format":"decimal"})");
  EXPECT_EQ(section().pageNumberStartValue, std::nullopt);
}

TEST_F(SectionToolsTest, AnotherSectionIsOutOfBoundsAndStoresNothing) {
  const std::string calls[] = {
      R"("set_line_numbers_for_section", "count_by":1)", R"("set_section_vertical_alignment", "alignment":"center")",
      R"("set_page_number_format", "format":"decimal")", R"("set_section_break_type", "type":"continuous")",
      R"("set_title_page_distinct", "enabled":false)", R"("set_section_header_footer_references", "references":{})",
  };
  for (const std::string& call : calls) {
    const std::string tool = call.substr(1, call.find('"', 1) - 1);
    const std::string keys = call.substr(call.find(',') + 2);
    for (const std::string index : {"1", "-1"}) {
      EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":)" + index + "," + keys + "}"),
                R"({ "error": "out_of_bounds", "section_index": )" + index + " }")
          << tool;
    }
  }
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(*h.doc().sectionProperties, SectionProperties());
}

TEST_F(SectionToolsTest, KeysAreCheckedBeforeTheIndex) {
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_section_vertical_alignment", R"("section_index":3,"alignment":"middle")",
       "Error: Invalid parameter 'alignment': Must be one of: top / center / bottom / both"},
      {"set_page_number_format", R"("section_index":3)",
       "Error: Invalid parameter 'format': Must be one of: decimal / lowerRoman / upperRoman / lowerLetter / "
       "upperLetter"},
      {"set_section_break_type", R"("section_index":0,"type":"NextPage")",
       "Error: Invalid parameter 'type': Must be one of: nextPage / continuous / evenPage / oddPage"},
      {"set_title_page_distinct", R"("section_index":0,"enabled":"true")", "Error: Missing required parameter: enabled"},
      {"set_section_header_footer_references", R"("section_index":0,"references":[])",
       "Error: Missing required parameter: references"},
      {"set_line_numbers_for_section", R"("section_index":0)", "Error: Missing required parameter: count_by"},
      {"set_section_break_type", R"("section_index":0.0,"type":"oddPage")",
       "Error: Missing required parameter: section_index"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.tool;
  }
  EXPECT_EQ(h.error("set_section_break_type", R"({"doc_id":"zz"})"), "Error: Document not found: zz");
  EXPECT_FALSE(h.session().dirty);
}

TEST_F(SectionToolsTest, ReferencesTakeOnlyIdsOfTheirKind) {
  WordDocument d = paragraphs(1);
  const std::string header = addHeader(d, "h", HeaderFooterType::first).id;
  const std::string footer = addFooter(d, "f", HeaderFooterType::even).id;
  h.open(d);
  h.ok("set_section_header_footer_references",
       R"({"doc_id":"d","section_index":0,"references":{"header_first":")" + header + R"(","footer_even":")" + footer +
           R"(","header_even":7}})");
  EXPECT_EQ(section().headerReferences.firstRef, header);
  EXPECT_EQ(section().footerReferences.evenRef, footer);
  EXPECT_EQ(section().headerReferences.evenRef, std::nullopt);

  EXPECT_EQ(h.error("set_section_header_footer_references",
                    R"({"doc_id":"d","section_index":0,"references":{"header_default":")" + footer + R"("}})"),
            "Error: Invalid format: Header '" + footer + "' not found");
  EXPECT_EQ(h.error("set_section_header_footer_references",
                    R"({"doc_id":"d","section_index":0,"references":{"footer_first":")" + header + R"("}})"),
            "Error: Invalid format: Footer '" + header + "' not found");
  EXPECT_EQ(section().headerReferences.defaultRef, std::nullopt);
}

TEST_F(SectionToolsTest, SectionListAsJson) {
  h.ok("set_section_vertical_alignment", R"({"doc_id":"d","section_index":0,"alignment":"center"})");
  EXPECT_EQ(h.ok("get_all_sections", R"({"doc_id":"d"})"),
            R"([{ "section_index": 0, "paragraph_range": { "start": 0, "end": 12 }, "page_size": { "width": 12240, )"
            R"("height": 15840 }, "orientation": "portrait", "columns": 1, "title_page_distinct": false, )"
            R"("vertical_alignment": "center" }])");
  h.open(WordDocument());
  h.ok("set_line_numbers_for_section", R"({"doc_id":"d","section_index":0,"count_by":5,"restart":"newSection"})");
  h.ok("set_page_number_format", R"({"doc_id":"d","section_index":0,"format":"upperRoman"})");
  h.ok("set_section_break_type", R"({"doc_id":"d","section_index":0,"type":"continuous"})");
  h.ok("set_title_page_distinct", R"({"doc_id":"d","section_index":0,"enabled":true})");
  EXPECT_EQ(h.ok("get_all_sections", R"({"doc_id":"d","source_path":"/nowhere.docx"})"),
            R"([{ "section_index": 0, "paragraph_range": { "start": 0, "end": 0 }, "page_size": { "width": 12240, )"
            R"("height": 15840 }, "orientation": "portrait", "columns": 1, "title_page_distinct": true, )"
            R"("line_numbers": { "count_by": 5, "restart": "newSection" }, "page_number_format": "upperRoman", )"
            R"("section_break_type": "continuous" }])");
}

TEST_F(SectionToolsTest, EvenAndOddHeadersEditTheSettingsAsRead) {
  h.open(testing::readPackage(pkg::Package::minimal().set(
      "word/settings.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings") +
                               pkg::kWordNamespaces + R"(><w:zoom w:percent="120"/><w:defaultTabStop w:val="708"/>)" +
                               "</w:settings>")));
  EXPECT_EQ(h.ok("enable_even_odd_headers", R"({"doc_id":"d","enabled":true})"), "Set even_and_odd_headers=true");
  const std::string settings = *testing::savedPart(h.doc(), "word/settings.xml");
  EXPECT_NE(settings.find(R"(<w:zoom w:percent="120"/>)"), std::string::npos) << settings;
  EXPECT_NE(settings.find(R"(<w:defaultTabStop w:val="708"/>)"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<w:evenAndOddHeaders/>"), std::string::npos) << settings;
  h.ok("enable_even_odd_headers", R"({"doc_id":"d","enabled":false})");
  EXPECT_EQ(testing::savedPart(h.doc(), "word/settings.xml")->find("evenAndOddHeaders"), std::string::npos);
  EXPECT_EQ(h.error("enable_even_odd_headers", R"({"doc_id":"d","enabled":"true"})"),
            "Error: Missing required parameter: enabled");
}

TEST_F(SectionToolsTest, LinkingIsANoOpFromSectionOne) {
  EXPECT_EQ(h.error("link_section_header_to_previous", R"({"doc_id":"d","section_index":0,"type":"default"})"),
            R"({ "error": "out_of_bounds", "section_index": 0, "detail": "must be >= 1" })");
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(h.ok("link_section_header_to_previous", R"({"doc_id":"d","section_index":7,"type":"even"})"),
            "Linked section 7 header type=even to previous (single-section model: no-op)");
  EXPECT_TRUE(h.session().dirty);
  const std::string typeError = "Error: Invalid parameter 'type': Must be one of: default / first / even";
  for (const std::string tool : {"link_section_header_to_previous", "unlink_section_header_from_previous"}) {
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":1,"type":"Default"})"), typeError);
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":1})"), typeError);
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d"})"), "Error: Missing required parameter: section_index");
    EXPECT_EQ(h.error(tool, R"({"doc_id":"zz"})"), "Error: Document not found: zz");
  }
}

TEST_F(SectionToolsTest, UnlinkClonesTheFirstHeaderOfTheType) {
  WordDocument d = paragraphs(1);
  addHeader(d, "Top", HeaderFooterType::default_);
  h.open(d);
  EXPECT_EQ(h.ok("unlink_section_header_from_previous", R"({"doc_id":"d","section_index":0,"type":"default"})"),
            "Unlinked section 0 header type=default \u2014 cloned to header2.xml");
  ASSERT_EQ(h.doc().headers.size(), 2U);
  EXPECT_EQ(h.doc().headers[1].id, "rId1002");
  EXPECT_EQ(h.doc().headers[1].paragraphs().front().getText(), "Top");
  EXPECT_EQ(h.error("unlink_section_header_from_previous", R"({"doc_id":"d","section_index":0,"type":"first"})"),
            R"({ "error": "not_found", "type": "first" })");
}

TEST_F(SectionToolsTest, CloneNamesAndIdsAreRaisedUntilFree) {
  const struct {
    std::vector<Header> headers;
    std::string first, second, firstId;
  } cases[] = {
      {{namedHeader("rId7", "header1.xml"), namedHeader("rId8", "header3.xml")}, "header4.xml", "header5.xml",
       "rId1004"},
      // rId1002 already names a header: the next number whose id is free.
      {{namedHeader("rId1002", "header1.xml")}, "header3.xml", "header4.xml", "rId1003"},
  };
  for (const auto& c : cases) {
    WordDocument d = paragraphs(1);
    for (const auto& header : c.headers) d.headers.push_back(header);
    h.open(d);
    const std::string args = R"({"doc_id":"d","section_index":0,"type":"default"})";
    EXPECT_EQ(h.ok("unlink_section_header_from_previous", args),
              "Unlinked section 0 header type=default \u2014 cloned to " + c.first);
    EXPECT_EQ(h.doc().headers.back().id, c.firstId);
    EXPECT_EQ(h.ok("unlink_section_header_from_previous", args),
              "Unlinked section 0 header type=default \u2014 cloned to " + c.second);
    std::set<std::string> ids;
    for (const auto& header : h.doc().headers) ids.insert(header.id);
    EXPECT_EQ(ids.size(), h.doc().headers.size());
  }
}

TEST_F(SectionToolsTest, HeaderMapNamesTheFirstPartOfEachType) {
  WordDocument d = paragraphs(1);
  addHeader(d, "h", HeaderFooterType::default_);
  addFooter(d, "f", HeaderFooterType::default_);
  h.open(d);
  EXPECT_EQ(h.ok("get_section_header_map", R"({"doc_id":"d"})"),
            R"([{ "section_index": 0, "header_default": "header1.xml", "header_first": null, "header_even": null, )"
            R"("footer_default": "footer1.xml", "footer_first": null, "footer_even": null }])");
  d.headers.push_back(namedHeader("rId40", "headerFirst7.xml", HeaderFooterType::first));
  h.open(d);
  EXPECT_NE(h.ok("get_section_header_map", R"({"doc_id":"d"})").find(R"("header_first": "headerFirst7.xml")"),
            std::string::npos);
  EXPECT_EQ(h.error("get_section_header_map", "{}"), "Error: Missing required parameter: doc_id or source_path");
}

}  // namespace section_tools_test
}  // namespace velnor::server
