/*
 * Tests the way from a tool's arguments to an insert location, and the wording of what can go
 * wrong on it. readInsertAnchor takes the arguments together with the tool's name, which decides
 * the anchor keys that count, and gives a location, nothing, or a ToolFailure. The other two
 * functions turn a location error or a location into text for the reply. No document is opened:
 * locations and errors are built directly.
 */
#include "server/InsertAnchors.h"

#include <gtest/gtest.h>

#include "server/ToolContext.h"

namespace velnor::server {
namespace insert_anchors_test {

using tessaro::InsertLocation;
using tessaro::InsertLocationError;

// Each anchored tool reads its own anchor keys into one location.
TEST(InsertAnchorsTest, EachToolReadsItsOwnAnchorKeys) {
  // An empty location means that the call names no anchor of this tool, which is not a failure.
  // The text cases show that the instance is 1 when none is given, and the cell case that a key
  // besides the three needed ones is ignored.
  const struct {
    const char* tool;
    Json args;
    std::optional<InsertLocation> location;
  } cases[] = {
      {"insert_paragraph", Json::object(), std::nullopt},
      {"insert_paragraph", {{"index", 3}}, InsertLocation::paragraphIndex(3)},
      {"insert_paragraph", {{"paragraph_index", 3}}, std::nullopt},  // not one of its keys
      {"insert_equation", {{"paragraph_index", 3}}, InsertLocation::paragraphIndex(3)},
      {"insert_caption", {{"after_table_index", 1}}, InsertLocation::afterTableIndex(1)},
      {"insert_image_from_path", {{"before_text", "x"}, {"text_instance", 2}}, InsertLocation::beforeText("x", 2)},
      {"insert_paragraph", {{"after_text", "x"}}, InsertLocation::afterText("x", 1)},
      {"insert_paragraph", {{"after_image_id", "rId4"}}, InsertLocation::afterImageId("rId4")},
      {"insert_paragraph", {{"into_table_cell", {{"table_index", 0}, {"row", 1}, {"col", 2}, {"extra", 9}}}},
       InsertLocation::intoTableCell(0, 1, 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(readInsertAnchor(ToolArguments(c.args, c.tool)), c.location) << c.args;
}

TEST(InsertAnchorsTest, RefusalsAreWordedForTheTool) {
  // Gives the refusal's text, or "(accepted)" when nothing was thrown, so a missing refusal shows
  // up as a readable mismatch. An exception of another type is not caught and fails the test.
  auto refusal = [](const char* tool, const Json& args) {
    try {
      readInsertAnchor(ToolArguments(args, tool));
    } catch (const ToolFailure& failure) {
      return std::string(failure.what());
    }
    return std::string("(accepted)");
  };
  // The conflicting keys are listed in alphabetical order, not in the order written in the call.
  EXPECT_EQ(refusal("insert_caption", {{"paragraph_index", 1}, {"after_text", "x"}}),
            "Error: insert_caption: received conflicting anchors: after_text + paragraph_index. Specify exactly one.");
  // The instance is checked even though the call has no text anchor for it to apply to.
  EXPECT_EQ(refusal("insert_equation", {{"text_instance", -2}}),
            "Error: insert_equation: text_instance must be \u2265 1, got -2.");
  // A col given as the string "2" counts as missing, so the cell is refused as partial.
  EXPECT_EQ(refusal("insert_paragraph", {{"into_table_cell", {{"table_index", 0}, {"row", 1}, {"col", "2"}}}}),
            "Error: insert_paragraph: into_table_cell requires all three fields (table_index, row, col); got partial "
            "dict");
}

TEST(InsertAnchorsTest, FailureTextsAndDescriptions) {
  // Each error carries the values its text needs; the tool name, here "t", is passed in
  // separately.
  const struct {
    InsertLocationError error;
    std::string text;
  } failures[] = {
      {InsertLocationError::invalidParagraphIndex(9), "Error: t: paragraph_index 9 out of range"},
      {InsertLocationError::imageIdNotFound("rId2"), "Error: t: image rId 'rId2' not found"},
      {InsertLocationError::tableIndexOutOfRange(4), "Error: t: table index 4 out of range"},
      {InsertLocationError::tableCellOutOfRange(1, 2, 3), "Error: t: table[1] cell (row: 2, col: 3) out of range"},
      {InsertLocationError::textNotFound("a b", 2), "Error: t: text 'a b' not found (instance 2)"},
  };
  for (const auto& f : failures) EXPECT_EQ(insertLocationFailureText("t", f.error), f.text);

  // The index is shown as given, even when negative, and the instance is written out even when it
  // is 1.
  const struct {
    InsertLocation location;
    std::string text;
  } descriptions[] = {
      {InsertLocation::paragraphIndex(-4), "at index -4"},
      {InsertLocation::afterImageId("rId2"), "after image 'rId2'"},
      {InsertLocation::afterTableIndex(1), "after table 1"},
      {InsertLocation::intoTableCell(1, 2, 3), "into table[1] cell (row: 2, col: 3)"},
      {InsertLocation::afterText("x", 1), "after text 'x' (instance 1)"},
      {InsertLocation::beforeText("x", 3), "before text 'x' (instance 3)"},
  };
  for (const auto& d : descriptions) EXPECT_EQ(describeInsertLocation(d.location), d.text);
}

}  // namespace insert_anchors_test
}  // namespace velnor::server
