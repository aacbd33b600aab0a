#pragma once

#include <string>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Errors of field codes. Building and writing fields never fails; the cases
// name what a field-evaluating caller may refuse.
struct FieldErrorCases {
  enum class Case { invalidExpression, bookmarkNotFound, invalidFormat, unsupportedFieldType, nestedFieldTooDeep };

  static CasedError<FieldErrorCases> invalidExpression(const std::string& text);
  static CasedError<FieldErrorCases> bookmarkNotFound(const std::string& text);
  static CasedError<FieldErrorCases> invalidFormat(const std::string& text);
  static CasedError<FieldErrorCases> unsupportedFieldType(const std::string& text);
  static CasedError<FieldErrorCases> nestedFieldTooDeep();
};
using FieldError = CasedError<FieldErrorCases>;

}  // namespace tessaro
