#include "tessaro/models/CharacterEffects.h"

#include <array>

namespace tessaro {
namespace {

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

std::string toXML(TextEffect effect) {
  if (effect == TextEffect::none) return "";
  return "<w:effect w:val=\"" + std::string(rawValue(effect)) + "\"/>";
}

}  // namespace tessaro
