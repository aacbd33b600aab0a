#pragma once

#include <cstdint>
#include <string_view>

namespace tessaro::text {

// The two word counts of a text, taken in one pass:
// - words: maximal runs of code points that are neither White_Space nor a
//   line break (an ill-formed sequence is one code point of a word);
// - letterWords: maximal runs of the ASCII letters A-Z and a-z, plus one per
//   CJK unified ideograph (U+4E00 to U+9FFF);
// whether every byte is ASCII; and whether the text is well-formed and
// holds only code points that compose as they stand (so it is in NFC).
struct WordScan {
  std::int64_t words = 0;
  std::int64_t letterWords = 0;
  bool ascii = true;
  bool composed = true;
};
WordScan scanWords(std::string_view text);
// The same but for `words`, left 0.
WordScan scanLetterWords(std::string_view text);

// Each count alone, without the other's work.
std::int64_t countSeparatedWords(std::string_view text);
std::int64_t countLetterRunWords(std::string_view text);

}  // namespace tessaro::text
