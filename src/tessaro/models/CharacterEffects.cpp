#include "tessaro/models/CharacterEffects.h"

#include "tessaro/xml/XMLElement.h"

namespace tessaro {

std::string CharacterSpacing::toXML() const {
  std::string out;
  if (spacing) out += valElement("w:spacing", *spacing);
  if (position) out += valElement("w:position", *position);
  if (kern) out += valElement("w:kern", *kern);
  return out;
}

std::string toXML(TextEffect effect) {
  if (effect == TextEffect::none) return "";
  return valElement("w:effect", rawValue(effect));
}

}  // namespace tessaro
