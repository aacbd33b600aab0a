/*
 * Checks symbolFontCharacter against sample codes and isSymbolFont against sample font names.
 */
#include <gtest/gtest.h>

#include "tessaro/text/SymbolFont.h"

namespace tessaro::text {
namespace symbol_font_test {

// Codes across the whole table, so that a row shifted by one shows.
TEST(SymbolFontTest, CodesNameTheCharactersTheFontDraws) {
  // 0xF041 gives what 0x41 gives, U+0391, and 0xF0B7 what 0xB7 gives; 0xF100, one past 0xF0FF,
  // gives 0 as 0x100 does.
  const struct {
    char32_t code;
    // 0 means the code has no character.
    char32_t expected;
  } cases[] = {
      {0x20, U' '},       {0x22, U'\u2200'},  {0x2D, U'\u2212'},  {0x39, U'9'},       {0x41, U'\u0391'},
      {0x5A, U'\u0396'},  {0x61, U'\u03B1'},  {0x7E, U'\u223C'},  {0xA0, U'\u20AC'},  {0xB7, U'\u2022'},
      {0xC6, U'\u2205'},  {0xD6, U'\u221A'},  {0xE5, U'\u2211'},  {0xF2, U'\u222B'},  {0xFE, U'\u23AD'},
      {0xF041, U'\u0391'}, {0xF0B7, U'\u2022'}, {0x7F, 0},        {0x80, 0},          {0x9F, 0},
      {0xF0, 0},          {0xFF, 0},          {0x1F, 0},          {0x100, 0},         {0xF100, 0},
  };
  for (const auto& c : cases) {
    // The cast lets std::hex print the code as a number.
    EXPECT_EQ(symbolFontCharacter(c.code), c.expected) << std::hex << static_cast<unsigned>(c.code);
  }
}

TEST(SymbolFontTest, TheFontIsNamedWithoutRegardToCase) {
  EXPECT_TRUE(isSymbolFont("Symbol"));
  EXPECT_TRUE(isSymbolFont("SYMBOL"));
  // The whole name must match, so a longer name that begins with it is refused.
  EXPECT_FALSE(isSymbolFont("Symbol MT"));
  EXPECT_FALSE(isSymbolFont("Wingdings"));
  EXPECT_FALSE(isSymbolFont(""));
}

}  // namespace symbol_font_test
}  // namespace tessaro::text
