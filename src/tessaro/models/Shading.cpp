/*
 * Makes plain backgrounds and serialises a shading as one w:shd element.
 */
#include "tessaro/models/Shading.h"

#include <utility>

#include "tessaro/xml/XMLElement.h"

namespace tessaro {

CellShading CellShading::solid(std::string color) {
  // The argument becomes the fill, so "FF0000" is written as w:val clear, w:fill FF0000, without
  // w:color.
  return CellShading{std::move(color), std::nullopt, ShadingPattern::clear};
}

std::string CellShading::toXML() const {
  std::string xml;
  XMLElement element(xml, "w:shd");
  element.attribute("w:val", rawValue(pattern.value_or(ShadingPattern::clear)));
  if (!fill.empty()) element.attribute("w:fill", fill);
  if (color && !color->empty()) element.attribute("w:color", *color);
  // Must precede the return, so xml holds the finished element.
  element.end();
  return xml;
}

}  // namespace tessaro
