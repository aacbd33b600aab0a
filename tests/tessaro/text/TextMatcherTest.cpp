#include "tessaro/text/TextMatcher.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {
namespace text_matcher_test {

// What a match comes to, in characters, in bytes and as its replacement.
struct Found {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t firstByte = 0;
  std::size_t endByte = 0;
  std::string replacement;

  friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "[" << f.start << "," << f.end << ") bytes [" << f.firstByte << "," << f.endByte << ") \""
             << f.replacement << "\"";
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The engine's own matches over a text whose every code point is a
// character: offsets in code points and bytes, and "<$1|$0>" from its groups.
std::vector<Found> engineFinds(const std::string& pattern, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, where, status));
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(units, status));
  std::vector<Found> found;
  auto group = [&](std::int32_t n) {
    UErrorCode groupStatus = U_ZERO_ERROR;
    const std::int32_t from = matcher->start(n, groupStatus);
    const std::int32_t to = matcher->end(n, groupStatus);
    return from < 0 ? std::string() : utf8(units.tempSubStringBetween(from, to));
  };
  while (matcher->find(status) && U_SUCCESS(status)) {
    const std::int32_t start = matcher->start(status);
    const std::int32_t end = matcher->end(status);
    const icu::UnicodeString before = units.tempSubStringBetween(0, start);
    const icu::UnicodeString upToEnd = units.tempSubStringBetween(0, end);
    found.push_back({static_cast<std::size_t>(before.countChar32()), static_cast<std::size_t>(upToEnd.countChar32()),
                     utf8(before).size(), utf8(upToEnd).size(),
                     "<" + (matcher->groupCount() >= 1 ? group(1) : std::string()) + "|" + group(0) + ">"});
  }
  return found;
}

// Matches in text beyond ASCII whose code points are its characters are
// placed by counting UTF-16 units into bytes, and their groups read from the
// bytes: characters of two, three and four bytes (a surrogate pair), a group
// before the match in a look-behind and one after it in a look-ahead.
TEST(TextMatcherTest, MatchesBeyondAsciiKeepTheirBytesAndGroups) {
  const std::vector<std::string> patterns = {
      "(\\w+)ing\\b", "\\b(gro)(wth)\\b", "(\\w)\\w*", "(?<=(\u00e9))t", "t(?=(\\w+))", "(\\s{2,})",
      "([A-Z]{2,})",  "(\U0001D4B3+)",    "(.)",       "(\\p{Han}+)",     "x*",
  };
  const std::vector<std::string> texts = {
      "\u00e9t\u00e9 growth sing  \u6587\u5b57 DATA",
      "\U0001D4B3\U0001D4B3 ring \u00e9t KING \U0001F600 growth",
      "\u4e2d\u6587\u6bb5\u843d  going\u00e9t\u00e9",
  };
  for (const std::string& pattern : patterns) {
    TextMatcher matcher(pattern, "<$1|$0>", ReplaceOptions{ReplaceScope::bodyAndTables, true, true});
    for (const std::string& text : texts) {
      std::vector<Found> ours;
      for (const TextMatch& m : matcher.findAll(FlatText(text))) {
        ours.push_back({m.start, m.end, m.firstByte, m.endByte, m.replacement});
      }
      EXPECT_EQ(ours, engineFinds(pattern, text)) << pattern << " in " << text;
    }
  }
}

// A carriage return and the line feed after it are one character, whether
// the text is ASCII or not, and however far into the text they stand: a
// match after them counts them once, its bytes twice.
TEST(TextMatcherTest, AReturnAndLineFeedAreOneCharacterToAPattern) {
  const struct {
    std::string text;
    Found found;
  } cases[] = {
      {"\u00e9\r\nab", {2, 3, 4, 5, "<|a>"}},
      {"12345\r\n6789 ab", {11, 12, 12, 13, "<|a>"}},
      {"123456789012\r\n\u4e2d ab", {15, 16, 18, 19, "<|a>"}},
  };
  for (const auto& c : cases) {
    TextMatcher matcher("a", "<$1|$0>", ReplaceOptions{ReplaceScope::bodyAndTables, true, true});
    const std::vector<TextMatch> matches = matcher.findAll(FlatText(c.text));
    ASSERT_EQ(matches.size(), 1u) << c.text;
    const TextMatch& m = matches.front();
    EXPECT_EQ((Found{m.start, m.end, m.firstByte, m.endByte, m.replacement}), c.found) << c.text;
  }
}

// A text of pieces written as one string: "/" ends a piece, "|" a piece
// with a barrier after it.
FlatText piecesWithBarriers(std::string_view written) {
  FlatText text;
  std::size_t piece = 0;
  std::string current;
  for (const char c : written) {
    if (c != '/' && c != '|') {
      current += c;
      continue;
    }
    text.append(piece++, current);
    current.clear();
    if (c == '|') text.addBarrier();
  }
  text.append(piece, current);
  return text;
}

// Each match as "start:text" (its first character, its bytes).
std::vector<std::string> matchesIn(TextMatcher& matcher, const FlatText& text) {
  std::vector<std::string> out;
  for (const TextMatch& m : matcher.findAll(text)) {
    out.push_back(std::to_string(m.start) + ":" + text.text().substr(m.firstByte, m.endByte - m.firstByte));
  }
  return out;
}

// No match spans a barrier, literal or pattern; a barrier takes no
// character, so what is found beside one keeps its place; a pattern sees
// each stretch as a text of its own: a word ends at a barrier, a look-around
// does not look past one, "^" and "$" hold at each stretch's ends. A piece
// boundary without a barrier is no boundary at all.
TEST(TextMatcherTest, NoMatchSpansABarrier) {
  const struct {
    const char* text;
    const char* find;
    bool regex;
    bool matchCase;
    std::vector<std::string> found;
  } cases[] = {
      {"abcd|efgh", "cdef", false, true, {}},
      {"abcd/efgh", "cdef", false, true, {"2:cdef"}},
      {"abcd|efgh", "cd", false, true, {"2:cd"}},
      {"abcd|efgh", "ef", false, true, {"4:ef"}},
      {"a|aa", "aa", false, true, {"1:aa"}},
      {"Name:|John", "e:j", false, false, {}},
      {"\xC3\x84" "b|C \xC3\xA4" "bc", "\xC3\xA4" "bc", false, false, {"4:\xC3\xA4" "bc"}},
      {"abcd|efgh", "cdef", true, true, {}},
      {"abcd|efgh", "c.*", true, true, {"2:cd"}},
      {"a1b|2b", "a.*b", true, true, {"0:a1b"}},
      {"Name:|John", "e:\\s*J", true, true, {}},
      {"Name: |John", "\\s", true, true, {"5: "}},
      {"ab|cd", "\\bcd\\b", true, true, {"2:cd"}},
      {"ab|cd", "\\bab\\b", true, true, {"0:ab"}},
      {"abcd|efgh", "(?<=d)e", true, true, {}},
      {"abcd|efgh", "d(?=e)", true, true, {}},
      {"abcd|efgh", "^ef", true, true, {"4:ef"}},
      {"abcd|efgh", "cd$", true, true, {"2:cd"}},
      {"abcd|efgh|ij", "^\\w|\\w$", true, true, {"0:a", "3:d", "4:e", "7:h", "8:i", "9:j"}},
      {"abcd|efgh", "^ab", true, true, {"0:ab"}},
      {"abcd|efgh", "gh$", true, true, {"6:gh"}},
      {"ab|cd", "x*", true, true, {"0:", "1:", "2:", "3:", "4:"}},
      {"\xC3\xA9" "a|b\xC3\xBC", "a.b", true, true, {}},
      {"\xC3\xA9" "a|b\xC3\xBC", "b.", true, true, {"2:b\xC3\xBC"}},
      {"\xF0\x9F\x98\x80" "a|b\xF0\x9F\x98\x80", "a.*", true, true, {"1:a"}},
      {"\xF0\x9F\x98\x80" "a|b\xF0\x9F\x98\x80", "b.", true, true, {"2:b\xF0\x9F\x98\x80"}},
      {"e\xCC\x81" "a|be\xCC\x81", "[ab].*", true, true, {"1:a", "2:be\xCC\x81"}},
      {"a\xFFz|bc", "z.*", true, true, {"2:z"}},
      {"a\xFFz|bc", "\\w+", true, true, {"0:a", "2:z", "3:bc"}},
  };
  for (const auto& c : cases) {
    TextMatcher matcher(c.find, "", ReplaceOptions{ReplaceScope::bodyAndTables, c.regex, c.matchCase});
    EXPECT_EQ(matchesIn(matcher, piecesWithBarriers(c.text)), c.found) << c.find << " in " << c.text;
  }
}

}  // namespace text_matcher_test
}  // namespace tessaro
