#pragma once

#include <string_view>

#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ReplaceResult.h"
#include "tessaro/text/ReplaceOptions.h"

namespace tessaro {

// Replaces in the body's top-level paragraphs (not in tables, content
// controls, headers, footers or notes; options.scope is not used) while
// keeping clear of equations (m:oMath and m:oMathPara kept in a paragraph).
// Each paragraph is searched as the text of its text-carrying runs and the
// visible text of its equations, in paragraph order; a match overlapping an
// equation's text is refused and reported, and the paragraph's runs are
// replaced only where every match found in them is also a match clear of
// the equations: a match in the runs that would join the text on both sides
// of an equation is never made. A pattern that does not compile matches
// nothing. Marks "word/document.xml" when something was replaced.
ReplaceResult replaceTextWithBoundaryDetection(WordDocument& document, std::string_view find, std::string_view with,
                                               const ReplaceOptions& options);

}  // namespace tessaro
