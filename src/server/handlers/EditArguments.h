#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/ToolArguments.h"
#include "tessaro/models/Revision.h"

// Argument readers shared by the text editing tools (formatting, replacing,
// tracked edits).
namespace velnor::server::edit_arguments {

// A string argument that will be stored in the document: absent when it is
// not a string; WordError::invalidParameter naming the key when its bytes are
// not well-formed UTF-8, so nothing broken reaches a part.
std::optional<std::string> storedText(const ToolArguments& args, std::string_view key);
// The same, required: WordError::missingParameter when absent.
std::string requireStoredText(const ToolArguments& args, std::string_view key);

// A number given with a fraction part (1.5, 2.0); an integer value (2) is
// absent, as is any other kind.
std::optional<double> fractional(const ToolArguments& args, std::string_view key);

// value × factor, or WordError::invalidParameter naming the key when the
// product does not fit a signed 64-bit integer.
std::int64_t scaled(std::int64_t value, std::int64_t factor, std::string_view key);
// value × factor truncated toward zero, refused the same way when it is not
// finite or does not fit.
std::int64_t scaled(double value, std::int64_t factor, std::string_view key);

// The revision author and date of a tracked edit: `author` as given (the
// library falls back to the tracking author, then "Unknown"), `date` through
// parseISODate.
struct RevisionStamp {
  std::optional<std::string> author;
  std::optional<tessaro::Revision::Date> date;
};
RevisionStamp revisionStamp(const ToolArguments& args);

}  // namespace velnor::server::edit_arguments
