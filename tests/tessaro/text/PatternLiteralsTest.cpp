#include "tessaro/text/PatternLiterals.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/text/TextMatcher.h"

namespace tessaro {
namespace pattern_literals_test {

using Texts = std::vector<std::string>;

// A set written as a UnicodeSet pattern; a pattern ICU refuses fails the test.
icu::UnicodeSet setOf(const std::string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(pattern), status);
  EXPECT_TRUE(U_SUCCESS(status)) << pattern;
  return set;
}

TEST(PatternLiteralsTest, OnlyTextsEveryMatchHoldsAreTaken) {
  const struct {
    const char* pattern;
    Texts texts;
  } cases[] = {
      {"(\\w+)ing\\b", {"ing"}},
      {"Chapter ([0-9]+)", {"Chapter "}},
      {"\\b(gro)(wth)\\b", {"gro", "wth"}},
      {"abc?d", {"ab", "d"}},
      {"ab+c", {"ab", "c"}},
      {"ab*c", {"a", "c"}},
      {"a{0,3}bc{2}d", {"bc", "d"}},
      {"x\\.y\\$", {"x.y$"}},
      {"caf\u00e9 [a-z]+ au lait", {"caf\u00e9 ", " au lait"}},
      {"(?:note)+ (?<n>da)ta", {"note", " ", "da", "ta"}},
      {"(?:ab)? end", {" end"}},
      {"(ab|cd)ef", {"ef"}},
      {"(?=look)ahead", {"ahead"}},
      {"[]x]y", {}},
      // Nothing is taken where any branch or flag is in doubt.
      {"ab|cd", {}},
      {"(?i)abc", {}},
      {"\\Qa.b\\E", {}},
      {"\\x41bc", {}},
      {"[[a-z]&&[^b]]xyz", {}},
      {"*abc", {}},
      {"\\d+", {}},
      {"(a+)+$", {"a"}},
      {"\xff" "abc", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(requiredLiterals(c.pattern), c.texts) << c.pattern;
}

// Through alternation, a match holds one text of each group, and begins with
// one of the characters read (as a UnicodeSet pattern; "" when unknown).
TEST(PatternLiteralsTest, NeedsAreReadThroughAlternation) {
  const struct {
    const char* pattern;
    std::vector<Texts> anyOf;
    const char* first;
  } cases[] = {
      {"\\d{4}", {}, "[\\p{Nd}]"},
      {"foo|bar\\d", {{"foo", "bar"}}, "[bf]"},
      {"(Mr|Mrs)\\. [A-Z]", {{"Mr", "Mrs"}, {". "}}, "[M]"},
      {"x?[0-9a-c]+", {}, "[x0-9a-c]"},
      {"^\\tgo", {{"go"}}, "[\\t]"},
      {"a|b*", {}, ""},  // may match nothing
      {"(?:ab)?", {}, ""},
      {"[^a]b", {{"b"}}, ""},  // negated sets are not read
      {"[a-]x", {{"x"}}, ""},  // nor a dash that joins nothing
      {"[\\p{Lu}]z", {{"z"}}, "[\\p{Lu}]"},
      {"(x)\\1a|b", {{"x", "b"}}, "[bx]"},
      {"(?i)abc", {}, ""},
  };
  for (const auto& c : cases) {
    const PatternNeeds needs = patternNeeds(c.pattern);
    EXPECT_EQ(needs.anyOf, c.anyOf) << c.pattern;
    if (std::string(c.first).empty()) {
      EXPECT_FALSE(needs.firstCharacters) << c.pattern;
      continue;
    }
    ASSERT_TRUE(needs.firstCharacters) << c.pattern;
    EXPECT_EQ(*needs.firstCharacters, setOf(c.first)) << c.pattern;
  }
}

// The longest run of characters of one set every match holds (the set as a
// UnicodeSet pattern; "" when there is none): pieces side by side join it,
// zero-width ones keep it going, anything that may take any character ends
// it; of alternatives, the shortest run over all their characters.
TEST(PatternLiteralsTest, RunsOfOneSetAreReadThroughSequences) {
  const std::string word = "[\\p{Alphabetic}\\p{L}\\p{M}\\p{N}\\p{Pc}\\u200c\\u200d]";
  const struct {
    std::string pattern;
    std::string characters;
    std::int64_t length;
  } cases[] = {
      {"\\b\\w{15,}\\b", word, 15},
      {"\\s{2,}", "[\\p{White_Space}\\p{Z}\\u0009-\\u000d\\u0085]", 2},
      {"[A-Z]{2,}", "[A-Z]", 2},
      {"[A-Z]\\w+ing", word, 5},
      {"(\\w+)ing\\b|(?!)", word, 4},
      {"(?:ab){3}c?d", "[a-d]", 7},
      {"^x{3}$", "[x]", 3},
      {"x(?=yy)z", "[xz]", 2},  // the look-ahead takes nothing
      {"\\d{4}|[a-f]{6}", "[\\p{Nd}a-f]", 4},
      {"[a-c]{3}.[x-z]{5}", "[x-z]", 5},
      {"ab\\1cd", "[ab]", 2},  // a back reference may take anything
      {"\\d{2}|.", "", 0},    // a branch without a run
      {"[a-z]x*", "", 0},       // one character only
      {"(?i)abc", "", 0},
      {"a{99999999999999999999}b", "[a]", std::int64_t{1} << 40},  // counts stop growing
  };
  for (const auto& c : cases) {
    const PatternNeeds needs = patternNeeds(c.pattern);
    if (c.characters.empty()) {
      EXPECT_FALSE(needs.run) << c.pattern;
      continue;
    }
    ASSERT_TRUE(needs.run) << c.pattern;
    EXPECT_EQ(needs.run->characters, setOf(c.characters)) << c.pattern;
    EXPECT_EQ(needs.run->length, c.length) << c.pattern;
  }
}

// A look-around that refuses the empty text never matches: a branch
// holding one counts for nothing, and a pattern that must go through one
// begins with no character at all.
TEST(PatternLiteralsTest, BranchesThatNeverMatchCountForNothing) {
  const std::vector<Texts> ing = {{"ing"}};
  const std::vector<Texts> fooBar = {{"foo", "bar"}};
  const std::vector<Texts> x = {{"x"}};
  EXPECT_EQ(patternNeeds("(\\w+)ing\\b|(?!)").anyOf, ing);
  EXPECT_EQ(patternNeeds("foo|(?<!)x|bar").anyOf, fooBar);
  for (const char* never : {"(?!)", "a(?<!)b", "(?:(?!)|(?!))", "x|(?!)y|z(?!)"}) {
    const PatternNeeds needs = patternNeeds(never);
    if (std::string_view(never).starts_with("x|")) {
      EXPECT_EQ(needs.anyOf, x) << never;
      continue;
    }
    ASSERT_TRUE(needs.firstCharacters) << never;
    EXPECT_TRUE(needs.firstCharacters->isEmpty()) << never;
  }
  // Refused inside a refusal, or optional, it stands in no way.
  for (const char* possible : {"(?!(?!))a", "(?:(?!))?a", "(?=(?!))?a"}) {
    const PatternNeeds needs = patternNeeds(possible);
    EXPECT_FALSE(needs.firstCharacters && needs.firstCharacters->isEmpty()) << possible;
  }
}

// What ICU itself finds in a whole text: (start, end) in UTF-16 units.
std::vector<std::pair<std::size_t, std::size_t>> icuMatches(const std::string& pattern, const std::string& text,
                                                            bool matchCase) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(pattern), matchCase ? 0 : UREGEX_CASE_INSENSITIVE, where, status));
  EXPECT_TRUE(U_SUCCESS(status)) << pattern;
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(units, status));
  std::vector<std::pair<std::size_t, std::size_t>> found;
  while (matcher->find(status) && U_SUCCESS(status)) {
    found.emplace_back(static_cast<std::size_t>(matcher->start(status)), static_cast<std::size_t>(matcher->end(status)));
  }
  return found;
}

// The matcher passes texts over by what the pattern requires; it must find
// exactly what the engine finds over every text, case folded or not. The
// texts hold one UTF-16 unit per character, so offsets compare directly;
// among them characters whose case folding is ASCII (Kelvin sign, long s,
// sharp s, the "fi" ligature, dotted capital I).
TEST(PatternLiteralsTest, PassingTextsOverFindsWhatTheEngineFinds) {
  const std::vector<std::string> patterns = {
      "(\\w+)ing\\b", "Chapter ([0-9]+)", "\\b(gro)(wth)\\b", "kelvin \\d", "stra(ss)e", "fin\\w*", "is\\b",
      "(a+)+b",       "data|model",       "(\\w)\\1",         "\\p{Lu}\\p{Ll}+", "(?i)STRASSE", "x*",
      // Read through alternation and by the characters a match begins with.
      "\\d{4}", "foo|bar\\d", "[A-Z]\\w+ing", "(Mr|Mrs)\\. [A-Z]", "[0-9]+", "\\s\\d", "gr[aeiou]wth",
      "[\\p{Han}]+", "ss|k", "(?=\\d)\\w+", "\\bK", "\u00df", "[\u00df]x", "s\\b", "\ufb01", "\\tX",
      "a?b", "(x|)y", "[\u00e9-\u00ef]", "i\\w", "\\w\\s\\w", "(?<y>\\d\\d)-\\k<y>",
      // Read by the run of characters of one set a match holds, or through
      // a branch that never matches.
      "\\s{2,}", "[A-Z]{2,}", "\\b\\w{15,}\\b", "(\\w+)ing\\b|(?!)", "\\w{3}\\s?\\w{3}", "(?!)", "a(?<!)",
      "(?!(?!))\\w\\w", "\\d{2,}|[a-z]{3}", "[\\p{Han}]{3}", "\\p{Lu}{2}|(?!)x", "(?:\\w\\s){3}",
  };
  const std::vector<std::string> texts = {
      "Chapter 12 shows growth and growing data",
      "\u212Aelvin 5 and KELVIN 6",
      "Stra\u00dfe, STRASSE, stra\u017fse",
      "\ufb01nal Final",
      "\u0130S this",
      "aaaab model committee",
      "nothing to see",
      "\u4e2d\u6587 growth \u6bb5\u843d",
      "Year 2024, \u0662\u0660\u0662\u0664 and \uff11\uff12\uff13\uff14; 12-12",
      "foo bar1 BAR2 Mr. Smith MRS. jones\tx",
      "\u00e9t\u00e9 na\u00efve \u0130stanbul \u0131i ki\u212a",
      "Two  spaces, ABC and A B C; internationalization and internationalisatio\u00e9",
      "\u4e2d\u6587  \u6bb5 a b c d 12 x\u3000\u3000y OK",
  };
  for (const bool matchCase : {true, false}) {
    for (const std::string& pattern : patterns) {
      TextMatcher matcher(pattern, "", ReplaceOptions{ReplaceScope::bodyAndTables, true, matchCase});
      for (const std::string& text : texts) {
        std::vector<std::pair<std::size_t, std::size_t>> ours;
        for (const TextMatch& match : matcher.findAll(FlatText(text))) ours.emplace_back(match.start, match.end);
        EXPECT_EQ(ours, icuMatches(pattern, text, matchCase)) << pattern << " in " << text << " case " << matchCase;
      }
    }
  }
}

}  // namespace pattern_literals_test
}  // namespace tessaro
