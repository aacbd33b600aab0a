#pragma once

#include <cstddef>
#include <cstdint>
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

// Appends ` name="value"` for each kept attribute in name order, skipping the
// names in `typed` (a typed field stands for them) and names that are not
// XML names (they could only break the element). Values are escaped with
// five entities.
void appendKeptAttributes(std::string& out, const KeptAttributes& attributes,
                          std::initializer_list<std::string_view> typed = {});
void appendKeptAttributes(std::string& out, const KeptAttributes& attributes, std::span<const std::string_view> typed);

// The declaration and root start tag of a regenerated part ("w:styles",
// "w:numbering"): the main and relationships namespaces as read (the
// standard ones when the part had none), the second aligned under the first,
// then the root's other kept attributes.
std::string keptRootStart(std::string_view root, const KeptAttributes& attributes);

// True when a kept child's name (local, or qualified) names the element
// `qualified` ("tab" and "w:tab" both name "w:tab").
bool keptNameMatches(std::string_view keptName, std::string_view qualified) noexcept;

// Every kept child named `qualified` goes; `replacement`, when not empty,
// takes the place of the first (the schema-order writer places it anyway).
void replaceKept(std::vector<RawElement>& kept, std::string_view qualified, std::string replacement);
// The first kept child named `qualified`; null when there is none.
const RawElement* findKept(const std::vector<RawElement>& kept, std::string_view qualified);

// The kept children except those naming one of `written`: elements a typed
// field writes, so that a kept copy is not written a second time.
std::vector<RawElement> keptExcept(const std::vector<RawElement>& kept, std::span<const std::string_view> written);


}  // namespace tessaro
