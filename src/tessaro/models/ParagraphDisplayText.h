#pragma once

#include <string>
#include <string_view>

#include "tessaro/models/Paragraph.h"

namespace tessaro {

// The text a reader sees in a paragraph, as one flat text for anchors that
// name "the n-th element containing a text": its children in order, each
// giving
// - a run: its text, then the text of an equation in its raw XML;
// - an equation kept as a child (m:oMath, m:oMathPara): its math text;
// - a hyperlink: its children as read (runs as above, equations in kept
//   children), or its runs once they were edited or when it was built;
// - a simple field: its result runs;
// - alternate content: its fallback runs, then an equation standing in its
//   fallback;
// - a content control: the text of its content, then that of its nested
//   controls;
// - any other kept element (a smart tag, custom XML, w:dir, w:bdo, a
//   revision wrapper): the text of the w:t it holds.
// Markers add nothing. Pieces are joined with nothing between them. Changes
// nothing and is never written.
std::string flattenedDisplayText(const Paragraph& paragraph);

// The visible text of the equation that an OMML fragment holds (empty when
// it holds none the reader can see).
std::string mathText(std::string_view omml);

}  // namespace tessaro
