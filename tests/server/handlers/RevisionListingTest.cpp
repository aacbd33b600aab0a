// The listing, the summary and the settling of every tracked change, over a
// table of small documents that hold each kind of change the review tools
// meet: their replies and the parts a save then writes must stay exactly
// what they were when this file's expectations were recorded
// (RevisionListingTest.expected, next to this file). To record them again
// after a change that rightly alters them, run the test with
// VELNOR_RECORD_REVISION_LISTING=1 and look at the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "server/handlers/LayoutToolsSupport.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/ChangeMarkup.h"
#include "tessaro/support/PackageFixture.h"

namespace velnor::server {
namespace revision_listing_test {

namespace fs = std::filesystem;
namespace pkg = tessaro::packagetest;
using tessaro::changetest::del;
using tessaro::changetest::deleted;
using tessaro::changetest::ins;
using tessaro::changetest::run;
using testing::LibraryHarness;

// Joins raw XML without escaping, so callers pass finished markup. The properties come first, as
// WordprocessingML requires, and are left out altogether when empty.
std::string para(const std::string& inner, const std::string& pPr = "") {
  return "<w:p>" + (pPr.empty() ? std::string() : "<w:pPr>" + pPr + "</w:pPr>") + inner + "</w:p>";
}
// Gives an empty element, for changes recorded as a property of a paragraph mark, row, cell or
// numbering. The date is fixed so that recorded listings do not vary from run to run.
std::string changeMark(const std::string& name, int id, const std::string& author = "A") {
  return "<w:" + name + " w:id=\"" + std::to_string(id) + "\" w:author=\"" + author +
         "\" w:date=\"2024-02-01T10:00:00Z\"/>";
}
// A change inside the paragraph's own run properties tracks the paragraph mark, not the text in
// inner.
std::string markedPara(const std::string& inner, const std::string& mark) {
  return para(inner, "<w:rPr>" + mark + "</w:rPr>");
}
// The counterpart of changeMark for changes that wrap content. Its different fixed date keeps the
// two kinds apart in a listing that shows dates.
std::string byAuthor(const std::string& name, int id, const std::string& author, const std::string& inner) {
  return "<w:" + name + " w:id=\"" + std::to_string(id) + "\" w:author=\"" + author +
         "\" w:date=\"2024-03-01T08:30:00Z\">" + inner + "</w:" + name + ">";
}
// Extra properties go after the width, and the text is put in a paragraph because a table cell
// must contain one.
std::string cell(const std::string& text, const std::string& tcPr = "") {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + tcPr + "</w:tcPr>" + para(run(text)) + "</w:tc>";
}
std::string row(const std::string& cells, const std::string& trPr = "") {
  return "<w:tr>" + (trPr.empty() ? std::string() : "<w:trPr>" + trPr + "</w:trPr>") + cells + "</w:tr>";
}
// The grid is fixed at two columns of 2000, which add up to the table width of 4000, so each row
// should be given two cells.
std::string table(const std::string& rows, const std::string& tblPr = "") {
  return "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/>" + tblPr +
         "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" + rows + "</w:tbl>";
}
// Nests whole paragraphs inside a run, so content must be made with para. The VML prefix is
// declared on the element itself and needs nothing from the document root.
std::string textBox(const std::string& content) {
  return "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:rect style=\"width:72pt;height:36pt\">"
         "<v:textbox><w:txbxContent>" +
         content + "</w:txbxContent></v:textbox></v:rect></w:pict></w:r>";
}
// A complex field is made of separate begin, separate and end runs. Building them one at a time
// lets a case put some of them inside a tracked change and leave others outside.
std::string fieldChar(const std::string& type) {
  return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"/></w:r>";
}

// The minimal content types, with an override for each (part, kind).
std::string contentTypesWith(const std::vector<std::pair<std::string, std::string>>& parts) {
  // Part names are given without the leading slash, which is added here: "word/header1.xml" with
  // kind "header" yields PartName "/word/header1.xml" and a type ending in
  // "wordprocessingml.header+xml".
  std::string overrides;
  for (const auto& [part, kind] : parts) {
    overrides += "<Override PartName=\"/" + part +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + kind + "+xml\"/>";
  }
  std::string types = pkg::kContentTypes;
  // Inserting before the last closing tag keeps the entries already there and the XML well formed.
  return types.insert(types.rfind("</Types>"), overrides);
}

// A package with a header (rId7) and footnotes (rId9) beside the body.
pkg::Package packageOf(const std::string& body, const std::string& header, const std::string& footnotes) {
  const std::string contentTypes = contentTypesWith({{"word/header1.xml", "header"}, {"word/footnotes.xml", "footnotes"}});
  // Section properties must be the last child of the body, so this is appended after the case's
  // markup. Its rId7 has to match the header relationship set below.
  const std::string section =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  // Notes -1 and 0 are the separators; the text of the case goes into note 1.
  const std::string notes =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p>"
      "</w:footnote><w:footnote w:id=\"1\">" +
      footnotes + "</w:footnote>";
  // The header and the footnotes each need three things that agree: a content type override, a
  // relationship and the part itself. Changing a part name means changing it in all three places.
  return pkg::Package::minimal(body + section)
      .set("[Content_Types].xml", contentTypes)
      .set("word/_rels/document.xml.rels",
           pkg::relationshipsPart(pkg::relationship("rId7", "header", "header1.xml") +
                                  pkg::relationship("rId9", "footnotes", "footnotes.xml")))
      .set("word/header1.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") +
                                   pkg::kWordNamespaces + ">" + header + "</w:hdr>")
      .set("word/footnotes.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                             "<w:footnotes") +
                                     pkg::kWordNamespaces + ">" + notes + "</w:footnotes>");
}

// The name is also the heading under which the result is recorded, so it must be unique and stay
// on one line.
struct Case {
  const char* name;
  std::string body;
  // The header and the note default to untracked text, so a case that sets only a body has its
  // changes in the body alone.
  std::string header = para(run("Header"));
  std::string footnotes = para(run("Note"));
};

// Insertions and deletions in turn, with plain text between, numbered
// from the end, and a few ids given twice.
std::string manyInOneParagraph() {
  std::string inner;
  for (int i = 0; i < 40; ++i) {
    // When i % 7 is 3 the id drops by one and meets the next one: i = 3 gives 200 - 3 - 1 = 196
    // and i = 4 gives 200 - 4 = 196. As i alternates between deletion and insertion, such a pair
    // always joins one of each.
    const int id = 200 - i - (i % 7 == 3 ? 1 : 0);
    inner += run("w" + std::to_string(i) + " ");
    inner += i % 2 == 0 ? ins(id, run("in" + std::to_string(i))) : del(id, deleted("out" + std::to_string(i)));
  }
  // The second paragraph adds an id below all those above, whose lowest is 161, and repeats 199
  // from i = 1, so a duplicate also spans two paragraphs.
  return para(inner) + para(run("next ") + ins(150, run("n")) + del(199, deleted("again")));
}

// The order here is the order in which cases are recorded and compared. Adding, renaming or
// removing one calls for a new recording.
std::vector<Case> cases() {
  const std::string longText(90, 'x');
  // Some rows hold less visible traps. The first spells one author's name in two Unicode forms, A
  // with a combining ring and the single letter U+00C5, which differ as bytes, and deletes a text
  // with a pipe, the column sign of Markdown tables. The row on repeated ids uses 90 for an
  // insertion, a deletion and a paragraph mark, and has a mark with no id at all.
  return {
      {"insertions and deletions by several authors",
       para(run("Plain ") + ins(1, run("added")) + run(" and ") + del(2, deleted("removed"))) +
           para(byAuthor("ins", 3, "Zoe", run("z")) + byAuthor("del", 4, "A\xCC\x8A" "sa", deleted("d")) +
                byAuthor("ins", 5, "\xC3\x85sa", run(longText)) + byAuthor("del", 6, "Bob", deleted("b | c")))},
      {"a move with its range markers",
       para("<w:moveFromRangeStart w:id=\"10\" w:author=\"A\" w:name=\"m1\"/>" +
            byAuthor("moveFrom", 11, "A", run("moved")) + "<w:moveFromRangeEnd w:id=\"10\"/>") +
           para(run("stay ") + "<w:moveToRangeStart w:id=\"12\" w:author=\"A\" w:name=\"m1\"/>" +
                byAuthor("moveTo", 13, "A", run("moved")) + "<w:moveToRangeEnd w:id=\"12\"/>")},
      {"run and paragraph property changes",
       para("<w:r><w:rPr><w:b/><w:rPrChange w:id=\"20\" w:author=\"A\" w:date=\"2024-02-01T10:00:00Z\"><w:rPr><w:i/>"
            "</w:rPr></w:rPrChange></w:rPr><w:t>bold</w:t></w:r>",
            "<w:jc w:val=\"right\"/><w:pPrChange w:id=\"21\" w:author=\"B\" w:date=\"2024-02-01T10:00:00Z\"><w:pPr>"
            "<w:jc w:val=\"center\"/></w:pPr></w:pPrChange>")},
      {"paragraph marks inserted and deleted",
       markedPara(run("one"), changeMark("del", 30)) + para(run("two")) +
           markedPara(run("three"), changeMark("ins", 31, "B")) + para(run("four"))},
      {"table rows and cells",
       table(row(cell("a") + cell("b")) + row(cell("c") + cell("d"), changeMark("ins", 40)) +
                 row(cell("e") + cell("f"), changeMark("del", 41, "B")) +
                 row(cell("g", changeMark("cellIns", 42)) + cell("h", changeMark("cellDel", 43))) +
                 row(cell("i", "<w:vMerge w:val=\"restart\"/>") +
                     cell("j", "<w:cellMerge w:id=\"44\" w:author=\"A\" w:vMerge=\"rest\"/>")),
             "<w:tblPrChange w:id=\"45\" w:author=\"A\"><w:tblPr><w:tblW w:w=\"3000\" w:type=\"dxa\"/></w:tblPr>"
             "</w:tblPrChange>") +
           para(run("after"))},
      {"changes in a header and a footnote", para(run("body")),
       para(run("Head ") + ins(50, run("new")) + del(51, deleted("old"))),
       para(run("Note ") + byAuthor("ins", 52, "N", run("added")), "<w:rPr>" + changeMark("ins", 53) + "</w:rPr>")},
      {"changes in a text box", para(run("x ") + textBox(para(run("a ") + ins(60, run("b")) + del(61, deleted("c")))))},
      {"changes in content controls",
       "<w:sdt><w:sdtPr><w:id w:val=\"7\"/></w:sdtPr><w:sdtContent>" +
           para(run("in block ") + ins(70, run("control"))) + "</w:sdtContent></w:sdt>" +
           para(run("a ") + "<w:sdt><w:sdtPr><w:id w:val=\"8\"/></w:sdtPr><w:sdtContent>" + ins(71, run("b")) +
                del(72, deleted("c")) + "</w:sdtContent></w:sdt>")},
      {"fields partly tracked",
       para(run("page ") + ins(80, fieldChar("begin") + "<w:r><w:instrText> PAGE </w:instrText></w:r>" +
                                       fieldChar("separate")) +
            run("1") + ins(81, fieldChar("end"))) +
           para(del(82, fieldChar("begin") + "<w:r><w:delInstrText> DATE </w:delInstrText></w:r>" +
                            fieldChar("separate") + deleted("today") + fieldChar("end")) +
                run(" kept"))},
      {"repeated and missing ids",
       para(ins(90, run("first")) + del(90, deleted("second"))) +
           markedPara(run("mark"), "<w:ins w:author=\"A\"/>") + markedPara(run("again"), changeMark("del", 90)) +
           para(run("end"))},
      {"a change the server cannot settle beside one it can",
       para(run("Kept"), "<w:jc w:val=\"left\"/><w:jcChange w:id=\"96\" w:author=\"X\"><w:jc w:val=\"right\"/>"
                         "</w:jcChange>") +
           para(ins(97, run("known")))},
      {"many changes in one paragraph, ids out of order", manyInOneParagraph()},
      {"numbering added under tracking",
       para(run("item"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>" + changeMark("ins", 95) +
                             "</w:numPr>")},
  };
}

// What each tool gives for the document, and the parts saved after settling
// all its changes each way.
std::string observed(const Case& c) {
  std::ostringstream out;
  // An unfinished JSON object: each call below adds its own arguments and the closing brace.
  const std::string doc = R"({"doc_id":"d")";
  const auto section = [&](const std::string& title, const std::string& text) {
    out << "--- " << title << "\n" << text << "\n";
  };
  // Settling changes the document, so each direction starts from a newly built one. The reports
  // are taken in the first pass only, before anything is settled, since the second would start
  // from the same content.
  for (const bool accept : {true, false}) {
    LibraryHarness h;
    h.open(testing::readPackage(packageOf(c.body, c.header, c.footnotes)));
    if (accept) {
      section("get_revisions", h.ok("get_revisions", doc + "}"));
      section("get_revisions summarize", h.ok("get_revisions", doc + R"(,"summarize":true})"));
      for (const char* group : {"author", "type", "none"}) {
        section(std::string("summary by ") + group,
                h.ok("export_revision_summary_markdown", doc + R"(,"group_by":")" + group + R"("})"));
      }
      section("summary summarized", h.ok("export_revision_summary_markdown", doc + R"(,"summarize":true})"));
    }
    const char* tool = accept ? "accept_all_revisions" : "reject_all_revisions";
    section(tool, h.ok(tool, doc + "}"));
    for (const char* part : {"word/document.xml", "word/header1.xml", "word/footnotes.xml"}) {
      // A part that the save does not hold is recorded as "(none)", so its appearance or loss
      // shows as a difference.
      section(std::string(tool) + " " + part, testing::savedPart(h.doc(), part).value_or("(none)"));
    }
    // Lists whatever is left after settling, which records changes that neither tool resolves.
    section(std::string("get_revisions after ") + tool, h.ok("get_revisions", doc + "}"));
  }
  return out.str();
}

// Built from the source path known at compile time, so the test needs the source tree in place
// when it runs.
fs::path expectedFile() { return fs::path(__FILE__).parent_path() / "RevisionListingTest.expected"; }

// The recorded observations, by case name.
std::map<std::string, std::string> recorded() {
  // Binary mode keeps line ends as written. If the file cannot be opened the text is empty, the
  // map too, and the size check in the test fails.
  std::ifstream in(expectedFile(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> byCase;
  constexpr std::string_view kHead = "=== ";
  std::size_t at = text.find(kHead);
  while (at != std::string::npos) {
    const std::size_t nameEnd = text.find('\n', at);
    // The search includes the newline, so "=== " within a line does not start a new case. A line
    // of output beginning with it would, which is why observed marks its sections with dashes.
    const std::size_t next = text.find("\n=== ", nameEnd);
    const std::string name = text.substr(at + kHead.size(), nameEnd - at - kHead.size());
    // Keeps the newline that ends the body, as observed writes it. For "=== a\nxy\n=== b" nameEnd
    // is 5 and next is 8, so the length is 9 - 5 - 1 = 3, "xy" and its newline.
    byCase[name] = text.substr(nameEnd + 1, (next == std::string::npos ? text.size() : next + 1) - nameEnd - 1);
    at = next == std::string::npos ? next : next + 1;
  }
  return byCase;
}

TEST(RevisionListingTest, ListingSummaryAndSettledPartsStayAsRecorded) {
  const std::vector<Case> all = cases();
  // The variable only has to be set; even "0" or an empty value starts a recording.
  if (std::getenv("VELNOR_RECORD_REVISION_LISTING") != nullptr) {
    std::ofstream out(expectedFile(), std::ios::binary);
    for (const Case& c : all) out << "=== " << c.name << "\n" << observed(c);
    // The macro returns from the test, so a recording run is reported as skipped and never
    // compares against what it has just written.
    GTEST_SKIP() << "recorded " << expectedFile();
  }
  const std::map<std::string, std::string> expected = recorded();
  // Together with the lookup below this also catches recorded cases that are no longer in the
  // table, and two cases sharing a name, since the map keeps only one of them.
  ASSERT_EQ(expected.size(), all.size()) << expectedFile();
  for (const Case& c : all) {
    const auto found = expected.find(c.name);
    ASSERT_NE(found, expected.end()) << c.name;
    // Does not stop at a mismatch, so one run shows every case that has changed.
    EXPECT_EQ(observed(c), found->second) << c.name;
  }
}

}  // namespace revision_listing_test
}  // namespace velnor::server
