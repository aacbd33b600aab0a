#pragma once

#include <cstdint>
#include <string_view>

#include "tessaro/models/WordDocument.h"
#include "tessaro/text/ReplaceOptions.h"
#include "tessaro/text/TextMatcher.h"

namespace tessaro {

// Replaces every occurrence of a text or regular expression in the document
// (TextReplacementEngine, TextMatcher) and answers how many were replaced.
//
// Covered: the body's paragraphs, the paragraphs of its top-level tables'
// cells (tables nested in a cell are not entered) and of block content
// controls at any depth; with ReplaceScope::all also every header, footer,
// footnote and endnote, in that order. A paragraph is searched surface by
// surface, so a match never spans two of them: its own runs, each
// hyperlink's runs, each simple field's runs, each alternate content's
// fallback (written into every branch of its kept XML, see
// replaceInAlternateContent), each inline content control's content XML and
// its nested controls' content.
//
// Only the text shown is searched: the runs of a tracked deletion or move
// away are neither matched nor written into. While the document tracks
// changes, a match in a paragraph's own runs is recorded: the replaced text
// is marked as a deletion and the replacement follows it as an insertion
// (each a new id, the tracking author, the current time), both recorded in
// the paragraph and in the document's list. A match in the runs of a
// hyperlink, a simple field, an inline content control (one without nested
// controls) or each branch of alternate content is marked the same way
// inside it, as the change markup a read file holds there
// (TrackedContainerContent): no record lists it, the review tools find it
// where they find such changes read from a file. Ids are taken in text
// order across all of these. Matches in inline controls holding nested
// controls, and in alternate content whose branches do not match alike,
// are replaced in place, untracked.
//
// Marks exactly the parts where something was replaced: "word/document.xml",
// "word/" + a header's or footer's file name, "word/footnotes.xml",
// "word/endnotes.xml"; no match marks nothing. An empty search text, or a
// document without text, replaces nothing and reports no bad pattern.
//
// ReplaceError::invalidRegex when the pattern does not compile,
// ReplaceError::patternTimedOut when it runs out of `timeLimit` on some
// text: the document is then exactly as it was, nothing marked.
std::int64_t replaceText(WordDocument& document, std::string_view find, std::string_view with,
                         const ReplaceOptions& options, std::int32_t timeLimit = kReplacePatternTimeLimit);

}  // namespace tessaro
