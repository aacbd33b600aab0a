#include <gtest/gtest.h>

#include <filesystem>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace formatting_tools_test {

using testing::Harness;
using namespace tessaro;

// Body: [0] "plain" + bold "strong", [1] "heading" (Heading1, spaced),
// [2] "two", table, [3] "last".
WordDocument sampleDocument(bool tracking) {
  WordDocument d;
  RunProperties bold;
  bold.bold = true;
  bold.underline = UnderlineType::dashed;
  d.appendParagraph(Paragraph({Run("plain", {}), Run("strong", bold)}, {}));
  ParagraphProperties heading;
  heading.style = "Heading1";
  Spacing spacing;
  spacing.after = 120;
  spacing.line = 480;
  heading.spacing = spacing;
  d.appendParagraph(Paragraph("heading", heading));
  d.appendParagraph(Paragraph("two"));
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("cell"))};
  table.rows.push_back(TableRow({cell}, {}));
  d.body.children.push_back(BodyChild::table(table));
  d.appendParagraph(Paragraph("last"));
  d.revisions.settings.enabled = tracking;
  d.revisions.settings.author = "";
  d.modifiedParts.clear();
  return d;
}

struct FormattingToolsTest : ::testing::Test {
  Harness h;
  void open(bool tracking = false) {
    h.server.sessions().removeSession("d");
    Session s;
    s.document = sampleDocument(tracking);
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  void SetUp() override { open(); }
  const Session& session() { return *h.server.sessions().find("d"); }
  const Paragraph& paragraph(std::size_t i) { return *session().document.getParagraphs().at(i); }
  const RunProperties& run(std::size_t p, std::size_t r) { return paragraph(p).runs().at(r)->properties; }
};

TEST_F(FormattingToolsTest, FormatTextLaysPropertiesOverEveryOwnRun) {
  EXPECT_EQ(h.ok("format_text", R"({"doc_id":"d","paragraph_index":0,"font_size":12,"italic":true,
                                    "bold":false,"underline":false,"font_name":"Arial","color":"ff0000"})"),
            "Applied formatting to paragraph 0");
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(run(0, r).fontSize, 24);
    EXPECT_TRUE(run(0, r).italic.isOn());
    EXPECT_EQ(*run(0, r).fontName, "Arial");
    EXPECT_EQ(*run(0, r).color, "ff0000");
  }
  // A false flag takes the formatting away: the bold run is bold no longer
  // (switched off, so that a bold style is overruled too), its underline goes.
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_TRUE(run(0, r).bold.isOff()) << r;
    EXPECT_EQ(run(0, r).underline, std::nullopt) << r;
  }
  EXPECT_TRUE(run(0, 0).italic.isOn());
  const std::string written = paragraph(0).toXML();
  EXPECT_EQ(written.find("<w:u "), std::string::npos) << written;
  EXPECT_NE(written.find("<w:b w:val=\"0\"/>"), std::string::npos) << written;
  EXPECT_TRUE(session().dirty);
  EXPECT_TRUE(session().document.modifiedParts.count("word/document.xml"));
}

TEST_F(FormattingToolsTest, FormatTextAddressesTopLevelParagraphsAndIgnoresWrongKinds) {
  // as_revision as a text is not the boolean: the plain variant runs, even
  // though tracking is off.
  EXPECT_EQ(h.ok("format_text", R"({"doc_id":"d","paragraph_index":3,"bold":true,"as_revision":"true",
                                    "font_size":"12"})"),
            "Applied formatting to paragraph 3");
  EXPECT_EQ(paragraph(3).getText(), "last");
  EXPECT_TRUE(run(3, 0).bold.isOn());
  EXPECT_FALSE(run(3, 0).fontSize);
  EXPECT_TRUE(session().document.revisions.revisions.empty());
}

TEST_F(FormattingToolsTest, TrackedFormatReplacesOneRunAndRecordsTheOldProperties) {
  open(true);
  EXPECT_EQ(h.ok("format_text", R"({"doc_id":"d","paragraph_index":0,"run_index":1,"bold":false,"italic":true,
                                    "as_revision":true,"author":"Ann","date":"2024-01-15T10:30:00Z"})"),
            "Applied formatting to paragraph 0 run 1 as revision 1");
  EXPECT_FALSE(run(0, 1).bold.isSet());
  EXPECT_FALSE(run(0, 1).underline);
  EXPECT_TRUE(run(0, 1).italic.isOn());
  EXPECT_FALSE(run(0, 0).italic.isSet());  // only the named run
  const auto& revisions = session().document.revisions.revisions.get();
  ASSERT_EQ(revisions.size(), 1u);
  EXPECT_EQ(revisions[0].type, RevisionType::formatChange);
  EXPECT_EQ(revisions[0].author, "Ann");
  EXPECT_EQ(revisions[0].date, std::chrono::sys_days{std::chrono::year{2024} / 1 / 15} + std::chrono::hours{10} +
                                   std::chrono::minutes{30});
  ASSERT_TRUE(revisions[0].previousFormat);
  EXPECT_TRUE(revisions[0].previousFormat->bold.isOn());
  EXPECT_EQ(paragraph(0).runs()[1]->extras->formatChangeRevisionId, 1);
  EXPECT_EQ(paragraph(0).extras->revisions.size(), 1u);
  // Neither author nor tracking author: "Unknown".
  EXPECT_EQ(h.ok("set_paragraph_format", R"({"doc_id":"d","paragraph_index":2,"as_revision":true,"author":""})"),
            "Applied paragraph format to index 2 as revision 2");
  EXPECT_EQ(session().document.revisions.revisions.get().back().author, "Unknown");
}

TEST_F(FormattingToolsTest, RefusalsChangeNothing) {
  const struct {
    bool tracking;
    std::string tool, args, reply;
  } cases[] = {
      {false, "format_text", R"("paragraph_index":0,"as_revision":true)",
       "Error: track_changes_not_enabled \u2014 call enable_track_changes first"},
      {false, "set_paragraph_format", R"("paragraph_index":0,"as_revision":true)",
       "Error: track_changes_not_enabled \u2014 call enable_track_changes first"},
      {true, "format_text", R"("paragraph_index":0,"as_revision":true,"run_index":5)", "Error: Invalid index: 5"},
      {true, "format_text", R"("paragraph_index":9,"as_revision":true)", "Error: Invalid index: 9"},
      {false, "format_text", R"("paragraph_index":4,"bold":true)", "Error: Invalid index: 4"},
      {false, "set_paragraph_format", R"("paragraph_index":-1)", "Error: Invalid index: -1"},
      {false, "apply_style", R"("paragraph_index":7,"style":"Title")", "Error: Invalid index: 7"},
      {false, "format_text", R"("paragraph_index":"0")", "Error: Missing required parameter: paragraph_index"},
      {false, "format_text", R"("paragraph_index":0.5)", "Error: Missing required parameter: paragraph_index"},
      {false, "apply_style", R"("paragraph_index":0)", "Error: Missing required parameter: style"},
      // Converted values that would not fit are refused, naming the key.
      {false, "format_text", R"("paragraph_index":0,"font_size":4611686018427387904)",
       "Error: Invalid parameter 'font_size': value out of range"},
      {false, "set_paragraph_format", R"("paragraph_index":0,"space_before":922337203685477581)",
       "Error: Invalid parameter 'space_before': value out of range"},
      {false, "set_paragraph_format", R"("paragraph_index":0,"space_after":-922337203685477581)",
       "Error: Invalid parameter 'space_after': value out of range"},
      {false, "set_paragraph_format", R"("paragraph_index":0,"line_spacing":1e300)",
       "Error: Invalid parameter 'line_spacing': value out of range"},
      // A font size or paragraph spacing is unsigned in the part: a negative one would make it invalid.
      {false, "format_text", R"("paragraph_index":0,"font_size":-2)",
       "Error: Invalid parameter 'font_size': must not be negative, got -2"},
      {true, "format_text", R"("paragraph_index":0,"font_size":-1,"as_revision":true)",
       "Error: Invalid parameter 'font_size': must not be negative, got -1"},
      {false, "set_paragraph_format", R"("paragraph_index":0,"space_before":-1)",
       "Error: Invalid parameter 'space_before': must not be negative, got -1"},
      {true, "set_paragraph_format", R"("paragraph_index":0,"space_after":-3,"as_revision":true)",
       "Error: Invalid parameter 'space_after': must not be negative, got -3"},
      // An alignment the tool does not know is refused, not ignored.
      {false, "set_paragraph_format", R"("paragraph_index":0,"alignment":"justified","space_after":6)",
       "Error: Invalid alignment 'justified'. Valid options: left, center, right, both, justify, distribute"},
      {true, "set_paragraph_format", R"("paragraph_index":0,"alignment":"Center","as_revision":true)",
       "Error: Invalid alignment 'Center'. Valid options: left, center, right, both, justify, distribute"},
  };
  for (const auto& c : cases) {
    open(c.tracking);
    const WordDocument before = session().document;
    EXPECT_EQ(h.error(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_FALSE(session().dirty) << c.args;
    EXPECT_EQ(session().document, before) << c.args;
  }
  EXPECT_EQ(h.error("apply_style", R"({"doc_id":"x","paragraph_index":0,"style":"Title"})"),
            "Error: Document not found: x");
  EXPECT_EQ(h.error("format_text", R"({"paragraph_index":0})"), "Error: Missing required parameter: doc_id");
}

TEST_F(FormattingToolsTest, IllFormedTextIsRefusedBeforeAnythingIsStored) {
  const std::string bad = "\xC3(";
  const struct {
    std::string tool;
    Json args;
    std::string reply;
  } cases[] = {
      {"format_text", {{"doc_id", "d"}, {"paragraph_index", 0}, {"font_name", bad}},
       "Error: Invalid parameter 'font_name': not valid UTF-8 text"},
      {"format_text", {{"doc_id", "d"}, {"paragraph_index", 0}, {"color", bad}},
       "Error: Invalid parameter 'color': expected six hexadecimal digits such as FF0000 (or auto)"},
      {"apply_style", {{"doc_id", "d"}, {"paragraph_index", 0}, {"style", bad}},
       "Error: Invalid parameter 'style': not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    auto result = h.server.handleToolCall(c.tool, c.args);
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, c.reply);
    EXPECT_FALSE(session().dirty);
  }
}

TEST_F(FormattingToolsTest, ParagraphFormatKeysAndTheirStoredValues) {
  const struct {
    std::string args;
    std::optional<Alignment> alignment;
    std::optional<Spacing> spacing;
  } cases[] = {
      {R"("line_spacing":1.5)", std::nullopt, Spacing{std::nullopt, std::nullopt, 360, std::nullopt}},
      // An integer line spacing is not a multiple: the paragraph keeps its spacing.
      {R"("line_spacing":2)", std::nullopt, Spacing{std::nullopt, 120, 480, std::nullopt}},
      {R"("line_spacing":2.0)", std::nullopt, Spacing{std::nullopt, std::nullopt, 480, std::nullopt}},
      // A spacing given replaces the whole spacing: the space after goes.
      {R"("space_before":12)", std::nullopt, Spacing{240, std::nullopt, std::nullopt, std::nullopt}},
      {R"("space_before":1.5,"space_after":3)", std::nullopt, Spacing{std::nullopt, 60, std::nullopt, std::nullopt}},
      // "justify" is how users name "both".
      {R"("alignment":"justify")", Alignment::both, Spacing{std::nullopt, 120, 480, std::nullopt}},
      {R"("alignment":"both")", Alignment::both, Spacing{std::nullopt, 120, 480, std::nullopt}},
      {R"("alignment":"distribute","line_spacing":1.25,"space_after":6)", Alignment::distribute,
       Spacing{std::nullopt, 120, 300, std::nullopt}},
  };
  for (const auto& c : cases) {
    open();
    EXPECT_EQ(h.ok("set_paragraph_format", R"({"doc_id":"d","paragraph_index":1,)" + c.args + "}"),
              "Applied paragraph format to index 1");
    const ParagraphProperties& p = paragraph(1).properties;
    EXPECT_EQ(p.alignment, c.alignment) << c.args;
    EXPECT_TRUE(p.spacing == c.spacing) << c.args;
    EXPECT_EQ(*p.style, "Heading1") << c.args;
  }
  open();
  h.ok("set_paragraph_format", R"({"doc_id":"d","paragraph_index":2,"line_spacing":1.5})");
  EXPECT_NE(paragraph(2).toXML().find(R"(<w:spacing w:line="360"/>)"), std::string::npos) << paragraph(2).toXML();
}

TEST_F(FormattingToolsTest, TrackedParagraphFormatReplacesEveryProperty) {
  open(true);
  EXPECT_EQ(h.ok("set_paragraph_format",
                 R"({"doc_id":"d","paragraph_index":1,"alignment":"center","as_revision":true})"),
            "Applied paragraph format to index 1 as revision 1");
  const Paragraph& p = paragraph(1);
  EXPECT_EQ(p.properties.alignment, Alignment::center);
  EXPECT_FALSE(p.properties.style);
  EXPECT_FALSE(p.properties.spacing);
  ASSERT_TRUE(p.extras->previousProperties);
  EXPECT_EQ(*p.extras->previousProperties->style, "Heading1");
  EXPECT_EQ(p.extras->paragraphFormatChangeRevisionId, 1);
  EXPECT_EQ(session().document.revisions.revisions.get().at(0).type, RevisionType::paragraphChange);
}

TEST_F(FormattingToolsTest, ApplyStyleStoresAnyIdUnchecked) {
  EXPECT_EQ(h.ok("apply_style", R"({"doc_id":"d","paragraph_index":3,"style":"NoSuchStyle"})"),
            "Applied style 'NoSuchStyle' to paragraph 3");
  EXPECT_EQ(*paragraph(3).properties.style, "NoSuchStyle");
  EXPECT_TRUE(session().dirty);
}

// On a real document: "justify" justifies the paragraph in the saved part;
// an alignment the tool does not know leaves session and file as they were.
TEST(FormattingToolsCorpusTest, JustifyIsBothAndUnknownAlignmentsAreRefused) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  testing::TempDir dir;
  const std::string path = dir.file("neptune.docx");
  std::filesystem::copy_file(velnor::testing::corpusFolder("public") / "powertools__Neptune.docx", path);
  h.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  const auto session = [&] { return h.server.sessions().find("c"); };
  for (const std::string alignment : {"justified", "centre", "Both", ""}) {
    EXPECT_EQ(h.error("set_paragraph_format",
                      R"({"doc_id":"c","paragraph_index":4,"space_after":12,"alignment":")" + alignment + "\"}"),
              "Error: Invalid alignment '" + alignment +
                  "'. Valid options: left, center, right, both, justify, distribute");
    EXPECT_FALSE(session()->dirty);
    EXPECT_TRUE(session()->document.modifiedParts.empty());
  }
  EXPECT_EQ(h.ok("set_paragraph_format", R"({"doc_id":"c","paragraph_index":4,"alignment":"justify"})"),
            "Applied paragraph format to index 4");
  const std::string saved = dir.file("saved.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(saved) + "}");
  const std::string xml = *ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml");
  const std::size_t paragraph = xml.find("Neptune is very similar");
  ASSERT_NE(paragraph, std::string::npos);
  const std::size_t properties = xml.rfind("<w:pPr>", paragraph);
  EXPECT_NE(xml.substr(properties, paragraph - properties).find(R"(<w:jc w:val="both"/>)"), std::string::npos)
      << xml.substr(properties, paragraph - properties);
}

}  // namespace formatting_tools_test
}  // namespace velnor::server
