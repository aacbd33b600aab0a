/*
 * Looks codes up in a constant table of 224 entries and compares a font name with one fixed word.
 * The two functions keep no state and do not call each other: the lookup takes a bare code and
 * cannot tell which font it came from, so the name has to be checked separately.
 */
#include "tessaro/text/SymbolFont.h"
#include "tessaro/text/AsciiCase.h"

#include <array>

namespace tessaro::text {
namespace {

// 0x20 to 0xFF of the Symbol font, in Unicode; 0 where the font has no glyph
// or none with a character of its own (the Apple logo at 0xF0).
constexpr std::array<char32_t, 224> kSymbolFont{
    // 0x20
    U' ', U'!', U'\u2200', U'#', U'\u2203', U'%', U'&', U'\u220B', U'(', U')', U'\u2217', U'+', U',', U'\u2212', U'.',
    U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'\u2245', U'\u0391', U'\u0392', U'\u03A7', U'\u0394', U'\u0395', U'\u03A6', U'\u0393', U'\u0397', U'\u0399',
    U'\u03D1', U'\u039A', U'\u039B', U'\u039C', U'\u039D', U'\u039F',
    // 0x50
    U'\u03A0', U'\u0398', U'\u03A1', U'\u03A3', U'\u03A4', U'\u03A5', U'\u03C2', U'\u03A9', U'\u039E', U'\u03A8',
    U'\u0396', U'[', U'\u2234', U']', U'\u22A5', U'_',
    // 0x60
    U'\u203E', U'\u03B1', U'\u03B2', U'\u03C7', U'\u03B4', U'\u03B5', U'\u03C6', U'\u03B3', U'\u03B7', U'\u03B9',
    U'\u03D5', U'\u03BA', U'\u03BB', U'\u03BC', U'\u03BD', U'\u03BF',
    // 0x70
    U'\u03C0', U'\u03B8', U'\u03C1', U'\u03C3', U'\u03C4', U'\u03C5', U'\u03D6', U'\u03C9', U'\u03BE', U'\u03C8',
    U'\u03B6', U'{', U'|', U'}', U'\u223C', 0,
    // 0x80 to 0x9F: no glyphs
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    U'\u20AC', U'\u03D2', U'\u2032', U'\u2264', U'\u2044', U'\u221E', U'\u0192', U'\u2663', U'\u2666', U'\u2665',
    U'\u2660', U'\u2194', U'\u2190', U'\u2191', U'\u2192', U'\u2193',
    // 0xB0
    U'\u00B0', U'\u00B1', U'\u2033', U'\u2265', U'\u00D7', U'\u221D', U'\u2202', U'\u2022', U'\u00F7', U'\u2260',
    U'\u2261', U'\u2248', U'\u2026', U'\u23D0', U'\u23AF', U'\u21B5',
    // 0xC0
    U'\u2135', U'\u2111', U'\u211C', U'\u2118', U'\u2297', U'\u2295', U'\u2205', U'\u2229', U'\u222A', U'\u2283',
    U'\u2287', U'\u2284', U'\u2282', U'\u2286', U'\u2208', U'\u2209',
    // 0xD0
    U'\u2220', U'\u2207', U'\u00AE', U'\u00A9', U'\u2122', U'\u220F', U'\u221A', U'\u22C5', U'\u00AC', U'\u2227',
    U'\u2228', U'\u21D4', U'\u21D0', U'\u21D1', U'\u21D2', U'\u21D3',
    // 0xE0
    U'\u25CA', U'\u2329', U'\u00AE', U'\u00A9', U'\u2122', U'\u2211', U'\u239B', U'\u239C', U'\u239D', U'\u23A1',
    U'\u23A2', U'\u23A3', U'\u23A7', U'\u23A8', U'\u23A9', U'\u23AA',
    // 0xF0
    0, U'\u232A', U'\u222B', U'\u2320', U'\u23AE', U'\u2321', U'\u239E', U'\u239F', U'\u23A0', U'\u23A4', U'\u23A5',
    U'\u23A6', U'\u23AB', U'\u23AC', U'\u23AD', 0,
};

}  // namespace

// No slot holds U+0000 as a character, so 0 can only mean that there is none; blank slots such as
// 0x7F and codes outside the table give the same result.
char32_t symbolFontCharacter(char32_t code) {
  // Folding comes before the range check, which would otherwise refuse these codes: 0xF061 becomes
  // 0x61, slot 65, U+03B1, while 0xF01F becomes 0x1F and is refused below.
  if (code >= 0xF000 && code <= 0xF0FF) code -= 0xF000;
  // The index is unsigned and unchecked: a code under 0x20 would wrap round to a huge one, and
  // 0xFF reaches the last slot, 223.
  if (code < 0x20 || code > 0xFF) return 0;
  return kSymbolFont[code - 0x20];
}

bool isSymbolFont(std::string_view fontName) {
  // Kept in lower case, because only the font name's side is lowered in the comparison.
  constexpr std::string_view kName = "symbol";
  // Equal lengths keep the indexing below inside the name, and refuse an empty name or a longer
  // one such as "Symbol MT".
  if (fontName.size() != kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (asciiLower(fontName[i]) != kName[i]) return false;
  }
  return true;
}

}  // namespace tessaro::text
