#pragma once

#include <string_view>

#include "tessaro/math/MathComponent.h"

namespace sumerel::LaTeXMathParser {

// Reads a LaTeX math expression (a practical subset: runs, braces, scripts,
// \frac, \sqrt, \left ... \right, \text, accents, large operators, limits,
// function names, Greek letters and symbols) into math components.
//
// Throws LaTeXParseError and nothing else, for any bytes: `empty` for a text
// of white space only, `malformed` or `unrecognizedToken` with the reason.
// Ill-formed UTF-8 is read as U+FFFD.
tessaro::MathList parse(std::string_view text);

}  // namespace sumerel::LaTeXMathParser
