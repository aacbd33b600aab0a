/*
 * Checks the comparison of two documents along its whole path: paragraphs become snapshots, the
 * snapshots are aligned, the alignment becomes diff entries, and a text or structure report is
 * made from them. Two slow reference versions written here, a full table walk for the alignment
 * and a paragraph-by-paragraph builder for the snapshots, say what the faster code must return on
 * chosen, random and corpus input. Further tests pin the memory budget, the similarity measure,
 * the pairing of deletions with additions, and the exact wording of the reports. Markup has to be
 * asked for when the snapshots are made, because the format modes can compare only what the
 * snapshots carry.
 */
#include "tessaro/operations/DocumentComparison.h"
#include "tessaro/operations/WordCount.h"

#include <gtest/gtest.h>

#include <random>

#include "support/Corpus.h"
#include "tessaro/operations/ParagraphMarkup.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {
namespace document_comparison_test {

WordDocument documentOf(const std::vector<std::string>& texts) {
  WordDocument d;
  for (const auto& t : texts) d.appendParagraph(Paragraph(t));
  return d;
}

// Markup is left out unless asked for, which suits the tests that look at texts alone.
std::vector<ParagraphSnapshot> snapshotsOf(const std::vector<std::string>& texts, bool withMarkup = false) {
  return snapshotParagraphs(documentOf(texts), withMarkup);
}

// The alignment by its definition: the full longest-common-subsequence
// table, walked back from the ends (equal paragraphs first, the addition on
// ties), then reversed.
std::vector<AlignedPair> tableWalk(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t m = a.size();
  const std::size_t n = b.size();
  // cell[i][j] is the length of the longest common subsequence of the first i texts of a and the
  // first j of b. The extra row and column of zeros stand for empty beginnings, so the loops can
  // start at 1 without a special case.
  std::vector<std::vector<int>> cell(m + 1, std::vector<int>(n + 1, 0));
  for (std::size_t i = 1; i <= m; ++i) {
    for (std::size_t j = 1; j <= n; ++j) {
      cell[i][j] = a[i - 1] == b[j - 1] ? cell[i - 1][j - 1] + 1 : std::max(cell[i - 1][j], cell[i][j - 1]);
    }
  }
  std::vector<AlignedPair> pairs;
  std::size_t i = m;
  std::size_t j = n;
  while (i > 0 && j > 0) {
    if (a[i - 1] == b[j - 1]) {
      // The decrement comes before the use, which turns the table's 1-based position into the
      // 0-based paragraph index. For {"x"} against {"x", "x"} the walk starts at (1, 2) and pairs
      // 0 with 1, so the first x of b is left over as an addition.
      pairs.push_back({--i, --j});
    } else if (cell[i][j - 1] >= cell[i - 1][j]) {
      // Taking the addition on a tie while walking backwards puts the deletion first once the list
      // is reversed: "p" against "q" gives the deletion of "p", then the addition of "q".
      pairs.push_back({std::nullopt, --j});
    } else {
      pairs.push_back({--i, std::nullopt});
    }
  }
  while (i > 0) pairs.push_back({--i, std::nullopt});
  while (j > 0) pairs.push_back({std::nullopt, --j});
  // The walk collected the pairs from the ends to the beginnings; the alignment is read in
  // document order.
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

TEST(DocumentComparisonTest, AlignmentIsTheTableWalkOnHandPickedLists) {
  const struct {
    std::vector<std::string> a, b;
  } cases[] = {
      {{}, {}},
      {{"x"}, {}},
      {{}, {"x", "y"}},
      {{"x"}, {"x", "x"}},            // the kept x is B's last
      {{"x", "x"}, {"x", "y"}},       // a common start is not always kept in place
      {{"x", "y", "x"}, {"x", "x", "y"}},
      {{"a", "b", "c"}, {"c", "b", "a"}},
      {{"Intro", "The cat sat", "End"}, {"Intro", "The cat sat down", "New line", "End"}},
  };
  // The case {"x", "x"} against {"x", "y"} shows why the rule on ties matters: the walk takes y as
  // an addition first and then pairs a's second x with b's x, so a's first x is deleted although
  // both lists begin alike.
  for (const auto& c : cases) {
    EXPECT_EQ(alignParagraphs(snapshotsOf(c.a), snapshotsOf(c.b)), tableWalk(c.a, c.b))
        << c.a.size() << " against " << c.b.size();
  }
}

TEST(DocumentComparisonTest, AlignmentIsTheTableWalkOnRandomLists) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so the round
  // number in a failure message leads back to the same lists.
  std::mt19937 random(20261217);
  for (int round = 0; round < 600; ++round) {
    // Few distinct texts, so that ties and repeats are everywhere.
    const int alphabet = 1 + round % 4;
    // Lists have 0 to 12 texts of one letter each. With an alphabet of 1 every text is equal,
    // which leaves the choice of pairs entirely to the rule on ties.
    const auto draw = [&](std::size_t size) {
      std::vector<std::string> texts;
      for (std::size_t k = 0; k < size; ++k) texts.push_back(std::string(1, static_cast<char>('a' + random() % alphabet)));
      return texts;
    };
    // The two lists are drawn in separate statements, which fixes the order in which they use up
    // the generator.
    const auto a = draw(random() % 13);
    const auto b = draw(random() % 13);
    ASSERT_EQ(alignParagraphs(snapshotsOf(a), snapshotsOf(b)), tableWalk(a, b)) << "round " << round;
  }
}

TEST(DocumentComparisonTest, FewChangesAmongManyParagraphsNeedFewCells) {
  std::vector<std::string> a;
  for (int k = 0; k < 30000; ++k) a.push_back("paragraph " + std::to_string(k));
  std::vector<std::string> b = a;
  // The changed paragraphs are 7, 1407 and so on up to 26607, spread over the list so that long
  // equal stretches lie between them.
  for (int k = 0; k < 20; ++k) b[static_cast<std::size_t>(k) * 1400 + 7] += " changed";
  // 20 changes are 40 steps: (40 + 1)(40 + 2) / 2 cells.
  const auto pairs = alignParagraphs(snapshotsOf(a), snapshotsOf(b), 861);
  // 29,980 paragraphs stay paired, and the 20 changed ones count twice, as a deletion and as an
  // addition: 29,980 + 40 = 30,020.
  EXPECT_EQ(pairs.size(), 30020u);
  // One cell less than needed must throw, which shows the budget is an exact limit and not a rough
  // guide.
  EXPECT_THROW(alignParagraphs(snapshotsOf(a), snapshotsOf(b), 860), ComparisonTooLarge);
}

// The two lists have no text in common, so the alignment needs 300 + 250 = 550 steps, far more
// than 10,000 cells can hold.
TEST(DocumentComparisonTest, AlignmentBeyondItsBudgetIsAClearErrorNamingBothCounts) {
  std::vector<std::string> a;
  std::vector<std::string> b;
  for (int k = 0; k < 300; ++k) a.push_back("old " + std::to_string(k));
  for (int k = 0; k < 250; ++k) b.push_back("new " + std::to_string(k));
  try {
    alignParagraphs(snapshotsOf(a), snapshotsOf(b), 10000);
    // Without this line the test would pass when nothing is thrown, since the check of the message
    // stands in the handler.
    FAIL() << "no error";
  } catch (const ComparisonTooLarge& e) {
    EXPECT_STREQ(e.what(),
                 "Documents too different to compare: 300 paragraphs against 250 paragraphs differ in more places "
                 "than the comparison's memory allows");
  }
  // 550 steps fit in (550 + 1)(550 + 2) / 2 cells.
  EXPECT_EQ(alignParagraphs(snapshotsOf(a), snapshotsOf(b), 152076).size(), 550u);
}

TEST(DocumentComparisonTest, Similarity) {
  // The value is the number of distinct words both texts have, divided by the number of distinct
  // words in either. "$5 + x" has $5, + and x, while "5 x" has 5 and x: one word in common out of
  // four gives 0.25. Two texts without words count as equal, which avoids dividing by zero.
  const struct {
    std::string a, b;
    double expected;
  } cases[] = {
      {"a b c", "a b d", 0.5},                    // 2 common of 4
      {"the cat sat", "sat the cat", 1.0},        // order does not count
      {"The Cat", "the cat", 1.0},                // lower-cased
      {"...", "!!", 1.0},                         // no words on either side
      {"", "some words", 0.0},
      {"well-known (fact)", "well known fact", 1.0},  // punctuation splits
      {"$5 + x", "5 x", 0.25},                    // symbols belong to words
      {"\u4e2d\u6587\u6e2c\u8a66", "\u4e2d\u6587", 0.0},  // a CJK run is one word
      {"caf\u00e9 ok", "cafe\u0301 ok", 1.0},     // canonically equal
      {"\u00c9T\u00c9", "\u00e9t\u00e9", 1.0},    // beyond ASCII too
      {"a a a b", "a b", 1.0},                    // sets, not counts
      {"one\ttwo\u00a0three", "one two three", 1.0},  // every White_Space
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(textSimilarity(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// A styled keep-with-next heading padded with white space, then a table.
WordDocument headingAndTable() {
  WordDocument d;
  ParagraphProperties heading;
  heading.style = "Heading1";
  heading.keepNext = OnOff::on();
  d.appendParagraph(Paragraph("  Title \n", heading));
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("in a cell"))};
  table.rows.push_back(TableRow({cell}, {}));
  d.body.children.push_back(BodyChild::table(table));
  return d;
}

TEST(DocumentComparisonTest, SnapshotsTrimTextsListBodyParagraphsOnlyAndCompareCanonically) {
  WordDocument d = headingAndTable();
  d.appendParagraph(Paragraph(""));
  d.appendParagraph(Paragraph("cafe\u0301"));

  const auto s = snapshotParagraphs(d, false);
  // The paragraph in the table cell is missing from the list and uses up no index, so the empty
  // paragraph after the table is number 1.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].text(), "Title");
  EXPECT_EQ(s[0].style(), "Heading1");
  EXPECT_TRUE(s[0].keepNext());
  // No markup was asked for, so the formatted text is empty rather than a copy of the plain text.
  EXPECT_EQ(s[0].formattedText(), "");
  EXPECT_EQ(s[1].index, 1);
  EXPECT_EQ(s[1].text(), "");
  EXPECT_FALSE(s[1].style());
  EXPECT_EQ(s[2].text(), "cafe\u0301");  // shown as written
  // Matching goes by the composed form, in which e followed by a combining acute equals the single
  // letter é. Letter case still counts, as the next line shows.
  EXPECT_TRUE(s[2].matches(snapshotsOf({"caf\u00e9"})[0]));
  EXPECT_FALSE(s[2].matches(snapshotsOf({"Caf\u00e9"})[0]));
  // The formatted text keeps the white space that text() trims: the label and its space are
  // followed by the heading's own two leading spaces and its line break.
  EXPECT_EQ(snapshotParagraphs(d, true)[0].formattedText(), "[0]   Title \n");
}

// The one walk of a timeline version gives what the separate walks give:
// the snapshots and their letter words, and getInfo()'s word count (tables
// and block controls included, words never joined across blocks).
TEST(DocumentComparisonTest, BodyDigestIsTheSnapshotsAndTheBodyWordCount) {
  WordDocument d;
  ParagraphProperties styled;
  styled.style = "Heading1";
  d.appendParagraph(Paragraph("  Title words\n", styled));
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("in a cell")), BodyChild::paragraph(Paragraph("two"))};
  table.rows.push_back(TableRow({cell, cell}, {}));
  d.body.children.push_back(BodyChild::table(table));
  d.body.children.push_back(BodyChild::contentControl(
      ContentControl{}, {BodyChild::paragraph(Paragraph("inside\u00a0a control")), BodyChild::paragraph(Paragraph(" "))}));
  d.appendParagraph(Paragraph("joined"));
  d.appendParagraph(Paragraph("cafe\u0301 \u4e2d\u6587 don't"));
  d.appendParagraph(Paragraph(""));

  // A body long enough to be digested in stretches side by side.
  WordDocument large;
  // Six body children repeated 2,000 times give 12,000, with a table and a block control in each
  // repeat, so cuts between stretches can fall next to different kinds of block.
  for (int i = 0; i < 2000; ++i) {
    for (const auto& child : d.body.children.get()) large.body.children.push_back(child);
  }
  const std::vector<WordDocument> documents = {d, WordDocument{}, documentOf({"one", "two three"}), large};
  for (const auto& document : documents) {
    const auto snapshots = snapshotParagraphs(document, false);
    const BodyDigest digest = digestBody(document, true);
    EXPECT_EQ(digest.bodyWords, document.getInfo().wordCount);
    ASSERT_EQ(digest.snapshots.size(), snapshots.size());
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      EXPECT_EQ(digest.snapshots[i].index, snapshots[i].index);
      EXPECT_EQ(digest.snapshots[i].text(), snapshots[i].text());
      // The composed text and its hash are compared as well as the visible text, since matching
      // works on the composed form.
      EXPECT_EQ(digest.snapshots[i].composed(), snapshots[i].composed());
      EXPECT_EQ(digest.snapshots[i].textHash(), snapshots[i].textHash());
      EXPECT_EQ(digest.snapshots[i].style(), snapshots[i].style());
      EXPECT_EQ(digest.snapshots[i].keepNext(), snapshots[i].keepNext());
    }
    // These figures come from the listed paragraphs, so they differ from bodyWords, which also
    // takes in the table.
    EXPECT_EQ(digest.info, comparisonInfo(snapshots));
    // The words are the texts' letter words, each snapshot numbered by its
    // place however the paragraphs were split among stretches.
    std::int64_t letterWords = 0;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      letterWords += countLetterWords(snapshots[i].text());
      EXPECT_EQ(snapshots[i].index, static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(comparisonInfo(snapshots).words, letterWords);
    // Asked for the count alone, the digest must reach the same number of words without building a
    // snapshot.
    const BodyDigest counted = digestBody(document, false);
    EXPECT_EQ(counted.bodyWords, digest.bodyWords);
    EXPECT_TRUE(counted.snapshots.empty());
  }
  // 2 in the heading, 4 in each of the two cells, 3 in the control, where the no-break space
  // separates words, 1 in "joined" and 3 in the last text paragraph: 2 + 8 + 3 + 1 + 3 = 17.
  EXPECT_EQ(digestBody(d, true).bodyWords, 17);
  // The heading, both paragraphs of the control and the three after it. The blank ones are listed
  // too, the four in the table are not.
  EXPECT_EQ(digestBody(d, true).snapshots.size(), 6u);
}

// Two documents snapshotted together give each one's snapshots alone and
// their heading counts, whichever side is empty or long and wherever the
// stretches cut.
TEST(DocumentComparisonTest, SnapshotsOfTwoDocumentsAreEachOnesAlone) {
  WordDocument styled = headingAndTable();
  styled.appendParagraph(Paragraph("cafe\u0301 don't"));
  WordDocument large;
  WordDocument longer;
  // Both long documents end up with 3,000 listed paragraphs, but one has tables in between and the
  // other an empty paragraph after each line.
  for (int i = 0; i < 1500; ++i) {
    for (const auto& child : styled.body.children.get()) large.body.children.push_back(child);
    longer.appendParagraph(Paragraph("line " + std::to_string(i)));
    longer.appendParagraph(Paragraph(""));
  }
  const WordDocument empty;
  // A copy that shares most of its nodes with the original: paragraphs
  // rewritten, added and removed, so that the shared nodes stand at other
  // places, a few or many places apart.
  WordDocument edited = large;
  // The steps 29, 97 and 131 scatter the edits, and the largest index used is 2876, inside the
  // 3,000 paragraphs. The 40 insertions at 2000 then push what follows along by 40 places at once.
  for (std::int64_t i = 0; i < 100; ++i) edited.updateParagraph(i * 29 + 5, "rewritten " + std::to_string(i));
  for (std::int64_t i = 0; i < 30; ++i) edited.insertParagraph(Paragraph("added"), i * 97 + 3);
  for (std::int64_t i = 0; i < 20; ++i) edited.deleteParagraph(i * 131 + 40);
  for (std::int64_t i = 0; i < 40; ++i) edited.insertParagraph(Paragraph("run of added"), 2000);
  // Held by pointer so that a document can stand on both sides as the very same object, and so
  // that the shared nodes of the edited copy are the ones actually compared.
  const struct {
    const WordDocument* a;
    const WordDocument* b;
  } cases[] = {{&empty, &empty}, {&styled, &empty}, {&empty, &large}, {&large, &styled}, {&large, &longer},
               {&longer, &large}, {&styled, &styled}, {&large, &large}, {&large, &edited}, {&edited, &large}};
  for (const auto& c : cases) {
    for (const bool withMarkup : {false, true}) {
      const SnapshotPair pair = snapshotParagraphs(*c.a, *c.b, withMarkup);
      // Each side must equal what a separate call gives for it: work shared between the two sides
      // may save time but must not show in the result.
      EXPECT_EQ(pair.a, snapshotParagraphs(*c.a, withMarkup));
      EXPECT_EQ(pair.b, snapshotParagraphs(*c.b, withMarkup));
      EXPECT_EQ(pair.infoA, comparisonInfo(pair.a));
      EXPECT_EQ(pair.infoB, comparisonInfo(pair.b));
    }
  }
}

// The snapshots of a document by their definition, one paragraph at a time.
std::vector<ParagraphSnapshot> snapshotsByDefinition(const WordDocument& document, bool withMarkup) {
  std::vector<ParagraphSnapshot> snapshots;
  for (const Paragraph* paragraph : document.getParagraphs()) {
    // Taken before the new snapshot is added, so the size of the list is the index of the
    // paragraph about to be recorded.
    const auto index = static_cast<std::int64_t>(snapshots.size());
    const std::string text(text::trimWhiteSpace(paragraph->getText()));
    const std::string composed = text::normalizeNFC(text);
    ParagraphSnapshot& s = snapshots.emplace_back();
    s.index = index;
    s.withMarkup = withMarkup;
    // Held by the snapshot's own record: the facts view these strings.
    struct Owned {
      ParagraphFacts facts;
      std::string text, composed, style, markup;
    };
    // Allocated first and filled afterwards. The facts hold views into the strings beside them,
    // and a short string keeps its characters inside itself, so moving the record after the views
    // are set would leave them pointing at the old place.
    auto owned = std::make_shared<Owned>();
    owned->text = text;
    owned->composed = composed;
    owned->facts.text = owned->text;
    // Set only when composing changed the text; otherwise the field keeps its default and the text
    // serves for both.
    if (composed != text) owned->facts.composed = owned->composed;
    // Hashed from the composed form, so that two spellings of the same letters get the same hash.
    owned->facts.textHash = std::hash<std::string_view>{}(owned->composed);
    owned->facts.letterWords = countLetterWords(text);
    if (paragraph->properties.style) {
      owned->style = *paragraph->properties.style;
      owned->facts.style = owned->style;
    }
    owned->facts.keepNext = static_cast<bool>(paragraph->properties.keepNext);
    if (withMarkup) {
      // Cuts off the label, which is the digits plus two brackets and a space: for index 12 the
      // five characters "[12] ". What stays does not depend on the paragraph's position, so it
      // still holds after the paragraph has moved.
      owned->markup = formatParagraphWithMarkup(*paragraph, index).substr(std::to_string(index).size() + 3);
      owned->facts.markup = owned->markup;
    }
    // The pointer leads to the facts but shares ownership of the whole record, which keeps the
    // strings they view alive as long as the snapshot needs them.
    s.facts = std::shared_ptr<const ParagraphFacts>(owned, &owned->facts);
    // Putting the label back in front of the stored markup must give the formatter's own output,
    // which also checks the cut made above.
    EXPECT_EQ(s.formattedText(), withMarkup ? formatParagraphWithMarkup(*paragraph, index) : "");
  }
  return snapshots;
}

// Paragraphs as read keep their facts from one comparison to the next:
// whatever was asked before (with or without markup), and whatever was
// edited since, in a copy or in place, the snapshots are those made afresh,
// and so are the reports.
TEST(DocumentComparisonTest, FactsKeptWithParagraphsAsReadGiveTheSnapshotsMadeAfresh) {
  VELNOR_REQUIRE_CORPUS("public");
  for (const auto& file : velnor::testing::corpusSample("public", 6, 4)) {
    SCOPED_TRACE(file.string());
    WordDocument base;
    try {
      base = DocxReader::read(file.string());
    } catch (const std::exception&) {
      continue;  // a file the reader refuses has nothing to compare
    }
    const auto count = static_cast<std::int64_t>(base.getParagraphs().size());
    // The edits below touch the first and the last paragraph and insert in the middle, so very
    // short documents are passed over.
    if (count < 4) continue;
    // The copy is made before the edits, so paragraphs that are not rewritten are the same in both
    // documents.
    WordDocument compared = base;
    for (std::int64_t i = 0; i < count; i += 7) compared.updateParagraph(i, "rewritten " + std::to_string(i));
    compared.insertParagraph(Paragraph("added"), count / 2);
    // The order matters: markup is asked for after a call without it, then dropped, then asked for
    // twice running. Kept facts must be completed when markup is first needed, and must not bring
    // markup into a later call without it.
    for (const bool withMarkup : {false, true, false, true, true}) {
      const SnapshotPair pair = snapshotParagraphs(base, compared, withMarkup);
      ASSERT_EQ(pair.a, snapshotsByDefinition(base, withMarkup));
      ASSERT_EQ(pair.b, snapshotsByDefinition(compared, withMarkup));
      EXPECT_EQ(pair.infoA, comparisonInfo(pair.a));
      EXPECT_EQ(pair.infoB, comparisonInfo(pair.b));
      const auto a = snapshotsByDefinition(base, withMarkup);
      const auto b = snapshotsByDefinition(compared, withMarkup);
      const ComparisonReportOptions options{withMarkup ? "formatting" : "text", 1, 0, false};
      // The report is made twice, from the snapshots under test and from the reference ones, with
      // the alignment worked out anew for each, so a difference in any stage shows in the text.
      EXPECT_EQ(formatComparison("a", "b", pair.infoA, pair.infoB, pair.a, pair.b, alignParagraphs(pair.a, pair.b),
                                 options),
                formatComparison("a", "b", comparisonInfo(a), comparisonInfo(b), a, b, alignParagraphs(a, b), options));
    }
    // Edited in place, as the only holder of its nodes: what the paragraph
    // kept is no longer trusted.
    base.updateParagraph(count - 1, "edited in place");
    // An empty text replaces whatever stood here, so a text, hash or markup remembered from the
    // earlier calls would differ from the reference below.
    base.updateParagraph(0, "");
    EXPECT_EQ(snapshotParagraphs(base, true), snapshotsByDefinition(base, true));
    EXPECT_EQ(snapshotParagraphs(base, false), snapshotsByDefinition(base, false));
  }
}

TEST(DocumentComparisonTest, MarkupOfRunsAndLinks) {
  RunProperties marked;
  marked.bold = OnOff::on();
  marked.italic = OnOff::on();
  marked.color = std::string("ff0000");
  marked.underline = UnderlineType::single;
  RunProperties plainColour;
  plainColour.color = std::string("123456");
  // Run is qualified because googletest's Test class has a member of that name, which an
  // unqualified Run would find first inside a test body.
  Paragraph p({tessaro::Run("A ", {}), tessaro::Run("b", marked), tessaro::Run("c", plainColour)}, {});
  p.children.emplace_back(Hyperlink::external("h1", "site", std::string("https://x.test"), std::string("rId3")));
  p.children.emplace_back(Hyperlink::internal("h2", "there", "mark"));
  // The marks nest in a fixed order, underline outside, then colour, then the asterisks for bold
  // and italic. The colour ff0000 is written by its name, 123456 as a hexadecimal value, and an
  // internal link points to its anchor after a number sign.
  EXPECT_EQ(formatParagraphWithMarkup(p, 12),
            "[12] A {{underline:single}}{{color:red}}***b***{{/color}}{{/underline}}{{color:#123456}}c{{/color}}"
            "[site](https://x.test)[there](#mark)");
}

// Text a tracked deletion (or a move away) took out is not shown: the
// markup leaves its runs out, as it does for the same change read from a
// saved file, whose runs keep the text apart from their own.
TEST(DocumentComparisonTest, MarkupLeavesOutTextAChangeTookAway) {
  RunProperties bold;
  bold.bold = OnOff::on();
  for (RevisionType type : {RevisionType::deletion, RevisionType::moveFrom}) {
    tessaro::Run gone("gone", bold);
    // The run refers by id to the revision recorded on the paragraph below; the type of that
    // revision decides whether the text is shown.
    gone.revisionId = 5;
    tessaro::Run added("new", {});
    added.revisionId = 6;
    Paragraph p({tessaro::Run("kept ", {}), gone, added}, {});
    p.extras.edit().revisions.push_back(Revision::make(5, type, "T", 0, std::string("gone"), std::nullopt, {}));
    p.extras.edit().revisions.push_back(
        Revision::make(6, RevisionType::insertion, "T", 0, std::nullopt, std::string("new"), {}));
    // The bold run must vanish together with its asterisks, while the inserted run appears as
    // ordinary text.
    EXPECT_EQ(formatParagraphWithMarkup(p, 3), "[3] kept new") << rawValue(type);
  }
}

// Aligns and classifies in one step, the way a report needs it. The mode matters only for
// paragraphs whose texts match, where it decides whether a difference in markup counts.
std::vector<DiffEntry> diff(const std::vector<ParagraphSnapshot>& a, const std::vector<ParagraphSnapshot>& b,
                            std::string_view mode = "text") {
  return buildDiffEntries(a, b, alignParagraphs(a, b), mode);
}

std::string kinds(const std::vector<DiffEntry>& entries) {
  // Indexed by the numeric value of the entry's type, so the letters must stay in the order of the
  // enumeration: unchanged, modified, deleted, added, format only.
  static const char* const kNames[] = {"=", "M", "D", "A", "F"};
  std::string out;
  for (const auto& e : entries) out += kNames[static_cast<int>(e.type)];
  return out;
}

TEST(DocumentComparisonTest, DeletionsNextToAdditionsPairWhenMoreThanHalfAlike) {
  // Pairing needs a similarity above one half, so 2 words of 3 pair and 2 of 4 do not. In the last
  // case "a b" and "a b e" are alike enough, but "c d" stands between them, and the two that do
  // touch, "c d" and "a b e", have no word in common.
  const struct {
    std::vector<std::string> a, b;
    std::string kinds;
  } cases[] = {
      {{"x", "one two"}, {"x", "three four"}, "=DA"},
      {{"x", "one two"}, {"x", "one two three"}, "=M"},       // 2 of 3
      {{"p q"}, {"q p"}, "M"},                                  // same words
      {{"a b c"}, {"a b d"}, "DA"},                             // exactly one half
      {{"..."}, {"!!"}, "M"},                                   // both without words
      {{""}, {"words here"}, "DA"},
      {{"  "}, {""}, "="},                                      // both empty once trimmed
      {{"a b", "c d"}, {"a b e", "c d f"}, "DDAA"},             // only neighbours pair
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(diff(snapshotsOf(c.a), snapshotsOf(c.b))), c.kinds) << c.kinds;
  // An addition followed by a deletion pairs as well.
  const std::vector<AlignedPair> addedFirst = {{std::nullopt, 0}, {0, std::nullopt}};
  // The pairs are written by hand because the alignment puts a deletion before an addition where
  // neither is matched.
  EXPECT_EQ(kinds(buildDiffEntries(snapshotsOf({"x y"}), snapshotsOf({"x y z"}), addedFirst, "text")), "M");
}

TEST(DocumentComparisonTest, EntriesCarryTheirIndexesTextsAndStyle) {
  WordDocument a = documentOf({"keep", "old words here"});
  WordDocument b = documentOf({"keep", "old words here now"});
  ParagraphProperties quote;
  quote.style = "Quote";
  b.appendParagraph(Paragraph("added", quote));
  const auto sa = snapshotParagraphs(a, false);
  const auto sb = snapshotParagraphs(b, false);
  const auto entries = diff(sa, sb);
  ASSERT_EQ(entries.size(), 3u);
  // An unchanged entry carries the base text alone and leaves the compared text unset. The added
  // entry below does the opposite and has no base index either.
  EXPECT_EQ(entries[0], (DiffEntry{DiffType::unchanged, 0, 0, std::nullopt, "keep", {}, {}, {}}));
  // Three of four words agree, which makes the pair a modification. The formatted texts are empty
  // rather than unset because both paragraphs exist but were taken without markup.
  EXPECT_EQ(entries[1], (DiffEntry{DiffType::modified, 1, 1, std::nullopt, "old words here", "old words here now",
                                   "", ""}));
  EXPECT_EQ(entries[2], (DiffEntry{DiffType::added, {}, 2, "Quote", {}, "added", {}, ""}));
}

TEST(DocumentComparisonTest, FormatOnlyDifferencesInTheFormatModes) {
  RunProperties bold;
  bold.bold = OnOff::on();
  RunProperties big;
  big.fontSize = 40;
  const auto document = [](std::vector<Paragraph> paragraphs) {
    WordDocument d;
    for (auto& p : paragraphs) d.appendParagraph(std::move(p));
    return d;
  };
  // The base has the same two runs as the compared versions, so the one thing that can differ is
  // their formatting.
  const WordDocument base = document({Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", {})}, {})});
  const struct {
    WordDocument compared;
    std::string mode, kinds;
  } cases[] = {
      {document({Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", bold)}, {})}), "formatting", "=F"},
      {document({Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", bold)}, {})}), "full", "=F"},
      {document({Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", bold)}, {})}), "text", "=="},
      {document({Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", bold)}, {})}), "Formatting", "=="},
      {document({Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", big)}, {})}), "formatting", "=="},
      // Shifted positions change the label only.
      {document({Paragraph("new"), Paragraph("first"), Paragraph({tessaro::Run("one ", {}), tessaro::Run("two", {})}, {})}),
       "formatting", "A=="},
  };
  for (const auto& c : cases) {
    // Markup is prepared for exactly the two modes that compare it. "Formatting" with a capital is
    // not one of them, and the differing bold goes unreported there.
    const bool markup = c.mode == "formatting" || c.mode == "full";
    const auto entries =
        diff(snapshotParagraphs(base, markup), snapshotParagraphs(c.compared, markup), c.mode);
    // A larger font leaves no trace in the markup, so it is not a difference even in a format
    // mode. With a paragraph added in front, the labels read [0] and [1] for the same text, and
    // that must not count either.
    EXPECT_EQ(kinds(entries), c.kinds) << c.mode;
  }
}

std::string report(const std::vector<std::string>& a, const std::vector<std::string>& b,
                   ComparisonReportOptions options = {}) {
  // Markup is taken in every mode, so the text reports also show that it does not leak into them.
  const auto sa = snapshotsOf(a, true);
  const auto sb = snapshotsOf(b, true);
  return formatComparisonResult("a", "b", comparisonInfo(sa), comparisonInfo(sb), diff(sa, sb, options.mode),
                                options);
}

TEST(DocumentComparisonTest, TextReport) {
  // A paragraph without a style is reported as Normal. "The cat sat" shares three of four words
  // with its longer form, so it appears as one modification instead of a deletion and an addition.
  EXPECT_EQ(report({"Intro", "The cat sat", "End"}, {"Intro", "The cat sat down", "New line", "End"}),
            "=== Document Comparison ===\nBase: a (3 paragraphs, 5 words)\nCompare: b (4 paragraphs, 8 words)\n"
            "Mode: text\n\n--- Summary ---\nUnchanged: 2  Modified: 1  Added: 1  Deleted: 0\n\n"
            "--- Differences ---\n\n[MODIFIED] A[1] \u2192 B[1] (Normal)\n  - The cat sat\n  + The cat sat down\n\n"
            "[ADDED] B[2] (Normal)\n  New line\n");
  // The mode is printed as it was given. Without differences the report ends after one sentence,
  // with no summary and no line break.
  EXPECT_EQ(report({"same text"}, {"same text"}, {.mode = "Text"}),
            "=== Document Comparison ===\nBase: a (1 paragraphs, 2 words)\nCompare: b (1 paragraphs, 2 words)\n"
            "Mode: Text\n\nDocuments are identical.");
}

TEST(DocumentComparisonTest, ReportContextLinesLimitAndFormatOnlyBlocks) {
  const std::vector<std::string> a = {"u0", "u1", "u2", "u3", "gone one", "gone two", "u4", "gone three", "u5"};
  const std::vector<std::string> b = {"u0", "u1", "u2", "u3", "u4", "u5", "new one", "new two"};
  const std::string head =
      "=== Document Comparison ===\nBase: a (9 paragraphs, 12 words)\nCompare: b (8 paragraphs, 10 words)\n"
      "Mode: text\n\n--- Summary ---\nUnchanged: 6  Modified: 0  Added: 2  Deleted: 3\n\n--- Differences ---\n";
  // Context is the unchanged paragraphs just before a difference, at most two here and reaching
  // back no further than the previous difference: u2 and u3 before A[4], nothing before A[5], and
  // u4 alone before A[7].
  EXPECT_EQ(report(a, b, {.contextLines = 2}),
            head +
                "\n  . A[2] u2\n  . A[3] u3\n[DELETED] A[4] (Normal)\n  gone one\n"
                "\n[DELETED] A[5] (Normal)\n  gone two\n"
                "\n  . A[6] u4\n[DELETED] A[7] (Normal)\n  gone three\n"
                "\n  . A[8] u5\n[ADDED] B[6] (Normal)\n  new one\n"
                "\n[ADDED] B[7] (Normal)\n  new two\n");
  // The limit shortens the list but not the summary, which still counts all five differences; the
  // closing line names the three left out.
  EXPECT_EQ(report(a, b, {.maxResults = 2}),
            head +
                "\n[DELETED] A[4] (Normal)\n  gone one\n\n[DELETED] A[5] (Normal)\n  gone two\n"
                "\n... and 3 more differences (limited by max_results=2)\n");
  // Five differences under a limit of five leave nothing out, so the notice must not appear.
  EXPECT_EQ(report(a, b, {.maxResults = 5}).find("limited"), std::string::npos);

  RunProperties italic;
  italic.italic = OnOff::on();
  WordDocument da = documentOf({"plain words"});
  WordDocument db;
  db.appendParagraph(Paragraph({tessaro::Run("plain ", {}), tessaro::Run("words", italic)}, {}));
  const auto sa = snapshotParagraphs(da, true);
  const auto sb = snapshotParagraphs(db, true);
  // The texts are equal and the markup is not, so the entry shows the text once and both formatted
  // versions. The summary gains a Format-only count, which the text mode reports above do not
  // have.
  EXPECT_EQ(formatComparisonResult("a", "b", comparisonInfo(sa), comparisonInfo(sb), diff(sa, sb, "full"),
                                   {.mode = "full"}),
            "=== Document Comparison ===\nBase: a (1 paragraphs, 2 words)\nCompare: b (1 paragraphs, 2 words)\n"
            "Mode: full\n\n--- Summary ---\nUnchanged: 0  Modified: 0  Added: 0  Deleted: 0  Format-only: 1\n\n"
            "--- Differences ---\n\n[FORMAT_ONLY] A[0] \u2192 B[0] (Normal)\n  Text: plain words\n"
            "  Base fmt: [0] plain words\n  Comp fmt: [0] plain *words*\n");
}

// The report made along the alignment is the one made from its entries, in
// every mode and with every option, over lists with repeats, near-equal
// texts (modifications), styles, format-only changes and long texts.
TEST(DocumentComparisonTest, ReportAlongTheAlignmentIsTheReportOfItsEntries) {
  RunProperties bold;
  bold.bold = OnOff::on();
  ParagraphProperties quote;
  quote.style = "Quote";
  // The first four share a text or nearly so: the second has five of six distinct words in common
  // with the first, and the third and fourth differ from it in bold and in style alone. Drawn at
  // random, they bring every type of entry into play.
  const std::vector<Paragraph> kinds = {
      Paragraph("the cat sat on the mat"),
      Paragraph("the cat sat on a mat"),
      Paragraph({tessaro::Run("the cat sat ", {}), tessaro::Run("on the mat", bold)}, {}),
      Paragraph("the cat sat on the mat", quote),
      Paragraph("something else entirely"),
      Paragraph(""),
      Paragraph(std::string(6000, 'x')),
  };
  std::mt19937 random(20261219);
  const auto draw = [&](std::size_t size) {
    WordDocument d;
    for (std::size_t k = 0; k < size; ++k) d.appendParagraph(kinds[random() % kinds.size()]);
    return d;
  };
  for (int round = 0; round < 200; ++round) {
    const WordDocument da = draw(random() % 12);
    const WordDocument db = draw(random() % 12);
    // "structure" is here as a mode that asks for no comparison of formatting; both ways of making
    // the report must treat it alike.
    for (const char* mode : {"text", "formatting", "full", "structure"}) {
      const bool markup = std::string_view(mode) == "formatting" || std::string_view(mode) == "full";
      const auto sa = snapshotParagraphs(da, markup);
      const auto sb = snapshotParagraphs(db, markup);
      const auto alignment = alignParagraphs(sa, sb);
      for (const std::int64_t context : {0, 1, 3}) {
        for (const std::int64_t limit : {0, 1, 3}) {
          for (const bool summarize : {false, true}) {
            const ComparisonReportOptions options{mode, context, limit, summarize};
            // One call works directly along the alignment, the other goes through a list of
            // entries. With 72 combinations of mode and options in each round, limits and context
            // also meet at the edges of the lists.
            ASSERT_EQ(formatComparison("a", "b", comparisonInfo(sa), comparisonInfo(sb), sa, sb, alignment, options),
                      formatComparisonResult("a", "b", comparisonInfo(sa), comparisonInfo(sb),
                                             buildDiffEntries(sa, sb, alignment, mode), options))
                << "round " << round << " mode " << mode << " context " << context << " limit " << limit;
          }
        }
      }
    }
  }
}

TEST(DocumentComparisonTest, ReportElidesLongTextsWhenSummarizing) {
  std::string longText;
  // Nine characters but ten bytes in UTF-8, so a cut counted in bytes would fall in a different
  // place from one counted in characters.
  const std::string unit = "\u00e9abcdefgh";
  for (int k = 0; k < 600; ++k) longText += unit + " ";  // 5999 characters once trimmed
  // The first 30 characters end in a space, the last 30 begin with one.
  const std::string elided = unit + " " + unit + " " + unit + " " + " [...] " + " " + unit + " " + unit + " " + unit;
  const std::string summarized = report({"x"}, {"x", longText}, {.summarize = true});
  EXPECT_NE(summarized.find("[ADDED] B[1] (Normal)\n  " + elided + "\n"), std::string::npos)
      << summarized.substr(0, 400);
  // Without summarizing the text is printed in full, less the trailing space that the snapshot
  // trims.
  EXPECT_NE(report({"x"}, {"x", longText}).find(longText.substr(0, longText.size() - 1) + "\n"), std::string::npos);
}

TEST(DocumentComparisonTest, WordCountsAreGroupedWithCommas) {
  // A single paragraph holds all the words, so the separator shows up in the word count and not in
  // the paragraph count.
  std::vector<std::string> a = {std::string()};
  for (int k = 0; k < 1234; ++k) a[0] += "w ";
  EXPECT_NE(report(a, {"w"}).find("Base: a (1 paragraphs, 1,234 words)"), std::string::npos);
}

// Gives all paragraphs the same keep-with-next setting, since that setting is one of the signs by
// which a paragraph without a heading style is taken for a heading.
std::vector<ParagraphSnapshot> styled(const std::vector<std::pair<std::string, std::optional<std::string>>>& list,
                                      bool keepNext = false) {
  WordDocument d;
  for (const auto& [text, style] : list) {
    ParagraphProperties p;
    p.style = style;
    p.keepNext = keepNext;
    d.appendParagraph(Paragraph(text, p));
  }
  return snapshotParagraphs(d, false);
}

TEST(DocumentComparisonTest, StructureReport) {
  // Heading styles are recognised with or without a space and in either letter case. Levels 2 and
  // 3 are indented by two and four spaces; the unstyled paragraph and EC8 stay out of the outline.
  const auto a = styled({{"Top", "Title"}, {"Chapter", "Heading1"}, {"Part", "Heading 2"}, {"Deep", "heading 3"},
                         {"Body text", std::nullopt}, {"Custom", "EC8"}});
  auto b = styled({{"Named guess", "Normal"}, {"Unstyled", std::nullopt}, {std::string(100, 'x'), "Normal"},
                   {std::string(99, 'y'), "Body"}},
                  true);
  // The figures deliberately do not match the lists of six and four paragraphs: the statistics
  // must come from these records and not from a recount of the snapshots.
  ComparisonInfo infoA{10, 1200};
  ComparisonInfo infoB{8, 1234};
  // In b the headings are guesses, marked with a question mark. A guess needs keep-with-next, a
  // named style and a short text: the paragraph of 99 characters is listed, while the one of 100
  // and the unstyled one are not.
  EXPECT_EQ(formatStructureComparison("a", "b", a, b, infoA, infoB, std::nullopt, false),
            "=== Document Comparison (Structure) ===\nBase: a (10 paragraphs, 1,200 words)\n"
            "Compare: b (8 paragraphs, 1,234 words)\n\n--- Statistics ---\nParagraph count: 10 \u2192 8 (-2)\n"
            "Word count: 1,200 \u2192 1,234 (+34)\n"
            "\n--- Heading Outline: Base (a) ---\n[0] (Title) Top\n[1] (Heading1) Chapter\n  [2] (Heading 2) Part\n"
            "    [3] (heading 3) Deep\n"
            "\n--- Heading Outline: Compare (b) ---\n[0] (Normal) (?) Named guess\n[3] (Body) (?) " +
                std::string(99, 'y') + "\n");
  // A list of styles given by the caller replaces the recognition altogether. Title and the
  // Heading styles drop out, while the paragraphs in EC8 and Normal appear without a question
  // mark, even the one of 100 characters.
  const std::vector<std::string> custom = {"EC8", "Normal"};
  EXPECT_EQ(formatStructureComparison("a", "b", a, b, {5, 5}, {5, 5000}, custom, false),
            "=== Document Comparison (Structure) ===\nBase: a (5 paragraphs, 5 words)\n"
            "Compare: b (5 paragraphs, 5,000 words)\n\n--- Statistics ---\nParagraph count: 5 \u2192 5 (+0)\n"
            "Word count: 5 \u2192 5,000 (+4,995)\n"
            "\n--- Heading Outline: Base (a) ---\n[5] (EC8) Custom\n"
            "\n--- Heading Outline: Compare (b) ---\n[0] (Normal) Named guess\n[2] (Normal) " +
                std::string(100, 'x') + "\n");
}

}  // namespace document_comparison_test
}  // namespace tessaro
