#include "tessaro/models/CharacterEffects.h"
#include "tessaro/models/RawValues.h"

#include <array>

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 7> kEffects{
    "blinkBackground", "lights", "antsBlack", "antsRed", "shimmer", "sparkle", "none",
};

void element(std::string& out, std::string_view name, const std::optional<std::int64_t>& value) {
  if (!value) return;
  out += "<w:";
  out += name;
  out += " w:val=\"" + std::to_string(*value) + "\"/>";
}

}  // namespace

std::string CharacterSpacing::toXML() const {
  std::string out;
  element(out, "spacing", spacing);
  element(out, "position", position);
  element(out, "kern", kern);
  return out;
}

std::string_view rawValue(TextEffect effect) noexcept { return kEffects[static_cast<std::size_t>(effect)]; }

std::optional<TextEffect> textEffectFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<TextEffect>(kEffects, raw);
}

std::string toXML(TextEffect effect) {
  if (effect == TextEffect::none) return "";
  return "<w:effect w:val=\"" + std::string(rawValue(effect)) + "\"/>";
}

}  // namespace tessaro
