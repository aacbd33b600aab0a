#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// Resolves a relationship target against the folder of the part that holds
// the relationship ("word" for word/document.xml, "" for the package root):
// a target starting with "/" is taken from the package root; "." and ".."
// segments are resolved and empty ones dropped. Empty when the result would
// climb out of the package, is empty, or is not a safe relative package path
// (isSafeRelativeOOXMLPath); a percent-encoded "..", backslashes or control
// characters never pass.
std::optional<std::string> resolvePackageTarget(std::string_view sourceFolder, std::string_view target);

// The folder part of a package path ("word" for "word/document.xml", "" for
// a part at the root).
std::string_view packageFolderOf(std::string_view partPath) noexcept;


}  // namespace tessaro
