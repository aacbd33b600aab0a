/*
 * Writes a simple field as XML. The source text wins whenever it is set, so code that changes a
 * field must also clear `source`, or the change is not written.
 */
#include "tessaro/models/FieldSimple.h"

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLName.h"

namespace tessaro {

std::string escapeXMLForField(std::string_view text) { return escapeXMLAttributeValue(text, XMLEntities::five); }

std::string FieldSimple::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string FieldSimple::generateXML() const {
  std::string out = "<w:fldSimple w:instr=\"" + escapeXMLAttribute(instr) + "\"";
  for (const auto& [name, value] : rawAttributes) {
    // Already written above; a repeated attribute would make the XML malformed.
    if (name == "w:instr" || !isXMLName(name)) continue;
    out += " " + name + "=\"" + escapeXMLAttribute(value) + "\"";
  }
  out += ">";
  for (const auto& run : runs) out += run.toXML();
  out += "</w:fldSimple>";
  return out;
}

}  // namespace tessaro
