#pragma once

#include <string_view>

#include "tessaro/math/MathComponent.h"

namespace tessaro::OMMLParser {

// Reads the OMML of an equation (an m:oMath or m:oMathPara element, as a
// paragraph or a run keeps it) into math components, for read-back and
// display text only: nothing is written back from them.
//
// An m:oMathPara gives the components of each of its m:oMath in turn; its
// m:oMathParaPr (the paragraph's justification) is not math and gives none.
//
// The text is scanned, not parsed as XML: only elements written with the
// prefix "m" are seen, and m:r, m:f, m:sSub, m:sSup, m:sSubSup, m:rad,
// m:nary and m:acc are read into records; every other m: element of a child
// list is kept whole as UnknownMath. An element whose end cannot be found
// ends the scan of its list. Known elements nest at most 256 deep; a deeper
// one is kept whole as UnknownMath, so no input can exhaust the stack.
//
// Never fails and never throws for any bytes: what cannot be read gives
// fewer components or none.
MathList parse(std::string_view xml);

}  // namespace tessaro::OMMLParser
