#pragma once

#include <string>
#include <string_view>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Errors of content controls. A type is named by the caller (errors know no
// models).
struct SDTErrorCases {
  enum class Case { invalidType, contentNotAllowed, dataBindingFailed, repeatingSectionEmpty, lockViolation };

  static CasedError<SDTErrorCases> invalidType(const std::string& text);
  static CasedError<SDTErrorCases> contentNotAllowed(std::string_view typeName);
  static CasedError<SDTErrorCases> dataBindingFailed(const std::string& text);
  static CasedError<SDTErrorCases> repeatingSectionEmpty();
  static CasedError<SDTErrorCases> lockViolation();
};
using SDTError = CasedError<SDTErrorCases>;

}  // namespace tessaro
