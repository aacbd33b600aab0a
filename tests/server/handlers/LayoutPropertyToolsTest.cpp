/*
 * Exercises the tools for line numbers, page borders, text direction, language, tab stops and
 * outline levels at two depths. The fixture tests put a document built in memory into the server
 * as session "d", call tools on it and check the reply, the model or the XML a property set
 * produces. The saved tests open a real package, run the tools and search the written parts, which
 * shows how new elements replace or join those read from the file. The last two of these also
 * compare Strict packages with Transitional ones, where the same call must be spelled differently.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"

namespace velnor::server {
namespace layout_property_tools_test {

using testing::Harness;
using testing::SavingHarness;
using testing::occurrences;
using namespace tessaro;

// Listed paragraphs: [0] "zero", [1] inside a block content control, [2] "two";
// the paragraph in the table is not listed.
WordDocument sampleDocument() {
  // Each place a paragraph can sit is covered once: directly in the body, in a block content
  // control and in a table cell. Tests use the listed numbers 0 to 2, so the order of the steps
  // here matters.
  WordDocument d;
  d.appendParagraph(Paragraph("zero"));
  BlockContentControl control;
  control.children.push_back(BodyChild::paragraph(Paragraph("in control")));
  d.body.children.push_back(BodyChild::contentControl(control));
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("in table"))};
  table.rows.push_back(TableRow({cell}, {}));
  d.body.children.push_back(BodyChild::table(table));
  d.appendParagraph(Paragraph("two"));
  // Building the document is not an edit: the set of modified parts is emptied so that the session
  // starts out clean, which the refusal test relies on.
  d.modifiedParts.clear();
  return d;
}

// GoogleTest builds a new fixture object for every test, so each one starts with its own server
// and an unedited sample document. Within one test the calls share the session and their changes
// add up.
struct LayoutPropertyToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override {
    Session s;
    s.document = sampleDocument();
    // Set outright, so that the tests do not depend on the default of a new Session.
    s.trackChangesEnforced = false;
    // The id must be "d", the one that the accessors below and the calls name. The session is
    // moved in, so s is not to be used afterwards.
    h.server.sessions().insert("d", std::move(s));
  }
  // Looks the session up on each call, so it also gives the right one after a test has replaced
  // "d". A session of that name must exist, because the result is dereferenced directly.
  const Session& session() { return *h.server.sessions().find("d"); }
  const WordDocument& doc() { return session().document; }
  // Takes the same numbering as the tools' paragraph_index and returns the paragraph's properties
  // as XML, which is an empty string when none are set.
  std::string pPr(std::size_t listed) { return doc().getParagraphs()[listed]->properties.toXML(); }
};

TEST_F(LayoutPropertyToolsTest, RepliesOfEachTool) {
  // The cases also pin down how odd arguments are read. A paragraph_index given as the string "2"
  // counts as absent, so the change goes to the entire document. A size of 4.5 is reported as 4.
  // With all four sides off, the list of borders is empty but the call still succeeds. A start
  // given along with enable false is ignored in the reply, and a tab position may be negative.
  const std::vector<testing::ToolCase> cases = {
      {"set_line_numbers", R"("enable":true)",
       "Line numbers enabled (start: 1, count by: 1, restart: continuous, distance: 360 twips)"},
      {"set_line_numbers", R"("enable":true,"start":3,"count_by":5,"restart":"newSection","distance":720)",
       "Line numbers enabled (start: 3, count by: 5, restart: newSection, distance: 720 twips)"},
      {"set_line_numbers", R"("enable":false,"start":4)", "Line numbers disabled"},
      {"set_page_borders", R"("style":"single","top":false,"bottom":false,"left":false,"right":false)",
       "Page borders set: style=single, color=#000000, size=4, offset from text, borders: "},
      {"set_page_borders", R"("style":"double","color":"FF0000","size":4.5,"offset_from":"page","left":false)",
       "Page borders set: style=double, color=#FF0000, size=4, offset from page, borders: top, bottom, right"},
      {"set_page_borders", R"("style":"none","color":7)", "Page borders removed"},
      {"set_text_direction", R"("direction":"tbRl","paragraph_index":1)",
       "Text direction set to 'tbRl' for paragraph 1"},
      {"set_text_direction", R"("direction":"btLr","paragraph_index":"2")",
       "Text direction set to 'btLr' for entire document"},
      {"set_language", R"("language":"de-DE","no_proofing":true)",
       "Language set to 'de-DE' for entire document (proofing disabled)"},
      {"set_language", R"("language":"ja-JP","paragraph_index":2)", "Language set to 'ja-JP' for paragraph 2"},
      {"insert_tab_stop", R"("paragraph_index":0,"position":720)",
       "Tab stop added at position 720 twips (alignment: left, leader: none) for paragraph 0"},
      {"insert_tab_stop", R"("paragraph_index":1,"position":-5,"alignment":"decimal","leader":"dot")",
       "Tab stop added at position -5 twips (alignment: decimal, leader: dot) for paragraph 1"},
      {"clear_tab_stops", R"("paragraph_index":2)", "Tab stops cleared for paragraph 2"},
      {"set_outline_level", R"("paragraph_index":2,"level":0)", "Outline level set to body text for paragraph 2"},
      {"set_outline_level", R"("paragraph_index":0,"level":9)", "Outline level set to level 9 for paragraph 0"},
  };
  // The last argument says whether the replies are expected to be errors; here they are not.
  testing::expectReplies(h, cases, false);
}

// Refusals answer the tool's own text marked as an error, and leave the
// session clean.
TEST_F(LayoutPropertyToolsTest, RefusalsLeaveTheSessionClean) {
  // Several cases break two rules at once to fix which is reported. Text direction and outline
  // level check their value before the index, so 99 goes unmentioned; insert_tab_stop checks the
  // index first, so "middle" is named only once the index is valid. Arguments of the wrong JSON
  // type count as missing: the string "true" for enable, 720.0 for position. The sample lists
  // three paragraphs, so 3 is the first index past the end. The largest and smallest 64-bit
  // integers must come back in the message unchanged.
  const std::vector<testing::ToolCase> cases = {
      {"set_line_numbers", R"("enable":"true")", "Error: Missing required parameter: enable"},
      // A value outside a tool's list is refused, not taken for the default.
      {"set_line_numbers", R"("enable":true,"restart":"everyPage")",
       "Error: Invalid restart. Valid options: continuous, newSection, newPage"},
      // The distance from the text is unsigned in the part.
      {"set_line_numbers", R"("enable":true,"distance":-1)",
       "Error: Invalid parameter 'distance': must not be negative, got -1"},
      {"set_page_borders", R"("style":"single","size":-4)",
       "Error: Invalid parameter 'size': must not be negative, got -4"},
      {"set_page_borders", R"("style":"single","offset_from":"margin")",
       "Error: Invalid offset_from. Valid options: text, page"},
      {"insert_tab_stop", R"("paragraph_index":0,"position":1,"leader":"dots")",
       "Error: Invalid leader. Valid options: none, dot, hyphen, underscore, heavy, middleDot"},
      {"set_page_borders", R"("style":"Single")",
       "Error: Invalid border style. Valid options: single, double, dotted, dashed, thick, none"},
      {"set_text_direction", R"("direction":"rtl","paragraph_index":99)",
       "Error: Invalid text direction. Valid options: lrTb (left-to-right, top-to-bottom), tbRl (vertical, "
       "right-to-left), btLr (bottom-to-top, left-to-right)"},
      {"set_text_direction", R"("direction":"lrTb","paragraph_index":5)", "Error: Invalid index: 5"},
      {"set_language", R"("language":"en-US","paragraph_index":-1)", "Error: Invalid index: -1"},
      {"insert_tab_stop", R"("paragraph_index":3,"position":1,"alignment":"middle")", "Error: Invalid index: 3"},
      {"insert_tab_stop", R"("paragraph_index":0,"position":1,"alignment":"middle")",
       "Error: Invalid alignment. Valid options: left, center, right, decimal"},
      {"insert_tab_stop", R"("paragraph_index":0,"position":720.0)", "Error: Missing required parameter: position"},
      {"clear_tab_stops", R"("paragraph_index":9223372036854775807)", "Error: Invalid index: 9223372036854775807"},
      {"set_outline_level", R"("paragraph_index":99,"level":10)",
       "Error: Outline level must be between 0 (body text) and 9"},
      {"set_outline_level", R"("paragraph_index":99,"level":-1)",
       "Error: Outline level must be between 0 (body text) and 9"},
      {"set_outline_level", R"("paragraph_index":-9223372036854775808,"level":1)",
       "Error: Invalid index: -9223372036854775808"},
  };
  testing::expectReplies(h, cases, true);
  // A missing required key is reported before an unknown session.
  EXPECT_EQ(h.error("set_line_numbers", R"({"doc_id":"nope"})"), "Error: Missing required parameter: enable");
  // With the required key present, the same unknown id now gets as far as the session lookup.
  EXPECT_EQ(h.error("set_line_numbers", R"({"doc_id":"nope","enable":true})"), "Error: Document not found: nope");
}

// Checks the setting in the model and in the XML, first on, then off.
TEST_F(LayoutPropertyToolsTest, LineNumbersGoToTheSectionAndOffAgain) {
  h.ok("set_line_numbers", R"({"doc_id":"d","enable":true,"restart":"newPage","count_by":2})");
  // ASSERT, because the next line dereferences the optional value.
  ASSERT_TRUE(doc().sectionProperties->lineNumbers);
  // The fields are count by, start and restart: 2 and newPage come from the call, 1 is the default
  // start. The distance is left at its default, which the XML below shows as 360.
  EXPECT_EQ(*doc().sectionProperties->lineNumbers, (LineNumbers{2, 1, LineNumberRestart::newPage}));
  EXPECT_NE(doc().sectionProperties->toXML().find(
                R"(<w:lnNumType w:countBy="2" w:start="1" w:restart="newPage" w:distance="360"/>)"),
            std::string::npos)
      << doc().sectionProperties->toXML();
  h.ok("set_line_numbers", R"({"doc_id":"d","enable":false})");
  // Turning the numbering off empties the value itself, and the element disappears from the XML
  // instead of staying behind with other attributes.
  EXPECT_FALSE(doc().sectionProperties->lineNumbers);
  EXPECT_EQ(doc().sectionProperties->toXML().find("lnNumType"), std::string::npos);
}

// A paragraph inside a block content control is listed and gets the change;
// the one in the table is not.
TEST_F(LayoutPropertyToolsTest, ParagraphToolsReachIntoBlockContentControls) {
  // Levels in the call count from 1, those in the file from 0, so level 2 is written as 1.
  h.ok("set_outline_level", R"({"doc_id":"d","paragraph_index":1,"level":2})");
  h.ok("set_text_direction", R"({"doc_id":"d","paragraph_index":1,"direction":"tbRl"})");
  h.ok("insert_tab_stop", R"({"doc_id":"d","paragraph_index":1,"position":1440,"alignment":"center"})");
  // The calls were made as outline level, direction, tab stop, yet the elements come out as tabs,
  // direction, outline level. The WordprocessingML schema fixes the order of these elements, so it
  // must not follow the order of the calls.
  EXPECT_EQ(pPr(1),
            R"(<w:tabs><w:tab w:val="center" w:leader="none" w:pos="1440"/></w:tabs>)"
            R"(<w:textDirection w:val="tbRl"/><w:outlineLvl w:val="1"/>)");
  // The neighbour in the body stays without properties, which shows that index 1 really meant the
  // paragraph in the control.
  EXPECT_EQ(pPr(0), "");
  // Clearing removes the whole tabs element and leaves the other two properties alone.
  h.ok("clear_tab_stops", R"({"doc_id":"d","paragraph_index":1})");
  EXPECT_EQ(pPr(1), R"(<w:textDirection w:val="tbRl"/><w:outlineLvl w:val="1"/>)");
  // Level 0 means body text, which the file spells as 9. The element is written with that value,
  // not removed.
  h.ok("set_outline_level", R"({"doc_id":"d","paragraph_index":1,"level":0})");
  EXPECT_EQ(pPr(1), R"(<w:textDirection w:val="tbRl"/><w:outlineLvl w:val="9"/>)");
}

TEST_F(LayoutPropertyToolsTest, LanguageOfTheWholeDocumentReachesTablesAndControls) {
  // Runs that share their rare fields share the changed ones; each keeps the
  // fields it had besides the language.
  std::vector<tessaro::RunPropertiesExtras> before;
  // Goes through getAllParagraphs, which unlike getParagraphs also reaches the one in the table.
  // The extras are copied by value, run by run, because the tool is about to change them in the
  // document.
  for (const Paragraph* p : doc().getAllParagraphs()) {
    for (const tessaro::Run* run : p->runs()) before.push_back(*run->properties.extras);
  }
  h.ok("set_language", R"({"doc_id":"d","language":"fr-FR","no_proofing":true})");
  // Counts runs across all paragraphs and keeps step with before. This works only because the tool
  // neither adds, drops nor reorders runs.
  std::size_t n = 0;
  for (const Paragraph* p : doc().getAllParagraphs()) {
    for (const tessaro::Run* run : p->runs()) {
      // ASSERT, since the language is dereferenced on the next line.
      ASSERT_TRUE(run->properties.extras->lang) << p->getText();
      EXPECT_EQ(run->properties.extras->lang->val, "fr-FR");
      EXPECT_TRUE(run->properties.noProof.isOn());
      // Puts the old language back into a copy and compares the whole structure, so a change to
      // any other field is caught without naming the fields one by one.
      tessaro::RunPropertiesExtras others = *run->properties.extras;
      others.lang = before[n].lang;
      // The counter moves on here, after its use in the line above, and the macro evaluates its
      // arguments once, so it advances by one per run.
      EXPECT_EQ(others, before[n++]) << p->getText();
    }
  }
  // A call for a single paragraph overrides the language set for the whole document, there and
  // nowhere else: paragraph 0 must still be French.
  h.ok("set_language", R"({"doc_id":"d","language":"en-GB","paragraph_index":2})");
  EXPECT_EQ(doc().getParagraphs()[2]->runs()[0]->properties.extras->lang->val, "en-GB");
  EXPECT_EQ(doc().getParagraphs()[0]->runs()[0]->properties.extras->lang->val, "fr-FR");
}

// A long body is walked in stretches side by side: every run of every
// stretch takes the language, and each changed paragraph goes back to its
// own place.
TEST_F(LayoutPropertyToolsTest, LanguageOfALongDocumentReachesEveryStretch) {
  WordDocument d;
  // Has to be large enough for the body to be split into stretches; with a few paragraphs the test
  // would pass without touching that path.
  constexpr std::size_t kParagraphs = 6000;
  for (std::size_t i = 0; i < kParagraphs; ++i) {
    std::vector<tessaro::Run> runs;
    // The number in the text ties each paragraph to its place: the one at 41 must read "p41!"
    // afterwards, so a paragraph put back in the wrong place is noticed. The second run shows that
    // the language goes beyond the first run of a paragraph.
    runs.emplace_back("p" + std::to_string(i), RunProperties{});
    runs.emplace_back("!", RunProperties{});
    d.appendParagraph(Paragraph(std::move(runs), {}));
  }
  // The fixture has already inserted a session "d", so that one goes first and the long document
  // takes over its id.
  h.server.sessions().removeSession("d");
  Session s;
  s.document = std::move(d);
  s.trackChangesEnforced = false;
  h.server.sessions().insert("d", std::move(s));
  h.ok("set_language", R"({"doc_id":"d","language":"fr-FR"})");
  // Fetched after the tool has run, so the pointers refer to the changed paragraphs.
  const auto paragraphs = doc().getParagraphs();
  ASSERT_EQ(paragraphs.size(), kParagraphs);
  for (std::size_t i = 0; i < kParagraphs; ++i) {
    // ASSERT inside the loop stops at the first wrong paragraph instead of printing thousands of
    // failures.
    ASSERT_EQ(paragraphs[i]->getText(), "p" + std::to_string(i) + "!");
    for (const tessaro::Run* run : paragraphs[i]->runs()) {
      ASSERT_TRUE(run->properties.extras->lang) << i;
      ASSERT_EQ(run->properties.extras->lang->val, "fr-FR") << i;
    }
  }
}

// What the model writes replaces what the file held: one element of each
// kind, the tab stops read kept beside the new one in position order.
TEST(LayoutPropertyToolsSaved, WrittenElementsReplaceTheCopiesReadFromTheFile) {
  // Opens a package from disk, so the tools meet elements that were read from a file as well as
  // those the model creates.
  SavingHarness h;
  // The file already holds one of each element the tools write, with values unlike the defaults.
  // The two tab stops stand in the wrong order, 9000 before 100, so the sorting is visible in the
  // result.
  const auto package = packagetest::Package::minimal(
      R"(<w:p><w:pPr><w:tabs><w:tab w:val="right" w:pos="9000"/><w:tab w:val="left" w:pos="100"/></w:tabs>)"
      R"(<w:textDirection w:val="btLr"/><w:outlineLvl w:val="4"/></w:pPr><w:r><w:t>zero</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t>one</w:t></w:r></w:p>)"
      R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
      R"(w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:pgBorders w:offsetFrom="page">)"
      R"(<w:top w:val="dotted" w:sz="8" w:space="24" w:color="00FF00"/></w:pgBorders>)"
      R"(<w:lnNumType w:countBy="5" w:distance="100"/><w:textDirection w:val="btLr"/></w:sectPr>)");
  h.open(package);
  h.ok("insert_tab_stop", R"({"doc_id":"d","paragraph_index":0,"position":720})");
  h.ok("set_outline_level", R"({"doc_id":"d","paragraph_index":0,"level":2})");
  // With a paragraph_index the direction goes to that paragraph; the next call has none and
  // changes the section's direction instead.
  h.ok("set_text_direction", R"({"doc_id":"d","paragraph_index":0,"direction":"tbRl"})");
  h.ok("set_text_direction", R"({"doc_id":"d","direction":"lrTb"})");
  // Leaves the bottom side out, and gives neither colour nor size, so the dotted green top border
  // read from the file must give way to the defaults.
  h.ok("set_page_borders", R"({"doc_id":"d","style":"thick","bottom":false})");
  h.ok("set_line_numbers", R"({"doc_id":"d","enable":true})");
  const std::string xml = h.savedEntry("word/document.xml");
  // The trailing space or bracket keeps a name from also matching longer element names. A count of
  // 2 would mean that the copy read from the file was written beside the new one.
  for (const std::string name : {"<w:tabs>", "<w:outlineLvl ", "<w:pgBorders ", "<w:lnNumType "}) {
    EXPECT_EQ(occurrences(xml, name), 1u) << name << "\n" << xml;
  }
  // Two are right here: one in the paragraph and one in the section properties.
  EXPECT_EQ(occurrences(xml, "<w:textDirection "), 2u) << xml;
  // The new stop at 720 lands between 100 and 9000. It carries a leader because the tool writes
  // one, while the two read from the file keep their attributes without it. Matching one unbroken
  // string checks order and neighbours at once.
  EXPECT_NE(xml.find(R"(<w:tabs><w:tab w:val="left" w:pos="100"/><w:tab w:val="left" w:leader="none" w:pos="720"/>)"
                     R"(<w:tab w:val="right" w:pos="9000"/></w:tabs><w:textDirection w:val="tbRl"/>)"
                     R"(<w:outlineLvl w:val="1"/>)"),
            std::string::npos)
      << xml;
  // The old offset "page", size 8 and spacing 24 are gone, as are the count by 5 and the distance
  // 100 of the line numbers: values not given in the call come from the defaults, not from the
  // file.
  EXPECT_NE(xml.find(R"(<w:pgBorders w:offsetFrom="text"><w:top w:val="thick" w:sz="4" w:space="4" )"
                     R"(w:color="000000"/><w:left w:val="thick" w:sz="4" w:space="4" w:color="000000"/>)"
                     R"(<w:right w:val="thick" w:sz="4" w:space="4" w:color="000000"/></w:pgBorders>)"
                     R"(<w:lnNumType w:countBy="1" w:start="1" w:restart="continuous" w:distance="360"/>)"),
            std::string::npos)
      << xml;
  // The paragraph was set to tbRl, so this value can only come from the section.
  EXPECT_NE(xml.find(R"(<w:textDirection w:val="lrTb"/>)"), std::string::npos) << xml;
}

// A Strict package may give a tab stop's position in points: a new stop at
// the same place replaces it and the others keep their order by position,
// as in the Transitional twin; the stops left alone stay as read.
TEST(LayoutPropertyToolsSaved, StrictTabStopsInPointsAreReplacedAndOrderedByPosition) {
  // The field tabs holds the stops as the file has them, saved the text expected after a
  // right-aligned stop is inserted at 9350 twips.
  struct Case {
    bool strict;
    const char* tabs;
    const char* saved;
  };
  // A point is 20 twips and an inch 1440. So 467.50pt is 9350, the very place of the new stop,
  // which replaces it along with its dot leader; 5pt is 100 and goes first. In the second case
  // 0.5in is 720, so the new stop falls between it and 12000. Stops that stay keep their unit as
  // written, while the new one is in plain twips.
  const Case cases[] = {
      {true, R"(<w:tab w:val="end" w:leader="dot" w:pos="467.50pt"/><w:tab w:val="start" w:pos="5pt"/>)",
       R"(<w:tabs><w:tab w:val="start" w:pos="5pt"/><w:tab w:val="end" w:leader="none" w:pos="9350"/></w:tabs>)"},
      {true, R"(<w:tab w:val="end" w:pos="0.5in"/><w:tab w:val="center" w:pos="12000"/>)",
       R"(<w:tabs><w:tab w:val="end" w:pos="0.5in"/><w:tab w:val="end" w:leader="none" w:pos="9350"/>)"
       R"(<w:tab w:val="center" w:pos="12000"/></w:tabs>)"},
      {false, R"(<w:tab w:val="right" w:leader="dot" w:pos="9350"/><w:tab w:val="left" w:pos="100"/>)",
       R"(<w:tabs><w:tab w:val="left" w:pos="100"/><w:tab w:val="right" w:leader="none" w:pos="9350"/></w:tabs>)"},
      // Units are Strict only: a Transitional position in points is unreadable and goes last.
      {false, R"(<w:tab w:val="left" w:pos="5pt"/><w:tab w:val="left" w:pos="100"/>)",
       R"(<w:tabs><w:tab w:val="left" w:pos="100"/><w:tab w:val="right" w:leader="none" w:pos="9350"/>)"
       R"(<w:tab w:val="left" w:pos="5pt"/></w:tabs>)"},
  };
  const std::string strictRoot =
      R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main" )"
      R"(xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships" w:conformance="strict">)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabs);
    // The same paragraph serves both kinds of package; only the root element around it differs.
    const std::string body = std::string("<w:p><w:pPr><w:tabs>") + c.tabs +
                             "</w:tabs></w:pPr><w:r><w:t>zero</w:t></w:r></w:p>";
    SavingHarness h;
    auto package = packagetest::Package::minimal(body);
    // The minimal package is Transitional, so for a Strict case its main part is replaced by one
    // with the Strict root.
    if (c.strict) {
      package.set("word/document.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + strictRoot + "<w:body>" + body +
                      "</w:body></w:document>");
    }
    h.open(package);
    // One call for all cases: "right" is saved as end in a Strict package and as right in a
    // Transitional one.
    h.ok("insert_tab_stop", R"({"doc_id":"d","paragraph_index":0,"position":9350,"alignment":"right"})");
    const std::string xml = h.savedEntry("word/document.xml");
    EXPECT_NE(xml.find(c.saved), std::string::npos) << xml;
  }
}

// A Strict package (its main part under the Strict namespace) spells
// alignments start/end, indents and table sides w:start/w:end and
// percentages with "%", and names its namespaces otherwise: what the tools
// write there takes that spelling, in the main part, the styles, the
// numbering and a new footer alike, while a
// Transitional package keeps its own; the paragraph no tool touched stays
// as read.
TEST(LayoutPropertyToolsSaved, AStrictPackageGetsTheStrictSpelling) {
  // The two spaces after w:jc in the second paragraph are deliberate. Writing it anew from the
  // model would normalise them, so finding them again shows that the paragraph was copied as read.
  const std::string body =
      R"(<w:p><w:r><w:t>zero</w:t></w:r></w:p><w:p><w:pPr><w:jc  w:val="center"/><w:ind w:firstLine="720"/></w:pPr>)"
      R"(<w:r><w:t>as read</w:t></w:r></w:p><w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/>)"
      R"(<w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>)";
  const std::string asRead = R"(<w:p><w:pPr><w:jc  w:val="center"/><w:ind w:firstLine="720"/></w:pPr>)";
  const std::string strictRoot =
      R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main" )"
      R"(xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships" w:conformance="strict">)";
  // Some entries stop before the end of the tag, so that further attributes do not matter. The
  // width 2500 with type pct is in fiftieths of a percent, that is 50%, which is how the Strict
  // list below has it.
  const char* transitionalOnly[] = {R"(<w:jc w:val="left")",  R"(<w:jc w:val="right")", R"(<w:lvlJc w:val="left")",
                                    R"(<w:tab w:val="left")", R"(<w:ind w:left=)",      R"(w:w="2500" w:type="pct")",
                                    "<w:left ",                 "<w:right ",
                                    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"};
  const char* strictOnes[] = {R"(<w:jc w:val="end"/>)", R"(<w:tab w:val="start")", R"(<w:lvlJc w:val="start"/>)",
                              R"(<w:ind w:start="720")", R"(w:w="50%")", R"(<w:start w:val="single")",
                              R"(<w:end w:val="single")"};
  // Running both kinds guards against a check that passes for the wrong reason: a spelling that
  // must be absent from one package has to turn up in the other.
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "Strict" : "Transitional");
    SavingHarness h;
    auto package = packagetest::Package::minimal(body);
    if (strict) {
      package.set("word/document.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + strictRoot + "<w:body>" + body +
                      "</w:body></w:document>");
    }
    h.open(package);
    // Each entry in the two lists needs a call here that produces it. When a call is removed, the
    // entries that rest on it fail for the package where they are expected.
    h.ok("set_paragraph_format", R"({"doc_id":"d","paragraph_index":0,"alignment":"right"})");
    h.ok("insert_tab_stop", R"({"doc_id":"d","paragraph_index":0,"position":720,"alignment":"left"})");
    h.ok("set_table_alignment", R"({"doc_id":"d","table_index":0,"alignment":"right"})");
    h.ok("set_cell_width", R"({"doc_id":"d","table_index":0,"row":0,"col":0,"width":2500,"width_type":"pct"})");
    h.ok("set_table_style", R"({"doc_id":"d","table_index":0,"border_style":"single"})");
    // Comes after the calls that address paragraph 0, because the list goes in at index 0 and
    // would push "zero" further down.
    h.ok("insert_numbered_list", R"({"doc_id":"d","items":["one","two"],"index":0})");
    h.ok("create_style", R"({"doc_id":"d","style_id":"Aside","name":"Aside","alignment":"left"})");
    h.ok("insert_page_number", R"({"doc_id":"d","alignment":"right"})");
    std::string xml;
    // The parts are joined into one text, so a spelling may come from any of them, and a forbidden
    // one is found wherever it stands.
    for (const char* part : {"word/document.xml", "word/styles.xml", "word/numbering.xml"}) {
      xml += h.savedEntry(part);
    }
    // The footer's number is not assumed: every entry whose path starts with word/footer is taken.
    // This reads the file the harness has saved, so it has to follow the savedEntry calls above.
    for (const auto& [path, text] : tessaro::ziptest::entriesOfFile(h.dir.file("out.docx"))) {
      if (path.starts_with("word/footer")) xml += text;
    }
    for (const char* spelling : transitionalOnly) {
      // Compares two truths: in the Strict package the spelling must be missing, in the
      // Transitional one it must be there. The loop below turns this round for the Strict
      // spellings.
      EXPECT_EQ(xml.find(spelling) == std::string::npos, strict) << spelling << "\n" << xml;
    }
    for (const char* spelling : strictOnes) {
      EXPECT_EQ(xml.find(spelling) != std::string::npos, strict) << spelling << "\n" << xml;
    }
    // Holds for both kinds, since no tool touched this paragraph.
    EXPECT_NE(xml.find(asRead), std::string::npos) << xml;
  }
}

}  // namespace layout_property_tools_test
}  // namespace velnor::server
