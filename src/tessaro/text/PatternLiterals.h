#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uniset.h>

namespace tessaro {

// Texts that every match of an ICU regular expression must hold, read from
// the pattern without running it, so that a text without one of them can be
// passed over without the engine. Each is a run of literal characters that
// stands, unquantified or repeated at least once, in the pattern's main
// sequence or in a group that every match goes through (no alternation, not
// optional, no look-around); a run ends at anything else. Anything the
// reading is not sure of (inline flags, \Q quoting, nested sets, a
// quantifier without an atom, ill-formed UTF-8) gives no texts at all, and
// so does any alternation at the top. The texts are UTF-8, in pattern
// order, never empty.
std::vector<std::string> requiredLiterals(std::string_view pattern);

// Characters side by side, each of them in `characters`: `length` of them.
struct CharacterRun {
  icu::UnicodeSet characters;
  std::int64_t length = 0;
};

// What every match of an ICU regular expression holds, read from the pattern
// as requiredLiterals() reads it, and further through alternation.
struct PatternNeeds {
  // Groups of texts: every match holds at least one text of each group (a
  // group of one is a text every match holds). Texts as written in the
  // pattern, UTF-8, never empty.
  std::vector<std::vector<std::string>> anyOf;
  // The characters a match can begin with, case as written (see
  // closedOverCase); absent when not known, or when a match may be empty.
  std::optional<icu::UnicodeSet> firstCharacters;
  // The longest run of characters every match holds, all of one set, when
  // it is longer than one character and its set is not every character;
  // characters as written (read for a search that matches case). A branch
  // that never matches ("(?!)") counts for nothing; a pattern that never
  // matches has no first characters at all.
  std::optional<CharacterRun> run;
};
PatternNeeds patternNeeds(std::string_view pattern);

// The characters that case folding changes and whose folding (UTF-16)
// `keep` takes; every character when ICU cannot tell.
icu::UnicodeSet charactersFoldingTo(bool (*keep)(const char16_t* folded, std::int32_t length));

// The set with every character that a case-insensitive match of one of its
// characters can begin with: its case variants and the characters whose
// case folding is several characters. Frozen.
icu::UnicodeSet closedOverCase(icu::UnicodeSet set);

}  // namespace tessaro
