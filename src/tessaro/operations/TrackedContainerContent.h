#pragma once

#include <optional>

#include "tessaro/models/Paragraph.h"

namespace tessaro {

// A hyperlink, simple field or inline content control in which a tracked
// replacement marks its changes: its children held as a paragraph's (text
// runs as runs, every other child kept as read, in their order), so that
// the tracked replacement of a paragraph's own runs cuts them and the
// paragraph writer writes them with their change wrappers.
//
// A read file holds the changes inside such a container as kept markup
// (the link's and the field's source, the control's content XML), where the
// review tools find, list and settle them: the container written back holds
// its changes the same way, as a read of the saved file would.

// The container's children as a paragraph's; empty for a child that is none
// of these, or that holds what this cannot take apart (a control with
// nested controls, or whose content is text rather than XML).
std::optional<Paragraph> trackableContent(const ParagraphChild& child);

// The container `original` holding `content` (trackableContent of it, its
// runs since changed) as what it now holds: the link's and the field's
// children read again from the written element, which keeps that element
// as its source; the control's content XML. Throws WordError::invalidDocx
// when what it writes does not read back.
ParagraphChild withTrackedContent(const ParagraphChild& original, const Paragraph& content);

}  // namespace tessaro
