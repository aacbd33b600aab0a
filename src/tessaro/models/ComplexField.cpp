/*
 * Writes a complex field as five sibling runs and builds the quoted arguments that instructions
 * are made of.
 */
#include "tessaro/models/ComplexField.h"

#include "tessaro/models/FieldSimple.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

std::string complexFieldXML(std::string_view instruction, const std::optional<std::string>& cachedResult) {
  std::string out = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  // Without xml:space the padding spaces could be lost on reading.
  out += "<w:r><w:instrText xml:space=\"preserve\"> ";
  // Quotation marks stay plain: Word reads them as the instruction's quotes.
  out += escapeXMLText(instruction, XMLEntities::three);
  out += " </w:instrText></w:r>";
  out += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  out += "<w:r><w:t>";
  if (cachedResult) out += escapeXMLForField(*cachedResult);
  out += "</w:t></w:r>";
  out += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  return out;
}

// The text stays unescaped because complexFieldXML escapes the whole instruction; escaping here
// too would turn "&" into "&amp;amp;".
std::string quotedFieldText(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += "\"";
  return out;
}

std::string quotedSwitch(std::string_view name, std::string_view text) {
  // The name `\o` with the text `1-3` gives `\o "1-3"`.
  return std::string(name) + " " + quotedFieldText(text);
}

}  // namespace tessaro
