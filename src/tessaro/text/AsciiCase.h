#pragma once

#include <string>

namespace tessaro::text {

// ASCII capitals lowered, every other byte as it is: for the names the
// package and the tools compare without regard to case (fonts, wrap types,
// part paths, declarations), which are ASCII, so no locale or Unicode rule
// applies.
constexpr char asciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLowered(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

}  // namespace tessaro::text
