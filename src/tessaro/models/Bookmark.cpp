/*
 * Checks bookmark names and reshapes text towards a valid one. Lengths are counted in characters,
 * not bytes.
 */
#include "tessaro/models/Bookmark.h"

#include "tessaro/text/Text.h"

namespace tessaro {

namespace {

using text::characterCount;
using text::characterSlice;
using text::codePoints;
using text::isNumericCharacter;

constexpr std::int64_t kMaxNameCharacters = 40;

bool startsWithNumeric(std::string_view name) {
  const std::u32string points = codePoints(name);
  return !points.empty() && isNumericCharacter(points.front());
}

}  // namespace

bool Bookmark::validateName(std::string_view name) {
  return !name.empty() && characterCount(name) <= kMaxNameCharacters && name.find(' ') == std::string_view::npos &&
         !startsWithNumeric(name);
}

std::string Bookmark::normalizeName(std::string_view name) {
  std::string out(name);
  // Going byte by byte is sound in UTF-8, where a space or hyphen byte is never part of a longer
  // character.
  for (char& c : out) {
    if (c == ' ' || c == '-') c = '_';
  }
  // The prefix goes in before the cut: "1 a-b" becomes "_1_a_b", and a 40-character name starting
  // with a digit grows to 41 and loses its last character. An empty name stays empty, which
  // validateName rejects.
  if (startsWithNumeric(out)) out.insert(0, "_");
  if (characterCount(out) > kMaxNameCharacters) out = characterSlice(out, 0, kMaxNameCharacters);
  return out;
}

}  // namespace tessaro
