/*
 * Builds the field errors; an offending text ends the message and is also kept alone, so payload()
 * returns it without the wording.
 */
#include "tessaro/errors/FieldError.h"

namespace tessaro {

FieldError FieldErrorCases::invalidExpression(const std::string& text) {
  return {Case::invalidExpression, "Invalid field expression: " + text, {text}};
}
FieldError FieldErrorCases::bookmarkNotFound(const std::string& text) {
  return {Case::bookmarkNotFound, "Bookmark not found: " + text, {text}};
}
FieldError FieldErrorCases::invalidFormat(const std::string& text) {
  return {Case::invalidFormat, "Invalid format string: " + text, {text}};
}
FieldError FieldErrorCases::unsupportedFieldType(const std::string& text) {
  return {Case::unsupportedFieldType, "Unsupported field type: " + text, {text}};
}
// Carries no text, so payload() is empty and callers recognise it by its case.
FieldError FieldErrorCases::nestedFieldTooDeep() { return {Case::nestedFieldTooDeep, "Nested fields exceed maximum depth"}; }

}  // namespace tessaro
