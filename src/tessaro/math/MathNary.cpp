/*
 * Writes a large operator with its limits and operand as m:nary, and shows the same parts as text
 * in the same order: operator sign, lower limit, upper limit, operand. An absent limit adds no
 * text.
 */
#include "tessaro/math/MathNary.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathNary::toOMML() const {
  std::string xml = "<m:nary><m:naryPr><m:chr m:val=\"";
  xml += rawValue(op);
  xml += "\"/></m:naryPr><m:sub>";
  if (sub) xml += tessaro::toOMML(*sub);
  xml += "</m:sub><m:sup>";
  if (sup) xml += tessaro::toOMML(*sup);
  xml += "</m:sup><m:e>" + tessaro::toOMML(base) + "</m:e></m:nary>";
  return xml;
}

std::string MathNary::visibleText() const {
  std::string text(rawValue(op));
  if (sub) text += tessaro::visibleText(*sub);
  if (sup) text += tessaro::visibleText(*sup);
  return text + tessaro::visibleText(base);
}

}  // namespace tessaro
