/*
 * Checks the YAML sidecar that records what Markdown cannot carry, such as page setup, run
 * formatting, table widths and picture sizes. One test takes the whole path, from a document
 * through the converter to a file; another feeds the collector by hand to reach forms that a plain
 * document rarely has; the last makes the file unwritable. Entries are tied to the document by
 * body index, and to text by character range.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mardale/MetadataCollector.h"
#include "mardale/ReportFixture.h"
#include "mardale/WordConverter.h"
#include "server/support/FakePackageIO.h"
#include "tessaro/text/Dates.h"

namespace mardale {
namespace metadata_collector_test {

using namespace tessaro;
using velnor::server::testing::slurp;
using velnor::server::testing::TempDir;

// A small document: the formatted paragraph at body position 2, the table at
// 4 and the picture at 5.
WordDocument smallDocument() {
  WordDocument document;
  document.properties.title = "Annual Report";
  document.properties.created = parseISO8601("2024-03-01T09:15:00Z");
  Style normal("Normal", "Normal", StyleType::paragraph);
  Style heading("Heading1", "heading 1", StyleType::paragraph, std::string("Normal"));
  document.styles = std::vector<Shared<Style>>{normal, heading};
  auto& section = document.sectionProperties.edit();
  section.pageSize = PageSize{12240, 15840};
  // The sidecar shows the first four values, 1440 for top and bottom and 1800 for left and right;
  // the last three do not appear in it.
  section.pageMargins = PageMargins{1440, 1800, 1440, 1800, 720, 720, 0};
  section.orientation = PageOrientation::portrait;

  document.appendParagraph(Paragraph("Report"));
  document.appendParagraph(Paragraph("Intro"));
  RunProperties run;
  run.fontName = std::string("Calibri");
  run.fontSize = 32;
  run.highlight = HighlightColor::yellow;
  ParagraphProperties properties;
  properties.alignment = Alignment::center;
  Spacing spacing;
  spacing.before = 240;
  spacing.after = 120;
  properties.spacing = spacing;
  // The text has 12 characters, which gives the range [0, 12] in the sidecar.
  document.appendParagraph(Paragraph({tessaro::Run("Sales figure", run)}, properties));
  document.appendParagraph(Paragraph("Outro"));
  Table table = testing::textTable({{"A"}, {"1"}});
  table.properties.width = 5000;
  table.properties.widthType = WidthType::pct;
  table.rows.begin()->edit().properties.isHeader = true;
  document.body.children.push_back(BodyChild::table(table));
  // The picture paragraph added below names the same rId7; that id joins the stored bytes to the
  // place where the picture is shown.
  ImageReference chart = ImageReference::fromBytes(testing::pngLikeBytes(), "image1.png", "rId7");
  document.images.push_back(chart);
  document.appendParagraph(testing::pictureParagraph("rId7", "Sales chart"));
  return document;
}

TEST(MetadataCollectorTest, SidecarOfASmallDocument) {
  TempDir dir;
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::marker;
  options.figuresDirectory = dir.file("figures");
  options.metadataOutput = dir.file("meta.yaml");
  WordConverter().convertToString(smallDocument(), options);
  // The whole file is compared, so key order, blank lines and quoting are fixed too: free text is
  // quoted, while words from a fixed set, such as portrait, center and pct, stand bare. Plain
  // paragraphs at 0, 1 and 3 get no entry, and the picture at 5 is listed under figures instead.
  EXPECT_EQ(slurp(dir.file("meta.yaml")),
            "version: \"1.0\"\n"
            "source:\n"
            "  format: \"docx\"\n"
            "\n"
            "document:\n"
            "  properties:\n"
            "    title: \"Annual Report\"\n"
            "    created: \"2024-03-01T09:15:00Z\"\n"
            "\n"
            "  styles:\n"
            "    - id: \"Normal\"\n"
            "      name: \"Normal\"\n"
            "    - id: \"Heading1\"\n"
            "      name: \"heading 1\"\n"
            "      basedOn: \"Normal\"\n"
            "\n"
            "  sections:\n"
            "    - pageSize:\n"
            "        width: 12240\n"
            "        height: 15840\n"
            "      orientation: portrait\n"
            "      margins:\n"
            "        top: 1440\n"
            "        bottom: 1440\n"
            "        left: 1800\n"
            "        right: 1800\n"
            "\n"
            "paragraphs:\n"
            "  - index: 2\n"
            "    alignment: center\n"
            "    spacing: { before: 240, after: 120 }\n"
            "    runs:\n"
            "      - range: [0, 12]\n"
            "        font: \"Calibri\"\n"
            "        fontSize: 32\n"
            "        highlight: yellow\n"
            "\n"
            "tables:\n"
            "  - index: 4\n"
            "    width: 5000\n"
            "    widthType: pct\n"
            "    rows:\n"
            "      - rowIndex: 0\n"
            "        isHeader: true\n"
            "\n"
            "figures:\n"
            "  - id: \"rId7\"\n"
            "    file: \"figures/image1.png\"\n"
            "    contentType: \"image/png\"\n"
            "    placement: inline\n"
            "    width: 914400\n"
            "    height: 914400\n"
            "    altText: \"Sales chart\"\n");
}

TEST(MetadataCollectorTest, EntriesAndValueForms) {
  MetadataCollector collector("1.0", "docx");
  // The second run is an e with a combining accent, then b, c, d and e: six code points but five
  // visible characters. Its range is [6, 11], so ranges count visible characters. The first run
  // has no formatting and gets no entry, yet its six characters still move the start.
  Paragraph twoRuns({tessaro::Run("abcdef", {}), tessaro::Run("e\u0301bcde", {})}, {});
  RunProperties coloured;
  coloured.color = std::string("auto");
  twoRuns.editRun(1)->properties = coloured;
  Paragraph bookmarked("x");
  bookmarked.children.emplace_back(BookmarkRangeMarker::start(1, "b"));
  Paragraph emptySpacing("y");
  // A spacing with just a line rule still gets its key, with nothing between the braces, and the
  // empty border likewise leaves a bare key.
  Spacing onlyRule;
  onlyRule.lineRule = LineRule::atLeast;
  emptySpacing.properties.spacing = onlyRule;
  emptySpacing.properties.extras.edit().border = ParagraphBorder{};
  // Borders alone earn a table an entry, though it shows only the index 6. A width type without a
  // width does not, so index 7 is absent from the output.
  Table bordersOnly = testing::textTable({{"a"}});
  bordersOnly.properties.borders = TableBorders{};
  Table widthTypeOnly = testing::textTable({{"a"}});
  widthTypeOnly.properties.widthType = WidthType::dxa;
  collector.collectElement(BodyChild::paragraph(twoRuns), 0);
  collector.collectElement(BodyChild::paragraph(Paragraph("plain")), 1);
  ContentControl control;
  // Both paragraphs inside the control are recorded under the control's own position, so index 5
  // appears twice. The bookmarked one has nothing to print below its index, but the bookmark is
  // enough to list it.
  collector.collectElement(BodyChild::contentControl(control, {BodyChild::paragraph(bookmarked),
                                                               BodyChild::paragraph(emptySpacing)}),
                           5);
  collector.collectElement(BodyChild::table(bordersOnly), 6);
  collector.collectElement(BodyChild::table(widthTypeOnly), 7);
  Comment comment;
  comment.id = 3;
  comment.author = "A \"q\"";
  // Covers escaping: the backslash here and the quotes in the author are escaped, while the line
  // feed goes out as a real line break inside the quoted text.
  comment.text = "line\\one\nline two";
  comment.paragraphIndex = 0;
  comment.done = true;
  // Added after the elements, yet printed before the paragraphs: the order of the output does not
  // follow the order of collection.
  collector.comments.push_back({comment.id, comment.author, comment.text, comment.paragraphIndex, 1, true});
  EXPECT_EQ(collector.yaml(),
            "version: \"1.0\"\nsource:\n  format: \"docx\"\n"
            "\n  comments:\n    - id: 3\n      author: \"A \\\"q\\\"\"\n      text: \"line\\\\one\nline two\"\n"
            "      paragraphIndex: 0\n      parentId: 1\n      done: true\n"
            "\nparagraphs:\n  - index: 0\n    runs:\n      - range: [6, 11]\n        color: \"#auto\"\n"
            "  - index: 5\n  - index: 5\n    spacing: {  }\n    border:\n"
            "\ntables:\n  - index: 6\n");
}

TEST(MetadataCollectorTest, UnwritableSidecarFailsTheConversion) {
  TempDir dir;
  bridlow::ConversionOptions options;
  options.fidelity = bridlow::FidelityTier::marker;
  // The parent folder does not exist and must not be created on the way; the failed write reaches
  // the caller as an exception instead of being dropped while the Markdown is returned.
  options.metadataOutput = dir.file("missing/meta.yaml");
  EXPECT_THROW(WordConverter().convertToString(smallDocument(), options), std::filesystem::filesystem_error);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace metadata_collector_test
}  // namespace mardale
