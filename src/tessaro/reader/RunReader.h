#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <vector>

#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Run.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// One w:r into a Run: formatting from its first w:rPr, the text of its w:t
// children, the picture of its first w:drawing that shows one (the image
// annotation either way), every other child kept as a RawElement, and the
// order in which they all stood. A run's w:rPrChange is kept among the
// formatting's raw children, so a run whose change is not read into a
// revision still writes it back (see readFormatChange).
//
// An equation is taken only from an m:oMath or m:oMathPara that is a child
// of the run itself: the run's rawXML becomes that element when it is the
// run's only child, else the whole run as read (so nothing beside the math is
// lost), with the formula annotation. Math inside a picture, text box or
// alternate content is left inside the element that holds it.
//
// revisionId and formatChangeRevisionId stay empty. The run keeps
// its source for writing back unchanged. Never fails.
Run parseRun(const XMLPart& part, pugi::xml_node r, const RelationshipsCollection& relationships);

// One w:fldSimple: w:instr (empty when missing), every other attribute but
// w:fldLock and w:dirty, and the runs of its w:r children.
// Other children are not modelled; the field's kept source writes them back
// while it is unchanged.
FieldSimple parseFieldSimple(const XMLPart& part, pugi::xml_node fldSimple,
                             const RelationshipsCollection& relationships);

// The run with its source as read dropped: for runs held inside an element
// that keeps its own source (a link, a field), which are written from the
// model once that element changes.
Run withoutSource(Run run);

// The runs of the mc:Fallback of an mc:AlternateContent, in order.
std::vector<Run> readFallbackRuns(const XMLPart& part, pugi::xml_node alternateContent,
                                  const RelationshipsCollection& relationships);

// The text of an element's own text and CDATA children, as model text.
std::string elementText(pugi::xml_node element);

}  // namespace tessaro::reader
