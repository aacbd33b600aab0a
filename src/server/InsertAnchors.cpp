/*
 * Turns the anchor arguments of an insert tool into an InsertLocation, and words locations and
 * their failures for replies. readInsertAnchor() relies on detectPresentAnchors() having matched
 * each key with its kind, which is what lets it dereference the later reads untested. Bad
 * arguments leave as ToolFailure. Indexes are not compared with the document here;
 * insertLocationFailureText() words the InsertLocationError for a location that did not resolve.
 */
#include "server/InsertAnchors.h"

#include "server/HandlerHelpers.h"
#include "server/ToolContext.h"

namespace velnor::server {
namespace {

using tessaro::InsertLocation;
using tessaro::InsertLocationError;

std::string prefix(std::string_view tool) { return "Error: " + std::string(tool) + ": "; }

}  // namespace

std::int64_t readTextInstance(const ToolArguments& args) {
  const std::int64_t instance = args.integer("text_instance").value_or(1);
  if (instance < 1) {
    throw ToolFailure(prefix(args.tool()) + "text_instance must be \u2265 1, got " + std::to_string(instance) + ".");
  }
  return instance;
}

std::optional<InsertLocation> readInsertAnchor(const ToolArguments& args) {
  const auto present = detectPresentAnchors(args.json(), toolAnchorWhitelist(args.tool()));
  if (present.size() >= 2) {
    std::string joined;
    // Only the first key goes without a separator: after_text and index give "after_text + index".
    for (const auto& key : present) joined += (joined.empty() ? "" : " + ") + key;
    throw ToolFailure(prefix(args.tool()) + "received conflicting anchors: " + joined + ". Specify exactly one.");
  }
  // Read before the empty return, so a bad text_instance is refused even without an anchor;
  // conflicting anchors are reported ahead of it.
  const std::int64_t instance = readTextInstance(args);
  if (present.empty()) return std::nullopt;

  const std::string& key = present.front();
  if (key == "into_table_cell") {
    const ToolArguments cell(*args.object(key));
    auto table = cell.integer("table_index");
    auto row = cell.integer("row");
    auto col = cell.integer("col");
    // Tests presence only: row 0 passes, and so does a negative number, since no range is checked
    // here.
    if (!table || !row || !col) {
      throw ToolFailure(prefix(args.tool()) +
                        "into_table_cell requires all three fields (table_index, row, col); got partial dict");
    }
    return InsertLocation::intoTableCell(*table, *row, *col);
  }
  if (key == "after_image_id") return InsertLocation::afterImageId(*args.string(key));
  if (key == "after_text") return InsertLocation::afterText(*args.string(key), instance);
  if (key == "before_text") return InsertLocation::beforeText(*args.string(key), instance);
  if (key == "after_table_index") return InsertLocation::afterTableIndex(*args.integer(key));
  // Every key not handled above ends here and is read as an integer. A new anchor of another kind
  // needs its own branch first, or this dereferences an empty result.
  return InsertLocation::paragraphIndex(*args.integer(key));  // index, paragraph_index
}

std::string insertLocationFailureText(std::string_view tool, const InsertLocationError& error) {
  using Case = InsertLocationError::Case;
  const auto& n = error.numbers();
  switch (error.errorCase()) {
    case Case::invalidParagraphIndex:
      return prefix(tool) + "paragraph_index " + std::to_string(error.value()) + " out of range";
    case Case::imageIdNotFound:
      return prefix(tool) + "image rId '" + error.payload() + "' not found";
    case Case::tableIndexOutOfRange:
      return prefix(tool) + "table index " + std::to_string(error.value()) + " out of range";
    case Case::tableCellOutOfRange:
      // The numbers are taken as table, row, column in that order; at() throws std::out_of_range
      // if the error carries fewer than three.
      return prefix(tool) + "table[" + std::to_string(n.at(0)) + "] cell (row: " + std::to_string(n.at(1)) +
             ", col: " + std::to_string(n.at(2)) + ") out of range";
    case Case::textNotFound:
      return prefix(tool) + "text '" + error.payload() + "' not found (instance " + std::to_string(error.value()) +
             ")";
    case Case::inlineModeRequiresParagraphIndex:
      return prefix(tool) + "inline mode requires a paragraph_index anchor";
  }
  // Reached only by a case without a label above, which then gets the error's own description.
  return prefix(tool) + error.errorDescription();
}

std::string describeInsertLocation(const InsertLocation& location) {
  if (const auto* at = location.as<InsertLocation::ParagraphIndex>()) return "at index " + std::to_string(at->index);
  if (const auto* at = location.as<InsertLocation::AfterImageId>()) return "after image '" + at->imageId + "'";
  if (const auto* at = location.as<InsertLocation::AfterTableIndex>()) {
    return "after table " + std::to_string(at->tableIndex);
  }
  if (const auto* at = location.as<InsertLocation::IntoTableCell>()) {
    return "into table[" + std::to_string(at->tableIndex) + "] cell (row: " + std::to_string(at->row) +
           ", col: " + std::to_string(at->col) + ")";
  }
  if (const auto* at = location.as<InsertLocation::AfterText>()) {
    return "after text '" + at->text + "' (instance " + std::to_string(at->instance) + ")";
  }
  // BeforeText is the one alternative left by now. A new kind of location needs a branch above,
  // since std::get throws std::bad_variant_access on any other.
  const auto& before = std::get<InsertLocation::BeforeText>(location.value);
  return "before text '" + before.text + "' (instance " + std::to_string(before.instance) + ")";
}

}  // namespace velnor::server
