/*
 * Runs replaceTextWithBoundaryDetection over paragraphs that mix runs and equations. Matches are
 * sought in the paragraph's text with the equations' text included; one that overlaps an equation
 * is refused and reported with its range, and the others are replaced. The helpers build the
 * documents from short strings and read the plain text back, and modifiedParts must name the main
 * part only if something changed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tessaro/operations/BoundaryReplace.h"

namespace tessaro {
namespace boundary_replace_test {

ParagraphChild equation(const std::string& shown) {
  return RawElement{"oMath", "<m:oMath><m:r><m:t>" + shown + "</m:t></m:r></m:oMath>"};
}

// Runs and equations in order: texts starting with "=" stand for an
// equation showing the rest.
Paragraph paragraphOf(const std::vector<std::string>& parts) {
  Paragraph paragraph;
  for (const auto& part : parts) {
    // rfind with position 0 tests for a prefix. Only the first "=" is dropped, so "=x=1" gives an
    // equation showing "x=1".
    if (part.rfind("=", 0) == 0) {
      paragraph.children.push_back(equation(part.substr(1)));
    } else {
      paragraph.children.emplace_back(Run(part, {}));
    }
  }
  return paragraph;
}

WordDocument documentOf(const std::vector<std::vector<std::string>>& paragraphs) {
  WordDocument document;
  for (const auto& parts : paragraphs) document.body.children.push_back(BodyChild::paragraph(paragraphOf(parts)));
  return document;
}

std::vector<std::string> textsOf(const WordDocument& document) {
  std::vector<std::string> texts;
  for (const auto& child : document.body.children) {
    // getText leaves out equations, so "Let ", "=x=1", " hold" reads back as "Let  hold" with two
    // spaces.
    if (const auto* paragraph = child.asParagraph()) texts.push_back(paragraph->getText());
  }
  return texts;
}

using Occurrence = ReplaceResult::Occurrence;

TEST(BoundaryReplaceTest, MatchesReachingIntoAnEquationAreRefused) {
  // With the equation counted in, the text is "Let x=1 hold" and the equation covers 4 to 7, the
  // end not included.
  const std::vector<std::vector<std::string>> letHold{{"Let ", "=x=1", " hold"}};
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> paragraphs;
    std::string find;
    ReplaceOptions options;
    ReplaceResult expected;
    std::vector<std::string> textsAfter;
  };
  // "t x" covers 2 to 5 and overlaps the equation at 4 to 7, so it is refused and both ranges are
  // reported. "Let " covers 0 to 4 and only touches the equation, so it is replaced. A pattern
  // that is no valid regular expression counts as no match and raises no error.
  const Case cases[] = {
      {"inside the equation", letHold, "x=1", {},
       ReplaceResult::refusedDueToOMMLBoundary({Occurrence{{4, 7}, {{4, 7}}}}), {"Let  hold"}},
      {"reaching into it", letHold, "t x", {},
       ReplaceResult::refusedDueToOMMLBoundary({Occurrence{{2, 5}, {{4, 7}}}}), {"Let  hold"}},
      {"before it", letHold, "Let", {}, ReplaceResult::replaced(1), {"Y  hold"}},
      {"ending where it begins", letHold, "Let ", {}, ReplaceResult::replaced(1), {"Y hold"}},
      {"beginning where it ends", letHold, " ho", {}, ReplaceResult::replaced(1), {"Let Yld"}},
      {"no match", letHold, "zzz", {}, ReplaceResult::replaced(0), {"Let  hold"}},
      {"bad pattern", letHold, "(", {ReplaceScope::bodyAndTables, true, false}, ReplaceResult::replaced(0),
       {"Let  hold"}},
      {"regular expression", letHold, "h[a-z]+", {ReplaceScope::bodyAndTables, true, false},
       ReplaceResult::replaced(1), {"Let  Y"}},
      {"one clear, one refused", {{"Let ", "=x=1", " hold"}, {"x=1 here"}}, "x=1", {},
       ReplaceResult::mixed(1, {Occurrence{{4, 7}, {{4, 7}}}}), {"Let  hold", "Y here"}},
      {"without equations", {{"a", "b"}, {"ab ab"}}, "ab", {}, ReplaceResult::replaced(3), {"Y", "Y Y"}},
      // Around the equation's place the runs read "abcd": that "bc" is no
      // match of the paragraph's text and must stay.
      {"across the equation's place", {{"ab", "=x", "cd bc"}}, "bc", {}, ReplaceResult::replaced(1),
       {"abcd Y"}},
  };
  for (const auto& c : cases) {
    WordDocument document = documentOf(c.paragraphs);
    EXPECT_EQ(replaceTextWithBoundaryDetection(document, c.find, "Y", c.options), c.expected) << c.name;
    EXPECT_EQ(textsOf(document), c.textsAfter) << c.name;
    // A fresh document built from the same parts gives the text before the call, which tells
    // whether a part should have been marked.
    const bool replaced = textsOf(document) != textsOf(documentOf(c.paragraphs));
    EXPECT_EQ(document.modifiedParts,
              replaced ? std::set<std::string>{"word/document.xml"} : std::set<std::string>{})
        << c.name;
  }
}

TEST(BoundaryReplaceTest, EquationsStayAndOnlyTopLevelParagraphsChange) {
  WordDocument document = documentOf({{"ab", "=x", "ab"}});
  document.body.children.push_back(BodyChild::table(Table(
      {Shared<TableRow>(TableRow({Shared<TableCell>(TableCell({Paragraph("ab")}, {}))}, {}))}, {})));
  document.body.children.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("ab"))}));
  const WordDocument before = document;

  // "ab" occurs four times, but the ones in the table and in the content control are not counted,
  // which leaves the two around the equation.
  EXPECT_EQ(replaceTextWithBoundaryDetection(document, "ab", "Y", {}), ReplaceResult::replaced(2));
  const Paragraph& changed = *document.body.children[0].asParagraph();
  ASSERT_EQ(changed.children.size(), 3u);
  // The equation must keep its content and its place between the two replaced runs.
  EXPECT_EQ(changed.children[1], before.body.children[0].asParagraph()->children[1]);
  EXPECT_TRUE(document.body.children[1].sameNode(before.body.children[1]));
  EXPECT_TRUE(document.body.children[2].sameNode(before.body.children[2]));
}

}  // namespace boundary_replace_test
}  // namespace tessaro
