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

TEST(SharedTest, AValueCopiedOutOfTheTreeIsWrittenFromTheModelWhereverItGoesBack) {
  Shared<Node> read(Node{"x", SourceText::copyOf("<a>x</a>")});
  Node copy = *read;
  copy.value = "y";
  EXPECT_FALSE(copy.source) << "a copy changed and put back must not carry the bytes as read";
  Shared<Node> putBack(std::move(copy));
  EXPECT_FALSE(putBack->source);
  EXPECT_TRUE(read->source);

  Node moved = Node{"z", SourceText::copyOf("<a>z</a>")};
  Shared<Node> built(std::move(moved));
  EXPECT_EQ(built->source.text(), "<a>z</a>") << "the reader moves nodes into place with their sources";
}

TEST(SharedTest, EqualityIsByContent) {
  Shared<Node> a(Node{"x", SourceText::copyOf("<a>x</a>")});
  Shared<Node> b(Node{"x"});
  EXPECT_EQ(a, b);
  b.edit().value = "z";
  EXPECT_NE(a, b);
}

TEST(SharedTest, BoxedHoldsAnOptionalValueOutsideItsHolder) {
  Boxed<std::string> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty, std::nullopt);
  Boxed<std::string> box(std::string("a"));
  Boxed<std::string> copy = box;  // a value: the copy has its own
  *copy = "b";
  EXPECT_EQ(*box, "a");
  EXPECT_EQ(copy, std::string("b"));
  EXPECT_NE(box, copy);
  EXPECT_EQ(Boxed<std::string>(std::optional<std::string>()), empty);
  copy.reset();
  EXPECT_EQ(copy, empty);
  EXPECT_LT(sizeof(Boxed<std::string>), sizeof(std::optional<std::string>));
}

}  // namespace
}  // namespace tessaro
