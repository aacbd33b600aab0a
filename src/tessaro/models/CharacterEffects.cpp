/*
 * Writes a run's spacing, kerning, position and text effect as separate elements, giving an empty
 * string when there is nothing to write.
 */
#include "tessaro/models/CharacterEffects.h"

#include "tessaro/xml/XMLElement.h"

namespace tessaro {

std::string CharacterSpacing::toXML() const {
  // Only an absent field is skipped; a field holding 0 is still written.
  std::string out;
  // Schema order: w:spacing, (w:w,) w:kern, w:position.
  if (spacing) out += valElement("w:spacing", *spacing);
  if (kern) out += valElement("w:kern", *kern);
  if (position) out += valElement("w:position", *position);
  return out;
}

std::string toXML(TextEffect effect) {
  if (effect == TextEffect::none) return "";
  return valElement("w:effect", rawValue(effect));
}

}  // namespace tessaro
