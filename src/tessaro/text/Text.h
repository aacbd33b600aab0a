#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::text {

// A "character" in every count, offset and cut is a user-perceived character:
// an extended grapheme cluster ("\r\n", e + U+0301 and a ZWJ emoji sequence
// are one each). Ill-formed UTF-8 is read as U+FFFD, one character per bad
// sequence.

// Number of grapheme clusters.
std::int64_t characterCount(std::string_view utf8);

// Byte offsets of every cluster boundary: 0, each cluster's end; size() + 1
// entries for a text of size() clusters (just {0} for the empty text).
std::vector<std::size_t> characterBoundaries(std::string_view utf8);
// The characters (grapheme clusters) of a text whose first code point is
// not White_Space; an ill-formed sequence is a U+FFFD, which counts.
std::int64_t countNonWhiteSpaceCharacters(std::string_view utf8);

// The clusters [start, start + length), clamped to the text.
std::string characterSlice(std::string_view utf8, std::int64_t start, std::int64_t length);
// The byte offset at which the index-th character (from 0) starts: 0 for an
// index of 0 or less, the text's size when it has no more characters. The
// walk stops at that character, so a cut near the start of a long text costs
// little.
std::size_t characterByteOffset(std::string_view utf8, std::int64_t index);

// Upper- and lower-casing with the root locale, never the process locale.
std::string toUpper(std::string_view utf8);
std::string toLower(std::string_view utf8);

// Full Unicode case folding (no locale), then NFC: two texts that should
// match case-insensitively, precomposed or decomposed, fold to equal keys.
std::string foldForMatching(std::string_view utf8);

// Canonical composition (NFC).
std::string normalizeNFC(std::string_view utf8);
// Whether the text is well-formed UTF-8 in canonical composition already,
// so that normalizeNFC() gives it back unchanged.
bool isNormalizedNFC(std::string_view utf8);
// Whether a code point is in NFC whatever stands beside it (NFC quick check
// "yes", combining class 0): those below U+0300 and the CJK unified
// ideographs. A well-formed text of such code points alone is in NFC.
constexpr bool composesAsItStands(char32_t c) noexcept { return c < 0x300 || (c >= 0x4E00 && c <= 0x9FFF); }

// The named white-space sets.
bool isWhiteSpace(char32_t c) noexcept;       // Unicode White_Space
bool isSpaceSeparator(char32_t c) noexcept;   // general category Zs
// Whether a character has a Unicode numeric type (digits of every script,
// fractions, superscripts, Roman numerals).
bool isNumericCharacter(char32_t c) noexcept;

// Unicode punctuation: general categories Pc, Pd, Ps, Pe, Pi, Pf and Po.
bool isPunctuation(char32_t c) noexcept;

// Every occurrence of `from` (not empty) replaced by `to`, left to right,
// in one pass: a replacement is never searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

// Text without leading and trailing Unicode White_Space.
std::string_view trimWhiteSpace(std::string_view utf8);

// A text of more than 5000 characters as its first 30, " [...] " and its
// last 30; a shorter one whole.
std::string elideLongText(std::string_view utf8);

// Code points of a text (ill-formed sequences as U+FFFD).
std::u32string codePoints(std::string_view utf8);
std::string fromCodePoints(std::u32string_view cps);

}  // namespace tessaro::text
