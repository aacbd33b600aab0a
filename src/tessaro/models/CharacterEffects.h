#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// Letter spacing (twips), raised or lowered position (half-points) and the
// kerning threshold (half-points) of a run.
struct CharacterSpacing {
  std::optional<std::int64_t> spacing{};
  std::optional<std::int64_t> position{};
  std::optional<std::int64_t> kern{};

  // w:spacing, w:kern, w:position (their schema order) for the present
  // fields, no wrapper.
  std::string toXML() const;

  friend bool operator==(const CharacterSpacing&, const CharacterSpacing&) = default;
};

// Animated text effect of a run (w:effect).
enum class TextEffect { blinkBackground, lights, antsBlack, antsRed, shimmer, sparkle, none };

template <>
struct EnumNames<TextEffect> {
  static constexpr std::array<std::string_view, 7> names{"blinkBackground", "lights",  "antsBlack", "antsRed",
                                                         "shimmer",         "sparkle", "none"};
};
// <w:effect w:val=".."/>; none writes nothing (the record keeps it).
std::string toXML(TextEffect effect);

}  // namespace tessaro
