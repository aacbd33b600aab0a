/*
 * Decides whether a path may name something below a package folder, through a chain of refusals
 * where the first match ends the check. The UTF-8 test comes first because hasControlScalar relies
 * on well-formed text.
 */
#include "tessaro/opc/PathValidator.h"

#include <cstdint>
#include <string>

#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/text/AsciiCase.h"

namespace tessaro {
namespace {

constexpr std::int64_t kMaxPathCharacters = 256;

// Called on well-formed text only, so no sequence is repaired on the way.
bool hasControlScalar(std::string_view text) {
  bool found = false;
  forEachRepairedCodePoint(text, [&found](char32_t c, std::string_view) { found = found || c < 32 || c == 127; });
  return found;
}

// Compares whole segments, split at either slash: "a/../b" is caught, while "a..b/c" passes. At
// the last segment end becomes the size, so start moves past it and the loop ends.
bool hasDotDotSegment(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool isSafeRelativeOOXMLPath(std::string_view path) {
  if (path.empty() || !isValidUtf8(path)) return false;
  if (text::characterCount(path) > kMaxPathCharacters) return false;
  if (path.front() == '/') return false;
  // Lowered so that "%2E%2E" matches too.
  const std::string lower = text::asciiLowered(std::string(path));
  for (std::string_view encoded : {"%2e%2e", "%2f", "%5c"}) {
    if (lower.find(encoded) != std::string::npos) return false;
  }
  if (hasDotDotSegment(path)) return false;
  return !hasControlScalar(path);
}

}  // namespace tessaro
