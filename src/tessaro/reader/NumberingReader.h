#pragma once

#include <pugixml.hpp>

#include <optional>

#include "tessaro/models/Numbering.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// word/numbering.xml into the model: one AbstractNum per w:abstractNum and
// one Num per w:num child of the root, in document order, nothing sorted,
// merged or cross-checked. What the model does not cover is kept for the
// writer to put back in its schema place: the root's attributes, picture
// bullets and the clean-up marker, a definition's nsid, type, template,
// name and style links, a level's justification, suffix, restart, style,
// tabs, hanging indent, number formats the model has no case for, its run
// properties as read, and level overrides that redefine a level. A
// definition, level, instance or override without a usable id is kept as
// read instead of modelled. Every definition, level and instance keeps its
// source, so an unchanged one is written back byte for byte. Never fails.
Numbering parseNumbering(const XMLPart& part);

// One w:abstractNum, one w:lvl, one w:num; empty when its id (w:abstractNumId;
// w:ilvl; w:numId or the w:val of w:abstractNumId) is missing or not an integer.
std::optional<AbstractNum> parseAbstractNum(const XMLPart& part, pugi::xml_node abstractNum);
std::optional<Level> parseLevel(const XMLPart& part, pugi::xml_node lvl);
std::optional<Num> parseNum(const XMLPart& part, pugi::xml_node num);

}  // namespace tessaro::reader
