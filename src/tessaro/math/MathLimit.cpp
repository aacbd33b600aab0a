/*
 * Writes a base and its limit as one element.
 */
#include "tessaro/math/MathLimit.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathLimit::toOMML() const {
  // The position picks the element name once, so the start and end tags always agree.
  const std::string name = position == Position::upper ? "limUpp" : "limLow";
  return "<m:" + name + "><m:e>" + tessaro::toOMML(base) + "</m:e><m:lim>" + tessaro::toOMML(limit) +
         "</m:lim></m:" + name + ">";
}

std::string MathLimit::visibleText() const { return tessaro::visibleText(base) + tessaro::visibleText(limit); }

}  // namespace tessaro
