/*
 * Builds each LaTeX parse error from its case, a finished message and, except for empty input, the
 * token or detail.
 */
#include "sumerel/LaTeXParseError.h"

#include <utility>

namespace sumerel {

LaTeXParseError LaTeXParseErrorCases::unrecognizedToken(std::string token) {
  // Built before the token is moved away below.
  std::string message = "Unrecognized LaTeX token " + token + ".";
  return {Case::unrecognizedToken, std::move(message), {std::move(token)}};
}

LaTeXParseError LaTeXParseErrorCases::malformed(std::string detail) {
  std::string message = "Malformed LaTeX: " + detail + ".";
  return {Case::malformed, std::move(message), {std::move(detail)}};
}

LaTeXParseError LaTeXParseErrorCases::empty() { return {Case::empty, "LaTeX input was empty."}; }

}  // namespace sumerel
