/*
 * Writes a base with the scripts it has, choosing the element by which optionals are set; a script
 * that is set but empty still counts as present.
 */
#include "tessaro/math/MathSubSuperScript.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathSubSuperScript::toOMML() const {
  const std::string e = "<m:e>" + tessaro::toOMML(base) + "</m:e>";
  if (sub && sup) {
    return "<m:sSubSup>" + e + "<m:sub>" + tessaro::toOMML(*sub) + "</m:sub><m:sup>" + tessaro::toOMML(*sup) +
           "</m:sup></m:sSubSup>";
  }
  if (sub) return "<m:sSub>" + e + "<m:sub>" + tessaro::toOMML(*sub) + "</m:sub></m:sSub>";
  if (sup) return "<m:sSup>" + e + "<m:sup>" + tessaro::toOMML(*sup) + "</m:sup></m:sSup>";
  // Without scripts no element wraps the base, so the result may be several sibling elements or an
  // empty string.
  return tessaro::toOMML(base);
}

std::string MathSubSuperScript::visibleText() const {
  std::string text = tessaro::visibleText(base);
  if (sub) text += tessaro::visibleText(*sub);
  if (sup) text += tessaro::visibleText(*sup);
  return text;
}

}  // namespace tessaro
