#pragma once

#include <cstdint>
#include <string>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Package XML refused for safety: a document type declaration, or a kept
// root attribute whose name or size cannot be written back safely.
struct XMLHardeningErrorCases {
  enum class Case { dtdNotAllowed, invalidAttributeName, attributeValueTooLarge };

  static CasedError<XMLHardeningErrorCases> dtdNotAllowed(const std::string& part);
  static CasedError<XMLHardeningErrorCases> invalidAttributeName(const std::string& name,
                                                                 const std::string& context);
  static CasedError<XMLHardeningErrorCases> attributeValueTooLarge(const std::string& name, std::int64_t byteSize,
                                                                   std::int64_t cap);
};
using XMLHardeningError = CasedError<XMLHardeningErrorCases>;

}  // namespace tessaro
