/*
 * Applies run and paragraph formatting to small documents and checks what merges, what is replaced
 * and what is left alone. An operation finds its paragraph by its index in getParagraphs(),
 * changes it in place and marks the body part as modified. The helpers clear those marks once a
 * document is built, so a test sees the marks of its own calls. Several tests keep a copy from
 * before the call and compare nodes as well as values, since an untouched paragraph should stay
 * the very same node. The picture cases go through reading and writing, where the drawing must
 * come out byte for byte.
 */
#include "tessaro/operations/Formatting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Refusal.h"
#include "SampleDocuments.h"
#include "tessaro/operations/LayoutProperties.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace formatting_test {

using operationstest::expectRefused;
using operationstest::paragraphsDocument;

// The marks expected after a formatting call: the body part and nothing else, so no styles or
// settings part.
const std::set<std::string> kBodyOnly{"word/document.xml"};

// One flag set and the rest unset, which makes it visible whether a merge leaves the other
// properties alone.
RunProperties boldProperties() {
  RunProperties properties;
  properties.bold = true;
  return properties;
}

// A paragraph of three runs (the second italic, the third sized) and a
// hyperlink whose run is plain.
WordDocument threeRunDocument() {
  RunProperties italic;
  italic.italic = true;
  RunProperties sized;
  sized.fontSize = 28;
  sized.fontName = "Arial";
  Paragraph paragraph({Run("a", {}), Run("b", italic), Run("c", sized)}, {});
  // A hyperlink is a child of the paragraph in its own right and holds its own runs, so runs()
  // does not return them.
  Hyperlink link;
  link.runs.push_back(Run("link", {}));
  paragraph.children.push_back(link);
  WordDocument document;
  document.appendParagraph(Paragraph("before"));
  document.appendParagraph(std::move(paragraph));
  // Building the document is not what the tests measure; without this they could not tell its
  // marks from those of the call under test.
  document.modifiedParts.clear();
  return document;
}

// The reference points at the document's own paragraph, not into the temporary listing, so it
// holds as long as the document lives and that paragraph is not replaced. An index past the end
// throws from at().
const Paragraph& paragraphAt(const WordDocument& document, std::size_t index) {
  return *document.getParagraphs().at(index);
}

const Hyperlink& linkOf(const Paragraph& paragraph) {
  for (const auto& child : paragraph.children) {
    if (const auto* link = child.as<Hyperlink>()) return *link;
  }
  // Throwing makes a test without its hyperlink fail here, where returning a reference would have
  // nothing to refer to.
  throw std::runtime_error("no hyperlink");
}

TEST(FormattingTest, FormatParagraphMergesIntoEveryOwnRunOnly) {
  // Kept unchanged, so that node identity can be compared after the call.
  const WordDocument before = threeRunDocument();
  WordDocument document = before;
  RunProperties change = boldProperties();
  change.color = "FF0000";
  formatParagraph(document, 1, change);

  const Paragraph& paragraph = paragraphAt(document, 1);
  const auto runs = paragraph.runs();
  // Three and not four: the run in the hyperlink is no run of the paragraph itself.
  ASSERT_EQ(runs.size(), 3u);
  for (const tessaro::Run* run : runs) {
    EXPECT_TRUE(run->properties.bold.isOn());
    EXPECT_EQ(run->properties.color, "FF0000");
  }
  // Neither italic, size nor font is set in the change, so the values the runs had before must
  // survive the merge.
  EXPECT_TRUE(runs[1]->properties.italic.isOn());
  EXPECT_EQ(runs[2]->properties.fontSize, 28);
  EXPECT_EQ(runs[2]->properties.fontName, "Arial");
  // The hyperlink's run keeps its own formatting.
  EXPECT_FALSE(linkOf(paragraph).runs.at(0).properties.bold.isSet());
  // The paragraph before is untouched, still the same node.
  EXPECT_TRUE(document.body.children.at(0).sameNode(before.body.children.at(0)));
  // Comparing the whole set also catches a part marked without need.
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

TEST(FormattingTest, AFlagLeftUnsetNeverSwitchesOneOff) {
  WordDocument document = threeRunDocument();
  formatParagraph(document, 1, boldProperties());
  // In an empty RunProperties bold is unset, which differs from off: the merge skips it, and the
  // bold of the first call stays.
  formatParagraph(document, 1, RunProperties{});
  for (const tessaro::Run* run : paragraphAt(document, 1).runs()) EXPECT_TRUE(run->properties.bold.isOn());

  ParagraphProperties keep;
  keep.keepNext = true;
  setParagraphFormat(document, 1, keep);
  // The same rule for paragraph flags, here keepNext.
  setParagraphFormat(document, 1, ParagraphProperties{});
  EXPECT_TRUE(paragraphAt(document, 1).properties.keepNext.isOn());
}

TEST(FormattingTest, SetParagraphFormatReplacesSpacingAsAWhole) {
  WordDocument document = paragraphsDocument({"a"});
  ParagraphProperties first;
  first.spacing = Spacing{240, 120, std::nullopt, std::nullopt};
  first.alignment = Alignment::center;
  setParagraphFormat(document, 0, first);
  ParagraphProperties second;
  // Only the second value is given. A merge field by field would leave 240 and 60; the expected
  // result is 60 alone.
  second.spacing = Spacing{std::nullopt, 60, std::nullopt, std::nullopt};
  setParagraphFormat(document, 0, second);

  const ParagraphProperties& properties = paragraphAt(document, 0).properties;
  EXPECT_EQ(properties.spacing, (Spacing{std::nullopt, 60, std::nullopt, std::nullopt}));
  // Alignment is not set in the second call and so stays. The replacing goes by property: spacing
  // is one property, with its four values inside it.
  EXPECT_EQ(properties.alignment, Alignment::center);
}

TEST(FormattingTest, ApplyStyleStoresAnyId) {
  WordDocument document = paragraphsDocument({"a"});
  // The document has no style of this name. The id is stored as given, without a lookup.
  applyStyle(document, 0, "NoSuchStyle");
  EXPECT_EQ(paragraphAt(document, 0).properties.style, "NoSuchStyle");
  EXPECT_EQ(document.modifiedParts, kBodyOnly);
}

TEST(FormattingTest, ShadingAndBorderReplaceTheEarlierOnes) {
  WordDocument document = paragraphsDocument({"a"});
  setParagraphShading(document, 0, "FFFF00", ShadingPattern::solid);
  // No pattern is given this time, and the solid one of the first call must not linger beside the
  // new colour.
  setParagraphShading(document, 0, "00FF00", std::nullopt);
  EXPECT_EQ(paragraphAt(document, 0).properties.extras->shading, (CellShading{"00FF00", std::nullopt, std::nullopt}));

  ParagraphBorder border;
  border.top = ParagraphBorderStyle{ParagraphBorderType::single, "000000", 4, 1};
  // First a border on all sides, then one with a top alone: the result must equal the second, so
  // the other sides are gone and not kept from the first.
  setParagraphBorder(document, 0, ParagraphBorder::all(ParagraphBorderStyle{}));
  setParagraphBorder(document, 0, border);
  EXPECT_EQ(paragraphAt(document, 0).properties.extras->border, border);
}

TEST(FormattingTest, CharacterSpacingAndTextEffectGoToEveryOwnRun) {
  WordDocument document = threeRunDocument();
  setCharacterSpacing(document, 1, 20, std::nullopt, std::nullopt);
  // A call without values still replaces: the 20 set before gives way to an empty
  // CharacterSpacing, which is stored and not left absent.
  setCharacterSpacing(document, 1, std::nullopt, std::nullopt, std::nullopt);
  setTextEffect(document, 1, TextEffect::none);
  const Paragraph& paragraph = paragraphAt(document, 1);
  for (const tessaro::Run* run : paragraph.runs()) {
    EXPECT_EQ(run->properties.extras->characterSpacing, CharacterSpacing{});
    // TextEffect::none is a stored value too, distinct from having no effect set.
    EXPECT_EQ(run->properties.extras->textEffect, TextEffect::none);
  }
  // The hyperlink's run was passed over, so not even an empty spacing is stored on it.
  EXPECT_FALSE(linkOf(paragraph).runs.at(0).properties.extras->characterSpacing.has_value());
}

// A picture's run given new formatting keeps the picture's bytes as read:
// ids and names Word gave it (wp14:anchorId, the picture's own cNvPr) would
// otherwise be rewritten from the model.
TEST(FormattingTest, APictureRunReformattedKeepsThePictureAsRead) {
  const std::string drawing =
      "<w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" wp14:anchorId=\"16996E0E\">"
      "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
      "<pic:cNvPr id=\"1\" name=\"\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId9\"/>"
      "</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
  // The picture's run stands beside a text run, so a paragraph-wide edit touches both and the new
  // formatting has to go in next to the drawing.
  const std::string body = "<w:p><w:r><w:rPr><w:noProof/></w:rPr>" + drawing + "</w:r><w:r><w:t>after</w:t></w:r></w:p>";
  // Covers the ways a run can get new formatting: directly, by language for a paragraph or the
  // whole document, and as a tracked revision. The last expects the new bold directly in front of
  // the record of the old properties.
  const struct {
    const char* name;
    std::function<void(WordDocument&)> edit;
    const char* shows;  // the new formatting, as written
  } cases[] = {
      {"format", [](WordDocument& d) { formatParagraph(d, 0, boldProperties()); }, "<w:b/>"},
      {"spacing", [](WordDocument& d) { setCharacterSpacing(d, 0, 20, std::nullopt, std::nullopt); },
       "<w:spacing w:val=\"20\"/>"},
      {"effect", [](WordDocument& d) { setTextEffect(d, 0, TextEffect::shimmer); }, "<w:effect w:val=\"shimmer\"/>"},
      {"language", [](WordDocument& d) { setParagraphLanguage(d, 0, "fr-FR", false); }, "<w:lang w:val=\"fr-FR\"/>"},
      {"document language", [](WordDocument& d) { setDocumentLanguage(d, "fr-FR", false); },
       "<w:lang w:val=\"fr-FR\"/>"},
      {"tracked format",
       [](WordDocument& d) {
         enableTrackChanges(d, "Tess");
         applyRunPropertiesAsRevision(d, 0, 0, boldProperties());
       },
       "<w:b/><w:rPrChange"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read afresh for each case, since the edits change the document they are given.
    operationstest::ReadPackage read(body);
    c.edit(read.document);
    const std::string xml = DocxWriter::documentXML(read.document);
    EXPECT_NE(xml.find(c.shows), std::string::npos) << xml;
    // The whole drawing is searched for as one string, so a changed attribute, a dropped namespace
    // declaration or another attribute order fails the case.
    EXPECT_NE(xml.find(drawing), std::string::npos) << xml;
  }
}

// A paragraph without runs: nothing to change, yet the body part is marked
// and the paragraph keeps its node (and so its bytes as read).
TEST(FormattingTest, AParagraphWithoutRunsIsMarkedButKept) {
  WordDocument document;
  document.appendParagraph(Paragraph());
  document.modifiedParts.clear();
  const WordDocument before = document;
  const std::vector<std::function<void(WordDocument&)>> operations = {
      [](WordDocument& d) { formatParagraph(d, 0, boldProperties()); },
      [](WordDocument& d) { setCharacterSpacing(d, 0, 1, 2, 3); },
      [](WordDocument& d) { setTextEffect(d, 0, TextEffect::shimmer); },
  };
  for (const auto& operation : operations) {
    // A fresh copy per operation keeps the marks of one from hiding a missing mark of the next.
    WordDocument copy = before;
    operation(copy);
    // sameList asks whether it is still the same list, not whether it is equal: an operation that
    // rewrote the paragraph with the same content would fail.
    EXPECT_TRUE(copy.body.children.sameList(before.body.children));
    EXPECT_EQ(copy.modifiedParts, kBodyOnly);
  }
}

// Every operation refuses an index past the listing. The third paragraph
// of the listing stands in a block content control: it is the one index 2
// acts on.
TEST(FormattingTest, AnIndexPastTheListingIsRefusedAndOneInAControlActs) {
  WordDocument document = paragraphsDocument({"a", "b"});
  // The body has three blocks and the listing three paragraphs, but the third is reached through
  // the control. Code that looked only at the blocks themselves would find no paragraph there.
  document.body.children.push_back(
      BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("inside"))}));
  document.modifiedParts.clear();
  ASSERT_EQ(document.getParagraphs().size(), 3u);

  const std::vector<std::function<void(WordDocument&, std::int64_t)>> operations = {
      [](WordDocument& d, std::int64_t i) { formatParagraph(d, i, boldProperties()); },
      [](WordDocument& d, std::int64_t i) {
        ParagraphProperties centred;
        centred.alignment = Alignment::center;
        setParagraphFormat(d, i, centred);
      },
      [](WordDocument& d, std::int64_t i) { applyStyle(d, i, "Heading1"); },
      [](WordDocument& d, std::int64_t i) { setParagraphBorder(d, i, ParagraphBorder{}); },
      [](WordDocument& d, std::int64_t i) { setParagraphShading(d, i, "FF0000", std::nullopt); },
      [](WordDocument& d, std::int64_t i) { setCharacterSpacing(d, i, 1, std::nullopt, std::nullopt); },
      [](WordDocument& d, std::int64_t i) { setTextEffect(d, i, TextEffect::lights); },
  };
  // 3 is the first index past the listing. The two limits would show an index converted to another
  // type before it is checked.
  const std::vector<std::int64_t> indexes = {-1, 3, std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::int64_t>::min()};
  for (std::size_t o = 0; o < operations.size(); ++o) {
    for (std::int64_t index : indexes) {
      SCOPED_TRACE("operation " + std::to_string(o) + ", index " + std::to_string(index));
      // The message must name the index as it was passed in, even at the limits.
      expectRefused(
          document, [&](WordDocument& d) { operations[o](d, index); }, "Invalid index: " + std::to_string(index));
    }
    WordDocument copy = document;
    operations[o](copy, 2);
    // The paragraph must differ after each operation. That includes the empty border, which is
    // stored where none was before.
    EXPECT_FALSE(*copy.getParagraphs()[2] == *document.getParagraphs()[2]) << o;
    EXPECT_TRUE(*copy.getParagraphs()[0] == *document.getParagraphs()[0]) << o;
    EXPECT_TRUE(*copy.getParagraphs()[1] == *document.getParagraphs()[1]) << o;
  }
}

}  // namespace formatting_test
}  // namespace tessaro
