#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// Letter spacing (twips), raised or lowered position (half-points) and the
// kerning threshold (half-points) of a run.
struct CharacterSpacing {
  std::optional<std::int64_t> spacing{};
  std::optional<std::int64_t> position{};
  std::optional<std::int64_t> kern{};

  // w:spacing, w:position, w:kern for the present fields, no wrapper.
  std::string toXML() const;

  friend bool operator==(const CharacterSpacing&, const CharacterSpacing&) = default;
};

// Animated text effect of a run (w:effect).
enum class TextEffect { blinkBackground, lights, antsBlack, antsRed, shimmer, sparkle, none };

std::string_view rawValue(TextEffect effect) noexcept;
std::optional<TextEffect> textEffectFromRawValue(std::string_view raw) noexcept;
// <w:effect w:val=".."/>; none writes nothing (the record keeps it).
std::string toXML(TextEffect effect);

}  // namespace tessaro
