#pragma once

#include <unicode/regex.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/SequenceField.h"
#include "tessaro/models/TextScope.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// A caption that matched but was left alone.
struct SkippedParagraph {
  std::int64_t paragraphIndex = 0;  // the top-level body child holding it
  std::string reason;               // "already wraps SEQ " + the sequence name
  std::optional<std::string> container{};

  friend bool operator==(const SkippedParagraph&, const SkippedParagraph&) = default;
};

struct WrapCaptionResult {
  std::int64_t matchedParagraphs = 0;  // wrapped, skipped or left unchanged alike
  std::int64_t fieldsInserted = 0;     // at most one per paragraph
  // For each wrapped paragraph, in order, the index of the top-level body
  // child holding it (a table's index repeats for each caption in it).
  std::vector<std::int64_t> paragraphsModified{};
  std::vector<SkippedParagraph> skipped{};

  friend bool operator==(const WrapCaptionResult&, const WrapCaptionResult&) = default;
};

// How long a caller's pattern may run on one paragraph, in the regular
// expression engine's steps (roughly milliseconds).
inline constexpr std::int32_t kCaptionPatternTimeLimit = 1000;

// Turns typed caption numbers into SEQ fields. A body paragraph (top level,
// in tables and nested tables, in block content controls, in document order)
// whose displayed text matches `pattern` is a caption; the pattern's one
// capture group marks its number, whose runs are cut (at UTF-16 positions)
// and replaced by a SEQ field showing that same number, enclosed, on
// request, in a bookmark named by the template with every "${number}"
// replaced by the number. A paragraph that already holds a SEQ field of the
// name is skipped. Only the first match of a paragraph is wrapped.
//
// WrapCaptionError, before anything changes, in this order: the pattern does
// not have exactly one capture group; a bookmark is asked for without a
// template holding "${number}"; the scope is `all`. The pattern runs with
// `timeLimit`: a match that runs over it fails the whole call with
// patternTimedOut, and the document is left as it was. So does a bookmark
// counter that would pass INT64_MAX (WordError::invalidFormat).
WrapCaptionResult wrapCaptionSequenceFields(WordDocument& document, const icu::RegexPattern& pattern,
                                            std::string_view sequenceName, SequenceField::SequenceFormat format,
                                            TextScope scope, bool insertBookmark,
                                            const std::optional<std::string>& bookmarkTemplate,
                                            std::int32_t timeLimit = kCaptionPatternTimeLimit);

// A caller's pattern (UTF-8) compiled with `flags` (ICU's URegexpFlag
// bits); WrapCaptionError::invalidPattern naming ICU's error
// ("U_REGEX_MISMATCHED_PAREN") when it does not compile, then
// patternMissingCaptureGroup when it has not exactly one capture group.
std::unique_ptr<icu::RegexPattern> compileCaptionPattern(std::string_view pattern, std::uint32_t flags);

// The same with the pattern as text (UTF-8), compiled with `flags` (ICU's
// URegexpFlag bits); a pattern that does not compile is
// WrapCaptionError::invalidPattern.
WrapCaptionResult wrapCaptionSequenceFields(WordDocument& document, std::string_view pattern, std::uint32_t flags,
                                            std::string_view sequenceName, SequenceField::SequenceFormat format,
                                            TextScope scope, bool insertBookmark,
                                            const std::optional<std::string>& bookmarkTemplate,
                                            std::int32_t timeLimit = kCaptionPatternTimeLimit);

}  // namespace tessaro
