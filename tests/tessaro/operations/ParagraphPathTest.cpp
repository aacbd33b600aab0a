#include <gtest/gtest.h>

#include <vector>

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
    std::int64_t remaining = c.index;
    std::vector<std::size_t> path;
    EXPECT_EQ(pathToListedParagraph(body, remaining, path), c.found) << c.index;
    EXPECT_EQ(path, c.path) << c.index;
    EXPECT_EQ(remaining, c.left) << c.index;
  }
}

}  // namespace paragraph_path_test
}  // namespace tessaro
