#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Text taken from a part into the model: ill-formed UTF-8 replaced by U+FFFD
// and the characters XML 1.0 forbids (which a parser may let in through
// references such as "&#1;") dropped.
std::string modelText(std::string_view text);

}  // namespace tessaro
