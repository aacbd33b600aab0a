/*
 * Writes bracketed elements as m:d, each in its own m:e, and shows them as text with their
 * brackets and separators.
 */
#include "tessaro/math/MathDelimiter.h"

#include "tessaro/math/MathComponent.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

std::string MathDelimiter::toOMML() const {
  std::string xml = "<m:d><m:dPr><m:begChr m:val=\"" + escapeXMLAttribute(open) + "\"/><m:endChr m:val=\"" +
                    escapeXMLAttribute(close) + "\"/>";
  // An empty opening or closing text is still written as an empty m:val, but an empty separator
  // writes no m:sepChr.
  if (!separator.empty()) xml += "<m:sepChr m:val=\"" + escapeXMLAttribute(separator) + "\"/>";
  xml += "</m:dPr>";
  for (const MathList& element : elements) xml += "<m:e>" + tessaro::toOMML(element) + "</m:e>";
  xml += "</m:d>";
  return xml;
}

std::string MathDelimiter::visibleText() const {
  std::string text = open;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) text += separator;
    text += tessaro::visibleText(elements[i]);
  }
  return text + close;
}

}  // namespace tessaro
