#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro {

// A named place in a document: a w:bookmarkStart and w:bookmarkEnd sharing
// the id, the start carrying the name.
struct Bookmark {
  std::int64_t id = 0;
  std::string name;

  // Not empty, at most 40 characters, no space (U+0020), not starting with
  // a numeric character.
  static bool validateName(std::string_view name);
  // Spaces and hyphens become "_", a leading numeric character gets "_" in
  // front, and the result is cut to 40 characters.
  static std::string normalizeName(std::string_view name);

  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

}  // namespace tessaro
