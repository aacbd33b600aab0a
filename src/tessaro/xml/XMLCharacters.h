#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Text taken from a parsed part into the model: ill-formed UTF-8 replaced by
// U+FFFD and characters XML 1.0 forbids dropped (the parser lets some through
// as character references such as "&#1;").
std::string keepXMLCharacters(std::string_view text);

}  // namespace tessaro
