#pragma once

#include <pugixml.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/xml/XMLCharacters.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/OnOff.h"

namespace tessaro::reader {

// The part of a qualified name after its prefix ("t" for "w:t").
std::string_view localName(pugi::xml_node node) noexcept;

// True for an element whose local name is one of `names`, whatever its prefix.
bool hasLocalName(pugi::xml_node node, std::initializer_list<std::string_view> names) noexcept;

// The first element below `start` (not `start` itself), depth first in
// document order, whose local name is one of `names`.
pugi::xml_node findFirstDescendant(pugi::xml_node start, std::initializer_list<std::string_view> names);

// An attribute's value as model text; empty when the attribute is missing.
std::optional<std::string> textAttribute(pugi::xml_node element, const char* name);

// The on/off value of an element from its w:val; empty for a value Word does
// not know (the caller keeps such an element as written).
std::optional<OnOff> onOffValue(pugi::xml_node element) noexcept;

// Every attribute of the element, by qualified name, with its value as model
// text, except the names in `typed` (a typed field stands for them).
KeptAttributes keptAttributes(pugi::xml_node element, std::initializer_list<std::string_view> typed = {});

}  // namespace tessaro::reader
