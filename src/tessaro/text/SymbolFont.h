#pragma once

#include <string_view>

namespace tessaro::text {

// The Unicode character the Symbol font draws at a code (0x20 to 0xFF, or its
// private-use form 0xF020 to 0xF0FF, as Word writes a w:sym's w:char): the
// font is an encoding of its own, so its minus is at 0x2D and its alpha at
// 0x61. Nothing (0) for a code the font leaves empty or out of that range.
char32_t symbolFontCharacter(char32_t code);

// Whether a font name names that font (compared without regard to case).
bool isSymbolFont(std::string_view fontName);

}  // namespace tessaro::text
