/*
 * Builds REF, PAGEREF, NOTEREF and STYLEREF fields and turns each into instruction text: the
 * keyword, its argument, then the switches that are on.
 */
#include "tessaro/models/ReferenceFields.h"

#include <utility>

namespace tessaro {

ReferenceField ReferenceField::bookmark(std::string name, bool hyperlink) {
  // Filled by position: the false is includeAboveBelow and hyperlink lands in createHyperlink, so
  // reordering the struct's fields breaks all three factories.
  return {ReferenceFieldType::ref, std::move(name), false, hyperlink};
}
ReferenceField ReferenceField::pageOf(std::string name, bool hyperlink) {
  return {ReferenceFieldType::pageRef, std::move(name), false, hyperlink};
}

ReferenceField ReferenceField::noteOf(std::string name, bool hyperlink) {
  return {ReferenceFieldType::noteRef, std::move(name), false, hyperlink};
}

std::string ReferenceField::fieldInstruction() const {
  // For example, pageOf("intro", true) gives PAGEREF intro \h.
  std::string out(rawValue(type));
  out += " " + bookmarkName;
  if (paragraphNumber) out += " \\r";
  if (formatAsNoteMark) out += " \\f";
  if (includeAboveBelow) out += " \\p";
  if (createHyperlink) out += " \\h";
  return out;
}

std::string StyleRefField::fieldInstruction() const {
  std::string out = "STYLEREF " + std::to_string(headingLevel);
  if (suppressNonDelimiter) out += " \\s";
  if (insertPositionBeforeRef) out += " \\l";
  return out;
}

}  // namespace tessaro
