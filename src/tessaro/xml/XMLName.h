#pragma once

#include <string_view>

namespace tessaro {

// True when the text can stand as an attribute or element name when written
// back: an XML 1.0 Name (letters, digits and "_:.-", not starting with a
// digit, "." or "-"; non-ASCII letters allowed) in well-formed UTF-8. Kept
// attribute names that fail this are not written, so a bad name can never
// break the element it sits on.
bool isXMLName(std::string_view name);

}  // namespace tessaro
