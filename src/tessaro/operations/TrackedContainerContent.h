#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tessaro/models/Paragraph.h"

namespace tessaro {

// A hyperlink, simple field, inline content control or alternate content
// in which a tracked replacement marks its changes: its children held as a
// paragraph's (text runs as runs, an insertion or move-to kept as read as
// its runs with a record of the content's, every other child kept as read,
// in their order), so that the tracked replacement of a paragraph's own runs cuts
// them and the paragraph writer writes them with their change wrappers.
// Alternate content holds its content once per branch (each mc:Choice and
// the mc:Fallback), each made alike.
//
// A read file holds the changes inside such a container as kept markup
// (the link's and the field's source, the control's content XML, the
// alternate content's XML), where the review tools find, list and settle
// them: the container written back holds its changes the same way, as a
// read of the saved file would.
struct TrackableContent {
  // One for a link, a field or a control; one per branch of alternate
  // content, in the order they stand.
  std::vector<Paragraph> contents;
  // The one whose text is searched and counted (alternate content's
  // fallback, as its runs are); the others take the same changes.
  std::size_t counted = 0;
  // Set for a control holding nested controls: the contents are the
  // stretches of its text one after another (its own children between two
  // nested controls, each nested control's the same way, in the order they
  // stand), each searched, counted and changed on its own.
  bool inTextOrder = false;
};

// The container's children as a paragraph's; empty for a child that is none
// of these, or that holds what this cannot take apart (a control whose
// content, or a nested control's, is text rather than XML or holds
// paragraphs; alternate content whose XML does not read or that has no
// fallback).
std::optional<TrackableContent> trackableContent(const ParagraphChild& child);

// The container `original` holding `contents` (trackableContent of it, its
// runs since changed) as what it now holds: the link's and the field's
// children read again from the written element, which keeps that element
// as its source; the control's content XML; the alternate content's XML
// with each branch's children written anew (its own bytes elsewhere as
// read) and its fallback runs read again from it; a control with nested
// controls read again from its element with each changed stretch written
// anew, which keeps that element as its source. Throws
// WordError::invalidDocx when what it writes does not read back.
ParagraphChild withTrackedContent(const ParagraphChild& original, const std::vector<Paragraph>& contents);

}  // namespace tessaro
