/*
 * Tests the tools that read and change a document's sections: line numbers, alignment, page
 * numbering, break type, title page, header and footer references, and linking or unlinking
 * headers. Requests go through LibraryHarness as a tool name and JSON text, and the tests compare
 * the reply word for word, then look at the session's document, its dirty flag or the saved
 * package. Tests on the fixture share one session named "d", and calling h.open again replaces the
 * document there. The last test works on a real two-section file and follows it through open,
 * unlink, save and a fresh read from disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>

#include "server/handlers/LayoutToolsSupport.h"
#include "support/Corpus.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/HeaderFooterParts.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace section_tools_test {

using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

WordDocument paragraphs(int count) {
  WordDocument d;
  for (int i = 0; i < count; ++i) d.appendParagraph(Paragraph("p" + std::to_string(i)));
  // Appending paragraphs is setup, not an edit under test, so the record of modified parts is
  // emptied and the document starts out as if nothing had been changed.
  d.modifiedParts.clear();
  return d;
}

// Lets a test choose both the relationship id and the part name, which the tests of clone naming
// need. The text repeats the file name, so headers built here differ in content too.
Header namedHeader(const std::string& id, const std::string& fileName, HeaderFooterType type = HeaderFooterType::default_) {
  return Header(id, {Paragraph("text of " + fileName)}, type, fileName);
}

struct SectionToolsTest : ::testing::Test {
  LibraryHarness h;
  void SetUp() override { h.open(paragraphs(13)); }
  const SectionProperties& section() { return *h.doc().sectionProperties; }
};

TEST_F(SectionToolsTest, SettersOnSectionZero) {
  // args holds the members of a JSON object without its braces; the loop puts them behind doc_id
  // and section_index. The empty references object shows that a call naming no header or footer is
  // still accepted.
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
  // The six calls ran on one session, so these checks also show that a later setter leaves the
  // fields of the earlier ones alone.
  EXPECT_EQ(section().lineNumbers, (LineNumbers{5, 3, LineNumberRestart::newPage}));
  EXPECT_EQ(section().verticalAlignment, SectionVerticalAlignment::center);
  EXPECT_EQ(section().pageNumberFormat, SectionPageNumberFormat::lowerRoman);
  EXPECT_EQ(section().pageNumberStartValue, 4);
  EXPECT_EQ(section().sectionBreakType, SectionBreakType::oddPage);
  EXPECT_TRUE(section().titlePageDistinct);
  EXPECT_TRUE(h.session().dirty);

  // A later call without a start clears the earlier one; an unknown restart
  // word is refused.
  EXPECT_EQ(h.error("set_line_numbers_for_section", R"({"doc_id":"d","section_index":0,"count_by":-2,"restart":"NewPage"})"),
            "Error: Invalid restart. Valid options: continuous, newSection, newPage");
  // A negative count_by is stored as given. Leaving out start and restart does not keep the old 3
  // and newPage: the whole value is replaced, with no start and with continuous as the default
  // restart.
  h.ok("set_line_numbers_for_section", R"({"doc_id":"d","section_index":0,"count_by":-2})");
  EXPECT_EQ(section().lineNumbers, (LineNumbers{-2, std::nullopt, LineNumberRestart::continuous}));
  // Page numbering follows the same rule: a format sent without a start drops the 4 stored
  // earlier.
  h.ok("set_page_number_format", R"({"doc_id":"d","section_index":0,"format":"decimal"})");
  EXPECT_EQ(section().pageNumberStartValue, std::nullopt);
}

TEST_F(SectionToolsTest, AnotherSectionIsOutOfBoundsAndStoresNothing) {
  // One string carries both the quoted tool name and the JSON members that go with it; the loop
  // below takes them apart.
  const std::string calls[] = {
      R"("set_line_numbers_for_section", "count_by":1)", R"("set_section_vertical_alignment", "alignment":"center")",
      R"("set_page_number_format", "format":"decimal")", R"("set_section_break_type", "type":"continuous")",
      R"("set_title_page_distinct", "enabled":false)", R"("set_section_header_footer_references", "references":{})",
  };
  for (const std::string& call : calls) {
    // The search for the closing quote begins at 1, past the opening one. For
    // set_page_number_format, 22 characters long, the closing quote is at 23, and substr(1, 22)
    // gives the bare name.
    const std::string tool = call.substr(1, call.find('"', 1) - 1);
    // The first comma is the one after the tool name, as no tool name contains a comma; adding 2
    // steps over it and the space. For set_page_number_format the comma is at 24, so the members
    // start at 26.
    const std::string keys = call.substr(call.find(',') + 2);
    // The document has one section, so 1 is the first index past the end and -1 lies below the
    // start. The index stays a string because it is pasted into both the request and the expected
    // reply.
    for (const std::string index : {"1", "-1"}) {
      EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":)" + index + "," + keys + "}"),
                R"({ "error": "out_of_bounds", "section_index": )" + index + " }")
          << tool;
    }
  }
  EXPECT_FALSE(h.session().dirty);
  // Comparing the whole struct with a default one catches a stray write to whichever field a
  // refused setter might touch.
  EXPECT_EQ(*h.doc().sectionProperties, SectionProperties());
}

TEST_F(SectionToolsTest, KeysAreCheckedBeforeTheIndex) {
  // Index 3 does not exist in this one-section document, yet the reply names the bad key, which
  // fixes the order of the checks. The table also pins down how strict they are: enum words are
  // case-sensitive, a missing format gets the same message as an unknown one, and a value of the
  // wrong JSON type ("true" for a boolean, [] for an object, 0.0 for an integer) counts as
  // missing.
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
  // section_index and type are missing here as well, so the document must be looked up before the
  // other keys are checked.
  EXPECT_EQ(h.error("set_section_break_type", R"({"doc_id":"zz"})"), "Error: Document not found: zz");
  EXPECT_FALSE(h.session().dirty);
}

TEST_F(SectionToolsTest, ReferencesTakeOnlyIdsOfTheirKind) {
  WordDocument d = paragraphs(1);
  // The ids are taken from what addHeader and addFooter return, so the test does not depend on how
  // they are numbered.
  const std::string header = addHeader(d, "h", HeaderFooterType::first).id;
  const std::string footer = addFooter(d, "f", HeaderFooterType::even).id;
  h.open(d);
  // header_even is given a number instead of a string. That does not fail the call; the reference
  // just stays unset, as the check on evenRef shows.
  h.ok("set_section_header_footer_references",
       R"({"doc_id":"d","section_index":0,"references":{"header_first":")" + header + R"(","footer_even":")" + footer +
           R"(","header_even":7}})");
  EXPECT_EQ(section().headerReferences.firstRef, header);
  EXPECT_EQ(section().footerReferences.evenRef, footer);
  EXPECT_EQ(section().headerReferences.evenRef, std::nullopt);

  // The id exists in the document but belongs to a footer. The lookup covers only the kind that
  // the key asks for, so the id is reported as not found; the next call tests the opposite mix-up.
  EXPECT_EQ(h.error("set_section_header_footer_references",
                    R"({"doc_id":"d","section_index":0,"references":{"header_default":")" + footer + R"("}})"),
            "Error: Invalid format: Header '" + footer + "' not found");
  EXPECT_EQ(h.error("set_section_header_footer_references",
                    R"({"doc_id":"d","section_index":0,"references":{"footer_first":")" + header + R"("}})"),
            "Error: Invalid format: Footer '" + header + "' not found");
  // The refused header_default must leave nothing behind in the section.
  EXPECT_EQ(section().headerReferences.defaultRef, std::nullopt);
}

TEST_F(SectionToolsTest, SectionListAsJson) {
  h.ok("set_section_vertical_alignment", R"({"doc_id":"d","section_index":0,"alignment":"center"})");
  // The end of paragraph_range is inclusive, so 13 paragraphs give 0 to 12. Optional settings such
  // as line numbers or a page number format appear only once they have been set.
  EXPECT_EQ(h.ok("get_all_sections", R"({"doc_id":"d"})"),
            R"([{ "section_index": 0, "paragraph_range": { "start": 0, "end": 12 }, "page_size": { "width": 12240, )"
            R"("height": 15840 }, "orientation": "portrait", "columns": 1, "title_page_distinct": false, )"
            R"("vertical_alignment": "center" }])");
  // Replaces the document, so the alignment set above is gone from the next listing. With no
  // paragraphs at all, the range reads 0 to 0 and not 0 to -1.
  h.open(WordDocument());
  h.ok("set_line_numbers_for_section", R"({"doc_id":"d","section_index":0,"count_by":5,"restart":"newSection"})");
  h.ok("set_page_number_format", R"({"doc_id":"d","section_index":0,"format":"upperRoman"})");
  h.ok("set_section_break_type", R"({"doc_id":"d","section_index":0,"type":"continuous"})");
  h.ok("set_title_page_distinct", R"({"doc_id":"d","section_index":0,"enabled":true})");
  // The source_path points at no real file, yet the call succeeds, so doc_id wins when both are
  // given. line_numbers has no start member because none was set.
  EXPECT_EQ(h.ok("get_all_sections", R"({"doc_id":"d","source_path":"/nowhere.docx"})"),
            R"([{ "section_index": 0, "paragraph_range": { "start": 0, "end": 0 }, "page_size": { "width": 12240, )"
            R"("height": 15840 }, "orientation": "portrait", "columns": 1, "title_page_distinct": true, )"
            R"("line_numbers": { "count_by": 5, "restart": "newSection" }, "page_number_format": "upperRoman", )"
            R"("section_break_type": "continuous" }])");
}

TEST_F(SectionToolsTest, EvenAndOddHeadersEditTheSettingsAsRead) {
  // The settings part starts with two elements that the tool has no business with. They are the
  // witnesses that it edits the existing XML and does not write a new part in its place.
  h.open(testing::readPackage(pkg::Package::minimal().set(
      "word/settings.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings") +
                               pkg::kWordNamespaces + R"(><w:zoom w:percent="120"/><w:defaultTabStop w:val="708"/>)" +
                               "</w:settings>")));
  EXPECT_EQ(h.ok("enable_even_odd_headers", R"({"doc_id":"d","enabled":true})"), "Set even_and_odd_headers=true");
  const std::string settings = *testing::savedPart(h.doc(), "word/settings.xml");
  EXPECT_NE(settings.find(R"(<w:zoom w:percent="120"/>)"), std::string::npos) << settings;
  EXPECT_NE(settings.find(R"(<w:defaultTabStop w:val="708"/>)"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<w:evenAndOddHeaders/>"), std::string::npos) << settings;
  // Switching off takes the element out altogether; it is not kept with a false value.
  h.ok("enable_even_odd_headers", R"({"doc_id":"d","enabled":false})");
  EXPECT_EQ(testing::savedPart(h.doc(), "word/settings.xml")->find("evenAndOddHeaders"), std::string::npos);
  EXPECT_EQ(h.error("enable_even_odd_headers", R"({"doc_id":"d","enabled":"true"})"),
            "Error: Missing required parameter: enabled");
}

TEST_F(SectionToolsTest, LinkingIsANoOpFromSectionOne) {
  // Section 0 has nothing before it to link to, so the lowest index this tool accepts is 1.
  // Unlinking, tested further down, accepts 0.
  EXPECT_EQ(h.error("link_section_header_to_previous", R"({"doc_id":"d","section_index":0,"type":"default"})"),
            R"({ "error": "out_of_bounds", "section_index": 0, "detail": "must be >= 1" })");
  // One section: there is no section 1 to link.
  EXPECT_EQ(h.error("link_section_header_to_previous", R"({"doc_id":"d","section_index":1,"type":"even"})"),
            R"({ "error": "out_of_bounds", "section_index": 1, "detail": "must be < 1" })");
  EXPECT_FALSE(h.session().dirty);
  // The break splits the document in two, which makes index 1 valid and moves the first refused
  // index to 2.
  h.ok("insert_section_break", R"({"doc_id":"d","at_index":3})");
  EXPECT_EQ(h.ok("link_section_header_to_previous", R"({"doc_id":"d","section_index":1,"type":"even"})"),
            "Linked section 1 header type=even to previous (single-section model: no-op)");
  EXPECT_TRUE(h.session().dirty);
  // A word in the wrong case and a missing type share this one message.
  const std::string typeError = "Error: Invalid parameter 'type': Must be one of: default / first / even";
  // Both tools must check in the same order: first the document, then section_index, then type.
  // The requests below leave out one more key at a time, and the reply names the earliest thing
  // that is wrong.
  for (const std::string tool : {"link_section_header_to_previous", "unlink_section_header_from_previous"}) {
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":1,"type":"Default"})"), typeError);
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":1})"), typeError);
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d"})"), "Error: Missing required parameter: section_index");
    EXPECT_EQ(h.error(tool, R"({"doc_id":"zz"})"), "Error: Document not found: zz");
    // Past the sections, both tools refuse alike.
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d","section_index":2,"type":"default"})"),
              R"({ "error": "out_of_bounds", "section_index": 2, "detail": "must be < 2" })");
  }
}

TEST_F(SectionToolsTest, UnlinkCopiesTheHeaderTheSectionShows) {
  WordDocument d = paragraphs(1);
  // addHeader also makes the section refer to the new header, so the unlink below finds a default
  // header to copy without further setup.
  addHeader(d, "Top", HeaderFooterType::default_);
  h.open(d);
  EXPECT_EQ(h.ok("unlink_section_header_from_previous", R"({"doc_id":"d","section_index":0,"type":"default"})"),
            "Unlinked section 0 header type=default \u2014 cloned to header2.xml");
  // The section shows the copy; the header it named before, named by no
  // section now, is gone.
  ASSERT_EQ(h.doc().headers.size(), 1U);
  // The id is built from the number in the part name plus 1000: header2.xml goes with rId1002, as
  // header4.xml goes with rId1004 in the tests below.
  EXPECT_EQ(h.doc().headers[0].id, "rId1002");
  EXPECT_EQ(h.doc().sectionProperties->headerReference, "rId1002");
  EXPECT_EQ(h.doc().headers[0].paragraphs().front().getText(), "Top");
  // The section shows no first-page header, so there is nothing to copy. The reply names the
  // missing type and does not fall back to the default header.
  EXPECT_EQ(h.error("unlink_section_header_from_previous", R"({"doc_id":"d","section_index":0,"type":"first"})"),
            R"({ "error": "not_found", "type": "first" })");
  EXPECT_EQ(h.error("unlink_section_header_from_previous", R"({"doc_id":"d","section_index":-1,"type":"default"})"),
            R"({ "error": "out_of_bounds", "section_index": -1, "detail": "must be >= 0" })");
}

// A header copied for a section gives its pictures wp:docPr ids of their
// own: the copy kept the ids of the header it copied, so the saved package
// held two drawings of each id (Word wants them unique across the package).
TEST_F(SectionToolsTest, UnlinkGivesTheCopysPicturesIdsOfTheirOwn) {
  WordDocument d = paragraphs(2);
  // The 5 is the drawing's docPr id, the value the copy must not repeat.
  d.headers.push_back(Header("rId7", {Paragraph({Run::withDrawing(Drawing::fromPixels(10, 10, "rId9", "Logo", 5))}, {})},
                             HeaderFooterType::default_, "header1.xml"));
  d.sectionProperties.edit().headerReferences.defaultRef = "rId7";
  h.open(d);
  // Splitting the document leaves section 0 still showing rId7 after section 1 gets its copy. Both
  // headers therefore stay, and their ids can clash.
  h.ok("insert_section_break", R"({"doc_id":"d","at_index":1})");
  h.ok("unlink_section_header_from_previous", R"({"doc_id":"d","section_index":1,"type":"default"})");
  // A multiset keeps duplicates: two drawings that both had id 5 would show up as {5, 5}, where a
  // plain set would hide the clash by holding a single 5.
  std::multiset<std::int64_t> ids;
  for (const Header& header : h.doc().headers) {
    for (const Paragraph& paragraph : header.paragraphs()) {
      for (const auto& run : paragraph.runs()) {
        if (run->drawing) ids.insert(run->drawing->docPrId);
      }
    }
  }
  ASSERT_EQ(h.doc().headers.size(), 2U);
  EXPECT_EQ(ids, (std::multiset<std::int64_t>{5, 6}));
}

TEST_F(SectionToolsTest, CloneNamesAndIdsAreRaisedUntilFree) {
  // first and second are the part names expected from two unlinks in a row, and firstId is the id
  // of the first copy. In the first case number 2 is free but is not used: with header1.xml and
  // header3.xml present, the copy becomes header4.xml. In the second case header2.xml would be
  // free, but its id rId1002 is taken, so name and id move on together to 3.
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
    d.sectionProperties.edit().headerReferences.defaultRef = c.headers.front().id;
    h.open(d);
    const std::string args = R"({"doc_id":"d","section_index":0,"type":"default"})";
    EXPECT_EQ(h.ok("unlink_section_header_from_previous", args),
              "Unlinked section 0 header type=default \u2014 cloned to " + c.first);
    // The new copy is expected at the end of the list, even when the header it replaces has been
    // removed.
    EXPECT_EQ(h.doc().headers.back().id, c.firstId);
    // The same request again now copies the first copy, so the number must rise once more.
    EXPECT_EQ(h.ok("unlink_section_header_from_previous", args),
              "Unlinked section 0 header type=default \u2014 cloned to " + c.second);
    // Repeated ids would collapse in the set and make it smaller than the list.
    std::set<std::string> ids;
    for (const auto& header : h.doc().headers) ids.insert(header.id);
    EXPECT_EQ(ids.size(), h.doc().headers.size());
  }
}

TEST_F(SectionToolsTest, HeaderMapNamesThePartsTheSectionShows) {
  WordDocument d = paragraphs(1);
  addHeader(d, "h", HeaderFooterType::default_);
  addFooter(d, "f", HeaderFooterType::default_);
  h.open(d);
  // The map gives part names, not relationship ids. Types the section does not show are null and
  // do not repeat the default part.
  EXPECT_EQ(h.ok("get_section_header_map", R"({"doc_id":"d"})"),
            R"([{ "section_index": 0, "header_default": "header1.xml", "header_first": null, "header_even": null, )"
            R"("footer_default": "footer1.xml", "footer_first": null, "footer_even": null }])");
  // The header joins the document's list, but no reference points to it yet. After each edit, d is
  // opened again so that the tool sees the new state.
  d.headers.push_back(namedHeader("rId40", "headerFirst7.xml", HeaderFooterType::first));
  h.open(d);
  // A part no section names is shown by none.
  EXPECT_NE(h.ok("get_section_header_map", R"({"doc_id":"d"})").find(R"("header_first": null)"), std::string::npos);
  d.sectionProperties.edit().headerReferences.firstRef = "rId40";
  h.open(d);
  EXPECT_NE(h.ok("get_section_header_map", R"({"doc_id":"d"})").find(R"("header_first": "headerFirst7.xml")"),
            std::string::npos);
  EXPECT_EQ(h.error("get_section_header_map", "{}"), "Error: Missing required parameter: doc_id or source_path");
}

// A section's entry of the header map: the parts it shows, by type.
std::string mapEntry(int index, const std::string& headers, const std::string& footers) {
  // Spaces and member order follow the tool's reply exactly, since the results are compared as
  // whole strings. headers and footers arrive as ready-made JSON members, three to a group.
  return "{ \"section_index\": " + std::to_string(index) + ", " + headers + ", " + footers + " }";
}

TEST(SectionToolsCorpusTest, UnlinkGivesASectionAHeaderOfItsOwn) {
  VELNOR_REQUIRE_CORPUS("public");
  // Two sections: the first names its headers and footers of all three
  // types (header2.xml is the default one, rId7; header3.xml the first-page
  // one, rId10), the second names none and goes on with them.
  const std::string file = "powertools__DB001-Sections.docx";
  const auto source = velnor::testing::corpusFolder("public") / file;
  // Without this sample the test is skipped, not failed.
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no " << file;
  testing::TempDir dir;
  const std::string path = dir.file(file);
  // The test works on a copy in a temporary folder, so the sample itself is left alone whatever
  // the tools do to the file they opened.
  std::filesystem::copy_file(source, path);
  LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  // Hands back the raw result without judging it, so the same helper serves the refused calls and
  // the successful ones.
  const auto call = [&](const std::string& tool, int index, const std::string& type) {
    return h.call(tool, R"({"doc_id":"c","section_index":)" + std::to_string(index) + R"(,"type":")" + type + "\"}");
  };
  const std::string footers = R"("footer_default": "footer2.xml", "footer_first": "footer3.xml", "footer_even": "footer1.xml")";
  const std::string shared = R"("header_default": "header2.xml", "header_first": "header3.xml", "header_even": "header1.xml")";
  // Section 1 names no parts of its own, yet its entry equals that of section 0: the map shows
  // what a section inherits, not just what it names.
  EXPECT_EQ(h.ok("get_section_header_map", R"({"doc_id":"c"})"),
            "[" + mapEntry(0, shared, footers) + ", " + mapEntry(1, shared, footers) + "]");

  // Bad indexes change nothing, in the session or on disk.
  const auto bytes = tessaro::readFileBytes(path);
  // With two sections, 2 is the first index past the end for both tools. The lower limits differ:
  // unlinking starts at 0, linking at 1.
  const struct {
    std::string tool;
    int index;
    std::string reply;
  } refused[] = {
      {"unlink_section_header_from_previous", 2, R"({ "error": "out_of_bounds", "section_index": 2, "detail": "must be < 2" })"},
      {"link_section_header_to_previous", 2, R"({ "error": "out_of_bounds", "section_index": 2, "detail": "must be < 2" })"},
      {"unlink_section_header_from_previous", -1, R"({ "error": "out_of_bounds", "section_index": -1, "detail": "must be >= 0" })"},
      {"link_section_header_to_previous", 0, R"({ "error": "out_of_bounds", "section_index": 0, "detail": "must be >= 1" })"},
  };
  for (const auto& r : refused) {
    const auto result = call(r.tool, r.index, "default");
    EXPECT_TRUE(result.isError) << r.tool;
    EXPECT_EQ(result.text, r.reply);
  }
  EXPECT_FALSE(h.session("c").dirty);
  EXPECT_EQ(tessaro::readFileBytes(path), bytes);

  // Section 1 gets a copy of the default header it showed; section 0 keeps it.
  const auto unlinked = call("unlink_section_header_from_previous", 1, "default");
  EXPECT_FALSE(unlinked.isError);
  EXPECT_EQ(unlinked.text, "Unlinked section 1 header type=default \u2014 cloned to header4.xml");
  // Only the default entry changes. The first-page and even headers of section 1 are still
  // inherited.
  const std::string own = R"("header_default": "header4.xml", "header_first": "header3.xml", "header_even": "header1.xml")";
  EXPECT_EQ(h.ok("get_section_header_map", R"({"doc_id":"c"})"),
            "[" + mapEntry(0, shared, footers) + ", " + mapEntry(1, own, footers) + "]");
  // Section 0 gets its own first-page header; the one it named, named by
  // no section now, goes.
  EXPECT_EQ(call("unlink_section_header_from_previous", 0, "first").text,
            "Unlinked section 0 header type=first \u2014 cloned to header5.xml");
  const std::string first0 = R"("header_default": "header2.xml", "header_first": "header5.xml", "header_even": "header1.xml")";
  // Section 1 still names no first-page header, so it follows section 0 from header3.xml to
  // header5.xml though only section 0 was unlinked.
  const std::string first1 = R"("header_default": "header4.xml", "header_first": "header5.xml", "header_even": "header1.xml")";
  // Kept for the end of the test, where the saved file must give the same map.
  const std::string map = h.ok("get_section_header_map", R"({"doc_id":"c"})");
  EXPECT_EQ(map, "[" + mapEntry(0, first0, footers) + ", " + mapEntry(1, first1, footers) + "]");

  const std::string out = dir.file("saved.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(out) + "}");
  const auto saved = tessaro::ziptest::entriesOfFile(out);
  const std::string document = tessaro::ziptest::entry(saved, "word/document.xml").value_or("");
  // The last section's properties come last in the body, while those of an earlier section sit in
  // a paragraph before them. Cutting at the last sectPr therefore lets the checks tell which
  // section a reference belongs to.
  const std::size_t last = document.rfind("<w:sectPr");
  const std::string firstSection = document.substr(0, last);
  const std::string lastSection = document.substr(last);
  EXPECT_NE(lastSection.find(R"(<w:headerReference w:type="default" r:id="rId1004"/>)"), std::string::npos) << lastSection;
  EXPECT_NE(firstSection.find(R"(<w:headerReference w:type="first" r:id="rId1005"/>)"), std::string::npos);
  EXPECT_NE(firstSection.find(R"(r:id="rId7")"), std::string::npos);
  // The closing quote in the pattern matters: without it, rId10 would also match the new ids
  // rId1004 and rId1005.
  EXPECT_EQ(document.find(R"(r:id="rId10")"), std::string::npos);
  EXPECT_FALSE(tessaro::ziptest::entry(saved, "word/header3.xml").has_value());
  // A part that is absent from the package yields an empty string, so the comparisons below would
  // fail on it.
  const auto text = [&](const std::string& part) {
    return tessaro::extractTextRuns(tessaro::ziptest::entry(saved, "word/" + part).value_or(""));
  };
  // The copies carry the text of their sources: header4.xml that of the default header2.xml,
  // header5.xml that of the first-page header3.xml.
  EXPECT_EQ(text("header4.xml"), "sec 1 odd");
  EXPECT_EQ(text("header5.xml"), "sec 1 first");
  // Asked by source_path, the tool reads the saved file and not session "c", so an equal map shows
  // that both new headers and the inherited ones survive the save.
  EXPECT_EQ(h.ok("get_section_header_map", R"({"source_path":)" + testing::quoted(out) + "}"), map);
}

}  // namespace section_tools_test
}  // namespace velnor::server
