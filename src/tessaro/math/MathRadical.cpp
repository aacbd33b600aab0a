/*
 * Writes a root as m:rad and shows its degree, when present, before the radicand.
 */
#include "tessaro/math/MathRadical.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathRadical::toOMML() const {
  std::string xml = "<m:rad>";
  // The optional decides, not its content: a degree that is present but empty is not hidden.
  if (!degree) xml += "<m:radPr><m:degHide m:val=\"1\"/></m:radPr>";
  xml += "<m:deg>";
  if (degree) xml += tessaro::toOMML(*degree);
  xml += "</m:deg><m:e>" + tessaro::toOMML(radicand) + "</m:e></m:rad>";
  return xml;
}

std::string MathRadical::visibleText() const {
  return (degree ? tessaro::visibleText(*degree) : std::string()) + tessaro::visibleText(radicand);
}

}  // namespace tessaro
