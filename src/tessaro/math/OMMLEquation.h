#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::OMMLEquation {

// What an equation as stored (an m:oMath or m:oMathPara element, or a w:r
// holding one beside other content) holds that a new component tree put in
// its place would lose. Math and the formatting of math text are replaced
// with the equation; everything else is the document's own: the other
// content of a shared run, further equations of one math paragraph, tracked
// changes, bookmarks (but Word's own "_GoBack"), comment anchors, fields,
// pictures and any element the equation tools do not know.
struct KeptContent {
  // The equation is not an element of its own but part of a run that holds
  // other content too: removing it would remove that content with it.
  bool sharedRun = false;
  // Why, worded to follow "it ": "holds a tracked change (w:ins) that a new
  // component tree would drop".
  std::string reason;
};

// None when the equation's math can be replaced without losing anything of
// the above. The XML is parsed, not scanned; XML that does not parse is kept.
std::optional<KeptContent> keptContent(std::string_view xml);

// The m:oMathParaPr element of a math paragraph (its justification) exactly
// as stored; empty when the XML is no m:oMathPara or has none.
std::string_view mathParagraphProperties(std::string_view xml);

}  // namespace tessaro::OMMLEquation
