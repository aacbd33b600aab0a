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

namespace pennick {

// The first and the last code point of the text; 0 for empty text, U+FFFD
// for an ill-formed sequence.
char32_t firstCodePoint(std::string_view text) noexcept;
char32_t lastCodePoint(std::string_view text) noexcept;

// CommonMark's character classes; 0 (a line's edge) counts as white space.
bool isSpaceLike(char32_t c) noexcept;
bool isPunctuationLike(char32_t c) noexcept;  // Unicode P and S categories
bool isAsciiPunctuation(char32_t c) noexcept;

// Whether a delimiter run between these neighbours is left- and
// right-flanking.
struct Flanking {
  bool left;
  bool right;
};
Flanking flanking(char32_t before, char32_t after) noexcept;

// Whether a run of "*", "_" or "~" between these neighbours could open, or
// close, a span ("_" not inside a word).
bool canOpen(char32_t delimiter, char32_t before, char32_t after) noexcept;
bool canClose(char32_t delimiter, char32_t before, char32_t after) noexcept;

}  // namespace pennick
