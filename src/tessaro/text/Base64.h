#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaro {

// Strict standard Base64 (RFC 4648 alphabet with "=" padding): the length must
// be a multiple of four, padding only at the end, and any other character
// (white space and line breaks included) makes the text undecodable. The
// empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace tessaro
