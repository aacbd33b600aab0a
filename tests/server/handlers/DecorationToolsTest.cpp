/*
 * Drives the server's decoration tools (borders, shading, character spacing, text effects and
 * colour arguments) by name with JSON arguments, then checks the reply, the session state and the
 * saved XML. One fixture puts a small hand-built document straight into the session store, so its
 * tests can compare model records and the dirty and modified-part marks. The colour test builds a
 * new server per row through the tools themselves, and the last fixture opens a real package,
 * edits it, saves it and counts elements in the written body. Most tests run a table of cases,
 * where a row's arguments are spliced into a JSON object. Session "d" has to exist before the
 * accessors are used, because they dereference the lookup without a check.
 */
#include <gtest/gtest.h>

#include "server/PackageIO.h"
#include "server/WordMCPServer.h"
#include "server/handlers/LayoutToolsSupport.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace decoration_tools_test {

using testing::Harness;
using testing::quoted;
using namespace tessaro;

// Body: [0] "first" in two runs (the second red), [1] "second" with a link
// after its run, [2] an empty paragraph.
WordDocument decorationDocument() {
  WordDocument d;
  Paragraph first(std::vector<tessaro::Run>{tessaro::Run("fir", {}), tessaro::Run("st", {})}, {});
  // The red on the second run is there so that a later test can tell that setting an effect on the
  // paragraph's runs leaves their other formatting alone.
  first.editRun(1)->properties.color = std::string("FF0000");
  d.appendParagraph(first);
  Paragraph second("second");
  // The link becomes child 1 of the paragraph, next to its own run at child 0, which lets a test
  // tell the paragraph's own runs from runs nested in a hyperlink.
  second.children.emplace_back(
      Hyperlink::external("h1", "link", std::string("https://example.com"), std::string("rId3")));
  d.appendParagraph(second);
  d.appendParagraph(Paragraph());
  // The document has to start with no part marked as modified: the success tests look for a mark
  // set by the tool, and the refusal test expects the set to be still empty.
  d.modifiedParts.clear();
  return d;
}

// Holds a server with the sample document as session "d". SetUp runs reset before each test, and
// table tests call it again between rows.
struct DecorationToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { reset(); }
  // Drops the old session before inserting a new one under the same id. Without this, the dirty
  // flag and the part mark left by one row would satisfy the checks of the next row even if its
  // tool set neither.
  void reset() {
    h.server.sessions().removeSession("d");
    Session s;
    s.document = decorationDocument();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  // The reference points into the stored session, so it must not be kept across a reset.
  const Session& session() { return *h.server.sessions().find("d"); }
  // The index counts body children, and the child must be a paragraph since the result of
  // asParagraph is dereferenced directly. In the sample document all three children are
  // paragraphs, so the index matches the tools' paragraph_index.
  const Paragraph& paragraph(std::size_t i) { return *session().document.body.children[i].asParagraph(); }
};

TEST_F(DecorationToolsTest, BorderStyleSidesAndFallbacks) {
  // The border a tool call falls back to when type, colour, size and space are not given: a single
  // black line of size 4 at distance 1.
  const ParagraphBorderStyle single{ParagraphBorderType::single, "000000", 4, 1};
  const auto styled = [](ParagraphBorderType type, std::string color, std::int64_t size, std::int64_t space) {
    return ParagraphBorderStyle{type, std::move(color), size, space};
  };
  // Each row pairs extra arguments with the border expected on paragraph 1. The sides row shows
  // that names match in any letter case, that the number 5 and the unknown "middle" are skipped,
  // and that a repeated "top" does no harm, leaving top and left. An empty list gives no sides at
  // all, while a sides value that is not a list is ignored and the full border is drawn.
  const struct {
    std::string args;
    ParagraphBorder border;
  } cases[] = {
      {"", ParagraphBorder::all(single)},
      {R"("type":"dashDotStroked","size":12,"color":"FF00FF","space":3)",
       ParagraphBorder::all(styled(ParagraphBorderType::dashDotStroked, "FF00FF", 12, 3))},
      // Sizes not given as integers take the default.
      {R"("type":"double","size":6.5)", ParagraphBorder::all(styled(ParagraphBorderType::double_, "000000", 4, 1))},
      {R"("type":"single","size":"6")", ParagraphBorder::all(single)},
      // The catalogue names the line style border_type.
      {R"("border_type":"double")", ParagraphBorder::all(styled(ParagraphBorderType::double_, "000000", 4, 1))},
      {R"("sides":["TOP","Left",5,"middle","top"])",
       ParagraphBorder{single, std::nullopt, single, std::nullopt, std::nullopt}},
      {R"("sides":[])", ParagraphBorder{}},
      {R"("sides":"top")", ParagraphBorder::all(single)},
  };
  for (const auto& c : cases) {
    reset();
    // The comma is added only when a row has arguments, since a trailing comma would not be valid
    // JSON. The empty row sends just the document id and the index.
    const std::string args = R"({"doc_id":"d","paragraph_index":1)" + (c.args.empty() ? "" : "," + c.args) + "}";
    EXPECT_EQ(h.ok("set_paragraph_border", args), "Set border on paragraph 1") << c.args;
    EXPECT_EQ(paragraph(1).properties.extras->border, c.border) << c.args;
    EXPECT_TRUE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.count("word/document.xml"));
  }
  // Sides left out are removed from a border set before.
  h.ok("set_paragraph_border", R"({"doc_id":"d","paragraph_index":1,"sides":["bottom"]})");
  // The second slot of ParagraphBorder is the bottom side, so the four sides set by the last row
  // above must now be empty.
  EXPECT_EQ(paragraph(1).properties.extras->border,
            (ParagraphBorder{std::nullopt, single, std::nullopt, std::nullopt, std::nullopt}));
}

// A colour is stored as given, and a part holds only six hexadecimal digits
// (or "auto") there: anything else would make the saved file invalid, so
// each tool that stores one refuses it before anything changes; a leading
// "#" is dropped.
TEST(ColourArgumentsTest, EveryStoredColourIsSixHexDigitsOrRefused) {
  // The percent sign is a placeholder for the name of the offending argument, and the rejected
  // value is appended at the end.
  const std::string refused =
      "Error: Invalid parameter '%': expected six hexadecimal digits such as FF0000 (or auto), got ";
  // In args the @ marks where the colour goes, so one row serves both the refused and the accepted
  // call. The stored text is the XML fragment expected after the accepted one.
  const struct {
    std::string tool, args, key, bad, stored;
  } cases[] = {
      {"format_text", R"("paragraph_index":0,"color":"@")", "color", "red", R"(<w:color w:val="12ab34"/>)"},
      {"set_paragraph_border", R"("paragraph_index":0,"color":"@")", "color", "#FFF",
       R"(<w:top w:val="single" w:sz="4" w:space="1" w:color="12ab34"/>)"},
      {"set_paragraph_shading", R"("paragraph_index":0,"fill":"@")", "fill", "yellow", R"(w:fill="12ab34")"},
      {"insert_horizontal_line", R"("paragraph_index":0,"color":"@")", "color", "FF00001",
       R"(w:color="12ab34")"},
      {"set_page_borders", R"("style":"single","color":"@")", "color", "##12ab34", R"(w:color="12ab34")"},
      {"create_style", R"("style_id":"Loud","name":"Loud","type":"character","color":"@")", "color", "blue",
       R"(<w:color w:val="12ab34"/>)"},
      {"set_table_style", R"("table_index":0,"border_style":"single","border_color":"@")", "border_color", "",
       R"(w:color="12ab34")"},
      {"set_table_style", R"("table_index":0,"cell_row":0,"cell_col":0,"shading_color":"@")", "shading_color",
       "green", R"(w:fill="12ab34")"},
      {"set_table_conditional_style", R"("table_index":0,"type":"firstRow","properties":{"color":"@"})", "color",
       "grey", R"(<w:color w:val="12ab34"/>)"},
  };
  // Takes args by value, so the replacement works on a copy and the row can be used twice. A row
  // must contain an @, because replace throws when find returns npos.
  const auto with = [](std::string args, const std::string& colour) {
    return R"({"doc_id":"d",)" + args.replace(args.find('@'), 1, colour) + "}";
  };
  for (const auto& c : cases) {
    Harness h;
    h.ok("create_document", R"({"doc_id":"d"})");
    h.ok("insert_paragraph", R"({"doc_id":"d","text":"shaded"})");
    h.ok("insert_table", R"({"doc_id":"d","rows":1,"cols":1})");
    // The setup calls above edit the document, so the flag is cleared here; otherwise the check
    // after the refused call could not show that the refusal left the session alone.
    h.server.sessions().find("d")->dirty = false;
    std::string reply = refused;
    reply.replace(reply.find('%'), 1, c.key);
    // The message quotes the value as it was given: "#FFF" keeps its "#", and the empty border
    // colour leaves nothing after "got ". The row with "##12ab34" shows that only one leading "#"
    // is dropped.
    EXPECT_EQ(h.error(c.tool, with(c.args, c.bad)), reply + c.bad) << c.tool;
    EXPECT_FALSE(h.server.sessions().find("d")->dirty) << c.tool;
    // The same session takes the good value next. It must come out as 12ab34, without the "#" and
    // with its lower-case letters kept.
    h.ok(c.tool, with(c.args, "#12ab34"));
    const Session& session = *h.server.sessions().find("d");
    // A new style and a table's conditional formatting are written to the styles part; the other
    // tools write into the document body. A new tool in the table that stores its colour in a
    // style has to be added to this condition.
    const auto xml = testing::savedPart(session.document, c.tool == "create_style" || c.tool.ends_with("conditional_style")
                                                              ? "word/styles.xml"
                                                              : "word/document.xml");
    ASSERT_TRUE(xml) << c.tool;
    EXPECT_NE(xml->find(c.stored), std::string::npos) << c.tool << "\n" << *xml;
  }
}

TEST_F(DecorationToolsTest, ShadingSpacingAndEffectReplies) {
  // The shading reply shows one "#" whether or not the argument had one. The spacing reply lists
  // only values given as integers, so "3" and 2.5 are left out, and a call with no values still
  // succeeds with an empty list after the colon.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_paragraph_shading", R"("paragraph_index":2,"fill":"FFFF00","pattern":"solid")",
       "Set shading on paragraph 2 (fill: #FFFF00)"},
      {"set_paragraph_shading", R"("paragraph_index":0,"fill":"#abcdef","pattern":"clear")",
       "Set shading on paragraph 0 (fill: #abcdef)"},
      {"set_character_spacing", R"("paragraph_index":0,"spacing":40,"kern":24)",
       "Set character spacing on paragraph 0: spacing: 40, kern: 24"},
      {"set_character_spacing", R"("paragraph_index":0,"spacing":-10,"position":"3","kern":2.5)",
       "Set character spacing on paragraph 0: spacing: -10"},
      {"set_character_spacing", R"("paragraph_index":2)", "Set character spacing on paragraph 2: "},
      {"set_text_effect", R"("paragraph_index":0,"effect":"shimmer")", "Applied 'shimmer' effect to paragraph 0"},
      {"set_text_effect", R"("paragraph_index":1,"effect":"none")", "Applied 'none' effect to paragraph 1"},
  };
  for (const auto& c : cases) {
    reset();
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_TRUE(session().dirty) << c.args;
    EXPECT_TRUE(session().document.modifiedParts.count("word/document.xml")) << c.args;
  }
}

TEST_F(DecorationToolsTest, ShadingAndRunRecordsAreStored) {
  h.ok("set_paragraph_shading", R"({"doc_id":"d","paragraph_index":2,"fill":"FFFF00","pattern":"solid"})");
  EXPECT_EQ(paragraph(2).properties.extras->shading, (CellShading{"FFFF00", std::nullopt, ShadingPattern::solid}));
  h.ok("set_paragraph_shading", R"({"doc_id":"d","paragraph_index":2,"fill":"00FF00"})");
  // The second call gave no pattern, and the earlier solid does not survive: shading is replaced
  // as a whole, not merged.
  EXPECT_EQ(paragraph(2).properties.extras->shading, (CellShading{"00FF00", std::nullopt, std::nullopt}));

  h.ok("set_character_spacing", R"({"doc_id":"d","paragraph_index":1,"position":6})");
  h.ok("set_character_spacing", R"({"doc_id":"d","paragraph_index":1,"spacing":40,"kern":24})");
  h.ok("set_text_effect", R"({"doc_id":"d","paragraph_index":1,"effect":"none"})");
  const Paragraph& p = paragraph(1);
  // An assertion rather than an expectation, because the next lines index the first run. The count
  // is 1 since runs() leaves out the run inside the link.
  ASSERT_EQ(p.runs().size(), 1u);
  // The second call replaces the whole record: the position is gone.
  EXPECT_EQ(p.runs()[0]->properties.extras->characterSpacing, (CharacterSpacing{40, std::nullopt, 24}));
  // The effect "none" is stored as a value of its own, not as an absent effect.
  EXPECT_EQ(p.runs()[0]->properties.extras->textEffect, TextEffect::none);
  // The hyperlink's runs are not the paragraph's own.
  const Hyperlink& link = *p.children[1].as<Hyperlink>();
  EXPECT_FALSE(link.runs[0].properties.extras->characterSpacing);
  EXPECT_FALSE(link.runs[0].properties.extras->textEffect);
  // Every own run gets the record, and other formatting stays.
  h.ok("set_text_effect", R"({"doc_id":"d","paragraph_index":0,"effect":"sparkle"})");
  for (const tessaro::Run* run : paragraph(0).runs())
    EXPECT_EQ(run->properties.extras->textEffect, TextEffect::sparkle);
  EXPECT_EQ(*paragraph(0).runs()[1]->properties.color, "FF0000");
}

TEST_F(DecorationToolsTest, RefusalsChangeNothing) {
  const std::string effects = "Valid: blinkBackground, lights, antsBlack, antsRed, shimmer, sparkle, none";
  // Here the rows carry the doc_id themselves, because some name an unknown document or leave it
  // out. They also fix the order of checks: "glow" with index 999 reports the effect, so the
  // effect name is checked before the index, and document "x" without an index reports the
  // document. Effect, border and pattern names are case-sensitive, unlike side names. An index of
  // "0" or 1.0 counts as missing, and 3 is one past the last of three paragraphs.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_text_effect", R"("doc_id":"d","paragraph_index":0,"effect":"Shimmer")",
       "Error: Invalid parameter 'effect': Unknown effect type: Shimmer. " + effects},
      {"set_text_effect", R"("doc_id":"d","paragraph_index":999,"effect":"glow")",
       "Error: Invalid parameter 'effect': Unknown effect type: glow. " + effects},
      {"set_text_effect", R"("doc_id":"d","paragraph_index":0,"effect":3)",
       "Error: Missing required parameter: effect"},
      {"set_paragraph_shading", R"("doc_id":"d","paragraph_index":0)", "Error: Missing required parameter: fill"},
      // A line style or pattern the tools do not know is refused, not drawn as another.
      {"set_paragraph_border", R"("doc_id":"d","paragraph_index":0,"border_type":"Double")",
       "Error: Invalid border type 'Double'. Valid options: none, single, thick, double, dotted, dashed, "
       "dashDotStroked, threeDEmboss, threeDEngrave, wave"},
      {"set_paragraph_border", R"("doc_id":"d","paragraph_index":0,"type":"border")",
       "Error: Invalid border type 'border'. Valid options: none, single, thick, double, dotted, dashed, "
       "dashDotStroked, threeDEmboss, threeDEngrave, wave"},
      {"set_paragraph_shading", R"("doc_id":"d","paragraph_index":0,"fill":"FF0000","pattern":"Solid")",
       "Error: Invalid pattern 'Solid'. Valid options: clear, solid, horzStripe, vertStripe, diagStripe"},
      {"set_paragraph_border", R"("doc_id":"d","paragraph_index":-1)", "Error: Invalid index: -1"},
      // A width or a distance below zero could not be written.
      {"set_paragraph_border", R"("doc_id":"d","paragraph_index":0,"size":-4)",
       "Error: Invalid parameter 'size': must not be negative, got -4"},
      {"set_paragraph_border", R"("doc_id":"d","paragraph_index":0,"space":-1)",
       "Error: Invalid parameter 'space': must not be negative, got -1"},
      {"set_paragraph_shading", R"("doc_id":"d","paragraph_index":3,"fill":"FF0000")", "Error: Invalid index: 3"},
      {"set_character_spacing", R"("doc_id":"d","paragraph_index":-1,"spacing":2)", "Error: Invalid index: -1"},
      {"set_text_effect", R"("doc_id":"d","paragraph_index":3,"effect":"lights")", "Error: Invalid index: 3"},
      {"set_paragraph_border", R"("doc_id":"d","paragraph_index":"0")",
       "Error: Missing required parameter: paragraph_index"},
      {"set_character_spacing", R"("doc_id":"d","paragraph_index":1.0)",
       "Error: Missing required parameter: paragraph_index"},
      {"set_paragraph_border", R"("doc_id":"x")", "Error: Document not found: x"},
      {"set_text_effect", R"("paragraph_index":0,"effect":"none")", "Error: Missing required parameter: doc_id"},
  };
  // There is no reset between rows, so a change made by any refused call would still be there for
  // the checks after the loop.
  for (const auto& c : cases) EXPECT_EQ(h.error(c.tool, "{" + c.args + "}"), c.reply) << c.args;
  EXPECT_FALSE(session().dirty);
  EXPECT_TRUE(session().document.modifiedParts.empty());
  // Compares with a newly built copy, which catches a change to the content even if the flags were
  // not set.
  EXPECT_EQ(session().document, decorationDocument());
}

TEST_F(DecorationToolsTest, EmptyDocumentHasNoParagraphZero) {
  h.server.sessions().removeSession("d");
  Session s;
  s.trackChangesEnforced = false;
  h.server.sessions().insert("d", std::move(s));
  // These two tools need nothing beyond the index; the other two are called below with their fill
  // and effect, so that the index is the only thing wrong.
  for (const char* tool : {"set_paragraph_border", "set_character_spacing"}) {
    EXPECT_EQ(h.error(tool, R"({"doc_id":"d","paragraph_index":0})"), "Error: Invalid index: 0") << tool;
  }
  EXPECT_EQ(h.error("set_paragraph_shading", R"({"doc_id":"d","paragraph_index":0,"fill":"FF0000"})"),
            "Error: Invalid index: 0");
  EXPECT_EQ(h.error("set_text_effect", R"({"doc_id":"d","paragraph_index":0,"effect":"none"})"),
            "Error: Invalid index: 0");
  EXPECT_FALSE(session().dirty);
  EXPECT_TRUE(session().document.body.children.empty());
}

// A package read from a file, its direct formatting as Word writes it.
struct DecorationSaveTest : ::testing::Test {
  // Declared before the harness so that it is built first and destroyed last, keeping the
  // temporary directory in place while the server exists.
  packagetest::TemporaryRoot root;
  Harness h{PackageIO::library()};

  void open(const std::string& body) {
    const std::string path = packagetest::Package::minimal(body).writeTo(root.input("in.docx"));
    h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  }
  // Saves to a separate file and reads the body back from the zip, so the checks see what was
  // really written. A missing entry yields an empty string, which fails the checks that expect one
  // occurrence.
  std::string savedBody() {
    const std::string out = (root.base() / "out.docx").string();
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(out) + "}");
    return ziptest::entry(ziptest::entriesOfFile(out), "word/document.xml").value_or("");
  }
};

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The piece must not be empty,
// since the search would then never move forward.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

TEST_F(DecorationSaveTest, NewDecorationReplacesWhatTheFileHad) {
  // Paragraph 0 starts with a bottom and a between border, theme-based shading and a bold run with
  // spacing, kerning, position and an effect; paragraph 1 has only an effect. Each of these could
  // survive next to the new value if saving added to the old formatting instead of replacing it.
  open(R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="wave" w:sz="8" w:space="2" w:color="FF0000"/>)"
       R"(<w:between w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:pBdr>)"
       R"(<w:shd w:val="clear" w:color="auto" w:fill="D9D9D9" w:themeFill="background1"/></w:pPr>)"
       R"(<w:r><w:rPr><w:b/><w:spacing w:val="20"/><w:kern w:val="28"/><w:position w:val="4"/>)"
       R"(<w:effect w:val="sparkle"/></w:rPr><w:t>Hello</w:t></w:r></w:p>)"
       R"(<w:p><w:r><w:rPr><w:effect w:val="lights"/></w:rPr><w:t>Next</w:t></w:r></w:p>)");
  h.ok("set_paragraph_border", R"({"doc_id":"d","paragraph_index":0})");
  h.ok("set_paragraph_shading", R"({"doc_id":"d","paragraph_index":0,"fill":"FFFF00","pattern":"solid"})");
  h.ok("set_character_spacing", R"({"doc_id":"d","paragraph_index":0,"spacing":40})");
  h.ok("set_text_effect", R"({"doc_id":"d","paragraph_index":0,"effect":"antsRed"})");
  h.ok("set_text_effect", R"({"doc_id":"d","paragraph_index":1,"effect":"none"})");
  const std::string xml = savedBody();

  EXPECT_EQ(occurrences(xml, "<w:pBdr>"), 1u) << xml;
  for (const char* side : {"top", "bottom", "left", "right"}) {
    EXPECT_EQ(
        occurrences(xml, std::string("<w:") + side + R"( w:val="single" w:sz="4" w:space="1" w:color="000000"/>)"), 1u)
        << side << "\n"
        << xml;
  }
  // The default border covers the four outer sides only, so the between line from the file has to
  // go with the rest of the old set.
  EXPECT_EQ(occurrences(xml, "w:between"), 0u) << xml;
  EXPECT_EQ(occurrences(xml, "<w:shd "), 1u) << xml;
  EXPECT_EQ(occurrences(xml, R"(w:fill="FFFF00")"), 1u) << xml;
  EXPECT_EQ(occurrences(xml, "D9D9D9"), 0u) << xml;
  // In WordprocessingML a theme fill takes precedence over the plain fill, so leaving it behind
  // would hide the new yellow.
  EXPECT_EQ(occurrences(xml, "w:themeFill"), 0u) << xml;
  // The run: one spacing of the new value; the position and kerning the
  // new record leaves out are gone, and so is the old effect.
  EXPECT_EQ(occurrences(xml, R"(<w:spacing w:val="40"/>)"), 1u) << xml;
  // The trailing space matches the element with any value. Together with the exact match above, a
  // count of 1 proves that the old spacing of 20 was not written as well.
  EXPECT_EQ(occurrences(xml, "<w:spacing "), 1u) << xml;
  EXPECT_EQ(occurrences(xml, "<w:kern "), 0u) << xml;
  EXPECT_EQ(occurrences(xml, "<w:position "), 0u) << xml;
  EXPECT_EQ(occurrences(xml, R"(<w:effect w:val="antsRed"/>)"), 1u) << xml;
  EXPECT_EQ(occurrences(xml, "<w:effect "), 1u) << xml;  // "none" writes none, and lights is gone
  // Bold belongs to none of the records set here, so it must come through the edits unchanged.
  EXPECT_EQ(occurrences(xml, "<w:b/>"), 1u) << xml;
}

TEST_F(DecorationSaveTest, KerningFromTheRecordStandsAlone) {
  // Kerning and position are both in the file and in the new call, so each must appear once with
  // its new value, including the negative position.
  open(R"(<w:p><w:r><w:rPr><w:kern w:val="28"/><w:position w:val="4"/></w:rPr><w:t>Hello</w:t></w:r></w:p>)");
  h.ok("set_character_spacing", R"({"doc_id":"d","paragraph_index":0,"kern":16,"position":-2})");
  const std::string xml = savedBody();
  EXPECT_EQ(occurrences(xml, "<w:kern "), 1u) << xml;
  EXPECT_EQ(occurrences(xml, R"(<w:kern w:val="16"/>)"), 1u) << xml;
  EXPECT_EQ(occurrences(xml, "<w:position "), 1u) << xml;
  EXPECT_EQ(occurrences(xml, R"(<w:position w:val="-2"/>)"), 1u) << xml;
}

TEST_F(DecorationSaveTest, IndexBeyondTheListedParagraphsIsRefused) {
  // Two listed paragraphs, the second inside a block content control: index
  // 1 edits that one, index 2 names none.
  open(R"(<w:p><w:r><w:t>Top</w:t></w:r></w:p>)"
       R"(<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:sdtContent></w:sdt>)");
  // The extra arguments start with their own comma, so the border row can be empty and still form
  // valid JSON.
  const struct {
    std::string tool, args;
  } cases[] = {
      {"set_paragraph_border", ""},
      {"set_paragraph_shading", R"(,"fill":"FF0000")"},
      {"set_character_spacing", R"(,"spacing":20)"},
      {"set_text_effect", R"(,"effect":"shimmer")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, R"({"doc_id":"d","paragraph_index":2)" + c.args + "}"), "Error: Invalid index: 2");
  }
  // Has to come before the successful call below, which edits the document.
  EXPECT_FALSE(h.server.sessions().find("d")->dirty);
  h.ok("set_text_effect", R"({"doc_id":"d","paragraph_index":1,"effect":"shimmer"})");
  const std::string body = savedBody();
  // A single effect in the whole body shows that the edit reached the paragraph inside the content
  // control and not the one above it.
  EXPECT_EQ(occurrences(body, "<w:effect "), 1u);
  EXPECT_NE(body.find(R"(<w:sdtContent><w:p><w:r><w:rPr><w:effect w:val="shimmer"/>)"), std::string::npos) << body;
}

}  // namespace decoration_tools_test
}  // namespace velnor::server
