#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/RawElement.h"

namespace tessaro {

// Attributes kept from a read element, by qualified name. A std::map, so they
// are written sorted by name whatever order they were read in.
using KeptAttributes = std::map<std::string, std::string>;

// Writes a parent's children in schema order. `order` names the parent's
// child elements in the order the schema requires; writeSlot(i) appends the
// modelled content of slot i (or nothing). Kept children of a slot follow the
// modelled content of that slot; a kept child whose name the order does not
// know goes after everything else. Kept children keep their list order among
// themselves. A name without prefix matches the "w:" name of a slot.
void writeInSchemaOrder(std::string& out, std::span<const std::string_view> order,
                        const std::vector<RawElement>& kept,
                        const std::function<void(std::size_t slot)>& writeSlot);

// Appends ` name="value"` for each kept attribute in name order, skipping the
// names in `typed` (a typed field stands for them) and names that are not
// XML names (they could only break the element). Values are escaped with
// five entities.
void appendKeptAttributes(std::string& out, const KeptAttributes& attributes,
                          std::initializer_list<std::string_view> typed = {});

}  // namespace tessaro
