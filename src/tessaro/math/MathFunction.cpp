/*
 * Writes a function name and its argument as m:func; the visible text joins them directly, so sin
 * of x reads "sinx".
 */
#include "tessaro/math/MathFunction.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathFunction::toOMML() const {
  return "<m:func><m:fName>" + tessaro::toOMML(functionName) + "</m:fName><m:e>" + tessaro::toOMML(argument) +
         "</m:e></m:func>";
}

std::string MathFunction::visibleText() const {
  return tessaro::visibleText(functionName) + tessaro::visibleText(argument);
}

}  // namespace tessaro
