// Fixed regular expressions over the raw text of package parts.
#include "tessaro/operations/PartTextPatterns.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace tessaro {
namespace {

// Engine steps (roughly milliseconds) one search may take.
constexpr std::int32_t kPartPatternTimeLimit = 1000;

struct UTextCloser {
  void operator()(UText* text) const noexcept { utext_close(text); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// The UText reads the caller's bytes in place, so they must outlive it. Its native indexes are
// byte offsets into the UTF-8, so match positions can cut a string_view directly.
UTextPtr openUtf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* opened = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return nullptr;
  return UTextPtr(opened);
}

}  // namespace

struct PartPattern::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

// `text` must be the string that was searched, since the groups hold only offsets. A group that
// took no part gives an empty view, just like one that matched nothing.
std::string_view PartPattern::Match::group(std::string_view text, std::size_t n) const {
  if (n >= groups.size() || !groups[n].matched()) return {};
  return text.substr(groups[n].begin, groups[n].end - groups[n].begin);
}

// A pattern that cannot be opened or compiled leaves the pointer null; compiled() then returns
// false and first() finds nothing.
PartPattern::PartPattern(std::string_view pattern) : compiled_(std::make_unique<Compiled>()) {
  UTextPtr text = openUtf8(pattern);
  if (!text) return;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(text.get(), 0, parseError, status));
  if (U_SUCCESS(status)) compiled_->pattern = std::move(compiled);
}

// Defaulted here because destroying the held Compiled needs its full type.
PartPattern::~PartPattern() = default;

bool PartPattern::compiled() const noexcept { return compiled_->pattern != nullptr; }

std::optional<PartPattern::Match> PartPattern::first(std::string_view text, std::size_t from) const {
  if (!compiled() || from > text.size()) return std::nullopt;
  UTextPtr input = openUtf8(text);
  if (!input) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
  if (U_FAILURE(status)) return std::nullopt;
  matcher->reset(input.get());
  matcher->setTimeLimit(kPartPatternTimeLimit, status);
  // The whole text stays the input, so a \b at `from` still sees the character before it. Running
  // out of time sets a failing status and reads as no match.
  if (!matcher->find(static_cast<std::int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
  Match match;
  // groupCount() leaves out group 0, the whole match, hence <=. A group that took no part starts
  // at -1 and keeps the default Range.
  for (std::int32_t g = 0; g <= matcher->groupCount(); ++g) {
    const std::int64_t begin = matcher->start64(g, status);
    const std::int64_t end = matcher->end64(g, status);
    if (U_FAILURE(status)) return std::nullopt;
    Match::Range range;
    if (begin >= 0) range = {static_cast<std::size_t>(begin), static_cast<std::size_t>(end)};
    match.groups.push_back(range);
  }
  return match;
}

// "b*" over "aba" gives 0-0, 1-2, 2-2 and 3-3: `from` may equal the size, so an empty match at the
// end counts.
std::vector<PartPattern::Match> PartPattern::all(std::string_view text) const {
  std::vector<Match> matches;
  std::size_t from = 0;
  while (from <= text.size()) {
    auto match = first(text, from);
    if (!match) break;
    const auto& whole = match->groups.front();
    // An empty match moves on by one byte so the search ends.
    from = whole.end > whole.begin ? whole.end : whole.end + 1;
    matches.push_back(std::move(*match));
  }
  return matches;
}

// Letters and digits stay bare, since a backslash would give some a meaning of their own, as in
// \b.
std::string escapeRegexLiteral(std::string_view literal) {
  static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}-/#&~=!<>:,'\"@%;` ";
  std::string out;
  out.reserve(literal.size() * 2);
  for (char c : literal) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> extractAttribute(std::string_view xml, const std::optional<std::string>& prefix,
                                            std::string_view name) {
  // With prefix "w:sz" and name "w:val", the text w:sz w:val="24" gives 24. The \b after the
  // prefix keeps w:szCs out, and [^>] stops the search at the tag's end.
  const std::string pattern = prefix ? escapeRegexLiteral(*prefix) + "\\b[^>]*?\\b" + escapeRegexLiteral(name) +
                                           "=\"([^\"]*)\""
                                     : "\\b" + escapeRegexLiteral(name) + "=\"([^\"]*)\"";
  const PartPattern compiled(pattern);
  const auto match = compiled.first(xml);
  if (!match) return std::nullopt;
  return std::string(match->group(xml, 1));
}

}  // namespace tessaro
