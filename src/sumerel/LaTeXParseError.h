#pragma once

#include <string>

#include "tessaro/errors/CasedError.h"

namespace sumerel {

// Why a LaTeX math text could not be read.
struct LaTeXParseErrorCases {
  enum class Case { unrecognizedToken, malformed, empty };

  // "Unrecognized LaTeX token " + token + "."
  static tessaro::CasedError<LaTeXParseErrorCases> unrecognizedToken(std::string token);
  // "Malformed LaTeX: " + message + "."
  static tessaro::CasedError<LaTeXParseErrorCases> malformed(std::string message);
  // "LaTeX input was empty."
  static tessaro::CasedError<LaTeXParseErrorCases> empty();

  // The token or the detail; empty for `empty`.
  const std::string& detail() const noexcept;
};
using LaTeXParseError = tessaro::CasedError<LaTeXParseErrorCases>;

inline const std::string& LaTeXParseErrorCases::detail() const noexcept {
  return static_cast<const LaTeXParseError&>(*this).payload();
}

}  // namespace sumerel
