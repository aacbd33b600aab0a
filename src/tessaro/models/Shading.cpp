#include "tessaro/models/Shading.h"

#include <array>
#include <utility>

#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
CellShading CellShading::solid(std::string color) {
  return CellShading{std::move(color), std::nullopt, ShadingPattern::clear};
}

std::string CellShading::toXML() const {
  std::string xml = "<w:shd w:val=\"";
  xml += rawValue(pattern.value_or(ShadingPattern::clear));
  xml += '"';
  if (!fill.empty()) {
    xml += " w:fill=\"";
    xml += escapeXMLAttribute(fill);
    xml += '"';
  }
  if (color && !color->empty()) {
    xml += " w:color=\"";
    xml += escapeXMLAttribute(*color);
    xml += '"';
  }
  xml += "/>";
  return xml;
}

}  // namespace tessaro
