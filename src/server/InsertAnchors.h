#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/ToolArguments.h"
#include "tessaro/models/InsertLocation.h"

namespace velnor::server {

// The placement of an anchored insert tool, read from its arguments: at most
// one of the tool's anchor keys (toolAnchorWhitelist) present with its kind,
// text_instance at least 1 (checked whatever the anchor), into_table_cell with
// all three integer members. index and paragraph_index give a paragraph
// index, after_table_index a table. Empty when no anchor comes. A refusal is
// a ToolFailure with the tool's text ("Error: <tool>: received conflicting
// anchors: ...").
std::optional<tessaro::InsertLocation> readInsertAnchor(const ToolArguments& args);

// text_instance, 1 when absent; a ToolFailure when below 1.
std::int64_t readTextInstance(const ToolArguments& args);

// The reply text of a location that did not resolve, worded for the tool:
// "Error: <tool>: text 'x' not found (instance 2)" and its kin. The tool-call
// road answers an InsertLocationError a handler lets through with it; a tool
// that words one differently catches the error itself.
std::string insertLocationFailureText(std::string_view tool, const tessaro::InsertLocationError& error);

// The location as the success replies name it: "at index 3", "after image
// 'rId7'", "after table 1", "into table[0] cell (row: 1, col: 2)", "after text
// 'x' (instance 1)", "before text 'x' (instance 1)".
std::string describeInsertLocation(const tessaro::InsertLocation& location);

}  // namespace velnor::server
