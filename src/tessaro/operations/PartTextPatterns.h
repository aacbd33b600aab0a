#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// One piece of a start tag's text after its name, for a pattern that
// reads on past attributes: a quoted value whole (it may hold ">") or a
// character that does not end the tag. "[^>]*" would stop inside a value.
inline constexpr std::string_view kStartTagPiece = R"((?:[^>"']|"[^"]*"|'[^']*'))";

// A fixed ICU regular expression run over the raw text of a package part
// (a theme, a header) that the model does not hold. Matching is
// case-sensitive, with no options, over UTF-8; offsets are byte offsets into
// the text searched. A part from a file may be hostile, so each search runs
// under a time limit: one that runs out ends the search as if nothing more
// matched.
class PartPattern {
 public:
  // One match: byte ranges of the whole match (group 0) and of each group;
  // a group that did not take part is empty at npos.
  struct Match {
    struct Range {
      std::size_t begin = std::string_view::npos;
      std::size_t end = std::string_view::npos;
      bool matched() const noexcept { return begin != std::string_view::npos; }
    };
    std::vector<Range> groups;

    // The text of a group in `text` (the text searched); empty when the
    // group did not take part.
    std::string_view group(std::string_view text, std::size_t n) const;
  };

  // A pattern that does not compile finds nothing (compiled() is false).
  explicit PartPattern(std::string_view pattern);
  ~PartPattern();
  PartPattern(const PartPattern&) = delete;
  PartPattern& operator=(const PartPattern&) = delete;

  bool compiled() const noexcept;
  // The leftmost match at or after byte `from`.
  std::optional<Match> first(std::string_view text, std::size_t from = 0) const;
  // Every match, left to right, not overlapping.
  std::vector<Match> all(std::string_view text) const;
  bool found(std::string_view text) const { return first(text).has_value(); }

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// The pattern text matching `literal` exactly (every character that means
// something to the engine escaped).
std::string escapeRegexLiteral(std::string_view literal);

// The raw value of the first double-quoted attribute `name` in the XML text;
// with a prefix (the start of an element, "<w15:presenceInfo") only inside
// a start tag that begins with it and before its ">". Entities are not
// decoded. Nothing when there is no such attribute.
std::optional<std::string> extractAttribute(std::string_view xml, const std::optional<std::string>& prefix,
                                            std::string_view name);

}  // namespace tessaro
