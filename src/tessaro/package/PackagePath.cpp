/*
 * Turns a relationship target into a package path by pushing path segments onto one stack, the
 * source folder's first when the target is relative, and joining what is left with slashes.
 */
#include "tessaro/package/PackagePath.h"

#include <system_error>
#include <vector>

#include "tessaro/opc/PathValidator.h"

namespace tessaro {

std::optional<std::string> resolvePackageTarget(std::string_view sourceFolder, std::string_view target) {
  if (target.find('\\') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> segments;
  auto push = [&](std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      const std::string_view segment = path.substr(start, end - start);
      if (segment == "..") {
        // A ".." with nothing left to pop would climb out of the package: from "word", the target
        // "../../x" pops "word" and then fails here.
        if (segments.empty()) return false;
        segments.pop_back();
      } else if (!segment.empty() && segment != ".") {
        segments.push_back(segment);
      }
      // Stepping past the slash also ends the loop, as start then exceeds the size after the last
      // segment.
      start = end + 1;
    }
    return true;
  };
  if (!target.empty() && target.front() == '/') {
    if (!push(target)) return std::nullopt;
  } else if (!push(sourceFolder) || !push(target)) {
    return std::nullopt;
  }
  std::string resolved;
  for (const auto segment : segments) {
    if (!resolved.empty()) resolved += '/';
    resolved += segment;
  }
  if (!isSafeRelativeOOXMLPath(resolved)) return std::nullopt;
  return resolved;
}

std::string_view packageFolderOf(std::string_view partPath) noexcept {
  const std::size_t slash = partPath.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : partPath.substr(0, slash);
}

}  // namespace tessaro
