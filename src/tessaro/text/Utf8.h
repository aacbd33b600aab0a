#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes) noexcept;

// The bytes with every ill-formed sequence replaced by U+FFFD; well-formed
// input comes back unchanged.
std::string toValidUtf8(std::string_view bytes);

}  // namespace tessaro
