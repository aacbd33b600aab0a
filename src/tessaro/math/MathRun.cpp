#include "tessaro/math/MathRun.h"

#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

std::string MathRun::toOMML() const {
  std::string xml = "<m:r>";
  if (style) {
    xml += "<m:rPr><m:sty m:val=\"";
    xml += rawValue(*style);
    xml += "\"/></m:rPr>";
  }
  xml += "<m:t>";
  // Quotation marks stay as they are in math text.
  xml += escapeXMLText(text, XMLEntities::three);
  xml += "</m:t></m:r>";
  return xml;
}

}  // namespace tessaro
