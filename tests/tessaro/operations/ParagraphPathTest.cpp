/*
 * Checks how a paragraph's place in the flat listing maps to its place in the nested body. The
 * listing runs in document order and goes into block content controls, but passes over tables. The
 * first test asks for the path of child positions directly; the second edits, deletes and inserts
 * through WordDocument by listed index and compares the texts that result. Both use the same body
 * shape, four listed paragraphs with two of them inside nested controls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ParagraphPath.h"

namespace tessaro {
namespace paragraph_path_test {

TEST(ParagraphPathTest, ListedParagraphsAreFoundThroughBlockControlsButNotTables) {
  // [p0, table, control[p1, control[p2]], p3]
  std::vector<BodyChild> body;
  body.push_back(BodyChild::paragraph(Paragraph("p0")));
  body.push_back(BodyChild::table(Table{}));
  std::vector<BodyChild> inner;
  inner.push_back(BodyChild::paragraph(Paragraph("p2")));
  std::vector<BodyChild> outer;
  outer.push_back(BodyChild::paragraph(Paragraph("p1")));
  outer.push_back(BodyChild::contentControl(ContentControl{}, std::move(inner)));
  body.push_back(BodyChild::contentControl(ContentControl{}, std::move(outer)));
  body.push_back(BodyChild::paragraph(Paragraph("p3")));

  // A path holds one child position per level: p2 is {2, 1, 0}, the outer control at 2, the inner
  // control at 1 in it, and the paragraph at 0 in that. A miss leaves the index less the four
  // paragraphs passed, so 6 leaves 2, and a hit leaves -1.
  const struct {
    std::int64_t index;
    bool found;
    std::vector<std::size_t> path;
    std::int64_t left;  // what `remaining` holds afterwards
  } cases[] = {
      {0, true, {0}, -1},       {1, true, {2, 0}, -1}, {2, true, {2, 1, 0}, -1},
      {3, true, {3}, -1},       {4, false, {}, 0},     {6, false, {}, 2},
  };
  for (const auto& c : cases) {
    // The call counts this variable down, so each case needs its own copy of the index.
    std::int64_t remaining = c.index;
    std::vector<std::size_t> path;
    EXPECT_EQ(pathToListedParagraph(body, remaining, path), c.found) << c.index;
    EXPECT_EQ(path, c.path) << c.index;
    EXPECT_EQ(remaining, c.left) << c.index;
  }
}

}  // namespace paragraph_path_test
}  // namespace tessaro

namespace tessaro {
namespace paragraph_path_test {

// [p0, table, control[p1, control[p2]], p3]
WordDocument nested() {
  WordDocument d;
  d.appendParagraph(Paragraph("p0"));
  d.body.children.push_back(BodyChild::table(Table{}));
  std::vector<BodyChild> inner;
  inner.push_back(BodyChild::paragraph(Paragraph("p2")));
  std::vector<BodyChild> outer;
  outer.push_back(BodyChild::paragraph(Paragraph("p1")));
  outer.push_back(BodyChild::contentControl(ContentControl{}, std::move(inner)));
  d.body.children.push_back(BodyChild::contentControl(ContentControl{}, std::move(outer)));
  d.appendParagraph(Paragraph("p3"));
  return d;
}

std::vector<std::string> texts(const WordDocument& d) {
  std::vector<std::string> out;
  for (const Paragraph* p : d.getParagraphs()) out.push_back(p->getText());
  return out;
}

TEST(ParagraphPathTest, TheDocumentEditsInsertsAndDeletesListedParagraphs) {
  for (std::int64_t i = 0; i < 4; ++i) {
    // Rebuilt for each index, so that one update cannot hide a stray change made by another.
    WordDocument d = nested();
    EXPECT_EQ(d.listedParagraph(i).getText(), "p" + std::to_string(i));
    d.updateParagraph(i, "x");
    std::vector<std::string> expected{"p0", "p1", "p2", "p3"};
    expected[static_cast<std::size_t>(i)] = "x";
    EXPECT_EQ(texts(d), expected);
  }
  // The inner control goes with its only paragraph; the outer one stays.
  WordDocument d = nested();
  d.deleteParagraph(2);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"p0", "p1", "p3"}));
  EXPECT_EQ(d.body.children[2].asContentControl()->children.size(), 1u);
  // p1 is by now the outer control's only child, so that control goes with it and the body drops
  // from four children to three.
  d.deleteParagraph(1);
  EXPECT_EQ(d.body.children.size(), 3u);
  // A new paragraph follows the one listed before it: "n1" right after p0
  // (before the table), "n3" inside the outer control (p2 still follows p1
  // there), "n4" after both controls, whose last paragraph p2 is.
  WordDocument e = nested();
  // Each index counts the paragraphs inserted before it. After "n1" the listing is p0, n1, p1, p2,
  // p3, so 3 means right after p1; after "n3", 5 means right after p2. At 7 the index equals the
  // number listed, which appends.
  e.insertListedParagraph(Paragraph("n1"), 1);
  e.insertListedParagraph(Paragraph("n3"), 3);
  e.insertListedParagraph(Paragraph("n5"), 5);
  e.insertListedParagraph(Paragraph("end"), 7);
  EXPECT_EQ(texts(e), (std::vector<std::string>{"p0", "n1", "p1", "n3", "p2", "n5", "p3", "end"}));
  EXPECT_EQ(e.body.children[1].asParagraph()->getText(), "n1");
  EXPECT_EQ(e.body.children[4].asParagraph()->getText(), "n5");
  // Eight paragraphs are listed now, so 9 lies beyond the appending position and is refused.
  EXPECT_THROW(e.insertListedParagraph(Paragraph("x"), 9), WordError);
}

}  // namespace paragraph_path_test
}  // namespace tessaro
