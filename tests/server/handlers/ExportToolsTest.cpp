#include <gtest/gtest.h>


#include <filesystem>
#include <map>

#include "mardale/ReportFixture.h"
#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/reader/BodyBlockStream.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/xml/XMLPart.h"
#include "tessaro/zip/PackageArchive.h"

namespace velnor::server {
namespace export_tools_test {

namespace fs = std::filesystem;
using testing::quoted;
using testing::slurp;
using testing::spit;
using testing::TempDir;

struct ExportToolsTest : ::testing::Test {
  TempDir dir;
  testing::Harness h{PackageIO::library()};

  // Puts `xml` in place of the package's main part.
  static void replaceDocumentXML(const std::string& package, const std::string& xml) {
    tessaro::ziptest::replaceEntryOfFile(package, "word/document.xml", xml);
  }

  std::string write(const tessaro::WordDocument& document, const std::string& name = "report.docx") {
    const std::string path = dir.file(name);
    tessaro::DocxWriter::write(document, path);
    return path;
  }
};

TEST_F(ExportToolsTest, ReportWithItsFigure) {
  const std::string source = write(mardale::testing::reportDocument());
  const std::string out = dir.file("out/report.md");
  fs::create_directories(dir.file("out"));
  EXPECT_EQ(h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) + "}"),
            "Exported Markdown to: " + out + " (1 figures in " + dir.file("out/figures") + ")");
  EXPECT_EQ(slurp(out),
            "# Annual Report\n\nIntro text with a*b[^1]\n\n- alpha\n- beta\n1. one\n1. two\n\n"
            "| H1 | H2 |\n|---|---|\n| a\\|b | c |\n\n![Dot chart](figures/dot.png)\n\n[^1]: A note\n");
  const auto png = mardale::testing::pngLikeBytes();
  EXPECT_EQ(slurp(dir.file("out/figures/dot.png")), std::string(png.begin(), png.end()));
}

// Document text that looks like Markdown or HTML is escaped where it would be
// read as markup, and only there: each line comes back as the text it shows.
TEST_F(ExportToolsTest, DocumentTextIsNotReadAsMarkup) {
  VELNOR_REQUIRE_CORPUS("public");
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"docx4j__conventions.docx",
       {
           "The OpenXML element for a content control is \\<w:sdt>.",
           "&#32;   \\<w:sdt>",
           "1\\. content in the sdt tag is minimised, which is necessary since Word restricts the tag content to 64 "
           "characters",
           "invoice_preprocessed_OUT.xml is the result of processing invoice.docx, using the docx4j implementation "
           "of this convention.",
       }},
      {"docx4j__OpenDoPE_XHTML.docx",
       {
           "\\# If true (default is false), h1, h2 etc will be converted to corresponding Word style,",
           "\\# UNLESS:",
           "Paragraph content should convert reasonably well, including hyperlinks, and \\<b>, \\<u>, \\<i>, \\<br>.",
       }},
  };
  for (const auto& c : cases) {
    const std::string source = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    const std::string out = dir.file(c.file + ".md");
    h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) + "}");
    const std::string markdown = slurp(out);
    for (const auto& line : c.lines) {
      EXPECT_NE(markdown.find("\n" + line + "\n"), std::string::npos) << c.file << ": " << line;
    }
  }
}

TEST_F(ExportToolsTest, FiguresDirectoryElsewhereAndUndecodablePictures) {
  const std::string source =
      write(mardale::testing::reportDocument(mardale::testing::bmp2x2(), "pic.bmp", ""), "b.docx");
  const std::string out = dir.file("b.md");
  EXPECT_EQ(h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) +
                                        ",\"figures_directory\":" + quoted(dir.file("figs/")) + "}"),
            "Exported Markdown to: " + out + " (1 figures in " + dir.file("figs") + ")");
  EXPECT_NE(slurp(out).find("![Picture 1](figs/pic.png)"), std::string::npos) << slurp(out);
  EXPECT_EQ(slurp(dir.file("figs/pic.png")).substr(0, 4), "\x89PNG");

  const std::string emf = write(mardale::testing::reportDocument(mardale::testing::emfBytes(), "chart.emf"), "e.docx");
  EXPECT_EQ(h.ok("export_markdown", "{\"source_path\":" + quoted(emf) + ",\"path\":" + quoted(dir.file("e.md")) +
                                        ",\"figures_directory\":" + quoted(dir.file("efigs")) + "}"),
            "Exported Markdown to: " + dir.file("e.md") + " (1 figures in " + dir.file("efigs") + ")");
  // A picture that cannot be re-encoded is written as it is, and linked there.
  EXPECT_NE(slurp(dir.file("e.md")).find("![Dot chart](efigs/chart.emf)"), std::string::npos) << slurp(dir.file("e.md"));
  const auto emfBytes = mardale::testing::emfBytes();
  EXPECT_EQ(slurp(dir.file("efigs/chart.emf")), std::string(emfBytes.begin(), emfBytes.end()));
}

// Headings, lists, pictures and notes come out as Word shows them: a heading
// style under a localized id, numbering instance 0 as no list, alternative
// text on one line, VML pictures and pictures in canvases (a metafile written
// as it is), a note made of a table.
TEST_F(ExportToolsTest, BlocksPicturesAndNotesAsWordShowsThem) {
  VELNOR_REQUIRE_CORPUS("public");
  struct Case {
    std::string file;
    std::vector<std::string> fragments;
    std::vector<std::string> figures;  // written under figures/, as the package holds them
  };
  const std::vector<Case> cases = {
      // Styles "1" to "7" named "heading 1" to "heading 7".
      {"docx-rs__outline_lvl.docx", {"#### A\n\n##### B\n\n##### D\n"}, {}},
      {"pandoc__lists.docx", {"\n    - four\n\nSub paragraph\n\n- Same list\n"}, {}},
      // Alternative text of two lines.
      {"docx-rs__image_inline_and_anchor.docx",
       {"\n![猫の顔  中程度の精度で自動的に生成された説明](figures/image1.jpeg)\n"},
       {"image1.jpeg"}},
      {"pandoc__image_vml.docx", {"\n![](figures/image4.jpeg)\n"}, {"image4.jpeg"}},
      {"libreoffice__groupshape-picture.docx", {"![j0183328](figures/image2.wmf)\n"}, {"image2.wmf"}},
      {"powertools__WC036-Footnote-With-Table-Before.docx", {"\n[^1]: Aaa Bbb Ccc\n    Ddd Eee Fff\n    Ggg Hhh Iii\n"}, {}},
  };
  for (const auto& c : cases) {
    const std::string source = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    const std::string out = dir.file(c.file + ".md");
    h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) +
                                ",\"figures_directory\":" + quoted(dir.file("figures")) + "}");
    const std::string markdown = slurp(out);
    for (const auto& fragment : c.fragments) {
      EXPECT_NE(markdown.find(fragment), std::string::npos) << c.file << ": " << fragment << "\n" << markdown;
    }
    for (const auto& figure : c.figures) {
      const auto media = tessaro::PackageArchive::readFile(source).read("word/media/" + figure);
      ASSERT_TRUE(media.has_value()) << figure;
      EXPECT_EQ(slurp(dir.file("figures/" + figure)), *media) << c.file << ": " << figure;
    }
  }
}

TEST_F(ExportToolsTest, OptionsAndShortReply) {
  tessaro::WordDocument document;
  document.properties.title = "T";
  document.properties.creator = "Ann";
  document.appendParagraph(tessaro::Paragraph("only text"));
  const std::string source = write(document);
  const std::string out = dir.file("a.md");
  // Only a JSON boolean switches front matter on.
  EXPECT_EQ(h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) +
                                        ",\"include_frontmatter\":\"true\"}"),
            "Exported Markdown to: " + out);
  EXPECT_EQ(slurp(out), "only text\n\n");
  EXPECT_TRUE(fs::is_directory(dir.file("figures")));
  EXPECT_TRUE(fs::is_empty(dir.file("figures")));
  h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) +
                              ",\"include_frontmatter\":true,\"hard_line_breaks\":true}");
  EXPECT_EQ(slurp(out), "---\ntitle: \"T\"\nauthor: \"Ann\"\n---\n\nonly text\n\n");
}

TEST_F(ExportToolsTest, Refusals) {
  const std::string source = write(mardale::testing::reportDocument());
  const std::string out = dir.file("x.md");
  spit(dir.file("blocker"), "a file");
  struct Case {
    std::string args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{\"path\":" + quoted(out) + "}", "Error: Missing required parameter: source_path"},
      {"{}", "Error: Missing required parameter: source_path"},
      {"{\"source_path\":" + quoted(source) + "}", "Error: Missing required parameter: path"},
      {"{\"source_path\":" + quoted(dir.file("none.docx")) + ",\"path\":" + quoted(out) + "}",
       "Error: File not found: " + dir.file("none.docx")},
  };
  for (const auto& c : cases) EXPECT_EQ(h.error("export_markdown", c.args), c.expected) << c.args;

  // Figures directory that cannot be created: no Markdown is written.
  h.error("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) +
                                 ",\"figures_directory\":" + quoted(dir.file("blocker/figs")) + "}");
  EXPECT_FALSE(fs::exists(out));

  // Not a package.
  spit(dir.file("bad.docx"), "not a zip");
  EXPECT_EQ(h.error("export_markdown", "{\"source_path\":" + quoted(dir.file("bad.docx")) + ",\"path\":" +
                                           quoted(out) + "}")
                .rfind("Error: ", 0),
            0u);
  EXPECT_FALSE(fs::exists(out));

  // A document whose body is not well-formed fails as the reader fails, and
  // writes nothing.
  {
    const std::string damaged = write(mardale::testing::reportDocument(), "m.docx");
    std::string xml = tessaro::PackageArchive::readFile(damaged).read("word/document.xml").value();
    const std::size_t cut = xml.find("</w:p>", xml.find("<w:body>"));
    ASSERT_NE(cut, std::string::npos);
    xml.replace(cut, 6, "</w:r>");
    replaceDocumentXML(damaged, xml);
    std::string expected;
    try {
      tessaro::DocxReader::read(dir.file("m.docx"));
    } catch (const std::exception& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    const std::string mdOut = dir.file("m-out/m.md");
    fs::create_directories(dir.file("m-out"));
    EXPECT_EQ(h.error("export_markdown", "{\"source_path\":" + quoted(dir.file("m.docx")) + ",\"path\":" +
                                             quoted(mdOut) + "}"),
              "Error: " + expected);
    EXPECT_FALSE(fs::exists(mdOut));
    EXPECT_FALSE(fs::exists(dir.file("m-out/figures")));
  }

  // A Markdown file that cannot be saved fails after the pictures are
  // written, with the save's own error.
  fs::create_directories(dir.file("taken/x.md"));
  const std::string refused = h.error("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" +
                                                             quoted(dir.file("taken/x.md")) + "}");
  EXPECT_NE(refused.find("the target is a folder"), std::string::npos) << refused;
  EXPECT_TRUE(fs::exists(dir.file("taken/figures/dot.png")));

  // Word holds the file open.
  spit(dir.file("~$report.docx"), "");
  EXPECT_EQ(h.error("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) + "}"),
            "Error: Invalid format: File is open in Microsoft Word. Please save and close it first: report.docx");
}

// The body is converted as it is read: a block near its end that fails to
// read fails the export as the reader does, with no picture and no Markdown
// written, and an earlier export's files left as they were.
TEST_F(ExportToolsTest, BodyFailingLateWritesNothing) {
  const std::string source =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "powertools__Document2.docx", dir.path);
  const std::string xml = tessaro::PackageArchive::readFile(source).read("word/document.xml").value();
  // A block nested deeper than the reader allows, before the last paragraph.
  ASSERT_GT(xml.rfind("<w:p ", xml.rfind("<w:sectPr")), xml.size() * 9 / 10);
  const std::string deep = mardale::testing::withDeepBlockBeforeTheEnd(xml);
  // The body is read block by block (not left to the whole read).
  ASSERT_TRUE(tessaro::reader::BodyBlockStream::locate(deep));
  const std::string damaged = dir.file("damaged.docx");
  const std::string expected = mardale::testing::readErrorOfCopy(source, damaged, deep);
  ASSERT_FALSE(expected.empty());
  const auto exportTo = [&](const std::string& from, const std::string& folder) {
    fs::create_directories(dir.file(folder));
    return "{\"source_path\":" + quoted(from) + ",\"path\":" + quoted(dir.file(folder + "/out.md")) + "}";
  };

  EXPECT_EQ(h.error("export_markdown", exportTo(damaged, "fresh")), "Error: " + expected);
  EXPECT_FALSE(fs::exists(dir.file("fresh/out.md")));
  EXPECT_FALSE(fs::exists(dir.file("fresh/figures")));

  // Over an earlier export of the intact file: its Markdown and figures stay.
  EXPECT_EQ(h.ok("export_markdown", exportTo(source, "earlier")).rfind("Exported Markdown to: ", 0), 0u);
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(dir.file("earlier/figures"))) {
    before[entry.path().filename().string()] = slurp(entry.path().string());
  }
  ASSERT_GT(before.size(), 10u);
  spit(dir.file("earlier/figures/" + before.begin()->first), "earlier");
  before.begin()->second = "earlier";
  const std::string markdown = slurp(dir.file("earlier/out.md"));
  EXPECT_EQ(h.error("export_markdown", exportTo(damaged, "earlier")), "Error: " + expected);
  EXPECT_EQ(slurp(dir.file("earlier/out.md")), markdown);
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(dir.file("earlier/figures"))) {
    after[entry.path().filename().string()] = slurp(entry.path().string());
  }
  EXPECT_EQ(after, before);
}

TEST_F(ExportToolsTest, ExportText) {
  const std::string source = write(mardale::testing::reportDocument());
  h.ok("open_document", "{\"path\":" + quoted(source) + ",\"doc_id\":\"d\"}");
  const std::string out = dir.file("a.txt");
  spit(out, "old");
  EXPECT_EQ(h.ok("export_text", "{\"doc_id\":\"d\",\"path\":" + quoted(out) + "}"), "Exported text to: " + out);
  EXPECT_EQ(slurp(out).rfind("Annual Report\nIntro text with a*b\nalpha", 0), 0u) << slurp(out);
  h.error("export_text", "{\"doc_id\":\"d\",\"path\":" + quoted(dir.file("missing/a.txt")) + "}");
  EXPECT_FALSE(fs::exists(dir.file("missing")));
  EXPECT_EQ(h.error("export_text", "{\"doc_id\":\"nope\",\"path\":" + quoted(out) + "}"),
            "Error: Document not found: nope");
  EXPECT_EQ(h.error("export_text", "{\"doc_id\":\"d\"}"), "Error: Missing required parameter: path");
  EXPECT_EQ(h.error("export_text", "{\"path\":1}"), "Error: Missing required parameter: doc_id");
}

// What a reader of the file sees, in every tool that reads the text back:
// tabs and breaks keep words apart, text in smart tags and inline content
// controls stands in place, text moved away is gone.
TEST_F(ExportToolsTest, ReadBackTextIsTheShownText) {
  VELNOR_REQUIRE_CORPUS("public");
  struct Case {
    const char* file;
    std::string text;  // get_text, get_document_text and export_text
  };
  const Case cases[] = {
      // A page break ends a page (here a paragraph), tabs stand between words.
      {"docx-rs__tab_and_break.docx", "Start\n\nBreak\tTabaaa\taaaaa"},
      // A line break inside a paragraph.
      {"powertools__WC038-Document-With-BR-Before.docx", "Video provides a \npowerful way."},
      // A table of contents line: the title, a tab, the page number.
      {"powertools__HC022-Table-Of-Contents.docx", "Video provides a powerful way to help you prove your point.\t1\n"},
      {"openxmlsdk__smartTag_Nesting.docx", "This person is John Smith, and he is a person."},
      {"powertools__InlineContentControl.docx", "click it and a button for layout Indsæt produktnavn. options appears"},
      {"powertools__RP017-Inserted-CC.docx", "Video provides a powerful way"},
      {"pandoc__nested_smart_tags.docx", "the king of Egypt died; and the children of Israel sighed"},
      // Text moved away is not shown: the moved sentence stands once.
      {"pandoc__track_changes_move.docx",
       "Here is some text.\n\nHere is the text to be moved.\n\nHere is some more text."},
      // Emoji Word writes as symbols for newer readers, their characters in
      // the fallback; a non-breaking hyphen is a hyphen (U+2011).
      {"pandoc__11113.docx", "Colored:\u2764\uFE0F\U0001F60F\U0001F4D6\U0001F44C\U0001F612\U0001F90D\nBW: "},
      {"docx-rs__image_inline_and_anchor.docx", "Hello inline \U0001F431"},
      {"powertools__HC028-No-Break-Hyphen.docx", "Vid\u2011\u2011eo provides"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    const std::string text = h.ok("get_text", "{\"source_path\":" + quoted(path) + "}");
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(text.find("moved"), text.rfind("moved")) << text;
    EXPECT_EQ(h.ok("get_document_text", "{\"source_path\":" + quoted(path) + "}"), text);
    h.ok("open_document", "{\"path\":" + quoted(path) + ",\"doc_id\":\"t\"}");
    h.ok("export_text", "{\"doc_id\":\"t\",\"path\":" + quoted(dir.file("t.txt")) + "}");
    EXPECT_EQ(slurp(dir.file("t.txt")), text);
    h.ok("close_document", "{\"doc_id\":\"t\"}");
  }
}

// The Markdown shows what a reader sees, as the plain text does: tabs and
// breaks keep words apart, text in inline containers stands in place, text
// boxes follow the paragraph that anchors them, rows and cells inside content
// controls stay in their table, text moved away is gone.
TEST_F(ExportToolsTest, MarkdownShowsTheShownText) {
  VELNOR_REQUIRE_CORPUS("public");
  struct Case {
    const char* file;
    std::string markdown;  // a fragment of the export
    std::string text;      // the same words in get_text
  };
  const Case cases[] = {
      // A page break among the text is a paragraph break (no rule), a tab a space.
      {"docx-rs__tab_and_break.docx", "Start\n\nBreak Tabaaa aaaaa\n", "Start\n\nBreak\tTabaaa\taaaaa"},
      {"powertools__WC038-Document-With-BR-Before.docx", "Video provides a \\\npowerful way.",
       "Video provides a \npowerful way."},
      {"powertools__HC022-Table-Of-Contents.docx", "Video provides a powerful way to help you prove your point. 1",
       "Video provides a powerful way to help you prove your point.\t1"},
      {"openxmlsdk__smartTag_Nesting.docx", "This person is John Smith, and he is a person.",
       "This person is John Smith, and he is a person."},
      {"powertools__InlineContentControl.docx",
       "click it and a button for layout Indsæt produktnavn. options appears",
       "click it and a button for layout Indsæt produktnavn. options appears"},
      {"pandoc__track_changes_move.docx", "Here is some text.\n\nHere is the text to be moved.\n\nHere is some more text.",
       "Here is some text.\n\nHere is the text to be moved.\n\nHere is some more text."},
      // The box's paragraph follows the (empty) paragraph that anchors it, once.
      {"powertools__TextBox.docx", "Here is a text box.\n", "Here is a text box."},
      // An equation reads as its linear text.
      {"pandoc__equations.docx", "as,\n\nei=∑j=1nejRij=ejRij.\n\nHere", "as,\nei=∑j=1nejRij=ejRij.\nHere"},
      {"openxmlsdk__sdtRow.docx", "| This is an sdtRow. |  |  |\n", "This is an sdtRow."},
      {"openxmlsdk__sdtCell.docx", "| This is an sdtCell. | This is another sdtCell. |  |\n",
       "This is an sdtCell.\tThis is another sdtCell."},
      {"pandoc__11113.docx", "Colored:\u2764\uFE0F\U0001F60F\U0001F4D6\U0001F44C\U0001F612\U0001F90D\n",
       "Colored:\u2764\uFE0F\U0001F60F"},
      {"powertools__HC028-No-Break-Hyphen.docx", "Vid\u2011\u2011eo provides", "Vid\u2011\u2011eo provides"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    const std::string out = dir.file(std::string(c.file) + ".md");
    h.ok("export_markdown", "{\"source_path\":" + quoted(path) + ",\"path\":" + quoted(out) + "}");
    const std::string markdown = slurp(out);
    EXPECT_NE(markdown.find(c.markdown), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("\n---\n"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("moved"), markdown.rfind("moved")) << markdown;
    EXPECT_EQ(markdown.find("text box."), markdown.rfind("text box.")) << markdown;
    const std::string text = h.ok("get_text", "{\"source_path\":" + quoted(path) + "}");
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(text.find("text box."), text.rfind("text box.")) << text;
  }
}

// Emphasis inside content controls and smart tags renders; a table nested
// in a cell stands on the cell's line; a picture stands apart from the word
// beside it; a canvas of two pictures shows both.
TEST_F(ExportToolsTest, ContainersNestedTablesAndPicturesKeepTheirMarkdown) {
  VELNOR_REQUIRE_CORPUS("public");
  const fs::path corpus = velnor::testing::corpusFolder("public");
  // A canvas holding a second picture (the corpus has one of a single picture).
  const std::string canvas = velnor::testing::corpusCopy(corpus / "libreoffice__groupshape-picture.docx", dir.path);
  {
    std::string xml = tessaro::PackageArchive::readFile(canvas).read("word/document.xml").value();
    const std::size_t choice = xml.find("<w:drawing>");
    const std::size_t choiceEnd = xml.find("</w:drawing>", choice) + 12;
    std::string drawing = xml.substr(choice, choiceEnd - choice);
    const std::size_t pic = drawing.find("<pic:pic ");
    const std::size_t picEnd = drawing.find("</pic:pic>", pic) + 10;
    std::string second = drawing.substr(pic, picEnd - pic);
    second.replace(second.find("rId4"), 4, "rId5");
    second.replace(second.find("descr=\""), 7, "descr=\"second\" x=\"");
    drawing.insert(picEnd, second);
    const std::size_t alternate = xml.find("<mc:AlternateContent>");
    const std::size_t alternateEnd = xml.find("</mc:AlternateContent>") + 22;
    xml.replace(alternate, alternateEnd - alternate, drawing);
    replaceDocumentXML(canvas, xml);
  }
  struct Case {
    std::string file;
    std::string fragment;
  };
  const std::vector<Case> cases = {
      // Bold runs inside rich-text content controls, in a paragraph and in a cell.
      {"poi__Bug55142.docx", "\nRich-text4 abc**de**fg h**ij**k\n"},
      {"poi__Bug55142.docx", "| Cell2: sdt_incell2 a**b**c**d**e**f**g |"},
      // An italic place name inside nested smart tags joins the italic run after it.
      {"openxmlsdk__40101_2004.Rules_and_Regulations_of_the_Board_of_Regents.docx",
      "_Texas Constitution_ directs in [Article"},
      {"docx-rs__nested_table.docx", "| Hello  |  |\n"},
      {"powertools__WC067-Textbox-Image.docx", "![Screen Clipping](figures/image1.png) Video provides"},
      {canvas, "](figures/image1.wmf) ![second](figures/image2.wmf)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string source =
        c.file == canvas ? canvas : velnor::testing::corpusCopy(corpus / c.file, dir.path);
    const std::string out = dir.file(fs::path(c.file).filename().string() + ".md");
    h.ok("export_markdown", "{\"source_path\":" + quoted(source) + ",\"path\":" + quoted(out) +
                                ",\"figures_directory\":" + quoted(dir.file("figures")) + "}");
    const std::string markdown = slurp(out);
    EXPECT_NE(markdown.find(c.fragment), std::string::npos) << c.fragment << "\n" << markdown;
  }
}

}  // namespace export_tools_test
}  // namespace velnor::server
