#pragma once

#include <cstdint>
#include <string_view>

namespace tessaro {

// The number of user-perceived characters (extended grapheme clusters, root
// locale). Ill-formed UTF-8 counts each replaced sequence as one character.
std::int64_t characterCount(std::string_view text);

// Unicode White_Space: space separators, tab, line breaks and the like.
bool isWhiteSpace(char32_t c) noexcept;

}  // namespace tessaro
