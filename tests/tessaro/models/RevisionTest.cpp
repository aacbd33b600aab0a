/*
 * Checks tracked changes as values and as XML: the tags that open and close a revision, the two
 * ways of making one, the raw texts of its types and the equality of its sources. It also covers
 * the XML that records a run's earlier formatting, the wording of revision errors and the default
 * settings. One fixed date with a fraction of a second serves the tests that need a date, so the
 * written timestamps can be compared as exact strings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/models/Revision.h"
#include "tessaro/models/RevisionList.h"

namespace tessaro {
namespace revision_test {

using namespace std::chrono;

// 2024-03-05T06:07:08Z plus 789 ms.
const Revision::Date kDate = sys_days{year{2024} / 3 / 5} + hours{6} + minutes{7} + seconds{8} + milliseconds{789};

// The date is written in UTC to whole seconds: the 789 ms are cut off, not rounded up, so the text
// ends in 08Z rather than 09Z.
TEST(RevisionTest, OpeningAndClosingTags) {
  struct Case {
    RevisionType type;
    std::string open;
    std::string close;
  };
  // formatChange and formatting share the element rPrChange, so the type can't be told from the
  // written tag alone.
  const std::vector<Case> cases = {
      {RevisionType::insertion, "<w:ins w:id=\"", "</w:ins>"},
      {RevisionType::deletion, "<w:del w:id=\"", "</w:del>"},
      {RevisionType::moveFrom, "<w:moveFrom w:id=\"", "</w:moveFrom>"},
      {RevisionType::moveTo, "<w:moveTo w:id=\"", "</w:moveTo>"},
      {RevisionType::formatChange, "<w:rPrChange w:id=\"", "</w:rPrChange>"},
      {RevisionType::formatting, "<w:rPrChange w:id=\"", "</w:rPrChange>"},
      {RevisionType::paragraphChange, "<w:pPrChange w:id=\"", "</w:pPrChange>"},
  };
  for (const auto& c : cases) {
    const Revision r = Revision::withContent(12, c.type, "Ann", kDate, std::nullopt, std::nullopt);
    EXPECT_EQ(r.toOpeningXML(), c.open + "12\" w:author=\"Ann\" w:date=\"2024-03-05T06:07:08Z\">");
    EXPECT_EQ(r.toClosingXML(), c.close);
  }
}

// Escaping treats the author as plain text. An "&amp;" already in the name therefore becomes
// "&amp;amp;", and a tab becomes "&#9;", since an XML reader would turn a bare tab in an attribute
// into a space.
TEST(RevisionTest, AuthorIsEscapedOnceAndMayBeEmpty) {
  Revision r = Revision::make(1, RevisionType::insertion, "A&B <x> &amp;\t", 0, std::nullopt, "t", kDate);
  EXPECT_EQ(r.toOpeningXML(),
            "<w:ins w:id=\"1\" w:author=\"A&amp;B &lt;x&gt; &amp;amp;&#9;\" w:date=\"2024-03-05T06:07:08Z\">");
  r.author = "";
  // An empty author still writes its attribute, with an empty value, instead of dropping it.
  EXPECT_NE(r.toOpeningXML().find(" w:author=\"\" "), std::string::npos);
}

TEST(RevisionTest, InitialisersSetContent) {
  // The old text comes before the new one in the arguments. Content takes the new text if there is
  // one, falls back to the old one, and stays unset when both are missing.
  const Revision both = Revision::make(3, RevisionType::deletion, "a", 4, "old", "new", kDate);
  EXPECT_EQ(both.content, "new");
  EXPECT_EQ(both.paragraphIndex, 4);
  EXPECT_EQ(both.source, RevisionSource::body());
  EXPECT_FALSE(both.isMixedContentWrapper);
  EXPECT_EQ(Revision::make(3, RevisionType::deletion, "a", 4, "old", std::nullopt, kDate).content, "old");
  EXPECT_EQ(Revision::make(3, RevisionType::deletion, "a", 4, std::nullopt, std::nullopt, kDate).content,
            std::nullopt);

  RunProperties bold;
  bold.bold = true;
  // This way of making a revision takes no paragraph index and no original text: the index becomes
  // 0, the original text stays unset, and the formatting passed in is kept as the previous format.
  const Revision format = Revision::withContent(5, RevisionType::formatChange, "a", kDate, "x", bold);
  EXPECT_EQ(format.paragraphIndex, 0);
  EXPECT_EQ(format.previousFormat, bold);
  EXPECT_EQ(format.originalText, std::nullopt);
}

TEST(RevisionTest, RawValues) {
  // The raw texts must differ for each type to be read back, so formatting has "rPrChange2"
  // although its XML tag is rPrChange. Matching is exact in case, and a text that matches no type
  // gives no value.
  EXPECT_EQ(fromRawValue<RevisionType>("rPrChange2"), RevisionType::formatting);
  EXPECT_EQ(fromRawValue<RevisionType>("rPrChange"), RevisionType::formatChange);
  EXPECT_EQ(fromRawValue<RevisionType>("Ins"), std::nullopt);
  EXPECT_EQ(fromRawValue<RevisionType>("rprChange"), std::nullopt);
  EXPECT_EQ(rawValue(RevisionType::paragraphChange), "pPrChange");
}

// Two sources are equal only if both the kind and the value it carries agree: the same "h1" in a
// header and a footer differs, as does note 2 as a footnote and as an endnote.
TEST(RevisionTest, SourceEqualityByCaseAndPayload) {
  EXPECT_EQ(RevisionSource::header("h1"), RevisionSource::header("h1"));
  EXPECT_NE(RevisionSource::header("h1"), RevisionSource::footer("h1"));
  EXPECT_NE(RevisionSource::footnote(2), RevisionSource::footnote(3));
  EXPECT_NE(RevisionSource::footnote(2), RevisionSource::endnote(2));
}

TEST(RevisionTest, ChangeXMLHoldsTheWholePreviousFormatting) {
  RunProperties p;
  p.bold = true;
  p.fontSize = 24;
  // One font size writes two elements, w:sz and w:szCs, with the same value. Empty properties
  // still write the w:rPr wrapper.
  EXPECT_EQ(p.toChangeXML(), "<w:rPr><w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr>");
  EXPECT_EQ(RunProperties{}.toChangeXML(), "<w:rPr></w:rPr>");

  // Everything a reject must restore, not only bold, italic, underline, colour, size and font.
  RunProperties full;
  full.rStyle = "Strong";
  full.strikethrough = true;
  full.highlight = HighlightColor::yellow;
  full.underline = UnderlineType::wave;
  full.verticalAlign = VerticalAlign::subscript;
  full.extras.edit().characterSpacing = CharacterSpacing{20, std::nullopt, std::nullopt};
  full.extras.edit().textEffect = TextEffect::sparkle;
  full.noProof = true;
  full.extras.edit().kern = 16;
  full.extras.edit().lang = LanguageProperties{.val = "fr-FR"};
  full.extras.edit().rFonts = RFontsProperties{.ascii = "A&B"};
  // Raw children are merged into the fixed element order rather than appended: w:caps lands
  // between w:rFonts and w:strike. A raw rPrChange is left out, so a recorded format never nests
  // an older change record.
  full.extras.edit().rawChildren = std::vector<RawElement>{{"caps", "<w:caps/>"}, {"rPrChange", "<w:rPrChange w:id=\"1\"/>"}};
  // The elements follow one fixed order whatever order the fields were set in; noProof, set after
  // the underline, is written before it.
  EXPECT_EQ(full.toChangeXML(),
            "<w:rPr><w:rStyle w:val=\"Strong\"/><w:rFonts w:ascii=\"A&amp;B\"/><w:caps/><w:strike/><w:noProof/>"
            "<w:spacing w:val=\"20\"/><w:kern w:val=\"16\"/><w:highlight w:val=\"yellow\"/><w:u w:val=\"wave\"/>"
            "<w:effect w:val=\"sparkle\"/><w:vertAlign w:val=\"subscript\"/><w:lang w:val=\"fr-FR\"/>"
            "</w:rPr>");
}

TEST(RevisionErrorTest, Messages) {
  EXPECT_STREQ(RevisionError::notFound(7).what(), "Revision with id 7 not found");
  EXPECT_STREQ(RevisionError::cannotAccept("x").what(), "Cannot accept revision: x");
  EXPECT_STREQ(RevisionError::cannotReject("y").what(), "Cannot reject revision: y");
  // The message gives the count and then the ids in the order passed in; an empty list still gives
  // a full message with 0 and []. The ids can also be read back from the error itself, so callers
  // need not parse the text.
  EXPECT_STREQ(RevisionError::partialFailure({3, 5}).what(),
               "Partial revision failure: 2 revision(s) failed (ids: [3, 5])");
  EXPECT_STREQ(RevisionError::partialFailure({}).what(), "Partial revision failure: 0 revision(s) failed (ids: [])");
  EXPECT_STREQ(RevisionError::trackChangesDisabled().what(), "Track changes is not enabled");
  EXPECT_EQ(RevisionError::partialFailure({3, 5}).ids(), (std::vector<std::int64_t>{3, 5}));
}

TEST(RevisionTest, SettingsDefaults) {
  const TrackChangesSettings s;
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.author, "Unknown");
  EXPECT_FALSE(s.dateTime);
  EXPECT_EQ(RevisionsCollection{}, RevisionsCollection{});
}

}  // namespace revision_test
}  // namespace tessaro
