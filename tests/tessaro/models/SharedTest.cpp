/*
 * Tests the holders that let copies of a document tree share nodes until one of them changes, and
 * the model types built on them. Shared separates through edit() and Boxed through non-const
 * access, while const access leaves sharing as it is. The second concern is the source text a node
 * was read from: it must not survive an edit or a copy, or stale bytes would be written in place
 * of the changed model. Runs, run properties and paragraph children are then checked for the same
 * independence between copies.
 */
#include "tessaro/models/Shared.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Run.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {
namespace shared_test {

// The defaulted comparison includes source, so equality by content rests on SourceText comparing
// equal whether or not it holds text.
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

  // edit() gives copy a node of its own before the write, so "y" never reaches read, which keeps
  // both "x" and its source.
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
  // The call alone drops the source, with nothing written through it: the holder need not learn
  // whether the caller really changes the node.
  only.edit();
  EXPECT_FALSE(only->source);
}

TEST(SharedTest, AValueCopiedOutOfTheTreeIsWrittenFromTheModelWhereverItGoesBack) {
  Shared<Node> read(Node{"x", SourceText::copyOf("<a>x</a>")});
  // Node declares no copy operations, so it is copying a SourceText that leaves the text behind;
  // moving one, as further down, carries it along.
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
  // The value lives outside the holder, so an unset Boxed field costs less room than an optional
  // string would.
  EXPECT_LT(sizeof(Boxed<std::string>), sizeof(std::optional<std::string>));
  copy = "from text";  // assigned as an optional would be
  EXPECT_EQ(copy, std::string("from text"));
  EXPECT_EQ(*box, "a");
}

TEST(SharedTest, BoxedCopiesShareTheirValueUntilOneChangesIt) {
  Boxed<std::string> box(std::string("a"));
  const Boxed<std::string> copy = box;
  EXPECT_TRUE(copy.sameValue(box));  // one value, held twice
  Boxed<std::string> changed = copy;
  changed->append("b");  // non-const access: this Boxed's own copy first
  EXPECT_FALSE(changed.sameValue(copy));
  EXPECT_EQ(*copy, "a");
  EXPECT_EQ(*box, "a");
  EXPECT_EQ(*changed, "ab");
  // The last holder changes its value in place.
  Boxed<std::string> alone(std::string("x"));
  // Both addresses are taken through const access, which leaves the assignment between them as the
  // only use that could have moved the value.
  const std::string* before = &*std::as_const(alone);
  *alone = "y";
  EXPECT_EQ(&*std::as_const(alone), before);
  // Assignments let go of what was held: the other holder keeps it.
  changed = box;
  // Assigning shares again, and box = "c" then replaces only what box holds, so changed still
  // reads "a" until box is moved into it.
  EXPECT_TRUE(changed.sameValue(box));
  box = "c";
  EXPECT_EQ(*changed, "a");
  changed = std::move(box);
  EXPECT_EQ(*changed, "c");
  EXPECT_FALSE(box);  // NOLINT(bugprone-use-after-move): a moved-from Boxed is empty
}

TEST(SharedTest, ABoxedValueWithASourceIsCopiedWithoutIt) {
  const Boxed<Node> read(Node{"v", SourceText::copyOf("<v/>")});
  const Boxed<Node> copy = read;
  // Unlike a plain string, a value with a source can't be shared by copying: the copy must lose
  // the source while the original keeps it. The two still compare equal.
  EXPECT_FALSE(copy.sameValue(read));
  EXPECT_TRUE(read->source);
  EXPECT_FALSE(copy->source);  // copied out of the tree: written from the model
  EXPECT_EQ(copy, read);
}

TEST(SharedTest, RunFieldsKeptOutsideTheRunCompareCopyAndWrite) {
  tessaro::Run kept;
  kept.rawXML = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  tessaro::Run copy = kept;
  EXPECT_EQ(copy, kept);
  // When rawXML is set, it is the run's whole output, written back unaltered.
  EXPECT_EQ(copy.toXML(), *kept.rawXML);
  copy.rawXML = "<w:r/>";
  EXPECT_NE(copy, kept);
  EXPECT_EQ(kept.toXML(), "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>");

  tessaro::Run field("x", {});
  field.rawElements = std::vector<RawElement>{{"fldChar", "<w:fldChar w:fldCharType=\"end\"/>"}};
  tessaro::Run fieldCopy = field;
  // The arrow on a non-const run separates the list first, so the tab is added to fieldCopy's two
  // elements and field keeps its one.
  fieldCopy.rawElements->push_back({"tab", "<w:tab/>"});
  EXPECT_EQ(field.rawElements->size(), 1u);
  EXPECT_NE(field, fieldCopy);
  EXPECT_NE(fieldCopy.toXML().find("<w:tab/>"), std::string::npos);
  EXPECT_EQ(field.toXML().find("<w:tab/>"), std::string::npos);

  RunProperties red;
  red.color = "FF0000";
  red.rStyle = "Strong";
  RunProperties blue = red;
  EXPECT_EQ(blue, red);
  blue.color = "0000FF";
  EXPECT_EQ(red.color, "FF0000");
  EXPECT_NE(blue, red);
  EXPECT_EQ(red.toXML(), R"(<w:rStyle w:val="Strong"/><w:color w:val="FF0000"/>)");
  EXPECT_EQ(blue.rStyle.value_or("none"), "Strong");
  EXPECT_EQ(RunProperties{}.fontName.value_or("none"), "none");
}

TEST(SharedTest, MarkersAndKeptElementsOfAParagraphAreSharedUntilChanged) {
  ParagraphChild bookmark = BookmarkRangeMarker::start(3, "b");
  ParagraphChild copy = bookmark;
  EXPECT_EQ(copy, bookmark);
  // edit() with a type separates this child from its copies and returns a pointer to the marker,
  // so bookmark keeps the name "b".
  copy.edit<BookmarkRangeMarker>()->name = "c";
  EXPECT_EQ(bookmark.as<BookmarkRangeMarker>()->name, "b");
  EXPECT_NE(copy, bookmark);

  ParagraphChild kept = RawElement{"customXml", "<w:customXml/>"};
  ASSERT_NE(kept.as<RawElement>(), nullptr);
  EXPECT_EQ(kept.kind(), ParagraphChild::Kind::kept);
  EXPECT_EQ(kept.as<RawElement>()->xml, "<w:customXml/>");
  ParagraphChild permission = PermissionRangeMarker{RangeMarkerKind::end, "7"};
  EXPECT_EQ(permission.kind(), ParagraphChild::Kind::permissionMarker);
  EXPECT_EQ(permission.as<PermissionRangeMarker>()->id, "7");
  // Asking for a type the child does not hold gives null, so callers have to test the pointer or
  // the kind before using it.
  EXPECT_EQ(permission.as<BookmarkRangeMarker>(), nullptr);
}

}  // namespace shared_test
}  // namespace tessaro
