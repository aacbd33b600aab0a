#include "tessaro/text/SourceText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tessaro/models/Drawing.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/Style.h"
#include "tessaro/reader/DrawingReader.h"
#include "tessaro/reader/ReaderFixture.h"
#include "tessaro/reader/StylesReader.h"
#include "tessaro/writer/StylesPart.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace source_text_test {

// A node still shared with the document as read is written from its bytes
// as read; a node changed through edit() is written from the model. These
// read elements written exactly as the model writes them, so an edit that
// changes one byte of the model's text is the whole difference: it must
// reach the output, whatever the bytes as read were.

const std::string kStylesRoot =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

reader::StylesRead readStyles(const std::string& children) {
  return reader::parseStylesPart(XMLPart(kStylesRoot + children + "</w:styles>", "word/styles.xml"));
}

// The XML of the one difference between two texts of equal length.
std::size_t differingBytes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return std::string::npos;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
  return count;
}

TEST(SourceTextTest, StylesAreWrittenAsReadUntilEditedThenFromTheModel) {
  struct Case {
    const char* name;
    std::string asRead;
  };
  const Case cases[] = {
      {"model form", "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:name w:val=\"A\"/></w:style>"},
      {"own spelling", "<w:style  w:styleId='S' w:type=\"paragraph\" ><w:name w:val=\"A\" /></w:style>"},
  };
  const std::string edited = "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:name w:val=\"B\"/></w:style>";
  for (const Case& c : cases) {
    const reader::StylesRead read = readStyles(c.asRead);
    ASSERT_EQ(read.styles.size(), 1u) << c.name;
    EXPECT_EQ(read.styles[0]->toXML(), c.asRead) << c.name;

    // A document copy shares the node; its edit never shows in the original.
    StyleList copy = read.styles;
    copy[0].edit().name = "B";
    EXPECT_EQ(copy[0]->toXML(), edited) << c.name;
    EXPECT_EQ(read.styles[0]->toXML(), c.asRead) << c.name;
    const std::string part = writer::stylesPartXML(copy, read.latentStyles, read.kept);
    EXPECT_NE(part.find(edited), std::string::npos) << c.name;
  }
  EXPECT_EQ(differingBytes(cases[0].asRead, edited), 1u);

  // Edited without a change of value, the node is written from the model.
  StyleList styles = readStyles(cases[1].asRead).styles;
  styles[0].edit();
  EXPECT_EQ(styles[0]->toXML(), cases[0].asRead);
}

TEST(SourceTextTest, LatentStylesAreWrittenAsReadUntilEditedThenFromTheModel) {
  const std::string modelForm = "<w:lsdException w:name=\"A\" w:uiPriority=\"9\"/>";
  const std::string ownSpelling = "<w:lsdException  w:uiPriority='9' w:name=\"A\" />";
  const reader::StylesRead read =
      readStyles("<w:latentStyles w:count=\"2\" >" + modelForm + ownSpelling + "</w:latentStyles>");
  ASSERT_EQ(read.latentStyles.size(), 2u);
  const std::string block = "<w:latentStyles w:count=\"2\" >" + modelForm + ownSpelling + "</w:latentStyles>";
  EXPECT_NE(writer::stylesPartXML(read.styles, read.latentStyles, read.kept).find(block), std::string::npos);

  LatentStyleList copy = read.latentStyles;
  copy[0].edit().uiPriority = 8;
  const std::string edited = "<w:lsdException w:name=\"A\" w:uiPriority=\"8\"/>";
  EXPECT_EQ(differingBytes(modelForm, edited), 1u);
  // The block is written from the model; the exception not edited stays as read.
  EXPECT_NE(writer::stylesPartXML(read.styles, copy, read.kept)
                .find("<w:latentStyles w:count=\"2\">" + edited + ownSpelling + "</w:latentStyles>"),
            std::string::npos);
  EXPECT_NE(writer::stylesPartXML(read.styles, read.latentStyles, read.kept).find(block), std::string::npos);

  // A change of the block's own attributes reaches the file too.
  KeptStylesPart kept = read.kept;
  (*kept.latentStylesAttributes)["w:count"] = "3";
  EXPECT_NE(writer::stylesPartXML(read.styles, read.latentStyles, kept).find("<w:latentStyles w:count=\"3\">"),
            std::string::npos);
}

TEST(SourceTextTest, DrawingsAreWrittenAsReadUntilEditedThenFromTheModel) {
  const std::string ownSpelling =
      "<w:drawing><wp:inline distT='0'><wp:extent cx=\"10\" cy=\"20\" /><wp:docPr id=\"1\" name=\"n\" descr=\"x\"/>"
      "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill></pic:pic>"
      "</a:graphicData></a:graphic></wp:inline></w:drawing>";
  const readertest::Fixture first(ownSpelling);
  const std::optional<Drawing> read = reader::parseDrawing(*first.part, first.element(), {});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->toXML(), ownSpelling);

  // Read again as the model writes it, a one-byte edit is the whole difference.
  const std::string modelForm = read->generateXML();
  const readertest::Fixture second(modelForm);
  std::optional<Drawing> again = reader::parseDrawing(*second.part, second.element(), {});
  ASSERT_TRUE(again);
  Shared<Drawing> node(std::move(*again));
  const Shared<Drawing> original = node;
  EXPECT_EQ(node->toXML(), modelForm);
  node.edit().description = "y";
  EXPECT_EQ(differingBytes(node->toXML(), modelForm), 1u) << node->toXML();
  EXPECT_EQ(original->toXML(), modelForm);

  // Changed in place through its run, held by nobody else, the picture is
  // written from the model too.
  std::optional<Drawing> inRun = reader::parseDrawing(*second.part, second.element(), {});
  ASSERT_TRUE(inRun);
  Shared<tessaro::Run> run(tessaro::Run::withDrawing(std::move(*inRun)));
  EXPECT_EQ(run->drawing->toXML(), modelForm);
  run.edit().drawing->description = "y";
  EXPECT_EQ(differingBytes(run->drawing->toXML(), modelForm), 1u);
}

// Renamed, a style keeps every child the model does not hold, and its
// formatting goes back as read until the formatting itself changes.
TEST(SourceTextTest, ARenamedStyleKeepsItsKeptChildren) {
  const std::string pPr =
      "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs><w:spacing w:after=\"0\"/>"
      "<w:outlineLvl w:val=\"1\"/></w:pPr>";
  const std::string rPr =
      "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/><w:color w:val=\"2F5496\" w:themeColor=\"accent1\"/></w:rPr>";
  const std::string kept = "<w:uiPriority w:val=\"9\"/><w:rsid w:val=\"00A1\"/>";
  const std::string tablePr = "<w:tblPr><w:tblInd w:w=\"0\"/></w:tblPr>";
  const reader::StylesRead read = readStyles("<w:style w:type=\"table\" w:styleId=\"T\" w:customStyle=\"1\">"
                                             "<w:name w:val=\"Old\"/>" + kept + pPr + rPr + tablePr + "</w:style>");
  StyleList styles = read.styles;
  styles[0].edit().name = "New";
  EXPECT_EQ(styles[0]->toXML(), "<w:style w:type=\"table\" w:styleId=\"T\" w:customStyle=\"1\"><w:name w:val=\"New\"/>" +
                                    kept + pPr + rPr + tablePr + "</w:style>");

  // A copied style changed and put back is written from the model too.
  Style copy = *read.styles[0];
  copy.name = "Copy";
  styles[0] = Shared<Style>(copy);
  EXPECT_NE(styles[0]->toXML().find("<w:name w:val=\"Copy\"/>" + kept + pPr + rPr + tablePr), std::string::npos);
}

// Sources cut from a part share its buffer and keep it alive: they outlive
// the part, move with their element, and are dropped by a copy.
TEST(SourceTextTest, SourcesCutFromAPartOutliveItAndMoveButNeverCopy) {
  const std::string first = "<w:p><w:r><w:t>a</w:t></w:r></w:p>";
  const std::string second = "<w:p w:rsidR=\"01\"/>";
  std::vector<SourceText> sources;
  {
    const XMLPart part("<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + first +
                           second + "</w:body>",
                       "word/document.xml");
    for (pugi::xml_node p = part.root().first_child(); p; p = p.next_sibling()) sources.push_back(part.sourceText(p));
  }
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].text(), first);
  EXPECT_EQ(sources[1].text(), second);

  SourceText moved = std::move(sources[0]);
  EXPECT_TRUE(moved);
  EXPECT_EQ(moved.text(), first);
  const SourceText copied = moved;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_FALSE(copied);
  EXPECT_EQ(copied.text(), "");
  sources.clear();
  EXPECT_EQ(moved.text(), first);
  EXPECT_EQ(SourceText::copyOf("<w:tab/>").text(), "<w:tab/>");
}

}  // namespace source_text_test
}  // namespace tessaro
