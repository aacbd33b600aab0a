#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tessaro/xml/XMLPart.h"

namespace tessaro {

// The one rule by which a child is added to a kept part's element (the
// settings, the web settings), whose other children stay as read.

// The slot of a child in a schema table, by local name: the table names a
// child with its own prefix (m:mathPr), a part may bind another. A name the
// table does not list (an extension of a later version) has the slot after
// every listed one, where extensions stand.
std::size_t childSlot(std::span<const std::string_view> order, std::string_view qualifiedName);

// Text to put in at one offset of the part's bytes.
struct ChildInsertion {
  std::size_t at = 0;
  std::string text;
};

// Where `element`, a child named `name` (as `order` spells it), goes among
// the element children of `parent`, which has an end tag: straight after
// the last child that precedes it in the longest run of children in schema
// order (not necessarily side by side), indented like that child; else
// ahead of the first child, indented like it; else straight after the start
// tag (indented like the first child that leaves, see below). A part as
// read may hold a child out of its place: placed against the run in order,
// the new child is never out of place against it, and the first child out
// of place stays the first, so the part is never worse than as read. Children for which `leaving` answers true (those the same edit
// removes) do not count. WordError::invalidFormat when the part has no
// usable offsets (it was not UTF-8).
ChildInsertion childInsertion(const XMLPart& part, pugi::xml_node parent, std::span<const std::string_view> order,
                              std::string_view name, std::string_view element,
                              const std::function<bool(pugi::xml_node)>& leaving = {});

// The white space directly before `pos` in `text`: the indentation a child
// removed takes with it.
std::string_view spaceBefore(std::string_view text, std::size_t pos);

}  // namespace tessaro
