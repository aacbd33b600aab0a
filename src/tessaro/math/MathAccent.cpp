/*
 * Writes an accented base as m:acc and reads it back as plain text, leaving any nested components
 * to the list functions.
 */
#include "tessaro/math/MathAccent.h"

#include "tessaro/math/MathComponent.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

std::string MathAccent::toOMML() const {
  return "<m:acc><m:accPr><m:chr m:val=\"" + escapeXMLAttribute(accentChar) + "\"/></m:accPr><m:e>" +
         tessaro::toOMML(base) + "</m:e></m:acc>";
}

std::string MathAccent::visibleText() const { return tessaro::visibleText(base); }

}  // namespace tessaro
