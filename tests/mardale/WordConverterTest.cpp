/*
 * Checks the Markdown that WordConverter writes, mostly by comparing the full output string, so
 * spaces and trailing newlines count. Most tests build a WordDocument in memory with the small
 * helpers at the top, pass it through convert() and compare. The two tests near the end write a
 * real package to a temporary folder instead. There the overload taking a path must agree with
 * DocxReader::read followed by conversion of the whole model. In the expected strings a paragraph,
 * heading or table ends with an empty line, while a list item ends with a single newline until
 * another kind of block follows.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mardale/ReportFixture.h"
#include "mardale/WordConverter.h"
#include "server/support/FakePackageIO.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"

namespace mardale {
namespace word_converter_test {

using namespace tessaro;
using bridlow::ConversionOptions;
using bridlow::FidelityTier;
using velnor::server::testing::TempDir;

// Bold is set only when asked for, so a plain run leaves the property unset rather than false; the
// size likewise stays empty unless one is given.
Run textRun(const std::string& text, bool bold = false, std::optional<std::int64_t> size = std::nullopt) {
  RunProperties properties;
  if (bold) properties.bold = true;
  properties.fontSize = size;
  return tessaro::Run(text, properties);
}

Paragraph styled(const std::string& text, const std::string& style) {
  Paragraph paragraph(text);
  paragraph.properties.style = style;
  return paragraph;
}

Paragraph ofRuns(std::vector<tessaro::Run> runs) { return Paragraph(std::move(runs), {}); }

// The id is passed twice, so a style built here has the same text in both places, and tests built
// on it cannot tell which of the two a match came from.
Style styleOf(const std::string& id, std::optional<std::string> basedOn = std::nullopt) {
  return Style(id, id, StyleType::paragraph, std::move(basedOn));
}

std::string convert(const WordDocument& document, const ConversionOptions& options = {}) {
  return WordConverter().convertToString(document, options);
}

// Takes the paragraphs by value and moves them into the document. The result has no styles,
// numbering or images until a test adds them.
WordDocument documentOf(std::vector<Paragraph> paragraphs) {
  WordDocument document;
  for (auto& paragraph : paragraphs) document.appendParagraph(std::move(paragraph));
  return document;
}

// With default options the picture links by its bare file name. The lone star in a*b stays
// unescaped, numbered items are all written as "1." for the Markdown renderer to count, and the
// two lists touch without an empty line because each item ends with one newline.
TEST(WordConverterTest, ReportDocument) {
  EXPECT_EQ(convert(testing::reportDocument()),
            "# Annual Report\n\nIntro text with a*b[^1]\n\n- alpha\n- beta\n1. one\n1. two\n\n"
            "| H1 | H2 |\n|---|---|\n| a\\|b | c |\n\n![Dot chart](dot.png)\n\n[^1]: A note\n");
}

TEST(WordConverterTest, Blocks) {
  // Each case becomes a document of its own, so what is expected never depends on the case before
  // it.
  struct Case {
    const char* name;
    std::vector<Paragraph> paragraphs;
    std::string expected;
  };
  // A page break in a run with no text beside it becomes a rule; the same break among words only
  // splits the paragraph, as the first case below shows.
  Paragraph pageBreakOnly;
  {
    tessaro::Run breakRun;
    breakRun.rawElements = std::vector<RawElement>{{"br", "<w:br w:type=\"page\"/>"}};
    pageBreakOnly.children.emplace_back(breakRun);
  }
  Paragraph breakBefore("after");
  breakBefore.properties.pageBreakBefore = true;
  Paragraph negativeLevel("deep");
  // The second number is the level. No numbering is defined in these documents, so id 1 resolves
  // to nothing and the marker falls back to a bullet; level -3 must not produce a negative indent.
  negativeLevel.properties.numbering = NumberingInfo{1, -3};
  Paragraph level2("two");
  // Level 2 with no item before it has nothing to nest under, so it is expected at the margin as
  // "- two".
  level2.properties.numbering = NumberingInfo{7, 2};
  Paragraph linked("see ");
  linked.children.emplace_back(Hyperlink::internal("h1", "intro", "intro"));
  linked.children.emplace_back(tessaro::Run(" and more", {}));
  // The document holds no note with id 5. The reference is still written as [^5] between a and b,
  // and no definition follows at the end.
  Paragraph referenced("a");
  {
    tessaro::Run reference;
    reference.rawElements = std::vector<RawElement>{{"footnoteReference", "<w:footnoteReference w:id=\"5\"/>"}};
    referenced.children.emplace_back(reference);
    referenced.children.emplace_back(tessaro::Run("b", {}));
  }
  RunProperties strike;
  strike.strikethrough = true;
  tessaro::Run codeRun("x = 1", {});
  // This run is code through its semantic annotation, not through a style. It has to close the
  // strikethrough opened by the two runs before it: ~~ab~~ ends before the code span starts.
  codeRun.extras.edit().semantic = SemanticAnnotation{SemanticElementType::of(SemanticElementType::Kind::codeBlock)};
  Paragraph struck({tessaro::Run("a", strike), tessaro::Run("b", strike), codeRun}, {});
  Paragraph external;
  external.children.emplace_back(Hyperlink::external("h2", "site", std::string("http://x/a b"), std::nullopt));
  // This link carries only a relationship id and no address, so just its text is written, with its
  // leading space kept. The link above has an address, where the space becomes %20 because a bare
  // space would end a Markdown link target.
  external.children.emplace_back(Hyperlink::external("h3", " lost", std::nullopt, std::string("rId404")));
  // Tabs and breaks as runs of their own between text runs.
  const auto element = [](const char* name, const char* xml) {
    tessaro::Run run;
    run.rawElements = std::vector<RawElement>{{name, xml}};
    return run;
  };
  const tessaro::Run lineBreak = element("br", "<w:br/>");
  const tessaro::Run pageBreak = element("br", "<w:br w:type=\"page\"/>");
  const tessaro::Run tab = element("tab", "<w:tab/>");
  // Traced as a plain paragraph: the first break is dropped at the edge, the tab becomes a space,
  // the break after b becomes a backslash and newline, the page break starts a new paragraph
  // before d, and the last break is dropped. That gives "a b\", "c", an empty line, "d". A heading
  // turns all of them into spaces to stay on one line; a list item writes the page break as a line
  // break, since an empty line would end the item's text.
  const std::vector<tessaro::Run> broken = {lineBreak, textRun("a"), tab,       textRun("b"), lineBreak,
                                            textRun("c"), pageBreak, textRun("d"), lineBreak};
  Paragraph brokenHeading = ofRuns(broken);
  brokenHeading.properties.style = "Heading1";
  Paragraph brokenItem = ofRuns(broken);
  brokenItem.properties.numbering = NumberingInfo{7, 0};
  // The heading cases fix the mapping: Title gives level 1, Subtitle level 2, and Heading7 is
  // written as plain text because Markdown stops at six levels. The blank paragraph includes an
  // ideographic space (U+3000), which counts as blank too.
  const std::vector<Case> cases = {
      {"breaks between words; none at the edges, no rule for a page break among text",
       {ofRuns(broken)}, "a b\\\nc\n\nd\n\n"},
      {"a heading is one line; a list item one block",
       {brokenHeading, brokenItem}, "# a b c d\n\n- a b\\\nc\\\nd\n"},
      {"big bold title over body text",
       {ofRuns({textRun("Big Title", true, 36)}), ofRuns({textRun("body", false, 22)}),
        ofRuns({textRun("more body", false, 22)})},
       "# **Big Title**\n\nbody\n\nmore body\n\n"},
      {"code style", {styled("x = 1", "SourceCode")}, "```\nx = 1\n```\n\n"},
      {"quote style", {styled("Wise", "IntenseQuote")}, "> Wise\n\n"},
      {"block text is no quote", {styled("plain", "BlockText")}, "plain\n\n"},
      {"heading styles",
       {styled("a", "heading 1"), styled("b", "標題1"), styled("c", "Title"), styled("d", "Subtitle"),
        styled("e", "Heading7")},
       "# a\n\n# b\n\n# c\n\n## d\n\ne\n\n"},
      {"blank paragraph writes nothing", {Paragraph(" \t\u3000"), Paragraph("x")}, "x\n\n"},
      {"page break alone", {pageBreakOnly}, "---\n\n"},
      {"page break before text", {breakBefore}, "---\n\nafter\n\n"},
      {"a paragraph after a list item is separated", {level2, Paragraph("next")}, "- two\n\nnext\n\n"},
      {"a negative list level is written unindented", {negativeLevel}, "- deep\n"},
      {"a missing note keeps its reference in place", {referenced}, "a[^5]b\n\n"},
      {"external links", {external}, "[site](http://x/a%20b) lost\n\n"},
      {"links stay where they stand", {linked}, "see [intro](#intro) and more\n\n"},
      {"emphasis of adjacent runs merges",
       {ofRuns({textRun("a", true), textRun("b", true), textRun("", true), textRun(" c")})}, "**ab** c\n\n"},
      {"struck runs merge and code runs become spans", {struck}, "~~ab~~`x = 1`\n\n"},
      {"run text is escaped where it would be markup", {Paragraph("*not* _emphasis_ # [x]")},
       "\\*not\\* \\_emphasis\\_ # [x]\n\n"},
  };
  for (const auto& c : cases) {
    WordDocument document = documentOf(c.paragraphs);
    EXPECT_EQ(convert(document), c.expected) << c.name;
  }
}

// Brackets the length limit of the heuristic: a large bold title of 199 characters becomes a
// heading, one of 200 does not. Each character is a letter plus a combining accent, so 199 of them
// are 398 code points and 597 bytes; counting either of those would put both titles past the limit
// and fail the first round.
TEST(WordConverterTest, HeadingHeuristicCountsCharactersNotBytes) {
  for (const std::int64_t count : {199, 200}) {
    std::string title;
    for (std::int64_t i = 0; i < count; ++i) title += "e\u0301";  // one character, three bytes
    WordDocument document = documentOf({ofRuns({textRun(title, true, 36)}), ofRuns({textRun("body", false, 22)})});
    const std::string markdown = convert(document);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with a level 1 marker.
    EXPECT_EQ(markdown.rfind("# ", 0) == 0, count == 199) << count;
  }
}

TEST(WordConverterTest, StyleChainsAndCyclesEnd) {
  WordDocument document = documentOf({styled("a", "A"), styled("m", "MyHeading"), styled("q", "Inner")});
  // A and B are based on each other, so a walk up the chain must notice the repeat and stop; the
  // paragraph then comes out plain.
  document.styles.push_back(styleOf("A", "B"));
  document.styles.push_back(styleOf("B", "A"));
  // Heading2 is not among the document's styles. The level has to come from the id named as the
  // base, even though that style cannot be looked up.
  document.styles.push_back(styleOf("MyHeading", "Heading2"));
  // The quote is inherited: Inner says nothing itself, and its base contains "Block Text" with a
  // space. The id BlockText without the space is expected to be no quote in the Blocks test.
  document.styles.push_back(styleOf("Inner", "OuterBlock Text"));
  document.styles.push_back(styleOf("OuterBlock Text"));
  EXPECT_EQ(convert(document), "a\n\n## m\n\n> q\n\n");
  EXPECT_FALSE(WordConverter::isCodeStyle("A", document.styles));
  EXPECT_EQ(WordConverter::detectHeadingLevel("A", document.styles), std::nullopt);
}

TEST(WordConverterTest, ListMarkersFollowTheLevelFormat) {
  WordDocument document;
  const std::int64_t bullets = insertBulletList(document, {"b"});
  const std::int64_t numbers = insertNumberedList(document, {"n"});
  EXPECT_TRUE(WordConverter::isListBullet(bullets, 0, document.numbering));
  EXPECT_FALSE(WordConverter::isListBullet(numbers, 0, document.numbering));
  // Without a matching definition the answer is a bullet: list id 0 here, and on the next line a
  // real numbered list asked for level 42, far beyond the nine levels a Word list can have.
  EXPECT_TRUE(WordConverter::isListBullet(0, 0, document.numbering));
  EXPECT_TRUE(WordConverter::isListBullet(numbers, 42, document.numbering));
}

// A list item stands at the text of the item it nests under, so it nests
// under a number as under a bullet; an item after another block, at any
// level, starts at the margin, where an indent of four would make it code.
TEST(WordConverterTest, ListItemsNestUnderTheItemBeforeAndStartAtTheMargin) {
  WordDocument document;
  document.appendParagraph(Paragraph("Plan"));
  const std::int64_t numbers = insertNumberedList(document, {"first", "deep", "second"});
  insertBulletList(document, {"dot", "under"});
  // The second argument is the paragraph's index in the body, counted from Plan at 0, so this
  // moves "deep" to level 2 and the next call moves "under" (index 5) to level 1.
  setListLevel(document, 2, 2);
  setListLevel(document, 5, 1);
  document.appendParagraph(Paragraph("Later"));
  document.appendParagraph(Paragraph("again"));
  // "again" joins the numbered list at level 3 after an ordinary paragraph, so it is expected at
  // the margin. "deep", though at level 2, is indented by just three spaces, the width of the "1.
  // " above it, and "under" by two, the width of "- ".
  addToList(document, 7, numbers, 3);
  EXPECT_EQ(convert(document),
            "Plan\n\n1. first\n   1. deep\n1. second\n- dot\n  - under\n\nLater\n\n1. again\n");
}

// A picture stands apart from the words beside it where its alternative
// text would run into them; one without any stands where Word has it.
TEST(WordConverterTest, PicturesStandApartWhereTheirTextWouldRunIntoAWord) {
  // No name is set on the drawing, so an empty description leaves the alternative text empty; a
  // drawing that has a name would show it instead.
  const auto picture = [](const std::string& description) {
    tessaro::Drawing drawing;
    drawing.imageId = "rId9";
    drawing.description = description;
    drawing.width = 914400;
    drawing.height = 914400;
    return tessaro::Run::withDrawing(drawing);
  };
  WordDocument document;
  document.images.push_back(ImageReference::fromBytes(testing::pngLikeBytes(), "p.png", "rId9"));
  // The picture sits inside a run of Chinese text, where an added space would be visible as a gap.
  document.appendParagraph(ofRuns({textRun("\u5C06"), picture(""), textRun("\u5316\u6210")}));
  document.appendParagraph(ofRuns({textRun("see"), picture("Chart"), textRun("here")}));
  document.appendParagraph(ofRuns({textRun("two"), picture(""), picture(""), textRun("in a row")}));
  // Only the middle picture has alternative text, and the spaces on both sides come from it; in
  // the paragraph above, two pictures without text stay joined.
  document.appendParagraph(ofRuns({picture(""), picture("Chart"), picture("")}));
  EXPECT_EQ(convert(document),
            "\u5C06![](p.png)\u5316\u6210\n\nsee ![Chart](p.png) here\n\ntwo![](p.png)![](p.png)in a row\n\n"
            "![](p.png) ![Chart](p.png) ![](p.png)\n\n");
}

TEST(WordConverterTest, TableCellsEscapeOnlyBarsAndLineBreaks) {
  WordDocument document;
  Table table = testing::textTable({{"Name", "Note"}, {"x*y", "a|b"}});
  TableCell bold;
  // Two paragraphs in one cell, the second with a newline in its text: a Markdown row is a single
  // line, so both the paragraph end and the newline become spaces. The row has one cell where the
  // header has two, and the output is filled up with an empty cell.
  bold.children = {BodyChild::paragraph(ofRuns({textRun("strong", true)})),
                   BodyChild::paragraph(Paragraph("two\nlines"))};
  table.rows.push_back(TableRow({bold}, {}));
  // A link's text is escaped once; a table in a cell stands on its line.
  Paragraph linked;
  // The bar and the underscore each get one backslash. Escaping the finished link again for the
  // table would double the one before the bar.
  linked.children.emplace_back(Hyperlink::external("h9", "a|b_c", std::string("http://x/"), std::nullopt));
  TableCell link;
  link.children = {BodyChild::paragraph(linked)};
  TableCell nested;
  // The inner table is flattened to "p; q / r": cells are joined by semicolons, rows by slashes,
  // and the empty last cell leaves no trailing separator.
  nested.children = {BodyChild::table(testing::textTable({{"p", "q"}, {"r", ""}}))};
  table.rows.push_back(TableRow({link, nested}, {}));
  document.body.children.push_back(BodyChild::table(table));
  // A table without rows writes nothing, not even an empty line.
  document.body.children.push_back(BodyChild::table(testing::textTable({})));
  EXPECT_EQ(convert(document),
            "| Name | Note |\n|---|---|\n| x*y | a\\|b |\n| **strong** two lines |  |\n"
            "| [a\\|b\\_c](http://x/) | p; q / r |\n\n");
}

TEST(WordConverterTest, NoteDefinitionsFollowExactlyOneEmptyLine) {
  struct Case {
    const char* name;
    bool endsWithList;
  };
  // A paragraph already ends with an empty line but a list item does not, so the definitions need
  // one more newline only in the second case. Endnotes carry the prefix "en", which keeps footnote
  // 1 and endnote 1 apart.
  for (const Case c : {Case{"after a paragraph", false}, Case{"after a list item", true}}) {
    WordDocument document;
    document.appendParagraph(Paragraph("text"));
    insertFootnote(document, "first", 0);
    insertEndnote(document, "end", 0);
    if (c.endsWithList) insertBulletList(document, {"item"});
    const std::string tail = c.endsWithList ? "- item\n\n" : "";
    EXPECT_EQ(convert(document), "text[^1][^en1]\n\n" + tail + "[^1]: first\n[^en1]: end\n") << c.name;
  }
}

// Inside a fence a reference would show as literal text, so none is written, and the definition of
// a note that nothing refers to is left out as well.
TEST(WordConverterTest, CodeParagraphsReferenceNoNotes) {
  WordDocument document = documentOf({styled("code", "Code")});
  insertFootnote(document, "unused", 0);
  EXPECT_EQ(convert(document), "```\ncode\n```\n\n");
}

TEST(WordConverterTest, FrontMatter) {
  WordDocument document = documentOf({Paragraph("body")});
  ConversionOptions options;
  options.includeFrontmatter = true;
  // The two delimiters are written even when the document has no properties to list.
  EXPECT_EQ(convert(document, options), "---\n---\n\nbody\n\n");
  // Values are written in double quotes, so quotes and backslashes inside them need a backslash of
  // their own.
  document.properties.title = "Q \"x\" \\ y";
  document.properties.creator = "Ann";
  EXPECT_EQ(convert(document, options), "---\ntitle: \"Q \\\"x\\\" \\\\ y\"\nauthor: \"Ann\"\n---\n\nbody\n\n");
}

TEST(WordConverterTest, NestedContentControlsAreConvertedInOrder) {
  WordDocument document;
  ContentControl control;
  // The controls leave no trace in the output: b and c appear as ordinary paragraphs in reading
  // order, and the bookmark marker added further down writes neither text nor an empty line.
  const BodyChild inner = BodyChild::contentControl(control, {BodyChild::paragraph(Paragraph("b"))});
  document.appendParagraph(Paragraph("a"));
  document.body.children.push_back(BodyChild::contentControl(control, {inner, BodyChild::paragraph(Paragraph("c"))}));
  document.body.children.push_back(BodyChild::bookmarkMarker(BookmarkRangeMarker::start(1, "m")));
  document.appendParagraph(Paragraph("d"));
  EXPECT_EQ(convert(document), "a\n\nb\n\nc\n\nd\n\n");
}

TEST(WordConverterTest, PicturesGoToTheFiguresDirectoryOrKeepTheirNames) {
  TempDir dir;
  // Four things meet here: a picture that cannot be converted, one with no description that falls
  // back to its name "Picture 2", one whose id rId404 matches no image, and links that start at
  // the last folder of the figures directory rather than its full path.
  WordDocument document = testing::reportDocument(testing::emfBytes(), "chart.emf");
  document.images.push_back(ImageReference::fromBytes(testing::pngLikeBytes(), "p.png", "rId91"));
  document.appendParagraph(testing::pictureParagraph("rId91", "", "Picture 2"));
  document.appendParagraph(testing::pictureParagraph("rId404", "gone"));
  ConversionOptions options;
  options.fidelity = FidelityTier::markdownWithFigures;
  options.figuresDirectory = dir.file("figures");
  const std::string markdown = convert(document, options);
  // The EMF cannot be decoded: written as it is; a missing image links
  // nowhere and keeps its text; the rest goes on.
  EXPECT_NE(markdown.find("![Dot chart](figures/chart.emf)\n\n![Picture 2](figures/p.png)\n\ngone\n"),
            std::string::npos)
      << markdown;
  EXPECT_TRUE(std::filesystem::exists(dir.file("figures/chart.emf")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("figures/p.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("figures/chart.png")));

  // Fidelity markdown writes nothing.
  const std::string plain = convert(document, ConversionOptions{});
  EXPECT_NE(plain.find("![Picture 2](p.png)"), std::string::npos);
}

// The directory is created, missing parents included, before it is known whether any picture will
// need it.
TEST(WordConverterTest, EmptyBodyStillCreatesTheFiguresDirectory) {
  TempDir dir;
  ConversionOptions options;
  options.fidelity = FidelityTier::markdownWithFigures;
  options.figuresDirectory = dir.file("a/figures");
  EXPECT_EQ(convert(WordDocument{}, options), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/figures")));
}

TEST(WordConverterTest, FiguresDirectoryThatCannotBeCreatedFailsBeforeOutput) {
  TempDir dir;
  // A regular file stands where a parent folder is needed, so creating the directory fails
  // whatever rights the user running the test has.
  velnor::server::testing::spit(dir.file("file"), "x");
  ConversionOptions options;
  options.fidelity = FidelityTier::markdownWithFigures;
  options.figuresDirectory = dir.file("file/figures");
  // Converting into an output object of the test's own keeps what was written before the
  // exception; convertToString would lose it. Empty content shows the directory is created before
  // the first byte goes out.
  bridlow::StringOutput output;
  EXPECT_THROW(WordConverter().convert(testing::reportDocument(), output, options), std::filesystem::filesystem_error);
  EXPECT_EQ(output.content, "");
}

TEST(WordConverterTest, HtmlExtensionsWrapFromTheInsideOut) {
  RunProperties properties;
  properties.bold = true;
  properties.underline = UnderlineType::single;
  properties.verticalAlign = VerticalAlign::superscript;
  properties.highlight = HighlightColor::yellow;
  WordDocument document = documentOf({Paragraph({tessaro::Run("x", properties)}, {})});
  ConversionOptions options;
  options.useHTMLExtensions = true;
  options.headingHeuristic = false;
  // The Markdown emphasis is innermost, then underline, superscript and highlight. Without the
  // extensions those three have no Markdown form, so the next check expects bold alone.
  EXPECT_EQ(convert(document, options), "<mark><sup><u>**x**</u></sup></mark>\n\n");
  EXPECT_EQ(convert(document), "**x**\n\n");
}

// The conversion of a file and of its whole model read first: the Markdown,
// or the error.
struct ConvertedFile {
  std::string markdown;
  std::string error;
};

// Turns a thrown error into a value so two conversions can be compared field by field. The
// assignment happens only once convert returns, so after an exception the Markdown is empty.
template <typename Convert>
ConvertedFile convertedFile(Convert convert) {
  ConvertedFile converted;
  try {
    converted.markdown = convert();
  } catch (const std::exception& e) {
    converted.error = e.what();
  }
  return converted;
}

// The body of a file is converted while the parts after the styles (headers,
// notes, comments) are read: a part of the frame that fails is the one
// refused, whatever the body holds (the whole read, which reads the body
// before the notes, would name a late block first); a body that fails alone
// fails as the whole read does, and a sound file converts as its whole model
// does.
// A paragraph whose mark was deleted under tracking is one paragraph with the
// next of its list, as get_text reads it and Word shows it once the deletion
// is applied; Markdown made it a block of its own. Read from a file, whole and
// beside the read alike.
TEST(WordConverterTest, ADeletedParagraphMarkJoinsItsParagraphToTheNext) {
  using tessaro::packagetest::Package;
  // The space must be preserved because nothing is added at a join: "one " and "two" give "one
  // two", while "b" and "c" give "bc".
  const auto p = [](const std::string& text, bool markDeleted = false) {
    const std::string mark =
        markDeleted ? "<w:pPr><w:rPr><w:del w:id=\"9\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/></w:rPr></w:pPr>"
                    : "";
    return "<w:p>" + mark + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
  };
  // This deletes text, whereas the element p() puts in the paragraph properties deletes the
  // paragraph mark. The word "gone" must not appear in the output.
  const std::string deletedText =
      "<w:del w:id=\"3\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>gone</w:delText></w:r></w:del>";
  const auto cell = [](const std::string& blocks) {
    return "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc>" + blocks + "</w:tc></w:tr></w:tbl>";
  };
  // A deleted mark joins only to a following paragraph in the same list of blocks. A bookmark
  // between them is passed over, a table stops the join, and a last paragraph has nothing to join,
  // so it ends normally.
  const struct {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"one deleted mark", p("one ", true) + p("two"), "one two\n\n"},
      {"a chain, deleted text left out",
       "<w:p><w:pPr><w:rPr><w:del w:id=\"8\" w:author=\"A\"/></w:rPr></w:pPr><w:r><w:t>a</w:t></w:r>" + deletedText +
           "</w:p>" + p("b", true) + p("c"),
       "abc\n\n"},
      {"past a bookmark between", p("x", true) + "<w:bookmarkStart w:id=\"1\" w:name=\"m\"/>" + p("y"), "xy\n\n"},
      {"the last paragraph keeps its own block", p("one") + p("two", true), "one\n\ntwo\n\n"},
      {"no join across a table", p("one", true) + cell(p("in")) + p("two"), "one\n\n| in |\n|---|\n\ntwo\n\n"},
      {"in a cell", cell(p("left ", true) + p("right")), "| left right |\n|---|\n\n"},
      {"in a content control", "<w:sdt><w:sdtPr/><w:sdtContent>" + p("c1 ", true) + p("c2") + "</w:sdtContent></w:sdt>",
       "c1 c2\n\n"},
  };
  TempDir dir;
  const WordConverter converter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Package::minimal(c.body).writeTo(dir.file("marks.docx"));
    EXPECT_EQ(converter.convertToString(path, {}), c.expected);
    WordDocument document = tessaro::DocxReader::read(path);
    EXPECT_EQ(converter.convertToString(document, {}), c.expected);
  }

  // A long body, its stretches converted beside the read, joins the same.
  std::string body;
  for (int i = 0; i < 12000; ++i) {
    // Marks are deleted at 499, 999 and so on up to 11999, which makes 24. The last of them is the
    // final paragraph and stays on its own, as the check for 11998 and 11999 expects.
    const bool runsOn = i % 500 == 499;
    body += p("Paragraph " + std::to_string(i) + (runsOn ? " " : ""), runsOn);
  }
  const std::string path = Package::minimal(body).writeTo(dir.file("long.docx"));
  const std::string streamed = converter.convertToString(path, {});
  EXPECT_NE(streamed.find("\n\nParagraph 499 Paragraph 500\n\nParagraph 501"), std::string::npos);
  EXPECT_NE(streamed.find("\n\nParagraph 11998\n\nParagraph 11999"), std::string::npos);
  EXPECT_EQ(streamed.find("Paragraph 499\n"), std::string::npos);
  EXPECT_EQ(streamed, converter.convertToString(tessaro::DocxReader::read(path), {}));
}

TEST(WordConverterTest, ABodyConvertedBesideTheReadFailsAsTheFrameOrTheWholeReadDoes) {
  using tessaro::packagetest::Package;
  const auto paragraphOf = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
  std::string body;
  for (int i = 0; i < 200; ++i) body += paragraphOf("Paragraph " + std::to_string(i));
  body += "<w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>";
  const std::string footnotes = std::string("<w:footnotes") + tessaro::packagetest::kWordNamespaces +
                                "><w:footnote w:id=\"1\">" + paragraphOf("Foot") + "</w:footnote></w:footnotes>";
  // An XML name cannot start with a digit, so parsing fails here, after all the good paragraphs in
  // front of it have been passed.
  const std::string lateBlock = "<w:p><w:r><1w:t/></w:r></w:p>";
  const std::string withHeader = tessaro::packagetest::relationshipsPart(
      tessaro::packagetest::relationship("rId1", "header", "header1.xml"));
  const struct {
    const char* name;
    std::string body;
    std::map<std::string, std::string> parts;
    const char* errorPart;  // none for a file that converts
    // False for the one case where two parts are broken: the streamed road names the footnotes and
    // the whole read may name the body, so their errors are not compared. The Markdown still is,
    // being empty on both sides.
    bool asWholeRead = true;
  } cases[] = {
      {"a sound file", body, {{"word/footnotes.xml", footnotes}}, nullptr},
      {"a late block that is not well-formed", body + lateBlock, {{"word/footnotes.xml", footnotes}},
       "word/document.xml"},
      {"a late block and notes that do not parse", body + lateBlock,
       {{"word/footnotes.xml", "<w:footnotes"}}, "word/footnotes.xml", false},
      {"a header that does not parse",
       body,
       {{"word/_rels/document.xml.rels", withHeader}, {"word/header1.xml", "<w:hdr"}},
       "word/header1.xml"},
  };
  TempDir dir;
  const WordConverter converter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package package = Package::minimal(c.body);
    for (const auto& [name, bytes] : c.parts) package.set(name, bytes);
    const std::string path = package.writeTo(dir.file("beside.docx"));
    const ConvertedFile streamed = convertedFile([&] { return converter.convertToString(path, {}); });
    const ConvertedFile whole = convertedFile([&] {
      WordDocument document = tessaro::DocxReader::read(path);
      return converter.convertToString(document, {});
    });
    if (c.asWholeRead) {
      EXPECT_EQ(streamed.error, whole.error);
    }
    EXPECT_EQ(streamed.markdown, whole.markdown);
    if (c.errorPart) {
      // The message need only contain the part's name; its wording is left open. The checks after
      // this are for files that convert, so a failing case ends here.
      EXPECT_NE(streamed.error.find(c.errorPart), std::string::npos) << streamed.error;
      continue;
    }
    EXPECT_EQ(streamed.error, "");
    EXPECT_NE(streamed.markdown.find("Paragraph 199\n\nNoted[^1]\n\n[^1]: Foot\n"), std::string::npos);
    // Saved, the same Markdown; what the save throws passes on.
    std::string saved;
    converter.convertAndSave(path, {}, [&saved](const std::string& markdown) { saved = markdown; });
    EXPECT_EQ(saved, streamed.markdown);
    // The callback's own exception must reach the caller with its type intact, not be swallowed or
    // replaced by a conversion error.
    EXPECT_THROW(converter.convertAndSave(path, {}, [](const std::string&) { throw std::runtime_error("full"); }),
                 std::runtime_error);
  }
}

}  // namespace word_converter_test
}  // namespace mardale
