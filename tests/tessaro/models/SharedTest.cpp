#include "tessaro/models/Shared.h"

#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/SourceText.h"

namespace tessaro {
namespace {

struct Node {
  std::string value;
  SourceText source{};
  friend bool operator==(const Node&, const Node&) = default;
};

TEST(SharedTest, CopiesShareUntilOneEdits) {
  auto buffer = std::make_shared<const std::string>("<a>x</a>");
  Shared<Node> read(Node{"x", SourceText(buffer, *buffer)});
  Shared<Node> copy = read;
  EXPECT_TRUE(copy.sameNode(read));

  copy.edit().value = "y";
  EXPECT_FALSE(copy.sameNode(read));
  EXPECT_EQ(read->value, "x");
  EXPECT_EQ(read->source.text(), "<a>x</a>");
  EXPECT_EQ(copy->value, "y");
  EXPECT_FALSE(copy->source) << "an edited node is written from the model";
}

TEST(SharedTest, AnEditDropsTheSourceEvenWhenNothingElseHoldsTheNode) {
  Shared<Node> only(Node{"x", SourceText::copyOf("<a>x</a>")});
  ASSERT_TRUE(only->source);
  only.edit();
  EXPECT_FALSE(only->source);
}

TEST(SharedTest, EqualityIsByContent) {
  Shared<Node> a(Node{"x", SourceText::copyOf("<a>x</a>")});
  Shared<Node> b(Node{"x"});
  EXPECT_EQ(a, b);
  b.edit().value = "z";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tessaro
