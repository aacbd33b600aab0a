/*
 * Rejects text of white space only, then hands the rest to a fresh MacroDispatcher, whose errors
 * pass through uncaught.
 */
#include "sumerel/LaTeXMathParser.h"

#include "sumerel/LaTeXParseError.h"
#include "sumerel/MacroDispatcher.h"
#include "tessaro/text/Text.h"

namespace sumerel::LaTeXMathParser {

tessaro::MathList parse(std::string_view text) {
  if (tessaro::text::trimWhiteSpace(text).empty()) throw LaTeXParseError::empty();
  return MacroDispatcher(text).parseAll();
}

}  // namespace sumerel::LaTeXMathParser
