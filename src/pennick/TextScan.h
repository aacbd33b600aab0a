#pragma once

#include <cstddef>
#include <string_view>

namespace pennick {

// Whether the ASCII sign at byte `at` is a character of its own: no combining
// mark, joiner or spacing mark follows it and no prepended sign stands before
// it (the grapheme-cluster rules that can join an ASCII sign to its
// neighbours). A sign that is only part of a character is never escaped.
bool standsAlone(std::string_view text, std::size_t at) noexcept;

}  // namespace pennick
