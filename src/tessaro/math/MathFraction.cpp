/*
 * Writes a fraction as m:f, numerator before denominator, and joins both for the visible text.
 */
#include "tessaro/math/MathFraction.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathFraction::toOMML() const {
  std::string xml = "<m:f>";
  if (barStyle != FractionBar::horizontal) {
    xml += "<m:fPr><m:type m:val=\"";
    xml += rawValue(barStyle);
    xml += "\"/></m:fPr>";
  }
  xml += "<m:num>" + tessaro::toOMML(numerator) + "</m:num>";
  xml += "<m:den>" + tessaro::toOMML(denominator) + "</m:den></m:f>";
  return xml;
}

std::string MathFraction::visibleText() const {
  // Nothing marks the bar here, so 1 over 2 reads "12".
  return tessaro::visibleText(numerator) + tessaro::visibleText(denominator);
}

}  // namespace tessaro
